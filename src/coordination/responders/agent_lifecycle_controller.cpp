/*
 * Carries out what is asked of an agent from the participant menu, a command or the context
 * recycler: stop, restart, pause, refresh or start. The request first turns on where the agent
 * runs: here it goes through the shutdown plan and the launch pipeline, elsewhere it becomes a
 * command string sent through the delivery's hosts. Work that has to wait runs in coroutines that
 * hold the controller through a QPointer and test it again after each wait before using it. Busy
 * labels and pause flags are set before the outcome is known, so the remote paths undo them when
 * no command could be queued. The two free functions at the end choose the deployed team to work
 * with and list its offline agents.
 */
#include "agent_lifecycle_controller.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_state.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/participants/participant_ordering.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/agent_shutdown_plan.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"

AgentLifecycleController::AgentLifecycleController(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_noConsoles(std::make_unique<AgentConsoleWindows>())
    , m_consoles(m_noConsoles.get())
{ }

AgentLifecycleController::~AgentLifecycleController()
{
    // The pauses in relaunchLater, launchThenHide and remoteRestart all sleep on m_going, so this
    // one cancel reaches each of them.
    m_going->cancel();
}

void AgentLifecycleController::setConsoleWindows(AgentConsoleWindows *windows)
{
    m_consoles = windows ? windows : m_noConsoles.get();
}

void AgentLifecycleController::addSubscription(QMetaObject::Connection connection)
{
    m_subscriptions.append(connection);
}

void AgentLifecycleController::toast(const QString &text) const
{
    showToast(text);
}

void AgentLifecycleController::diag(const QString &line) const
{
    m_s.telemetry.diag(line);
}

void AgentLifecycleController::postNote(const QString &text, const std::optional<QString> &subject,
                                        const QJsonObject &payload)
{
    // Without a delivery the note is dropped, not kept for later; a caller that must reach the
    // user also calls toast.
    if (const std::optional<DeliveryReach> delivery = m_s.delivery())
        delivery->notes.post(text, subject, payload);
}

void AgentLifecycleController::markBusy(const DiscussionAgent &agent, Busy operation)
{
    // The flag after the label is false for a shutdown and true for the two operations that end
    // with the agent started again. The agent's present online state goes along, so this has to
    // run before anything stops the agent.
    switch (operation) {
    case Busy::Shutdown:
        m_s.busy.begin(agent.agentId, QStringLiteral("Shutting down…"), false, agent.isOnline());
        break;
    case Busy::Restart:
        m_s.busy.begin(agent.agentId, QStringLiteral("Restarting…"), true, agent.isOnline());
        break;
    case Busy::Recycle:
        m_s.busy.begin(agent.agentId, QStringLiteral("Refreshing context…"), true,
                       agent.isOnline());
        break;
    }
}

std::optional<QString> AgentLifecycleController::hostOf(const DiscussionAgent &agent) const
{
    // An empty host id counts as no host, so callers that get a value can send a command to it
    // without a further test.
    if (!agent.hostedBy || agent.hostedBy->hostId.isEmpty())
        return std::nullopt;
    return agent.hostedBy->hostId;
}

bool AgentLifecycleController::isLocal(const DiscussionAgent &agent) const
{
    // A terminal running here settles the question before the roster row is consulted, since the
    // row may name no host or another one.
    if (m_s.terminals.runtime(agent.agentId))
        return true;
    const std::optional<QString> host = hostOf(agent);
    const std::optional<DeliveryReach> delivery = m_s.delivery();
    return host && delivery && delivery->hosts.hostId() == host;
}

bool AgentLifecycleController::isRemote(const DiscussionAgent &agent) const
{
    // Not the opposite of isLocal: an agent with no terminal here and no hostedBy is neither, and
    // is then stopped and started by the local path. With a hostedBy, the agent counts as remote
    // unless this computer's own host id is known and equal to it.
    if (m_s.terminals.runtime(agent.agentId) || !agent.hostedBy)
        return false;
    const std::optional<DeliveryReach> delivery = m_s.delivery();
    if (!delivery)
        return true;
    const std::optional<QString> own = delivery->hosts.hostId();
    return !own || *own != agent.hostedBy->hostId;
}

void AgentLifecycleController::restartOrShutdown(const DiscussionAgent &agent,
                                                 ParticipantMenuAction action)
{
    // Read once, before any stop: stopping ends the local terminal that isRemote looks at, so
    // asking again afterwards could give another answer.
    const bool remote = isRemote(agent);
    QPointer<AgentLifecycleController> self = this;
    switch (action) {
    case ParticipantMenuAction::Shutdown:
        markBusy(agent, Busy::Shutdown);
        if (remote)
            remoteShutdown(self, agent);
        else
            stopHere(agent.agentId);
        return;
    case ParticipantMenuAction::Restart:
        markBusy(agent, Busy::Restart);
        if (remote) {
            remoteRestart(self, agent);
            return;
        }
        stopHere(agent.agentId);
        m_s.busy.markSawOpposite(agent.agentId);
        relaunchLater(self, agent);
        return;
    case ParticipantMenuAction::RefreshContext:
        // The recycler applies its own refusals; an agent elsewhere is not refreshed from here.
        if (isLocal(agent))
            m_s.recycler.recycleManually(agent.agentId);
        return;
    case ParticipantMenuAction::ToggleTerminal:
        m_consoles->toggle(agent.agentId);
        return;
    case ParticipantMenuAction::TogglePause:
        if (!remote) {
            // Resumed with no pane here (paused before a quit): its Resume starts it.
            if (!m_s.pauses.toggle(agent.agentId) && !m_s.terminals.runtime(agent.agentId)
                && launches(agent))
                startAgent(agent, openRoomID());
            return;
        }
        {
            // The flag flips at once and the command follows. For an agent that was not paused, it
            // is set to true, "pause" is sent, and remotePause sets it back to false if the
            // command is not queued.
            const bool wasPaused = m_s.pauses.isPaused(agent.agentId);
            m_s.pauses.setPaused(agent.agentId, !wasPaused);
            remotePause(self, agent, !wasPaused, wasPaused);
        }
        return;
    }
}

bool AgentLifecycleController::Commands::launch(const DiscussionAgent &agent,
                                                const std::optional<QString> &scope)
{
    // True means only that a start was begun. The launch runs on by itself and can still fail
    // later, for instance when the agent's own key can't be provisioned; that is told through
    // notes and toasts, not through this result.
    if (!m_controller.launches(agent))
        return false;
    // Nothing starts an agent the person paused but their Resume.
    if (m_controller.m_s.pauses.isPaused(agent.agentId)) {
        m_controller.diag(QStringLiteral("[lifecycle] start of ") + agent.agentId
                          + QStringLiteral(" refused \u2014 paused by the person"));
        return false;
    }
    m_controller.startAgent(agent, scope);
    return true;
}

void AgentLifecycleController::Commands::shutdown(const DiscussionAgent &agent)
{
    m_controller.restartOrShutdown(agent, ParticipantMenuAction::Shutdown);
}

void AgentLifecycleController::stopHere(const QString &agentId)
{
    // An installed stopAgent replaces the shutdown plan entirely. recycleContext does not come
    // through here, as its panes must end with another reason than deliberateStop.
    if (m_s.stopAgent)
        (*m_s.stopAgent)(agentId, deliberateStop);
    else
        runShutdownPlan(agentId, deliberateStop);
}

void AgentLifecycleController::runShutdownPlan(
    const QString &agentId, const QString &paneReason,
    const std::function<void(const QString &canonicalId)> &clearWorking)
{
    // The registries, the window and the offline mark are keyed by the canonical id, while
    // terminate receives the id as the caller gave it. AgentShutdownPlan decides which steps run
    // and in what order, based on whether the agent has a window; this loop must keep to that
    // order. clearWorking is called untested, so it has to hold a function.
    const QString id = canonicalAgentID(agentId);
    const std::optional<DeliveryReach> delivery = m_s.delivery();
    for (const AgentShutdownPlan::Step step : AgentShutdownPlan::steps(m_consoles->hasWindow(id))) {
        switch (step) {
        case AgentShutdownPlan::Step::DeclareIntentionalOffline:
            if (delivery)
                delivery->intentionalOffline.insert(id);
            break;
        case AgentShutdownPlan::Step::ClearRegistries:
            // A pause does not outlive the stop; left set, it would make Commands::launch refuse
            // the next start.
            m_s.pauses.setPaused(id, false);
            m_s.wake.clear(id);
            m_s.thinking.end(id);
            clearWorking(id);
            break;
        case AgentShutdownPlan::Step::TerminateTerminals:
            m_s.terminals.terminate(agentId, paneReason);
            break;
        case AgentShutdownPlan::Step::CloseWakeWindow:
            m_consoles->closeWindow(id);
            break;
        case AgentShutdownPlan::Step::SyncPresence:
            if (delivery)
                delivery->hosts.requestPresenceSync();
            break;
        }
    }
}

QCoro::Task<> AgentLifecycleController::relaunchLater(QPointer<AgentLifecycleController> self,
                                                      DiscussionAgent agent)
{
    // A pause ended by the controller going finds it gone.
    co_await self->m_s.sleeper.sleep(relaunchPause, self->m_going);
    if (!self)
        co_return;
    // The room is read after the pause, so the agent starts in the room open at that moment, not
    // the one open when the restart was chosen.
    const std::optional<QString> room = self->openRoomID();
    launchThenHide(self, agent, room);
}

QCoro::Task<> AgentLifecycleController::launchThenHide(QPointer<AgentLifecycleController> self,
                                                       DiscussionAgent agent,
                                                       std::optional<QString> room)
{
    if (!self)
        co_return;
    co_await self->launch(agent, true, room);
    if (!self)
        co_return;
    // Runs whether or not the launch succeeded, as its result is not looked at.
    co_await self->m_s.sleeper.sleep(hidePause, self->m_going);
    if (self)
        self->m_consoles->hideUnrevealed();
}

void AgentLifecycleController::startAgent(const DiscussionAgent &agent,
                                          const std::optional<QString> &room)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    launchThenHide(this, agent, room);
}

