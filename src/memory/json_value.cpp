/*
 * Keeps each JSON value in a shared constant block and converts it to and from bytes, Qt's JSON
 * types and QVariant trees. decode parses bytes and passes the result to fromJson, which recurses
 * and builds through the factories; encode goes back through toJson. Copies share one block, which
 * nothing changes once a factory has returned it. Lookup and comparison use canonical text, while
 * output uses the text as written.
 */
#include "json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cmath>

namespace {

// Form C composes characters: "e" followed by the combining acute U+0301 becomes the single
// U+00E9, so both spellings give the same key.
QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

// Only the fields that belong to `kind` carry meaning; the rest keep their defaults. The factories
// fill a block before handing it over as const, and they never make one of kind Null.
struct JSONValue::Data
{
    Kind kind = Kind::Null;
    QString text; // as written
    // Stored beside the text so that comparing two strings does not normalise them again each
    // time.
    QString canonicalText;
    double number = 0;
    bool boolean = false;
    // Canonical member name -> the name as written and the value.
    QMap<QString, std::pair<QString, JSONValue>> members;
    Array elements;
};

// Null has no block at all, so m_data may be dereferenced only after kind() has answered something
// other than Null.
JSONValue::JSONValue() = default;

JSONValue::JSONValue(std::shared_ptr<const Data> data)
    : m_data(std::move(data))
{ }

JSONValue JSONValue::string(const QString &text)
{
    auto data = std::make_shared<Data>();
    data->kind = Kind::String;
    data->text = text;
    data->canonicalText = canonical(text);
    return JSONValue(std::move(data));
}

JSONValue JSONValue::number(double value)
{
    auto data = std::make_shared<Data>();
    data->kind = Kind::Number;
    data->number = value;
    return JSONValue(std::move(data));
}

JSONValue JSONValue::boolean(bool value)
{
    auto data = std::make_shared<Data>();
    data->kind = Kind::Bool;
    data->boolean = value;
    return JSONValue(std::move(data));
}

JSONValue JSONValue::object(const Members &members)
{
    auto data = std::make_shared<Data>();
    data->kind = Kind::Object;
    // insert replaces an entry with an equal key. Two members whose names differ only in composed
    // and decomposed form leave one entry, with the value and the spelling of the second.
    for (const auto &[name, value] : members)
        data->members.insert(canonical(name), {name, value});
    return JSONValue(std::move(data));
}

JSONValue JSONValue::array(const Array &elements)
{
    auto data = std::make_shared<Data>();
    data->kind = Kind::Array;
    data->elements = elements;
    return JSONValue(std::move(data));
}

std::optional<JSONValue> JSONValue::fromJson(const QJsonValue &value, QString *failure)
{
    // The reader never turns a number into a boolean, so 0 and 1 stay numbers and digits in a
    // string stay a string.
    switch (value.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double:
        return number(value.toDouble());
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Object: {
        const QJsonObject json = value.toObject();
        Members members;
        members.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it) {
            // One unsupported value at any depth fails the whole tree. The inner call has already
            // written the failure text, so it is only passed up.
            std::optional<JSONValue> member = fromJson(it.value(), failure);
            if (!member)
                return std::nullopt;
            members.append({it.key(), std::move(*member)});
        }
        return object(members);
    }
    case QJsonValue::Array: {
        Array elements;
        for (const QJsonValue &element : value.toArray()) {
            std::optional<JSONValue> decoded = fromJson(element, failure);
            if (!decoded)
                return std::nullopt;
            elements.append(std::move(*decoded));
        }
        return array(elements);
    }
    // Qt uses Undefined for a value that is not there, such as the lookup of a missing key in a
    // QJsonObject.
    case QJsonValue::Undefined:
        break;
    }
    if (failure)
        *failure = unsupportedValueText;
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::decode(const QByteArray &json, QString *failure)
{
    // The document parser reads only objects and arrays at the top: one element of an array
    // holds any value.
    QJsonParseError error {};
    // The input 5 is parsed as [5] and element 0 is the answer. The size check refuses what only
    // the brackets made valid: empty input becomes [] with no element, and 1,2 becomes [1,2] with
    // two.
    const QJsonDocument document = QJsonDocument::fromJson('[' + json + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        if (failure)
            *failure = error.error != QJsonParseError::NoError ? error.errorString()
                                                               : unsupportedValueText;
        return std::nullopt;
    }
    return fromJson(document.array().at(0), failure);
}

QJsonValue JSONValue::toJson() const
{
    switch (kind()) {
    case Kind::String:
        return m_data->text;
    case Kind::Number:
        // JSON can write neither NaN nor infinity; a default QJsonValue is null.
        return std::isfinite(m_data->number) ? QJsonValue(m_data->number) : QJsonValue();
    case Kind::Bool:
        return m_data->boolean;
    case Kind::Object: {
        QJsonObject json;
        // Iterating a QMap yields its mapped values, here the pairs of written name and value, so
        // the canonical keys never reach the output.
        for (const auto &[name, value] : m_data->members)
            json.insert(name, value.toJson());
        return json;
    }
    case Kind::Array: {
        QJsonArray json;
        for (const JSONValue &element : m_data->elements)
            json.append(element.toJson());
        return json;
    }
    case Kind::Null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

QByteArray JSONValue::encode() const
{
    // A QJsonDocument holds only an array or an object at the top, so the value is wrapped in an
    // array to allow scalars. Compact output puts no whitespace inside the brackets, so cutting
    // the first and last byte turns [5] into 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray {toJson()}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

JSONValue::Kind JSONValue::kind() const
{
    // The one place that maps a missing block to Null; the getters ask here before they touch
    // m_data.
    return m_data ? m_data->kind : Kind::Null;
}

std::optional<QString> JSONValue::stringValue() const
{
    // Nothing is converted between kinds: the number 1 gives no string, and the string "1" gives
    // no number.
    return kind() == Kind::String ? std::optional(m_data->text) : std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    return kind() == Kind::Number ? std::optional(m_data->number) : std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    return kind() == Kind::Bool ? std::optional(m_data->boolean) : std::nullopt;
}

std::optional<JSONValue::Array> JSONValue::arrayValue() const
{
    return kind() == Kind::Array ? std::optional(m_data->elements) : std::nullopt;
}

std::optional<JSONValue::Members> JSONValue::members() const
{
    if (kind() != Kind::Object)
        return std::nullopt;
    Members members;
    members.reserve(m_data->members.size());
    for (const auto &member : m_data->members)
        members.append(member);
    return members;
}

std::optional<JSONValue> JSONValue::operator[](const QString &key) const
{
    if (kind() != Kind::Object)
        return std::nullopt;
    // The stored keys are canonical, so the key must be normalised the same way or a decomposed
    // spelling would miss its member.
    const auto found = m_data->members.constFind(canonical(key));
    if (found == m_data->members.cend())
        return std::nullopt;
    return found->second;
}

namespace {

QVariant foundationValue(const JSONValue &value)
{
    // The dereferences below rely on this switch, because a getter returns a value only for its
    // own kind.
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return *value.stringValue();
    case JSONValue::Kind::Number:
        return *value.numberValue();
    case JSONValue::Kind::Bool:
        return *value.boolValue();
    case JSONValue::Kind::Object:
        return value.foundationObject();
    case JSONValue::Kind::Array: {
        QVariantList list;
        // Held in a local because looping directly over the dereferenced temporary optional would
        // leave the loop with a destroyed list.
        const JSONValue::Array elements = *value.arrayValue();
        for (const JSONValue &element : elements)
            list.append(foundationValue(element));
        return list;
    }
    case JSONValue::Kind::Null:
        break;
    }
    // A valid QVariant that holds nullptr, which differs from a default, invalid QVariant.
    return QVariant::fromValue(nullptr);
}

} // namespace

QVariantMap JSONValue::foundationObject() const
{
    QVariantMap map;
    if (kind() != Kind::Object)
        return map;
    // Members here have distinct canonical names, so their written names differ too and no entry
    // overwrites another.
    for (const auto &[name, value] : m_data->members)
        map.insert(name, foundationValue(value));
    return map;
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    // A shared block is equal to itself without a walk through its contents, except for a number
    // holding NaN. Two nulls also end here, and the kind test comes first so their absent block is
    // not read.
    if (a.m_data == b.m_data)
        return a.kind() != JSONValue::Kind::Number || !std::isnan(a.m_data->number);
    // Both blocks exist from here on, since two nulls have already returned.
    const JSONValue::Data &x = *a.m_data;
    const JSONValue::Data &y = *b.m_data;
    switch (a.kind()) {
    case JSONValue::Kind::String:
        return x.canonicalText == y.canonicalText;
    case JSONValue::Kind::Number:
        return x.number == y.number;
    case JSONValue::Kind::Bool:
        return x.boolean == y.boolean;
    case JSONValue::Kind::Object: {
        // The loop below tests only the end of x, so equal sizes are what keep `other` within its
        // map.
        if (x.members.size() != y.members.size())
            return false;
        // Both maps are sorted by canonical name, so equal objects line up pair by pair whatever
        // order their members were written in.
        for (auto it = x.members.cbegin(), other = y.members.cbegin(); it != x.members.cend();
             ++it, ++other) {
            // Compares the canonical key and the value but not the written name, so a different
            // spelling of the same name still counts as equal.
            if (it.key() != other.key() || !(it->second == other->second))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::Array:
        return x.elements == y.elements;
    case JSONValue::Kind::Null:
        break;
    }
    return true;
}

std::optional<QString> stringMember(const std::optional<JSONValue> &value, const QString &key)
{
    if (!value)
        return std::nullopt;
    // The lookup gives none when the value is no object, so that needs no test here. A member
    // holding the number 5 or a JSON null also ends as none, through stringValue.
    const std::optional<JSONValue> member = (*value)[key];
    return member ? member->stringValue() : std::nullopt;
}
