#pragma once

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/terminal/terminal_launch_request.h"
#include "api/client_id.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/ports/agent_recipe.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AgentBusyRegistry;
class AgentPauseRegistry;
class AgentSessionScope;
class AgentTerminalSessions;
class AgentThinkingState;
class AgentWakeRegistry;
class ContextRecycler;
class DispatchTelemetrySink;
class HostNotePublisher;
class HostSessionSync;
class InterruptedWork;
class LaunchEnvironment;
class ServiceStatusReading;
class TerminalRegistry;

namespace TallowinKit {
class Sleeper;
}
namespace InterruptedWorkPolicy {
struct Summary;
}

// A choice of a participant row's menu.
enum class ParticipantMenuAction { Shutdown, Restart, RefreshContext, ToggleTerminal, TogglePause };

// The agents' own console windows, which the shell owns. The default has no windows.
class AgentConsoleWindows
{
public:
    virtual ~AgentConsoleWindows() = default;
    // Makes the agent's console without showing it; its view starts the pane for the request.
    virtual void openWindow(const TerminalLaunchRequest &request) { Q_UNUSED(request) }
    virtual void toggle(const QString &agentId) { Q_UNUSED(agentId) }
    // Hides every console the person did not reveal.
    virtual void hideUnrevealed() { }
    virtual bool hasWindow(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return false;
    }
    // Forgets the reveal and really closes the window (not a hide).
    virtual void closeWindow(const QString &agentId) { Q_UNUSED(agentId) }
};

