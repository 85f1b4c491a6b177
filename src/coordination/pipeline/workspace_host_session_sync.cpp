/*
 * Reports which agents run on this host to the server and carries out the commands the server
 * holds for it. syncPresence runs one pass at a time; a pass gathers the live agents, sends the
 * report, announces agents that became ready and then calls processCommands. Commands run one
 * after another through execute, and a start that has to launch an agent stays in m_pendingStarts
 * until completePendingStart or failPendingStart settles it. goOffline ends reporting with an
 * empty report. Awaits are followed by a QPointer check before members are used again.
 */
#include "workspace_host_session_sync.h"

#include "agents/agent_attention_registry.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "coordination/live_agent_ledger.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
#include "realtime/local_host_presence.h"
#include "realtime/subscription_servicing.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

// ["a", "b"]: sorted, quoted, comma-separated.
QString presenceIdList(const QStringList &ids)
{
    // The ids come from hash sets, which have no fixed order; sorting gives the same agents the
    // same log line.
    QStringList sorted = ids;
    sorted.sort();
    for (QString &id : sorted)
        id = QLatin1Char('"') + id + QLatin1Char('"');
    return QLatin1Char('[') + sorted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Kinds are compared and sent in this form: " ABC " becomes "abc", and none becomes an empty
// string.
QString commandKind(const std::optional<QString> &kind)
{
    return kind ? kind->trimmed().toLower() : QString();
}

bool isCommandCLIKind(const std::optional<QString> &kind)
{
    return TallowinKit::CoordinationContract::cliAgentKinds().contains(commandKind(kind));
}

} // namespace

// The text goes to the server as the failed command's error and into telemetry, for example
// notRunning("agent-1").
QString WorkspaceHostSessionSync::RemoteCommandError::description() const
{
    QString name;
    switch (kind) {
    case Kind::NotLaunchable:
        name = QStringLiteral("notLaunchable");
        break;
    case Kind::NotRunning:
        name = QStringLiteral("notRunning");
        break;
    case Kind::UnknownAction:
        name = QStringLiteral("unknownAction");
        break;
    case Kind::Paused:
        name = QStringLiteral("paused");
        break;
    }
    return name + QStringLiteral("(\"") + value + QStringLiteral("\")");
}

WorkspaceHostSessionSync::WorkspaceHostSessionSync(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_d(std::move(dependencies))
{ }

// --- Presence ---------------------------------------------------------------------------------

void WorkspaceHostSessionSync::requestPresenceSync()
{
    // A pass in progress may already have gathered its agents, so the request is noted and
    // syncPresence runs another pass afterwards.
    if (m_d.presence.syncing) {
        m_d.presence.coalescer.request();
        return;
    }
    QPointer<WorkspaceHostSessionSync> self = this;
    // Started from the event loop, so the caller finishes its own changes before the pass reads
    // any state.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->syncPresence();
    });
}

QCoro::Task<> WorkspaceHostSessionSync::syncPresence()
{
    HostPresenceState &presence = m_d.presence;
    // Tested again because several timers may have been queued before the first of them started a
    // pass.
    if (presence.syncing) {
        presence.coalescer.request();
        co_return;
    }
    QPointer<WorkspaceHostSessionSync> self = this;
    presence.syncing = true;
    // Requests that arrive during a pass are merged: three of them lead to one further pass, not
    // three.
    do {
        co_await syncPresenceOnce();
        if (!self)
            co_return;
    } while (presence.coalescer.takePending());
    presence.syncing = false;
}

// CLI agents from the roster, running or not: this tells the server what could be started here,
// not what is online.
QList<LaunchableAgentPayload> WorkspaceHostSessionSync::launchable() const
{
    QList<LaunchableAgentPayload> agents;
    for (const DiscussionAgent &agent : m_d.directory.lastRoster()) {
        if (!agent.kind || !isCommandCLIKind(agent.kind))
            continue;
        agents << LaunchableAgentPayload {agent.agentId, commandKind(agent.kind), agent.model,
                                          agent.displayName};
    }
    return agents;
}

