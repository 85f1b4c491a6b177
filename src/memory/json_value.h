#pragma once

#include "memory/canonical_text.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>

// JSON of any shape as the application reads it: object content and metadata, payloads. A plain
// immutable value of six cases; every number is a double, so whole numbers are exact only up to
// 2^53. Texts and member names compare by canonical equivalence; objects keep no member order.
// The shared client library's `TallowinKit::JSONValue` is its twin, kept apart.
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };
    using Array = QList<JSONValue>;
    // Members as written; of two canonically equal names the later one wins.
    using Members = QList<std::pair<QString, JSONValue>>;

    // The description of the one decoding failure: a position that holds no JSON value.
    static inline const QString unsupportedValueText = QStringLiteral("Unsupported JSON value");

    JSONValue(); // null
    static JSONValue string(const QString &text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(const Members &members);
    static JSONValue array(const Array &elements);
    static JSONValue null() { return {}; }

    // The value at one JSON position, tried as null, bool, number, string, object, then array;
    // none (with unsupportedValueText) for a position that holds nothing.
    static std::optional<JSONValue> fromJson(const QJsonValue &value, QString *failure = nullptr);
    // A whole document of any kind, scalars included; none when it does not parse.
    static std::optional<JSONValue> decode(const QByteArray &json, QString *failure = nullptr);
    QJsonValue toJson() const;
    // One compact JSON text; a number that is not finite is written as null.
    QByteArray encode() const;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    std::optional<Array> arrayValue() const;
    // The members of an object as written, in the order of their canonical names.
    std::optional<Members> members() const;

    // The member of an object whose name is canonically equal to `key`; none for a missing
    // member and for every receiver that is no object. A JSON null member is the null value.
    std::optional<JSONValue> operator[](const QString &key) const;

    // The members of an object as a plain tree: QString, double, bool, QVariantMap, QVariantList,
    // and a QVariant holding std::nullptr_t for null at any depth. Empty for any other receiver.
    QVariantMap foundationObject() const;

    // Same case and equal payloads (IEEE equality of numbers, so NaN equals nothing).
    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    struct Data;
    explicit JSONValue(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> m_data; // none: null
};

// The text member `key` of an object value; none when absent, not text, or no object.
std::optional<QString> stringMember(const std::optional<JSONValue> &value, const QString &key);