QCoro::Task<bool> AgentLifecycleController::remoteStop(QPointer<AgentLifecycleController> self,
                                                       DiscussionAgent agent)
{
    const std::optional<QString> host = self->hostOf(agent);
    const std::optional<DeliveryReach> delivery = self->m_s.delivery();
    if (!host || !delivery) {
        // Nothing can be sent, so no roster change will follow to end the label that
        // restartOrShutdown put up.
        self->m_s.busy.clear(agent.agentId);
        co_return false;
    }
    const QString stop = QStringLiteral("stop");
    const bool queued = co_await delivery->hosts.sendCommand(*host, agent.agentId, stop);
    // Queued: the roster's next reading (or the registry's timeout) clears the label.
    if (self && !queued)
        self->m_s.busy.clear(agent.agentId);
    // True promises both that the command was queued and that the controller still exists, which
    // lets remoteRestart use self straight after it.
    co_return queued &&self;
}

QCoro::Task<> AgentLifecycleController::remoteShutdown(QPointer<AgentLifecycleController> self,
                                                       DiscussionAgent agent)
{
    co_await remoteStop(self, agent);
}

QCoro::Task<> AgentLifecycleController::remoteRestart(QPointer<AgentLifecycleController> self,
                                                      DiscussionAgent agent)
{
    if (!co_await remoteStop(self, agent))
        co_return;
    self->m_s.busy.markSawOpposite(agent.agentId);
    co_await self->m_s.sleeper.sleep(relaunchPause, self->m_going);
    if (!self)
        co_return;
    // The start's answer is not looked at: a failed one clears through the busy timeout.
    const QString start = QStringLiteral("start");
    const std::optional<QString> host = self->hostOf(agent);
    // The delivery is asked for again because it may have gone or changed during the pause; the
    // host still comes from the row as it was when the restart was chosen.
    if (const std::optional<DeliveryReach> still = self->m_s.delivery(); still && host)
        co_await still->hosts.sendCommand(*host, agent.agentId, start);
}