QCoro::Task<> WorkspaceHostSessionSync::syncPresenceOnce()
{
    QPointer<WorkspaceHostSessionSync> self = this;
    // Both refreshes come first, so the in-app ids read below are current.
    co_await m_d.responder.refreshApiAgents();
    if (!self)
        co_return;
    co_await m_d.responder.refreshLocalAgents();
    if (!self)
        co_return;
    // In-app agents are added from the responder, alongside those the terminal registry knows as
    // live.
    const QSet<QString> inApp = m_d.responder.apiAgentIds() + m_d.responder.localAgentIds();
    QSet<QString> observed = m_d.registry.liveAgentIDs() + inApp;
    if (!m_d.workspaceId.isEmpty()) {
        QStringList excluded;
        for (const QString &agent : std::as_const(observed)) {
            // An agent bound to no workspace stays in; one bound to a different workspace is left
            // out. With an empty workspace id here the whole test is skipped.
            const auto bound = m_d.sessionScope.workspace(canonicalAgentID(agent));
            if (bound && *bound != m_d.workspaceId)
                excluded << agent;
        }
        if (!excluded.isEmpty()) {
            // Removed in a second loop, since changing the set while iterating over it would
            // invalidate the iteration.
            for (const QString &agent : std::as_const(excluded))
                observed.remove(agent);
            m_d.telemetry.diag(QStringLiteral("[presence] excluded %1 — terminal belongs to "
                                              "another workspace; re-wake to rebind")
                                   .arg(presenceIdList(excluded)));
        }
    }
    const QDateTime now = m_d.clock.now();
    // What is reported comes from the reconciled set, not directly from what was observed in this
    // pass.
    const QSet<QString> reported = m_d.presence.reconcile(observed, now, &m_d.claims);
    const QStringList ids(reported.cbegin(), reported.cend());
    QList<AgentUsageSnapshot> usage;
    for (const QString &id : ids) {
        if (id.isEmpty())
            continue;
        if (auto snapshot = m_d.usage(canonicalAgentID(id))) {
            // Usage is looked up by canonical id but sent under the id in the report, so both
            // lists spell the agent the same way.
            snapshot->agentId = id;
            usage << *snapshot;
        }
    }
    // goOffline may have begun during the refreshes above. No await lies between this test and the
    // send, so such a pass reports nothing but still signals its end.
    if (m_departed) {
        Q_EMIT presenceSynced(false);
        co_return;
    }
    // Counted before the await so goOffline can see the report is still unanswered.
    ++m_reportsOnTheirWay;
    const APIResult<QList<PresenceConflict>> replied = co_await m_d.subscriptions.syncPresence(
        m_d.workspaceId, ids, m_d.subscriber, usage, launchable());
    if (!self)
        co_return;
    // Lowered before the signal, because goOffline tests the count again when the signal wakes it.
    --m_reportsOnTheirWay;
    Q_EMIT reportAnswered();
    if (!replied) {
        m_d.telemetry.diag(QStringLiteral("[presence] sync FAILED for %1: %2")
                               .arg(presenceIdList(ids), replied.error().errorDescription()));
    } else {
        m_d.telemetry.diag(QStringLiteral("[presence] synced online=%1").arg(presenceIdList(ids)));
        const QList<PresenceConflict> &conflicts = replied.value();
        if (!conflicts.isEmpty()) {
            QStringList held;
            for (const PresenceConflict &conflict : conflicts)
                held << conflict.agentId;
            m_d.telemetry.diag(QStringLiteral("[presence] rejected=%1 — held by another host")
                                   .arg(presenceIdList(held)));
        }
        // Written when the list differs, so an unchanged answer leaves the roster store alone.
        if (m_d.roster.presenceConflicts() != conflicts)
            m_d.roster.setPresenceConflicts(conflicts);
        // Agents no longer reported are forgotten here, so one that comes back later can be
        // announced as ready again.
        m_d.presence.onlineAnnounced.intersect(reported);
        m_d.presence.cliReady.intersect(reported);
        m_d.presence.readyPingSuppressed.intersect(reported);
        const QSet<QString> paused = m_d.pauses.paused();
        for (const QString &agent : m_d.presence.readyToAnnounce(inApp, reported, paused))
            m_d.host.announceReady(agent);
        // Remote commands are fetched after each successful report, once the ready agents have
        // been announced.
        co_await processCommands();
        if (!self)
            co_return;
        // Recorded after processCommands because that call looks up the host id. The id is empty
        // if it is still unknown.
        LiveAgentLedger::recordPresenceSync(m_d.localPresence, m_d.presence.lastLedgerIDs,
                                            m_d.workspaceId, ids, m_hostId.value_or(QString()),
                                            m_d.clock.now());
    }
    // Supervision runs after a failed report as well, though not after a pass cut short by
    // goOffline.
    m_d.host.supervisionTick();
    Q_EMIT presenceSynced(replied.ok());
}

