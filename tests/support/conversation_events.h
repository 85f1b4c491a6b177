/*
 * Builds events and roster agents with fixed workspace, topic and creation time, leaving ids,
 * sequence numbers and types to the test. `message` starts from `event` and then sets a text
 * payload, so the two share the same defaults.
 */
#pragma once

#include "discussion/discussion_agent.h"
#include "tallowin_kit/json_value.h"
#include "tallowin_kit/wire_records.h"

#include <QString>

// Workspace events and roster agents as the conversation tests write them.
namespace ConversationEvents {

// An event with a JSON payload (none for an empty text) and the server's fields filled.
inline TallowinKit::CoordinationEvent event(const QString &id, qint64 seq, const QString &type,
                                            const QString &source, const char *payload = "",
                                            const QString &actor = {})
{
    TallowinKit::CoordinationEvent e;
    e.id = id;
    e.workspace_id = QStringLiteral("ws");
    e.topic = QStringLiteral("agent.message");
    e.type = type;
    e.source = source;
    // Without an explicit actor the source doubles as the actor id.
    e.actor_id = actor.isEmpty() ? source : actor;
    e.seq = seq;
    e.created_at = QStringLiteral("2026-01-01T00:00:00.000Z");
    // A null or empty payload leaves the event's payload at its default instead of decoding empty
    // text.
    if (payload && *payload)
        e.payload = TallowinKit::JSONValue::decode(payload);
    return e;
}

// A message with a text payload.
inline TallowinKit::CoordinationEvent message(const QString &id, qint64 seq, const QString &type,
                                              const QString &source, const QString &text)
{
    TallowinKit::CoordinationEvent e = event(id, seq, type, source);
    // The text is wrapped as a JSON string value, so quotes or line breaks in it need no escaping
    // by the test.
    e.payload = TallowinKit::JSONValue::object(
        {{QStringLiteral("text"), TallowinKit::JSONValue::string(text)}});
    return e;
}

// The row id and the agent id differ on purpose of lookup: "a1" gets the row id "row-a1".
inline DiscussionAgent agent(const QString &agentId, const QString &name,
                             std::optional<QString> kind = std::nullopt, bool online = false)
{
    return DiscussionAgent {.id = QStringLiteral("row-") + agentId,
                            .agentId = agentId,
                            .displayName = name,
                            .effectiveStatus
                            = online ? QStringLiteral("online") : QStringLiteral("offline"),
                            .kind = std::move(kind)};
}

} // namespace ConversationEvents