QCoro::Task<> AgentLifecycleController::remotePause(QPointer<AgentLifecycleController> self,
                                                    DiscussionAgent agent, bool paused,
                                                    bool wasPaused)
{
    const std::optional<QString> host = self->hostOf(agent);
    const std::optional<DeliveryReach> delivery = self->m_s.delivery();
    if (!host || !delivery) {
        // Puts back the flag that restartOrShutdown had already flipped, so an agent that was
        // never told does not show as paused or resumed.
        self->m_s.pauses.setPaused(agent.agentId, wasPaused);
        co_return;
    }
    const QString action = paused ? QStringLiteral("pause") : QStringLiteral("resume");
    const bool queued = co_await delivery->hosts.sendCommand(*host, agent.agentId, action);
    if (self && !queued)
        self->m_s.pauses.setPaused(agent.agentId, wasPaused);
}

void AgentLifecycleController::recycleContext(const DiscussionAgent &agent,
                                              const std::optional<QString> &cause)
{
    // A missing cause and an empty one both become budgetRecycle. The same text goes into the
    // note's payload and is the reason the panes end with.
    const QString why = cause && !cause->isEmpty() ? *cause : budgetRecycle;
    markBusy(agent, Busy::Recycle);
    postNote(ContextRecycler::refreshingNotice(agent.displayName), std::nullopt,
             HostNotePublisher::makePayload(QStringLiteral("context_recycle"), agent.agentId, why,
                                            false));
    // The panes end with the recycle's cause; the relaunch records the session again.
    runShutdownPlan(agent.agentId, why);
    m_s.busy.markSawOpposite(agent.agentId);
    relaunchAfterTeardown(this, agent);
}