void WorkspaceHostSessionSync::agentEnded(const QString &agentId)
{
    // Marked before the request, so the pass it leads to finds the agent among those that ended.
    m_d.presence.endedHere.insert(canonicalAgentID(agentId));
    requestPresenceSync();
}

QCoro::Task<> WorkspaceHostSessionSync::goOffline()
{
    QPointer<WorkspaceHostSessionSync> self = this;
    // Set before waiting, so no new report can start while the earlier ones are being answered.
    m_departed = true;
    // A report answered after this one would list the agents again.
    while (m_reportsOnTheirWay > 0) {
        // One signal stands for one answer, so the loop tests the count again: with two reports
        // out it waits twice.
        co_await qCoro(this, &WorkspaceHostSessionSync::reportAnswered);
        if (!self)
            co_return;
    }
    // Cleared after the last answer, so that the presence state keeps no trace of agents this host
    // has stopped reporting.
    m_d.presence.absentSince.clear();
    m_d.presence.lastReported.clear();
    m_d.presence.intentionalOffline.clear();
    m_d.presence.endedHere.clear();
    // Built before the await: temporaries inside it are destroyed twice by GCC 12.
    QStringList noAgents;
    QList<AgentUsageSnapshot> noUsage;
    QList<LaunchableAgentPayload> noLaunchable;
    co_await m_d.subscriptions.syncPresence(m_d.workspaceId, std::move(noAgents), m_d.subscriber,
                                            std::move(noUsage), std::move(noLaunchable));
}

// --- Commands ---------------------------------------------------------------------------------

QCoro::Task<> WorkspaceHostSessionSync::resolveHostId()
{
    // Once found, the id is kept and no further listing is made.
    if (m_hostId)
        co_return;
    QPointer<WorkspaceHostSessionSync> self = this;
    const APIResult<QList<HostRowDto>> hosts
        = co_await m_d.subscriptions.listHosts(m_d.workspaceId);
    // A failed listing leaves the id unset, so the next processCommands tries again.
    if (!self || !hosts)
        co_return;
    for (const HostRowDto &host : hosts.value()) {
        // This host's row is the one whose session is the subscriber that presence reports are
        // sent under.
        if (host.sessionId == m_d.subscriber) {
            m_hostId = host.id;
            co_return;
        }
    }
}

// True means the server accepted the command, not that the other host has carried it out. A
// failure is logged and returned as false.
QCoro::Task<bool> WorkspaceHostSessionSync::sendCommand(QString hostId, QString agentId,
                                                        QString action)
{
    QPointer<WorkspaceHostSessionSync> self = this;
    DispatchTelemetrySink &telemetry = m_d.telemetry;
    const APIResult<void> sent
        = co_await m_d.subscriptions.sendHostCommand(m_d.workspaceId, hostId, agentId, action);
    if (sent)
        co_return true;
    if (self)
        telemetry.diag(QStringLiteral("[host-cmd] %1 → %2/%3 failed: %4")
                           .arg(action, hostId, agentId, sent.error().errorDescription()));
    co_return false;
}

QCoro::Task<> WorkspaceHostSessionSync::processCommands()
{
    // A second run at the same time could read the same requested commands and carry them out
    // twice.
    if (m_commandsExecuting)
        co_return;
    QPointer<WorkspaceHostSessionSync> self = this;
    m_commandsExecuting = true;
    co_await resolveHostId();
    if (!self)
        co_return;
    // Commands are stored per host, so without an id there is nothing to ask for. The flag is
    // released so a later run can try again.
    if (!m_hostId) {
        m_commandsExecuting = false;
        co_return;
    }
    const APIResult<QList<HostCommandDto>> pending
        = co_await m_d.subscriptions.pendingHostCommands(m_d.workspaceId, *m_hostId);
    if (!self)
        co_return;
    // A failed read is treated as an empty list: the run ends normally and commandsProcessed is
    // still emitted.
    const QList<HostCommandDto> commands = pending ? pending.value() : QList<HostCommandDto>();
    for (const HostCommandDto &command : commands) {
        if (command.status != QLatin1String("requested"))
            continue;
        // Acknowledged before the work begins, so the server sees acked first and then completed
        // or failed.
        co_await reportStatus(self, command.id, QStringLiteral("acked"), std::nullopt);
        if (!self)
            co_return;
        co_await execute(command);
        if (!self)
            co_return;
    }
    m_commandsExecuting = false;
    Q_EMIT commandsProcessed();
}

