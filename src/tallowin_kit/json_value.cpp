/*
 * Wraps a single QJsonValue and turns it into, or reads it from, C++ types and JSON text. The
 * static builders and fromJson take values in, and the typed getters hand them out as nullopt when
 * the value is of another kind, so a caller can try a getter without asking for the kind first.
 * Containers are unwrapped one level at a time, each child becoming a JSONValue of its own;
 * foundationValue alone recurses through the whole tree. Nothing here changes a value once it is
 * built.
 */
#include "json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace TallowinKit {

JSONValue JSONValue::string(const QString &value)
{
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::number(double value)
{
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::boolean(bool value)
{
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::object(const Object &members)
{
    QJsonObject json;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        json.insert(it.key(), it.value().m_value);
    return JSONValue(QJsonValue(json));
}

// Each element goes in as one QJsonValue, so an element that is itself an array stays nested and
// is not spliced in.
JSONValue JSONValue::array(const Array &elements)
{
    QJsonArray json;
    for (const auto &element : elements)
        json.append(element.m_value);
    return JSONValue(QJsonValue(json));
}

// A JSON null passes as a present value of kind Null, so callers can tell it from a missing
// member.
std::optional<JSONValue> JSONValue::fromJson(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    return JSONValue(value);
}

std::optional<JSONValue> JSONValue::decode(const QByteArray &json)
{
    // Wrapping lets the document parser read scalars at the top level too.
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson("[" + json + "]", &error);
    // The size test turns away text that is valid only inside the wrapping: empty input becomes []
    // with 0 elements, and 1,2 becomes [1,2] with 2.
    if (error.error != QJsonParseError::NoError || !document.isArray()
        || document.array().size() != 1)
        return std::nullopt;
    return JSONValue(document.array().at(0));
}

// Wraps for the same reason as decode, then cuts off the first and last byte: true is written as
// [true], 6 bytes, and mid(1, 4) gives true. Compact form matters, since indented output would
// leave whitespace around the value.
QByteArray JSONValue::encode() const
{
    const QByteArray wrapped = QJsonDocument(QJsonArray {m_value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

JSONValue::Kind JSONValue::kind() const
{
    switch (m_value.type()) {
    case QJsonValue::String:
        return Kind::String;
    case QJsonValue::Double:
        return Kind::Number;
    case QJsonValue::Bool:
        return Kind::Bool;
    case QJsonValue::Object:
        return Kind::Object;
    case QJsonValue::Array:
        return Kind::Array;
    // Null, and undefined should it occur, both land here.
    default:
        return Kind::Null;
    }
}

std::optional<QString> JSONValue::stringValue() const
{
    if (!m_value.isString())
        return std::nullopt;
    return m_value.toString();
}

std::optional<JSONValue::Array> JSONValue::arrayValue() const
{
    if (!m_value.isArray())
        return std::nullopt;
    Array elements;
    const auto json = m_value.toArray();
    elements.reserve(json.size());
    for (const auto &element : json)
        elements.append(JSONValue(element));
    return elements;
}

std::optional<qint64> JSONValue::intValue() const
{
    if (!m_value.isDouble())
        return std::nullopt;
    // Truncating comes before the range test, so 2.9 gives 2 and -2.9 gives -2. The test must
    // precede the cast, because converting a double outside the range is undefined; -2^63 itself
    // fits and is let through.
    const double truncated = std::trunc(m_value.toDouble());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0
        || truncated < -9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

std::optional<bool> JSONValue::boolValue() const
{
    if (!m_value.isBool())
        return std::nullopt;
    return m_value.toBool();
}

std::optional<double> JSONValue::doubleValue() const
{
    if (!m_value.isDouble())
        return std::nullopt;
    return m_value.toDouble();
}

std::optional<JSONValue::Object> JSONValue::objectDictionary() const
{
    if (!m_value.isObject())
        return std::nullopt;
    Object members;
    const auto json = m_value.toObject();
    for (auto it = json.begin(); it != json.end(); ++it)
        members.insert(it.key(), JSONValue(it.value()));
    return members;
}

// A member holding null is returned as a Null value; only an absent key gives nullopt.
std::optional<JSONValue> JSONValue::operator[](const QString &key) const
{
    if (!m_value.isObject())
        return std::nullopt;
    const auto json = m_value.toObject();
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return std::nullopt;
    return JSONValue(it.value());
}

QStringList JSONValue::stringArray() const
{
    QStringList strings;
    if (!m_value.isArray())
        return strings;
    for (const auto &element : m_value.toArray()) {
        // Other elements are skipped without failing the read, so ["a", 1, "b"] gives a and b, and
        // positions may differ from the array's.
        if (element.isString())
            strings.append(element.toString());
    }
    return strings;
}

QVariant JSONValue::foundationValue() const
{
    switch (kind()) {
    case Kind::String:
        return m_value.toString();
    case Kind::Number:
        return m_value.toDouble();
    case Kind::Bool:
        return m_value.toBool();
    case Kind::Object: {
        QVariantMap map;
        const auto json = m_value.toObject();
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(it.key(), JSONValue(it.value()).foundationValue());
        return map;
    }
    case Kind::Array: {
        QVariantList list;
        for (const auto &element : m_value.toArray())
            list.append(JSONValue(element).foundationValue());
        return list;
    }
    case Kind::Null:
        break;
    }
    // Kind::Null leaves the switch to reach this. The result is a valid QVariant holding nullptr,
    // unlike a default-constructed one, which is invalid.
    return QVariant::fromValue(nullptr);
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    // QJsonValue compares numbers as doubles, objects by members and arrays in order.
    return a.m_value == b.m_value;
}

// An absent object, a value that is no object, a missing key and a member of another kind all give
// the same nullopt.
std::optional<QString> stringMember(const std::optional<JSONValue> &object, const QString &key)
{
    if (!object)
        return std::nullopt;
    const auto member = (*object)[key];
    return member ? member->stringValue() : std::nullopt;
}

std::optional<bool> boolMember(const std::optional<JSONValue> &object, const QString &key)
{
    if (!object)
        return std::nullopt;
    const auto member = (*object)[key];
    return member ? member->boolValue() : std::nullopt;
}

} // namespace TallowinKit
