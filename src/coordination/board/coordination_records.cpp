/*
 * Decodes the board's JSON into records with two degrees of strictness. A card's outer members,
 * and the workspace and actor of each event in a page, are mandatory, while the members of a
 * card's body fall back to defaults. Metadata and details are kept as generic JSON; blockerText()
 * and TaskClaim::fromMetadata() look into them only when asked, so an odd claim or blocker there
 * is found at that point and not while the card is decoded.
 */
#include "coordination/board/coordination_records.h"

#include "foundation/json_decoding.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QJsonArray>
#include <QJsonObject>

using TallowinKit::JSONValue;

namespace {

// The member under `key` of a non-empty object, when it is a non-empty string.
std::optional<QString> nonEmptyMember(const std::optional<JSONValue> &object, const QString &key)
{
    if (!object || !object->isObject() || object->toJson().toObject().isEmpty())
        return std::nullopt;
    const std::optional<QString> text = TallowinKit::stringMember(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Normal leaves the switch by break and shares the final return, which also gives a value outside
// the enumeration a defined result.
QString taskPriorityRawValue(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::Low:
        return QStringLiteral("low");
    case TaskPriority::High:
        return QStringLiteral("high");
    case TaskPriority::Normal:
        break;
    }
    return QStringLiteral("normal");
}

// The match is exact, letter case included: "High" gives none, which TaskContent::fromJson then
// turns into Normal.
std::optional<TaskPriority> taskPriorityFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("low"))
        return TaskPriority::Low;
    if (raw == QLatin1String("normal"))
        return TaskPriority::Normal;
    if (raw == QLatin1String("high"))
        return TaskPriority::High;
    return std::nullopt;
}

std::optional<TaskContent> TaskContent::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto member = [&object](const char *key) { return object.value(QLatin1String(key)); };
    const auto anyJson = [&member](const char *key) -> std::optional<JSONValue> {
        const QJsonValue json = member(key);
        // An explicit null becomes none here. A missing key reads as Undefined in Qt, which
        // isNull() does not match, so that case is passed on to JSONValue::fromJson.
        if (json.isNull())
            return std::nullopt;
        return JSONValue::fromJson(json);
    };

    TaskContent content;
    content.summary = Json::decode<QString>(member("summary")).value_or(QString());
    // Without a readable word the status keeps its default, Unknown, which the service's queries
    // treat as no filter.
    if (const auto word = Json::decode<QString>(member("status")))
        content.status = taskStatusOf(*word);
    // A word outside the three, such as "urgent", gives Normal instead of failing the card.
    if (const auto word = Json::decode<QString>(member("priority")))
        content.priority = taskPriorityFromRawValue(*word).value_or(TaskPriority::Normal);
    content.details = anyJson("details");
    content.result = anyJson("result");
    content.reclaimCount = Json::decode<qint64>(member("reclaim_count")).value_or(0);
    content.blockerReason = Json::decode<QString>(member("blocker_reason"));
    // Both tests are needed: a missing key is Undefined and not null, so without contains() each
    // card lacking the member would count as held. A value of false does count as held.
    content.isHeld
        = object.contains(QLatin1String("ingest_hold")) && !member("ingest_hold").isNull();
    return content;
}

std::optional<CoordinationTask> CoordinationTask::fromJson(const QJsonValue &value)
{
    // No member is checked where it is read; finish() decides whether a card or none comes back,
    // so it has to come after the last reading.
    Json::ObjectReader reader(value);
    CoordinationTask task;
    task.id = reader.required<QString>(QLatin1String("id"));
    task.workspace_id = reader.required<QString>(QLatin1String("workspace_id"));
    task.type = reader.required<QString>(QLatin1String("type"));
    task.title = reader.required<QString>(QLatin1String("title"));
    task.content = reader.required<TaskContent>(QLatin1String("content"));
    task.metadata = reader.optional<JSONValue>(QLatin1String("metadata"));
    task.created_at = reader.required<QString>(QLatin1String("created_at"));
    task.updated_at = reader.required<QString>(QLatin1String("updated_at"));
    return reader.finish(std::move(task));
}

std::optional<QString> CoordinationTask::blockerText() const
{
    // An empty reason is passed over like a missing one: with blockerReason "" and details
    // {"blocked_on": "API key"} the answer is "API key".
    if (content.blockerReason && !content.blockerReason->isEmpty())
        return content.blockerReason;
    if (auto blockedOn = nonEmptyMember(content.details, QStringLiteral("blocked_on")))
        return blockedOn;
    return nonEmptyMember(metadata, QStringLiteral("context"));
}

std::optional<TaskClaim> TaskClaim::fromMetadata(const std::optional<JSONValue> &metadata)
{
    if (!metadata)
        return std::nullopt;
    const std::optional<JSONValue> claim = (*metadata)[QStringLiteral("claim")];
    if (!claim || !claim->isObject())
        return std::nullopt;
    TaskClaim result;
    result.agentId = TallowinKit::stringMember(claim, QStringLiteral("agent_id"));
    // An expiry that cannot be parsed is left absent and does not void the claim, as long as an
    // agent is named.
    if (const auto expiry = TallowinKit::stringMember(claim, QStringLiteral("lease_expires_at")))
        result.leaseExpiresAt = parseTimestamp(*expiry);
    // Truncated toward zero; a number outside 64 bits (or not finite) is left absent.
    if (const auto seconds = (*claim)[QStringLiteral("lease_seconds")])
        result.leaseSeconds = seconds->intValue();
    // A duration alone is not a claim: {"lease_seconds": 300} gives none, since it tells neither
    // who holds the card nor until when.
    if (!result.agentId && !result.leaseExpiresAt)
        return std::nullopt;
    return result;
}

std::optional<BoardEventPage> BoardEventPage::fromJson(const QJsonValue &value)
{
    std::optional<EventListResult> page = EventListResult::fromJson(value);
    if (!page)
        return std::nullopt;
    // One event without a workspace or an actor rejects the whole page, not just that event. A
    // page with no events passes.
    for (const CoordinationEvent &event : page->events) {
        if (!event.workspace_id || !event.actor_id)
            return std::nullopt;
    }
    return BoardEventPage {std::move(*page)};
}

std::optional<QDateTime> parseTimestamp(QStringView text)
{
    return TallowinKit::ISO8601DateParser::parse(text);
}

std::optional<QDateTime> parseFixedTimestamp(QStringView text)
{
    return TallowinKit::ISO8601DateParser::parseFastISO(text);
}
