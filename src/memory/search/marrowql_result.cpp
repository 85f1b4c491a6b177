/*
 * Decodes the query answer's JSON into a MarrowQueryResult and derives display rows and text from
 * it. MarrowQueryResult::fromJson reads its lists through readList and hands the metadata object
 * to MarrowQueryMetadata::fromJson; a failure in either makes the whole decode return none. The
 * row methods and rawResponseText are const and work on the decoded members, so they can be called
 * in any order. Rows keep the order of the answer and carry the source value in raw, so an element
 * that lacks fields still gets a row.
 */
#include "marrowql_result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// An optional list member: absent when missing or null; none (a failure) when not a list of
// values.
bool readList(const QJsonObject &object, const char *key,
              std::optional<QList<MarrowJSONValue>> &into)
{
    // The output is assigned only at the end, so into keeps its earlier value both for an absent
    // member and for a failure; only the return value tells the two apart.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QList<MarrowJSONValue> list;
    for (const QJsonValue &element : value.toArray()) {
        // One element that does not decode fails the whole list instead of being skipped, so
        // positions in the decoded list match positions in the answer.
        std::optional<MarrowJSONValue> decoded = MarrowJSONValue::fromJson(element);
        if (!decoded)
            return false;
        list.append(std::move(*decoded));
    }
    into = std::move(list);
    return true;
}

// A text member of a value, or none when the value has no members to look in, which lets the row
// builders call it on elements of any kind.
std::optional<QString> textMember(const MarrowJSONValue &value, const char *key)
{
    const std::optional<JSONValue::Members> members = value.members();
    if (!members || members->isEmpty())
        return std::nullopt;
    return stringMember(value, QLatin1String(key));
}

// A missing list and an empty one both give no rows; a caller that must tell them apart has to
// look at the optional itself.
QList<MarrowEdgeRow> edgeRows(const std::optional<QList<MarrowJSONValue>> &list)
{
    QList<MarrowEdgeRow> rows;
    if (!list)
        return rows;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const MarrowJSONValue &element = list->at(i);
        const std::optional<QString> id = textMember(element, "id");
        // The position counts every element, with an id or not: if the first has the id "a" and
        // the second has none, the rows are "a" and "edge-1".
        rows.append({id.value_or(QStringLiteral("edge-") + QString::number(i)),
                     textMember(element, "source_object_id"),
                     textMember(element, "target_object_id"), textMember(element, "type"),
                     element});
    }
    return rows;
}

// A whole number that fits 64 bits, as an integer.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The bounds are -2^63 and 2^63. The lower one fits qint64 exactly and is allowed; the upper
    // one is one past the largest qint64, so it is excluded. Checking before the cast matters
    // because converting an out-of-range double to an integer is undefined.
    const double number = value.toDouble();
    if (std::floor(number) != number || number < -9.2233720368547758e18
        || number >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<MarrowQueryMetadata> MarrowQueryMetadata::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MarrowQueryMetadata metadata;
    // A null counts as missing, so a known member sent as null leaves its optional empty instead
    // of failing the type check.
    const auto present = [&object](const char *key) {
        const QJsonValue member = object.value(QLatin1String(key));
        return !member.isUndefined() && !member.isNull();
    };
    if (present("truncated")) {
        if (!object.value(QLatin1String("truncated")).isBool())
            return std::nullopt;
        metadata.truncated = object.value(QLatin1String("truncated")).toBool();
    }
    for (const char *key : {"limit", "depth"}) {
        if (!present(key))
            continue;
        // 10 and 10.0 both pass, while 10.5 or a text fails the whole metadata.
        const std::optional<qint64> number = wholeNumber(object.value(QLatin1String(key)));
        if (!number)
            return std::nullopt;
        (qstrcmp(key, "limit") == 0 ? metadata.limit : metadata.depth) = number;
    }
    if (present("as_of")) {
        if (!object.value(QLatin1String("as_of")).isString())
            return std::nullopt;
        metadata.asOf = object.value(QLatin1String("as_of")).toString();
    }
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        // These names must match the keys read above: a new known member that is not listed here
        // would also land in extra.
        static const QStringList known {QStringLiteral("truncated"), QStringLiteral("limit"),
                                        QStringLiteral("depth"), QStringLiteral("as_of")};
        if (known.contains(member.key()))
            continue;
        std::optional<MarrowJSONValue> decoded = MarrowJSONValue::fromJson(member.value());
        if (!decoded)
            return std::nullopt;
        metadata.extra.insert(member.key(), std::move(*decoded));
    }
    return metadata;
}

