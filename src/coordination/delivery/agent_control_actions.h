#pragma once

#include "tallowin_kit/cancellation.h"

#include "coordination/pipeline/host_session_sync.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class CoordinatorDirectory;
class CoordinatorDispatchMonitor;
class DispatchTelemetrySink;
class ProviderRegistry;
class TerminalPaneRegistry;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// How an in-app coordinator acts on the agents of this computer: an agents text ("all", or
// names with at signs and commas) resolved against the workspace roster, then settled, stopped
// or restarted. Wake and restart start agents through the launch operation, so the names they
// return are the agents started. Main thread.
class AgentControlActions final : public QObject
{
    Q_OBJECT
public:
    // What a stop tells, all given when the actions are made; `none()` tells nobody.
    struct Collaborators
    {
        // The delivery service's presence sync, asked for once after a stop.
        Required<void()> syncPresence;
        // An agent stopped on purpose (the host presence state's intentional offline set).
        Required<void(const QString &agentId)> markIntentionalOffline;
        // A terminal event for the debug mirror, while it runs.
        Required<void(const QString &agentId, const QString &text, const QString &detail)>
            recordTerminal;

        static Collaborators none();
    };

    // A roster agent an agents text names: its canonical id and its display name as written.
    struct Target
    {
        QString agentId;
        QString name;
        bool operator==(const Target &) const = default;
    };

    static constexpr std::chrono::seconds stopWindow {5};
    static constexpr std::chrono::milliseconds gonePoll {100};

    AgentControlActions(CoordinatorDirectory &directory, const TerminalPaneRegistry &panes,
                        CoordinatorDispatchMonitor &monitor, const ProviderRegistry &providers,
                        DispatchTelemetrySink &telemetry, const TallowinKit::Clock &clock,
                        TallowinKit::Sleeper &sleeper, LocalAgentCommands &commands,
                        Collaborators collaborators, QObject *parent = nullptr);

    QList<Target> resolveTargets(const QString &spec, const std::optional<QString> &excluded,
                                 const std::optional<QString> &scope) const;
    // Settles the live targets' records and launches the others that can be launched; the
    // names of the agents started.
    QStringList wake(const QString &spec, const std::optional<QString> &excluded,
                     const std::optional<QString> &scope);
    // Shuts the live targets down; their names.
    QStringList stop(const QString &spec, const std::optional<QString> &excluded,
                     const std::optional<QString> &scope);
    // Stops the live targets and launches again those that went within the stop window; the
    // names of the agents started again.
    QCoro::Task<QStringList> restart(QString spec, std::optional<QString> excluded,
                                     std::optional<QString> scope);
    QCoro::Task<bool> waitUntilGone(QString agentId, std::chrono::milliseconds timeout);

    bool isLive(const QString &agentId) const;

private:
    QStringList launch(const QList<Target> &targets, const std::optional<QString> &scope);

    CoordinatorDirectory &m_directory;
    const TerminalPaneRegistry &m_panes;
    CoordinatorDispatchMonitor &m_monitor;
    const ProviderRegistry &m_providers;
    DispatchTelemetrySink &m_telemetry;
    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    // Wake and restart start agents through it, stop shuts them down.
    LocalAgentCommands &m_commands;
    const Collaborators m_collaborators;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

// The roster row of an agent id: the first CLI row with that canonical id, else the first row
// with it.
std::optional<DiscussionAgent> rosterAgent(const QString &agentId,
                                           const QList<DiscussionAgent> &roster);

// Whether a name in an agents text names a display name: the words of one (split at anything
// that is not a letter or digit, letter case ignored) occur as a run in the other's. "code"
// names "Code Reviewer", "alice-2" names "Alice", "Kit" does not name "Kitty".
bool namesAgent(const QString &piece, const QString &displayName);

// Whether an agent of that kind belongs to the team a coordinator acts on: an agent CLI, a cloud
// or in-app provider, or the server-hosted kind.
bool isControllableKind(const std::optional<QString> &kind, const ProviderRegistry &providers);
