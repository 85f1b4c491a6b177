#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace TallowinKit {

// JSON whose shape the library does not fix: payloads, object content, metadata.
// Every number is a double; objects keep no member order.
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(const QString &value);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(const Object &members);
    static JSONValue array(const Array &elements);
    static JSONValue null() { return {}; }

    // nullopt for an undefined value (a missing member); everything else converts.
    static std::optional<JSONValue> fromJson(const QJsonValue &value);
    // One whole JSON document of any kind (scalars included); nullopt when it does not parse.
    static std::optional<JSONValue> decode(const QByteArray &json);
    QJsonValue toJson() const { return m_value; }
    QByteArray encode() const;

    Kind kind() const;
    bool isNull() const { return m_value.isNull(); }

    std::optional<QString> stringValue() const;
    std::optional<Array> arrayValue() const;
    // Truncated toward zero; nullopt for a non-finite number or one outside the 64-bit range.
    std::optional<qint64> intValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> doubleValue() const;
    std::optional<Object> objectDictionary() const;
    // The member under `key` of an object; nullopt when missing or when this is no object.
    std::optional<JSONValue> operator[](const QString &key) const;
    bool isObject() const { return m_value.isObject(); }

    // The string elements of an array, in order; empty for anything else.
    QStringList stringArray() const;
    // An untyped tree: QString, double, bool, QVariantMap, QVariantList, or a null QVariant
    // holding std::nullptr_t.
    QVariant foundationValue() const;

    // Same case and equal payloads; a NaN equals nothing.
    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    explicit JSONValue(QJsonValue value)
        : m_value(std::move(value))
    { }
    QJsonValue m_value = QJsonValue(QJsonValue::Null);
};

// A present value that is an object with the given member of the given case.
std::optional<QString> stringMember(const std::optional<JSONValue> &object, const QString &key);
std::optional<bool> boolMember(const std::optional<JSONValue> &object, const QString &key);

} // namespace TallowinKit
