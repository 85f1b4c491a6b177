#pragma once

#include "json_value.h"
#include "wire_records.h"

#include <QSet>
#include <QStringList>

#include <optional>
#include <variant>

namespace TallowinKit {

// Whom a message addresses and which agent a name in a message means. Pure functions.
namespace AgentRouting {

// False for "", "all" and "human", compared exactly; true for any other key.
bool namesAnAgent(const QString &key);

// Lower-cased, a coding tool's alias folded into its kind ("claude-mcp" -> "claude",
// `CodingToolAliases`). Nothing is trimmed.
QString canonicalKind(const QString &kind);
// Trimmed, lower-cased; "all" and "human" as they are; one of -agent, -mcp, -code, -cli removed.
QString routingKey(const QString &addressee);
// What follows the first ".to_" of the lower-cased type, when anything does.
std::optional<QString> addressee(const QString &type);
// The trimmed id when it names a routable agent (or when there are no agents to check).
std::optional<QString> resolveRecipient(const std::optional<QString> &addressee,
                                        const QList<AgentDTO> &agents);
QStringList recipients(const QStringList &explicitList, const std::optional<QString> &primary,
                       const std::optional<QString> &fallback, const QList<AgentDTO> &agents,
                       bool broadcastWhenUnresolved);
// Agent ids of "@name" mentions in order of first mention, each once; longest names first.
QStringList mentionedAgentIDs(const QString &text, const QList<AgentDTO> &agents,
                              const QSet<QString> &preferredKinds = {});
bool isOrderedBefore(const AgentDTO &a, const AgentDTO &b,
                     const QSet<QString> &preferredKinds = {});
bool isPreferredDuplicate(const AgentDTO &a, const AgentDTO &b);
QList<AgentDTO> uniqueByRoutingKey(const QList<AgentDTO> &agents);
QList<AgentDTO> uniqueByDisplayName(const QList<AgentDTO> &agents);

} // namespace AgentRouting

// A run of a message body: plain text as it stood, or one mention of an agent.
struct MentionSegment
{
    std::variant<QString, AgentDTO> value;

    static MentionSegment text(const QString &text) { return {text}; }
    static MentionSegment mention(const AgentDTO &agent) { return {agent}; }
    bool isMention() const { return std::holds_alternative<AgentDTO>(value); }
    friend bool operator==(const MentionSegment &, const MentionSegment &) = default;
};

namespace DiscussionMentions {

// The string elements of the payload's "mentions", as sent.
QStringList mentionIDs(const std::optional<JSONValue> &payload);
// The name being typed after the last "@", or nullopt when none is being typed.
std::optional<QString> activeQuery(const QString &composerText);
// Agents whose name or id contains the query, one per key, online first, then by name.
QList<AgentDTO> suggestions(const QString &query, const QList<AgentDTO> &agents);
QList<MentionSegment> segments(const QString &body, const QStringList &mentionIDs,
                               const QList<AgentDTO> &agents);

} // namespace DiscussionMentions

} // namespace TallowinKit