QCoro::Task<>
AgentLifecycleController::relaunchAfterTeardown(QPointer<AgentLifecycleController> self,
                                                DiscussionAgent agent)
{
    // The old session has to be torn down before the new one starts under the same agent id. The
    // launch then gets no room and no toasts, so a refusal over the agent's key is noted in the
    // room where the agent is seated. finishRecycle follows a failed launch too; otherwise the
    // recycler would go on treating the agent as being recycled.
    co_await self->m_s.sessions.waitForTeardown(agent.agentId, teardownWait);
    if (!self)
        co_return;
    const std::optional<QString> noRoom;
    co_await self->launch(agent, false, noRoom);
    // The recycler may act on the agent again.
    if (self)
        self->m_s.recycler.finishRecycle(agent.agentId);
}

void AgentLifecycleController::launchFailed(const QString &agentId, const QString &message,
                                            const std::optional<QString> &scope)
{
    const QList<DiscussionAgent> roster = m_s.roster();
    const QString name
        = WorkspaceRosterStore::displayName(agentId, roster).value_or(QStringLiteral("An agent"));
    const QString text = name + QStringLiteral(" couldn’t start. ") + message;
    // The scope of the failed start wins; without one the note goes to the room whose team seats
    // the agent, and with neither it has no subject.
    const std::optional<QString> subject = scope ? scope : m_s.recipes.roomId(agentId);
    postNote(
        text, subject,
        HostNotePublisher::makePayload(QStringLiteral("work_stopped"), agentId, QString(), false));
    toast(text);
    if (const std::optional<DeliveryReach> delivery = m_s.delivery())
        delivery->hosts.reportStartFailure(agentId, message);
}

void AgentLifecycleController::needsSignIn(const QString &agentId, const QString &kind)
{
    const QString name = WorkspaceRosterStore::displayName(agentId, m_s.roster())
                             .value_or(QStringLiteral("An agent"));
    const QString tool
        = kind.isEmpty() ? QStringLiteral("its coding tool") : clientDisplayName(kind);
    const QString text = QStringLiteral("\U0001F511 ") + name
        + QStringLiteral(" needs signing in: ") + tool
        + QStringLiteral(" isn\u2019t signed in on this computer, so nothing is typed into it. "
                         "Sign in, and its messages go in.");
    // Unlike launchFailed, this posts only the note: no toast, and no start failure reported to
    // the host, since the agent is running and merely waits.
    postNote(
        text, m_s.recipes.roomId(agentId),
        HostNotePublisher::makePayload(QStringLiteral("work_stopped"), agentId, QString(), false));
}

void AgentLifecycleController::agentEnded(const QString &agentId)
{
    if (const std::optional<DeliveryReach> delivery = m_s.delivery())
        delivery->hosts.agentEnded(agentId);
}

std::optional<DeployedTeam> activeDeployedTeam(const SeatReading &recipes)
{
    const QList<DeployedTeam> teams = recipes.deployedTeams();
    if (teams.isEmpty())
        return std::nullopt;
    const std::optional<QString> currentId = recipes.currentTeamId();
    // With teams A and B deployed, a current id of B gives B, while no current id, or one that is
    // not deployed, gives A, the first. The result is therefore empty only when no team is
    // deployed.
    const auto current = std::find_if(teams.cbegin(), teams.cend(), [&](const DeployedTeam &team) {
        return currentId && team.id == *currentId;
    });
    return current != teams.cend() ? *current : teams.first();
}

QList<DiscussionAgent> currentTeamRosterAgents(const std::optional<QString> &roomId,
                                               const SeatReading &recipes,
                                               const QList<DiscussionAgent> &roster)
{
    const std::optional<DeployedTeam> team = activeDeployedTeam(recipes);
    if (!team)
        return {};
    // Ids are compared in canonical form on both sides, since the team and the roster may spell
    // the same agent differently. Team members without a roster row drop out.
    QSet<QString> members;
    for (const QString &id : team->agentIds)
        members.insert(canonicalAgentID(id));
    QList<DiscussionAgent> kept;
    for (const DiscussionAgent &row : roster) {
        if (members.contains(canonicalAgentID(row.agentId)))
            kept.append(row);
    }
    const QSet<QString> inRoom = roomId ? recipes.roomTeamAgentIds(roomId) : QSet<QString>();
    // personaByAgent keeps ids as stored, so its keys are made canonical to match the rows.
    QHash<QString, QString> personas;
    const QHash<QString, QString> bound = recipes.personaByAgent();
    for (auto it = bound.cbegin(); it != bound.cend(); ++it)
        personas.insert(canonicalAgentID(it.key()), it.value());
    QList<DiscussionAgent> offline;
    // Only offline agents are returned. They are picked out after the ordering, so the whole team
    // is ordered together and the offline ones keep their places relative to each other.
    for (const DiscussionAgent &row : orderedParticipants(kept, personas, inRoom)) {
        if (!row.isOnline())
            offline.append(row);
    }
    return offline;
}