// Takes the object as a QPointer instead of using this, so timers and coroutines can call it after
// the object is gone. Nothing is sent without a host id.
QCoro::Task<> WorkspaceHostSessionSync::reportStatus(QPointer<WorkspaceHostSessionSync> self,
                                                     QString commandId, QString status,
                                                     std::optional<QString> error)
{
    if (!self || !self->m_hostId)
        co_return;
    // A failed report is not retried: the local outcome stands.
    co_await self->m_d.subscriptions.reportHostCommandStatus(self->m_d.workspaceId, *self->m_hostId,
                                                             commandId, status, error);
}

// Phases are reported under the command's id, so the steps of one remote command can be followed
// together.
void WorkspaceHostSessionSync::transition(const QString &commandId, DispatchPhase phase,
                                          const QString &agentKey, const QString &detail)
{
    m_d.telemetry.report(commandId, phase, DispatchTransport::Remote, agentKey, std::nullopt,
                         detail, 0);
}

// Expects a canonical key. An agent whose kind is not a CLI kind counts as not found, so it can be
// neither started nor stopped remotely.
std::optional<DiscussionAgent> WorkspaceHostSessionSync::rosterAgent(const QString &agentKey) const
{
    for (const DiscussionAgent &agent : m_d.directory.lastRoster()) {
        if (canonicalAgentID(agent.agentId) == agentKey && isCommandCLIKind(agent.kind))
            return agent;
    }
    return std::nullopt;
}

// Looks at the terminal registry alone; in-app agents do not count as live for commands.
bool WorkspaceHostSessionSync::isLiveHere(const QString &agentKey) const
{
    const QSet<QString> live = m_d.registry.liveAgentIDs();
    return std::any_of(live.cbegin(), live.cend(),
                       [&agentKey](const QString &id) { return canonicalAgentID(id) == agentKey; });
}

// Success is reported inside each branch. A refusal sets failure instead and is reported once at
// the end.
QCoro::Task<> WorkspaceHostSessionSync::execute(HostCommandDto command)
{
    QPointer<WorkspaceHostSessionSync> self = this;
    const QString key = canonicalAgentID(command.agentId);
    transition(command.id, DispatchPhase::Queued, key, command.action);
    std::optional<RemoteCommandError> failure;
    const auto fail = [&](RemoteCommandError::Kind kind, const QString &value) {
        failure = RemoteCommandError {kind, value};
    };
    if (command.action == QLatin1String("start")) {
        const auto agent = rosterAgent(key);
        if (!agent) {
            fail(RemoteCommandError::Kind::NotLaunchable, command.agentId);
        } else if (!isLiveHere(key) && m_d.pauses.isPaused(key)) {
            fail(RemoteCommandError::Kind::Paused, command.agentId);
        } else if (isLiveHere(key)) {
            m_d.monitor.settleAgent(key, QString(), m_d.clock.now());
            co_await reportStatus(self, command.id, QStringLiteral("completed"), std::nullopt);
            if (!self)
                co_return;
            transition(command.id, DispatchPhase::Responded, key, QStringLiteral("already online"));
            // What was held for the agent is handed over here, as no launch follows that would do
            // it.
            m_d.host.flushHeld(key);
        } else {
            // Recorded before launch, so that a readiness or failure arriving during the launch
            // call finds the command to settle.
            m_pendingStarts.insert(key, command.id);
            m_d.monitor.settleAgent(key, QString(), m_d.clock.now());
            transition(command.id, DispatchPhase::DeliveredToTransport, key,
                       QStringLiteral("launching"));
            m_d.commands.launch(*agent, std::nullopt);
        }
    } else if (command.action == QLatin1String("pause")
               || command.action == QLatin1String("resume")) {
        // Pause and resume share this branch and differ in the value set. Both are refused with
        // notRunning when the agent has no live terminal.
        if (!isLiveHere(key)) {
            fail(RemoteCommandError::Kind::NotRunning, command.agentId);
        } else {
            m_d.pauses.setPaused(command.agentId, command.action == QLatin1String("pause"));
            co_await reportStatus(self, command.id, QStringLiteral("completed"), std::nullopt);
            if (!self)
                co_return;
            transition(command.id, DispatchPhase::Responded, key, command.action);
        }
    } else if (command.action == QLatin1String("stop")) {
        const auto agent = rosterAgent(key);
        // A missing roster entry is also answered with notRunning here, unlike for a start, where
        // it gives notLaunchable.
        if (!agent || !isLiveHere(key)) {
            fail(RemoteCommandError::Kind::NotRunning, command.agentId);
        } else {
            m_d.commands.shutdown(*agent);
            // Marks the absence as intended for the presence passes that follow.
            m_d.presence.intentionalOffline.insert(key);
            co_await reportStatus(self, command.id, QStringLiteral("completed"), std::nullopt);
            if (!self)
                co_return;
            transition(command.id, DispatchPhase::Responded, key, QStringLiteral("shutdown"));
        }
    } else {
        // The value here is the action and not the agent, for example unknownAction("restart").
        fail(RemoteCommandError::Kind::UnknownAction, command.action);
    }
    // A start that was launched also ends here, with its status still acked until the pending
    // start is settled.
    if (!failure)
        co_return;
    const QString text = failure->description();
    m_pendingStarts.remove(key);
    co_await reportStatus(self, command.id, QStringLiteral("failed"), text);
    if (self)
        transition(command.id, DispatchPhase::Failed, key, text);
}

