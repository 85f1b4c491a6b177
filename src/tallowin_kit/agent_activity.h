#pragma once

#include "discussion_message.h"
#include "duration.h"
#include "wire_records.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <optional>

namespace TallowinKit {

// An agent a recent message mentioned that has not posted since.
struct AwaitingAgent
{
    QString agentID; // canonical kind
    QDateTime since;

    static constexpr Milliseconds defaultWindow = std::chrono::seconds(180);

    QString id() const { return agentID; }
    // Oldest first.
    static QList<AwaitingAgent> list(const QList<DiscussionMessage> &messages, const QDateTime &now,
                                     Milliseconds window = defaultWindow);
    friend bool operator==(const AwaitingAgent &, const AwaitingAgent &) = default;
};

// What each agent is doing while it waits for a tool permission.
namespace AgentActivity {

inline constexpr Milliseconds defaultWindow = std::chrono::seconds(45);

struct AgentStep
{
    QString agentID;
    QString phrase;
    QDateTime since;
    friend bool operator==(const AgentStep &, const AgentStep &) = default;
};

// "permission.requested", "permission.decided".
const QSet<QString> &permissionEventTypes();
// Canonical kind -> the phrase of its newest undecided, recent request.
QHash<QString, AgentStep> steps(const QList<CoordinationEvent> &events, const QDateTime &now,
                                Milliseconds window = defaultWindow);
bool isNonPermissionEvent(const CoordinationEvent &event);

} // namespace AgentActivity

// Words a permission request's tool as a short progress phrase.
namespace ToolNarration {

// "file_path", "path", "notebook_path", "filePath".
const QStringList &targetKeys();
inline constexpr qsizetype targetLength = 32;

std::optional<QString> phrase(const QString &action, const QString &detail);
std::optional<QString> toolName(const QString &action);
std::optional<QString> target(const QString &detail);

} // namespace ToolNarration

} // namespace TallowinKit
