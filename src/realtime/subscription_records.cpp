/*
 * Converts between JSON and the plain records that subscription, host and diagnosis calls
 * exchange. Each fromJson wraps the value in its own ObjectReader, reads the members into an
 * aggregate and lets finish decide whether the caller gets the record or nothing. Each toJson
 * starts from the agent id and adds only the optional members that have something to say. No state
 * is shared between calls, so their order does not matter.
 */
#include "subscription_records.h"

std::optional<SubscriptionPage> SubscriptionPage::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    // The braces fill members by position and read them left to right, so this list must follow
    // the declaration order in the struct. Both cursors are qint64, and swapping them would still
    // compile.
    SubscriptionPage page {reader.required<QString>(QLatin1String("subscriber")),
                           reader.required<QString>(QLatin1String("topic")),
                           // not a tool's kind: the paging cursor
                           reader.required<qint64>(QLatin1String("cursor")),
                           reader.required<QList<SubscriptionEvent>>(QLatin1String("events")),
                           reader.required<qint64>(QLatin1String("next_cursor"))};
    return reader.finish(std::move(page));
}

std::optional<SubAck> SubAck::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    SubAck ack {reader.required<qint64>(QLatin1String("committed_cursor"))};
    return reader.finish(ack);
}

QJsonObject LaunchableAgentPayload::toJson() const
{
    QJsonObject json {{QStringLiteral("agent_id"), agentId}};
    // An optional that is set but empty is left out just like an unset one, so the receiver never
    // sees an empty kind, model or display name.
    if (kind && !kind->isEmpty())
        json.insert(QStringLiteral("kind"), *kind);
    if (model && !model->isEmpty())
        json.insert(QStringLiteral("model"), *model);
    if (displayName && !displayName->isEmpty())
        json.insert(QStringLiteral("display_name"), *displayName);
    return json;
}

QJsonObject AgentUsageSnapshot::toJson() const
{
    QJsonObject json {{QStringLiteral("agent_id"), agentId}};
    if (model && !model->isEmpty())
        json.insert(QStringLiteral("model"), *model);
    // Numbers are tested for presence, not for value: a contextUsed of 0 is sent as 0, while an
    // unset one leaves the key out.
    if (contextUsed)
        json.insert(QStringLiteral("context_used"), *contextUsed);
    if (contextWindow)
        json.insert(QStringLiteral("context_window"), *contextWindow);
    return json;
}

std::optional<HostRowDto> HostRowDto::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    HostRowDto row {reader.required<QString>(QLatin1String("id")),
                    reader.required<QString>(QLatin1String("session_id"))};
    return reader.finish(std::move(row));
}

std::optional<HostCommandDto> HostCommandDto::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    // All four members are strings, so the compiler cannot catch a changed order here or in the
    // struct; keep the two in step.
    HostCommandDto command {reader.required<QString>(QLatin1String("id")),
                            reader.required<QString>(QLatin1String("agent_id")),
                            reader.required<QString>(QLatin1String("action")),
                            reader.required<QString>(QLatin1String("status"))};
    return reader.finish(std::move(command));
}

std::optional<CommandAck> CommandAck::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    // The id is read as optional, so a reply without one can still count as an acknowledgement.
    CommandAck ack {reader.optional<QString>(QLatin1String("id"))};
    return reader.finish(std::move(ack));
}

std::optional<DiagnoseSummary::Finding> DiagnoseSummary::Finding::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Finding finding {reader.required<QString>(QLatin1String("code"))};
    return reader.finish(std::move(finding));
}

std::optional<DiagnoseSummary> DiagnoseSummary::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    // The nested list is decoded through Finding::fromJson, so the shape of a finding is defined
    // there alone.
    DiagnoseSummary summary {reader.required<bool>(QLatin1String("fault")),
                             reader.required<QList<Finding>>(QLatin1String("findings"))};
    return reader.finish(std::move(summary));
}

std::optional<CreatedId> CreatedId::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    CreatedId created {reader.optional<QString>(QLatin1String("id"))};
    return reader.finish(std::move(created));
}