// Taking removes the entry, so a start is settled once: if readiness took it, a later failure
// finds nothing to report.
std::optional<QString> WorkspaceHostSessionSync::takePendingStart(const QString &key)
{
    const auto found = m_pendingStarts.constFind(key);
    if (found == m_pendingStarts.cend())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    const QString commandId = *found;
    m_pendingStarts.erase(found);
    // Without this host's id nothing can be reported; the entry goes all the same.
    if (!m_hostId)
        return std::nullopt;
    return commandId;
}

void WorkspaceHostSessionSync::completePendingStart(const QString &agentId)
{
    const QString key = canonicalAgentID(agentId);
    const auto taken = takePendingStart(key);
    // No entry means the agent was not started by a remote command, so the server is owed no
    // answer.
    if (!taken)
        return;
    const QString commandId = *taken;
    transition(commandId, DispatchPhase::InputVerified, key, QStringLiteral("cli ready"));
    QPointer<WorkspaceHostSessionSync> self = this;
    QTimer::singleShot(0, this, [self, commandId, key]() -> void {
        // The values are passed as parameters and not captured: parameters are copied into the
        // coroutine frame, while captures would be gone once the timer's lambda is destroyed at
        // the first suspension.
        [](QPointer<WorkspaceHostSessionSync> self, QString commandId,
           QString key) -> QCoro::Task<> {
            co_await reportStatus(self, commandId, QStringLiteral("completed"), std::nullopt);
            if (self)
                self->transition(commandId, DispatchPhase::Responded, key,
                                 QStringLiteral("completed"));
        }(self, commandId, key);
    });
}

void WorkspaceHostSessionSync::failPendingStart(const QString &agentId, const QString &reason)
{
    const QString key = canonicalAgentID(agentId);
    const auto taken = takePendingStart(key);
    if (!taken)
        return;
    const QString commandId = *taken;
    // Telemetry has the failure at once, while the report to the server goes out from the event
    // loop.
    transition(commandId, DispatchPhase::Failed, key, reason);
    QPointer<WorkspaceHostSessionSync> self = this;
    QTimer::singleShot(0, this, [self, commandId, reason] {
        reportStatus(self, commandId, QStringLiteral("failed"), reason);
    });
}

// Turns a stored reading into the form sent with presence. No snapshot gives none, and the agent
// id is left for syncPresenceOnce to fill in.
std::optional<AgentUsageSnapshot>
presenceUsage(const std::optional<AgentUsageSnapshots::Snapshot> &snapshot)
{
    if (!snapshot)
        return std::nullopt;
    const AgentUsageReading &reading = snapshot->reading;
    AgentUsageSnapshot usage;
    usage.model = reading.model;
    // Without a context reading the two figures keep their defaults, and the model is still passed
    // on.
    if (reading.context) {
        usage.contextUsed = reading.context->used;
        usage.contextWindow = reading.context->window;
    }
    return usage;
}