// The one object that acts on an agent as a whole: shuts it down, restarts it, refreshes its
// context, shows or hides its console, pauses or resumes it, and starts it, on this computer or
// through host commands on the computer that runs it. The composition root owns it and feeds it
// the shell notifications. Main thread.
class AgentLifecycleController final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds relaunchPause {500};
    static constexpr TallowinKit::Milliseconds hidePause {400};
    static constexpr TallowinKit::Milliseconds teardownWait {5000};
    static constexpr TallowinKit::Milliseconds pathWait {8000};
    static inline const QString deliberateStop
        = QStringLiteral("deliberate stop (Shutdown/Restart/coordinator/remote)");
    static inline const QString budgetRecycle = QStringLiteral("context recycle (budget)");

    // What the selected workspace's delivery service lends: host commands, coordinator notes and
    // the agents stopped on purpose. None before the workspace's graph is built.
    struct DeliveryReach
    {
        HostSessionSync &hosts;
        HostNotePublisher &notes;
        QSet<QString> &intentionalOffline;
    };

    struct Services
    {
        TallowinKit::Sleeper &sleeper;
        AgentBusyRegistry &busy;
        AgentPauseRegistry &pauses;
        AgentWakeRegistry &wake;
        AgentThinkingState &thinking;
        TerminalRegistry &terminals;
        AgentTerminalSessions &sessions;
        ContextRecycler &recycler;
        const SeatReading &recipes;
        DispatchTelemetrySink &telemetry;
        LaunchEnvironment &launchEnvironment;
        AgentSessionScope &sessionScope;
        // The work a quit interrupted, asked about at the first launch after it was found.
        InterruptedWork &interruptedWork;
        // The platform's status, read afresh when a credential could not be prepared, so the
        // person learns of an incident on its side.
        ServiceStatusReading &serviceStatus;
        // The person's decision profile as the instruction block closing each identity prompt.
        Required<std::optional<QString>(bool personaAppended)> decisionProfile;
        // Until the composition root installs them: no roster, no delivery, no workspace, each
        // provisioning step succeeds without doing anything, no scope file is written (so no
        // launch goes ahead), no row is corrected and no CLI lists models. A provisioning step
        // gives the error's description, none when it succeeded; the scope file's writer the
        // folder the agent runs in.
        Hook<QList<DiscussionAgent>()> roster {[] { return QList<DiscussionAgent>(); }};
        Hook<std::optional<DeliveryReach>()> delivery {
            [] { return std::optional<DeliveryReach>(); }};
        Hook<std::optional<QString>()> workspaceId {[] { return std::optional<QString>(); }};
        Hook<QCoro::Task<std::optional<QString>>(ClientID)> provisionWorkspaceKey {
            [](ClientID) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
        Hook<QCoro::Task<std::optional<QString>>(ClientID, QString agentId)> provisionAgentKey {
            [](ClientID, QString) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            }};
        // `tool`: the kind of the CLI that runs the agent, whose configuration the folder gets.
        Hook<QCoro::Task<std::optional<QString>>(std::optional<QString> scopeAgentId,
                                                 std::optional<QString> room,
                                                 std::optional<QString> tool)>
            writeScopeFile {[](std::optional<QString>, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            }};
        // Corrects one field of the agent's roster row ("model", "reasoning_effort", "kind");
        // the error's description when it failed.
        Hook<QCoro::Task<std::optional<QString>>(QString workspaceId, QString agentId,
                                                 QString field, QString value)>
            updateRow {
                [](QString, QString, QString, QString) -> QCoro::Task<std::optional<QString>> {
                    co_return std::nullopt;
                }};
        // The model names the installed CLI of a kind lists; empty when it listed none.
        Hook<QStringList(const QString &kind)> listedModels {
            [](const QString &) { return QStringList(); }};
        // The Codex CLI's version file; a pending update prompt in it is dismissed before a
        // Codex launch.
        QString codexVersionFile;
        // The application's one stop of an agent here (the agent id, the caller's reason), which
        // a Shutdown, a Restart and a host's or coordinator's stop go through. None: the
        // shutdown plan runs alone.
        std::optional<std::function<void(const QString &agentId, const QString &reason)>> stopAgent;
    };

    explicit AgentLifecycleController(Services services, QObject *parent = nullptr);
    ~AgentLifecycleController() override;

    // What the shell fills: the console windows, the toasts, the starting cue (shown only once
    // its panel is installed), the room open on screen and the prompt offering to resume
    // interrupted work (true when the shell took the question; until it is installed, a launch
    // asks nothing and the work waits for a window to ask in).
    void setConsoleWindows(AgentConsoleWindows *windows);
    AgentConsoleWindows &consoleWindows() const { return *m_consoles; }
    bool hasShellConsoleWindows() const { return m_consoles != m_noConsoles.get(); }
    Hook<void(const QString &text)> showToast;
    Hook<void(const DiscussionAgent &agent)> showStartingCue;
    Hook<std::optional<QString>()> openRoomID {[] { return std::optional<QString>(); }};
    Hook<bool(const InterruptedWorkPolicy::Summary &summary)> presentResumePrompt {
        [](const InterruptedWorkPolicy::Summary &) { return false; }};

    // The notification subscriptions, installed once.
    bool isSubscribed() const { return !m_subscriptions.isEmpty(); }
    void addSubscription(QMetaObject::Connection connection);

    // One menu choice on one agent; the slow parts run in tasks of their own.
    void restartOrShutdown(const DiscussionAgent &agent, ParticipantMenuAction action);
    // Starts the agent's CLI in a hidden console; true when the launch was handed over.
    QCoro::Task<bool> launch(DiscussionAgent agent, bool reportToUser, std::optional<QString> room);
    // Whether `launch` would start the agent's CLI (its launch kind is an agent CLI's).
    bool launches(const DiscussionAgent &agent) const;
    // Launches (a remote "start" action), then hides the consoles the person did not reveal.
    void startAgent(const DiscussionAgent &agent, const std::optional<QString> &room);
    // The starts and stops the server's host commands and a coordinator's wake, restart and
    // stop ask of this host: a start of an agent this host launches, a stop through the menu's
    // shut-down. The controller outlives every workspace graph.
    LocalAgentCommands &localCommands() { return m_commands; }
    // The shutdown plan's steps for one agent, in order, its panes ended with `paneReason`.
    // The application's own stop also ends the agent's working mark (`clearWorking`, given the
    // canonical id); a recycle leaves it.
    void runShutdownPlan(
        const QString &agentId, const QString &paneReason,
        const std::function<void(const QString &canonicalId)> &clearWorking
        = [](const QString &) {});
    // The context recycler asked for a restart with the stored hand-off.
    void recycleContext(const DiscussionAgent &agent, const std::optional<QString> &cause);
    // The terminal host refused an agent's launch.
    void launchFailed(const QString &agentId, const QString &message,
                      const std::optional<QString> &scope);
    // An agent's CLI ended by itself: its presence here goes at once.
    void agentEnded(const QString &agentId);
    // An agent's pane waits for a sign-in to its coding tool (`kind`, empty when unknown): the
    // feed is told.
    void needsSignIn(const QString &agentId, const QString &kind);

    // Where the agent runs: a pane here or this host; another host that claims it.
    bool isLocal(const DiscussionAgent &agent) const;
    bool isRemote(const DiscussionAgent &agent) const;

