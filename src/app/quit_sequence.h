#pragma once

#include "app_shell_hooks.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The alert shown when quitting would end working agents; it says what the next start does
// with their work (it asks whether to resume it).
struct QuitConfirmationText
{
    QString message;
    QString informativeText;
};
QuitConfirmationText quitConfirmationText(int workingCount);

class TerminalPaneRegistry;
class AgentWorkingState;

// The agents with a live pane that are working at `now`; an open but idle pane does not count,
// nor one the person paused whose pane shows no turn (`pausedAtRest`): it reads "Paused"
// everywhere else, and its pause outlives the quit.
QStringList workingAgentIds(const TerminalPaneRegistry &panes, const AgentWorkingState &working,
                            const QDateTime &now,
                            const std::function<bool(const QString &agentId)> &pausedAtRest);

// What the quit sequence needs of the rest of the program, each given when it is made.
struct QuitCollaborators
{
    // Agents with a terminal pane on this computer that are working now (idle panes excluded).
    Required<QStringList()> workingAgentIds;
    // Shows the modal confirmation; true when the person chose "Quit anyway".
    Required<bool(const QuitConfirmationText &text)> confirm;
    // Ends every still-running pane, recording `reason` as its termination cause.
    Required<void(const QString &reason)> terminateAllPanes;
    // Marks the run as a clean exit for the crash sentinel.
    Required<void()> markCleanExit;
    // Stops the debug mirror, its relay and the artifact intake.
    Required<void()> stopLocalServers;
    // Ends the work still in flight (the start-up and workspace bootstraps), so none of its
    // tasks is left waiting once the event loop stops. The token is cancelled when the quit's
    // limit passes: what still waits on a peer is then cut off.
    Required<QCoro::Task<>(TallowinKit::CancellationToken limit)> endWorkInFlight;
    // Ends the process's event loop without asking any window (a console that hides on close
    // would refuse); called again when a quit that already ran is asked for once more.
    Required<void()> terminate;
};

// Every way of quitting (tray, window, signals, session manager, another copy) comes here. It
// asks only while agents work, turns the live-agents ledgers into interrupted-work snapshots,
// marks a clean exit, ends every pane, stops the local servers, and gives the work in flight and
// the termination hook at most 1.5 s to end before the process ends. What is told to end at the
// limit and still waits (a peer that never answers) is given `endGrace` more, then left.
class QuitSequence final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isQuitting READ isQuitting NOTIFY isQuittingChanged)
public:
    static inline const QString sweepReason = QStringLiteral("app-quit sweep");
    static constexpr TallowinKit::Milliseconds hookLimit {1500};
    static constexpr TallowinKit::Milliseconds endGrace {250};

    enum class Reply { Cancel, TerminateNow, TerminateLater };
    Q_ENUM(Reply)

    QuitSequence(QuitCollaborators collaborators, const AppShellHooks &hooks,
                 TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                 QObject *parent = nullptr);

    // Set right before a restart that must not ask (the factory reset).
    void setSkipQuitConfirmation(bool skip) { m_skipConfirmation = skip; }
    bool isQuitting() const { return m_quitting; }
    const QuitCollaborators &collaborators() const { return m_collaborators; }

    // Runs the sequence and ends the process unless the person cancelled. A request while the
    // alert is up is ignored; one while the process is already quitting ends it now.
    void requestQuit();
    // A request no person stands behind (a termination signal, a newer copy taking over): it
    // never asks, and ends the process even while the alert is up.
    void requestUnattendedQuit();

    // The sequence proper: Cancel, or TerminateNow / TerminateLater (the hook then races the
    // limit and `terminate` follows). `mayAsk` false skips the confirmation.
    Reply applicationShouldTerminate(bool mayAsk = true);

    // Turns each live-agents ledger of schema 1 into its workspace's interrupted-work snapshot.
    static void snapshotInterruptedWork(const QDateTime &now);

Q_SIGNALS:
    void isQuittingChanged();
    // The hook race ended and `terminate` was called.
    void terminated();

private:
    void quit(bool mayAsk);
    bool confirmQuitWithLiveAgents();
    // Waits for the work in flight and the hook (if any), at most the limit and the grace.
    QCoro::Task<> awaitEnding(QCoro::Task<> work, std::optional<QCoro::Task<>> hook,
                              TallowinKit::CancellationToken limit);
    void finish();

    QuitCollaborators m_collaborators;
    const AppShellHooks &m_hooks;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    bool m_skipConfirmation = false;
    bool m_quitting = false;
    bool m_confirming = false;
    bool m_terminated = false;
    // Last, so it goes first: the limit's sleeps end before the sleeper they were given may go.
    TallowinKit::OwnerLifetime m_lifetime;
};
