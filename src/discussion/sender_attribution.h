#pragma once

#include "discussion_agent.h"

#include "tallowin_kit/wire_records.h"

#include <QHash>

#include <optional>
#include <utility>

class BugReportRecording;
class HostedProjectStampReading;

// Who a conversation row is from. The shared client library's `TallowinKit::DiscussionRole` is
// its twin, kept apart.
enum class DiscussionRole { Human, Agent, System };

QString rawValue(DiscussionRole role);
// Exactly "human", "agent" or "system".
std::optional<DiscussionRole> discussionRoleFromRawValue(const QString &raw);

// An id lower-cased, with the coding tools' client names folded ("claude-code" and "claude-mcp"
// are "claude", `CodingToolAliases::foldedClientName`). Narrower than canonicalAgentID: every
// other id, "antigravity-cli" included, stays as lower-cased.
QString canonicalClientID(const QString &id);

// Whether an event type is conversation: it ends ".message", is "message", has no ".",
// contains ".to_", or is "consult.reply" (letter case ignored).
bool isChatEventType(const QString &type);

// Roster agents by canonical client id: of two for one key, the one with a kind, then the
// online one, then the later last_seen_at (text order; the first stays on a tie).
using AgentsByClientID = QHash<QString, DiscussionAgent>;
AgentsByClientID agentsByClientID(const QList<DiscussionAgent> &agents);

// The sender a type names before ".to_" ("claude-code.to_human" gives "claude-code").
std::optional<QString> typeSender(const TallowinKit::CoordinationEvent &event);

// What naming a sender reads: the roster by client id, the signed-in person, the names kept for
// retired agents (by client id), where a guessed name is reported, and the publishing stamps'
// reader. The last two may be absent.
struct SenderDirectory
{
    AgentsByClientID agents;
    std::optional<QString> currentUserId;
    QHash<QString, QString> retiredNames;
    BugReportRecording *claims = nullptr;
    const HostedProjectStampReading *hostedStamps = nullptr;
};

struct SenderAttribution
{
    QString name;
    DiscussionRole role = DiscussionRole::System;
    // False only for a guessed name of an unmatched conversation event.
    bool isAttributed = true;

    bool operator==(const SenderAttribution &) const = default;
};

// The sender's name and role: a roster agent, a retired agent, "You", another person, a guessed
// agent (reported as an attribution claim on the main thread) or the system.
SenderAttribution senderName(const TallowinKit::CoordinationEvent &event,
                             const SenderDirectory &directory);

// "claude-code" gives "Claude Code", "qa_bot.beta" gives "Qa Bot Beta".
QString humanizedName(const QString &id);

// The first of the payload's "text", "message", "body" that is text and not blank, untrimmed.
std::optional<QString> messageText(const TallowinKit::CoordinationEvent &event);

// Runs of "_" and "." become one space: "agent.message" gives "agent message".
QString typeLabelText(const QString &type);

// The trimmed subject id and the first of the payload's "object_title", "title", "note_title",
// "name" that is not blank and differs from it.
std::pair<std::optional<QString>, std::optional<QString>>
linkedObject(const TallowinKit::CoordinationEvent &event);
