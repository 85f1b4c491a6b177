/*
 * Turns JSON replies into the collections value types, and request structs into JSON bodies. Each
 * decoder opens a reader on the value, pulls its keys one by one and leaves it to finish whether
 * the caller gets a record or nothing, so no decoder tests for errors itself. Two constexpr tables
 * pair enumerators with their wire text and serve both directions, writing through rawOf and
 * reading through fromRaw. Nothing is kept between calls.
 */
#include "collection_records.h"

#include "foundation/json_decoding.h"
#include "memory/memory_records.h"
#include "memory/memory_words.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace {

// Unknown must stay in the last row, because fromRaw falls back to whatever stands there. A source
// appended after it would become the meaning of every unrecognised text.
constexpr std::array memberSources {
    std::pair(CollectionMemberSource::Search, "search"),
    std::pair(CollectionMemberSource::Objects, "objects"),
    std::pair(CollectionMemberSource::Import, "import"),
    std::pair(CollectionMemberSource::Api, "api"),
    std::pair(CollectionMemberSource::Manual, "manual"),
    std::pair(CollectionMemberSource::Unknown, "unknown"),
};

// The same rule on the last row holds here. An enumerator added to Kind without a row would still
// compile, but would be written as "unknown" and could not be read back.
constexpr std::array activityKinds {
    std::pair(CollectionActivityDTO::Kind::Added, "added"),
    std::pair(CollectionActivityDTO::Kind::Removed, "removed"),
    std::pair(CollectionActivityDTO::Kind::Renamed, "renamed"),
    std::pair(CollectionActivityDTO::Kind::Created, "created"),
    std::pair(CollectionActivityDTO::Kind::Unknown, "unknown"),
};

// N is deduced, so tables of different lengths, six rows and five, share one body.
template<typename Enum, std::size_t N>
QString rawOf(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[kind, raw] : table) {
        if (kind == value)
            return QString::fromLatin1(raw);
    }
    // Reached only by a value that has no row, since Unknown has a row of its own with the same
    // text.
    return QStringLiteral("unknown");
}

// Matched exactly; any other text is the table's last case.
template<typename Enum, std::size_t N>
Enum fromRaw(const std::array<std::pair<Enum, const char *>, N> &table, const QString &text)
{
    // Case and blanks count: "search" stops at the first row, while "Search" or "search " runs
    // through the whole table and takes the fallback.
    for (const auto &[kind, raw] : table) {
        if (text == QLatin1String(raw))
            return kind;
    }
    return table.back().first;
}

// The fields a summary and a detail share, in the same order and under the same rules.
template<typename Record> void readSummaryFields(Json::ObjectReader &json, Record &record)
{
    // Works on member names alone, so the two records need no common base. Renaming one of these
    // members in just one struct stops this from compiling.
    record.id = json.required<QString>(QLatin1String("id"));
    record.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    record.name = json.required<QString>(QLatin1String("name"));
    record.description = json.optional<QString>(QLatin1String("description"));
    record.objectCount = json.required<qint64>(QLatin1String("object_count"));
    record.createdAt = json.required<QString>(QLatin1String("created_at"));
    record.updatedAt = json.required<QString>(QLatin1String("updated_at"));
}

} // namespace

QString rawValue(CollectionMemberSource source)
{
    return rawOf(memberSources, source);
}

// Does not fail: a source name this table lacks becomes Unknown, so the member that carries it is
// still decoded.
CollectionMemberSource collectionMemberSource(const QString &raw)
{
    return fromRaw(memberSources, raw);
}

QString rawValue(CollectionActivityDTO::Kind kind)
{
    return rawOf(activityKinds, kind);
}

CollectionActivityDTO::Kind collectionActivityKind(const QString &raw)
{
    return fromRaw(activityKinds, raw);
}

std::optional<CollectionPermissionsDTO> CollectionPermissionsDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionPermissionsDTO permissions;
    permissions.canRename = json.required<bool>(QLatin1String("can_rename"));
    permissions.canEditMembership = json.required<bool>(QLatin1String("can_edit_membership"));
    permissions.canDelete = json.required<bool>(QLatin1String("can_delete"));
    return json.finish(permissions);
}

