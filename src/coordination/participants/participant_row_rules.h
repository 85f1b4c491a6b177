#pragma once

#include "agents/live_state/agent_activity.h"
#include "agents/ports/agent_usage.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "discussion/discussion_agent.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What one participant row of the roster shows and offers, as plain values: the live work
// readout, the texts under the name, the menus' items and the coordinator choice. Pure.

// A working agent's one-line readout.
namespace ParticipantWorkReadout {

enum class Tint { Active, Stalled, LostSight };

struct Readout
{
    QString title;
    Tint tint = Tint::Active;
    std::optional<QString> task;
    std::optional<QString> status; // the step, a warning, or both
    std::optional<int> horizonFill;

    bool operator==(const Readout &) const = default;
};

Readout make(const AgentActivityLine::Line &line, const QString &stateWord);
// A declared horizon overrun while the work still moves.
bool overrun(const AgentActivityLine::Line &line);
// Whether hovering the line opens the detail card.
bool hasDetail(const Readout &readout, const AgentActivityLine::Line &line);

} // namespace ParticipantWorkReadout

namespace ParticipantRowText {

// "Roles: " and the role labels, coordinator left out; none when nothing remains.
std::optional<QString> rolesLine(const std::optional<QStringList> &roles);

// The context figures of an online agent's usage reading.
struct ContextFigures
{
    std::optional<QString> caption; // "62%" left, else the token total
    QString help; // the tooltip; empty without a reading
    QString accessibilitySuffix; // ", 62% context available"
    bool operator==(const ContextFigures &) const = default;
};
ContextFigures contextFigures(const std::optional<AgentUsageReading> &reading);

// "Disconnected" or "Checks in on its own" for a remote agent, else "Online", "Active " and the
// age, or "Offline".
QString presenceLabel(const DiscussionAgent &agent, const QDateTime &now);
// The remote check-in caption: "Last checked in " and the age ("—" when unreadable), or
// "Hasn't checked in yet"; none without a live remote record.
std::optional<QString> remoteCheckInText(const DiscussionAgent &agent, const QDateTime &now);
// The kind trimmed and lowercased is the server-hosted one, or the remote one.
bool isServerHostedSeat(const DiscussionAgent &agent);
bool isServerHostedOrRemote(const DiscussionAgent &agent);

} // namespace ParticipantRowText

// One item of a participant's menus.
struct ParticipantMenuItem
{
    enum class Does { Divider, Action, Wake, Coordinator, CopyLog, ReportBug };

    Does does = Does::Divider;
    QString title;
    QString symbol;
    bool destructive = false;
    std::optional<ParticipantMenuAction> action; // `action` items

    bool operator==(const ParticipantMenuItem &) const = default;
};

namespace ParticipantMenus {

// "Refresh Context (42% used)" for a measured CLI agent ("claude", "codex", "cursor") with a
// context reading; none otherwise.
std::optional<QString> refreshContextTitle(const std::optional<QString> &cliKind,
                                           const std::optional<ContextFill> &context);

// The "…" controls menu: console, pause, divider, refresh, restart, shutdown.
QList<ParticipantMenuItem> controlsItems(bool hasConsoleWindow, bool consoleVisible, bool paused,
                                         const std::optional<QString> &refreshTitle);

// What the row's context menu is built from.
struct RowMenuInputs
{
    AgentRowState::Inputs row;
    bool hasWake = false;
    bool hasAction = false;
    std::optional<QString> coordinatorTitle; // none: not eligible
    bool copiesLog = false; // an in-app or cloud API agent
};
// Start or Restart, divider, coordinator, divider, Copy Log, divider, "Report this as a bug".
QList<ParticipantMenuItem> rowContextItems(const RowMenuInputs &inputs);
// A folded face's menu: Start, divider, coordinator.
QList<ParticipantMenuItem> faceItems(const RowMenuInputs &inputs);

} // namespace ParticipantMenus

namespace CoordinatorAssignment {

// CLI agents other than Ollama, in-app agents and server-hosted seats; never a remote agent.
bool isEligible(const DiscussionAgent &agent, bool isEmbedded);
// "Remove as Coordinator" when `current` is the agent (canonical ids), else "Set as
// Coordinator".
QString itemTitle(const std::optional<QString> &current, const QString &agentId);

} // namespace CoordinatorAssignment

// The agent holding the clicked agent's persona seat in the room: the seat entry whose agent is
// the clicked one (canonical ids compared), then the same persona's seat in `roomId`; the
// agent id itself when there is none.
QString seatedAgentID(const QString &agentId, const QString &roomId,
                      const QList<QPair<QString, QString>> &seats);