std::optional<MarrowQueryResult> MarrowQueryResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MarrowQueryResult result;
    const QJsonValue operation = object.value(QLatin1String("operation"));
    if (operation.isString())
        result.operation = operation.toString();
    else if (!operation.isUndefined() && !operation.isNull())
        return std::nullopt;
    std::optional<QList<MarrowJSONValue>> objects;
    // readList also succeeds for a missing or null member, so the second test is what makes this
    // list required. An empty array passes it.
    if (!readList(object, "objects", objects) || !objects)
        return std::nullopt;
    result.objects = std::move(*objects);
    if (!readList(object, "relationships", result.relationships)
        || !readList(object, "provenance", result.provenance)
        || !readList(object, "evidence", result.evidence)
        || !readList(object, "revisions", result.revisions)
        || !readList(object, "chain", result.chain))
        return std::nullopt;
    const QJsonValue root = object.value(QLatin1String("root"));
    if (!root.isUndefined() && !root.isNull()) {
        result.root = MarrowJSONValue::fromJson(root);
        if (!result.root)
            return std::nullopt;
    }
    const QJsonValue metadata = object.value(QLatin1String("metadata"));
    if (!metadata.isUndefined() && !metadata.isNull()) {
        result.metadata = MarrowQueryMetadata::fromJson(metadata);
        if (!result.metadata)
            return std::nullopt;
    }
    return result;
}

QList<MarrowObjectRow> MarrowQueryResult::objectRows() const
{
    QList<MarrowObjectRow> rows;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const MarrowJSONValue &element = objects.at(i);
        const std::optional<QString> id = textMember(element, "id");
        const bool isObject = element.kind() == JSONValue::Kind::Object;
        rows.append({id.value_or(QStringLiteral("row-") + QString::number(i)),
                     isObject ? stringMember(element, QStringLiteral("type")) : std::nullopt,
                     isObject ? stringMember(element, QStringLiteral("title")) : std::nullopt,
                     element});
    }
    return rows;
}

QList<MarrowEdgeRow> MarrowQueryResult::relationshipRows() const
{
    return edgeRows(relationships);
}

QList<MarrowEdgeRow> MarrowQueryResult::chainRows() const
{
    return edgeRows(chain);
}

QString MarrowQueryResult::rawResponseText() const
{
    const auto list = [](const QList<MarrowJSONValue> &values) {
        QJsonArray array;
        for (const MarrowJSONValue &value : values)
            array.append(value.toJson());
        return array;
    };
    // QJsonObject keeps its keys sorted, nested objects included.
    QJsonObject envelope;
    if (operation)
        envelope.insert(QStringLiteral("operation"), *operation);
    envelope.insert(QStringLiteral("objects"), list(objects));
    // The table holds pointers so that the lists are not copied. Its order does not reach the
    // output, because the envelope sorts its keys.
    const std::pair<const char *, const std::optional<QList<MarrowJSONValue>> *> optionals[] {
        {"relationships", &relationships},
        {"chain", &chain},
        {"evidence", &evidence},
        {"revisions", &revisions},
        {"provenance", &provenance}};
    for (const auto &[key, values] : optionals) {
        // One star reaches the optional and two reach its list. A list that was present but empty
        // is therefore written as an empty array, while a missing one is left out.
        if (*values)
            envelope.insert(QLatin1String(key), list(**values));
    }
    const QByteArray bytes = QJsonDocument(envelope).toJson(QJsonDocument::Indented);
    const QString text = QString::fromUtf8(bytes);
    // The text is accepted only if it encodes back to the very same bytes; otherwise a fixed
    // sentence is shown instead of altered content.
    if (bytes.isEmpty() || text.toUtf8() != bytes)
        return QStringLiteral("Raw response unavailable for display.");
    // Indented output ends with a line break, which the trim removes.
    return text.trimmed();
}

QString displayText(const MarrowJSONValue &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return *value.stringValue();
    case JSONValue::Kind::Number: {
        const double number = *value.numberValue();
        // Only a whole number inside the qint64 range may be cast: 3.0 becomes "3", while 2.5 and
        // 1e20 go on to the shortest floating-point form below.
        if (std::floor(number) == number && number >= -9.2233720368547758e18
            && number < 9.2233720368547758e18)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case JSONValue::Kind::Bool:
        return *value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Kind::Object:
        return QStringLiteral("{%1}").arg(value.members()->size());
    case JSONValue::Kind::Array:
        return QStringLiteral("[%1]").arg(value.arrayValue()->size());
    case JSONValue::Kind::Null:
        break;
    }
    return QStringLiteral("null");
}