std::optional<CollectionSummaryDTO> CollectionSummaryDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionSummaryDTO summary;
    readSummaryFields(json, summary);
    return json.finish(std::move(summary));
}

std::optional<CollectionDetailDTO> CollectionDetailDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionDetailDTO detail;
    readSummaryFields(json, detail);
    // Read through the same reader as the other keys, so a missing or malformed permissions object
    // loses the whole detail and not just the permissions.
    detail.permissions = json.required<CollectionPermissionsDTO>(QLatin1String("permissions"));
    return json.finish(std::move(detail));
}

std::optional<CollectionMemberDTO> CollectionMemberDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionMemberDTO member;
    member.objectId = json.required<QString>(QLatin1String("object_id"));
    member.title = json.required<QString>(QLatin1String("title"));
    member.type = json.required<QString>(QLatin1String("type"));
    // Kept as text, so a timestamp that is not a readable date does not fail the record; it is
    // parsed only when timeText words it.
    member.addedAt = json.required<QString>(QLatin1String("added_at"));
    // Two steps of different strictness: the key must hold text, but the text may be anything.
    // "added_via": "widget" gives a member with Unknown, while "added_via": 3 gives no member at
    // all.
    member.addedVia = collectionMemberSource(json.required<QString>(QLatin1String("added_via")));
    return json.finish(std::move(member));
}

QString CollectionMemberDTO::displayTitle() const
{
    // Trimming affects this result only; the stored title keeps its blanks, and equality compares
    // it as it was sent.
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (!type.isEmpty()) {
        const QString label = MemoryWords::kind(type);
        // An empty label falls through to the general words, so the result cannot end in a bare
        // "Untitled ". A label of "Note" gives "Untitled note".
        if (!label.isEmpty())
            return QStringLiteral("Untitled ") + label.toLower();
    }
    return QStringLiteral("Untitled item");
}

std::optional<CollectionActivityDTO> CollectionActivityDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionActivityDTO activity;
    activity.id = json.required<QString>(QLatin1String("id"));
    activity.kind = collectionActivityKind(json.required<QString>(QLatin1String("kind")));
    // An entry without a title is still valid; CollectionTexts::activityPhrase then says "an
    // object" in its place.
    activity.objectTitle = json.optional<QString>(QLatin1String("object_title"));
    activity.at = json.required<QString>(QLatin1String("at"));
    return json.finish(std::move(activity));
}

std::optional<RelatedCollectionDTO> RelatedCollectionDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    RelatedCollectionDTO related;
    related.id = json.required<QString>(QLatin1String("id"));
    related.name = json.required<QString>(QLatin1String("name"));
    related.sharedCount = json.required<qint64>(QLatin1String("shared_count"));
    return json.finish(std::move(related));
}

std::optional<CollectionRemoveResultDTO>
CollectionRemoveResultDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    CollectionRemoveResultDTO result;
    result.removed = json.required<qint64>(QLatin1String("removed"));
    // The token goes back to the server in an UndoBody to reverse the removal.
    result.undoToken = json.optional<QString>(QLatin1String("undo_token"));
    return json.finish(std::move(result));
}

QJsonObject CreateCollectionBody::toJson() const
{
    QJsonObject body {{QStringLiteral("name"), name}};
    // Without a description the key is left out, not sent as null. An empty description that is
    // set is still sent: name "A" with "" gives {"name": "A", "description": ""}.
    if (description)
        body.insert(QStringLiteral("description"), *description);
    return body;
}

QJsonObject RenameCollectionBody::toJson() const
{
    return {{QStringLiteral("name"), name}};
}

QJsonObject AddObjectsBody::toJson() const
{
    // The list is sent as it stands, duplicates included: a, b, a goes out as three ids, and an
    // empty list as []. A source left at its default is sent as "unknown".
    return {{QStringLiteral("object_ids"), QJsonArray::fromStringList(objectIds)},
            {QStringLiteral("added_via"), rawValue(addedVia)}};
}

QJsonObject RemoveObjectsBody::toJson() const
{
    return {{QStringLiteral("object_ids"), QJsonArray::fromStringList(objectIds)}};
}

QJsonObject UndoBody::toJson() const
{
    return {{QStringLiteral("undo_token"), undoToken}};
}