private:
    // A Shutdown's or a Restart's stop of an agent here, through the application's stop.
    void stopHere(const QString &agentId);
    enum class Busy { Shutdown, Restart, Recycle };
    void markBusy(const DiscussionAgent &agent, Busy operation);
    void toast(const QString &text) const;
    void postNote(const QString &text, const std::optional<QString> &subject,
                  const QJsonObject &payload);
    std::optional<QString> hostOf(const DiscussionAgent &agent) const;
    void diag(const QString &line) const;

    static QCoro::Task<> relaunchLater(QPointer<AgentLifecycleController> self,
                                       DiscussionAgent agent);
    static QCoro::Task<> launchThenHide(QPointer<AgentLifecycleController> self,
                                        DiscussionAgent agent, std::optional<QString> room);
    // Sends "stop" to the agent's host; true when queued (the busy label is cleared otherwise).
    static QCoro::Task<bool> remoteStop(QPointer<AgentLifecycleController> self,
                                        DiscussionAgent agent);
    static QCoro::Task<> remoteShutdown(QPointer<AgentLifecycleController> self,
                                        DiscussionAgent agent);
    static QCoro::Task<> remoteRestart(QPointer<AgentLifecycleController> self,
                                       DiscussionAgent agent);
    static QCoro::Task<> remotePause(QPointer<AgentLifecycleController> self, DiscussionAgent agent,
                                     bool paused, bool wasPaused);
    static QCoro::Task<> relaunchAfterTeardown(QPointer<AgentLifecycleController> self,
                                               DiscussionAgent agent);
    QCoro::Task<std::optional<QString>> firstPrompt(QString agentId, QString identity);
    QString launchModel(const DiscussionAgent &agent, const std::optional<AgentRecipe> &persona,
                        const QString &kind) const;
    void checkRow(const DiscussionAgent &agent, const QString &kind, const QString &model,
                  const QString &effort);

    // The starts and stops other areas ask of this host, carried out by the controller.
    class Commands final : public LocalAgentCommands
    {
    public:
        explicit Commands(AgentLifecycleController &controller)
            : m_controller(controller)
        { }
        bool launch(const DiscussionAgent &agent, const std::optional<QString> &scope) override;
        void shutdown(const DiscussionAgent &agent) override;

    private:
        AgentLifecycleController &m_controller;
    };

    Services m_s;
    Commands m_commands {*this};
    std::unique_ptr<AgentConsoleWindows> m_noConsoles;
    AgentConsoleWindows *m_consoles;
    // Cancelled as the controller goes, so its pauses end rather than wait on past the program.
    TallowinKit::CancellationToken m_going = TallowinKit::Cancellation::create();
    QList<QMetaObject::Connection> m_subscriptions;
};

// The deployed team the person works with: the current one, else the first deployed; none
// without a deployed team.
std::optional<DeployedTeam> activeDeployedTeam(const SeatReading &recipes);

// The current team's agents that are not online (the current deployed team, else the first),
// one per persona in the participants' order, the room's own seats preferred: whom waking the
// team starts.
QList<DiscussionAgent> currentTeamRosterAgents(const std::optional<QString> &roomId,
                                               const SeatReading &recipes,
                                               const QList<DiscussionAgent> &roster);
