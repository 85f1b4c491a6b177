// The observation's focused observers besides the permission gates: agent posts and repeat
// loops, reclaim escalations, and the host's live check answering a server diagnostic note.
#include "workspace_coordinator_observation.h"

#include "coordinator_actions.h"
#include "coordinator_directory.h"
#include "coordinator_dispatch_monitor.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "api/credentials/credential_broker.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_recovery.h"
#include "coordination/delivery/dispatch_resolution.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/delivery/relay_breaker.h"
#include "coordination/pipeline/host_diagnosis_findings.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "installers/background_work.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"

#include <QJsonArray>
#include <QPointer>

using TallowinKit::CoordinationEvent;

namespace {

// An empty string in the payload comes back as a value and not as nullopt, so it also stops a
// value_or fallback from applying.
std::optional<QString> observedString(const CoordinationEvent &event, const QString &key)
{
    if (!event.payload || !event.payload->isObject())
        return std::nullopt;
    const QJsonValue value = event.payload->toJson().toObject().value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A number, or a string of decimal digits; 0 otherwise.
int observedCount(const CoordinationEvent &event, const QString &key)
{
    if (!event.payload || !event.payload->isObject())
        return 0;
    const QJsonValue value = event.payload->toJson().toObject().value(key);
    // QJsonValue::toInt gives 0 for a number with a fraction, so 3 counts as 3 and 2.5 as 0. In
    // the string branch "3" gives 3 and "3x" gives 0.
    if (value.isDouble())
        return value.toInt();
    bool ok = false;
    const int count = value.isString() ? value.toString().toInt(&ok) : 0;
    return ok ? count : 0;
}

} // namespace

// Gives notes a name they can print even for an agent the directory does not know.
QString WorkspaceCoordinatorObservation::rosterName(const QString &agent) const
{
    return m_c.directory.displayName(agent).value_or(QStringLiteral("Unknown agent"));
}

// --- Agent posts and repeat loops -------------------------------------------------------------

void WorkspaceCoordinatorObservation::observeAgentPost(const CoordinationEvent &event)
{
    // Only the server-filled source says a person posted it: an agent's post typed "human."
    // is still that agent's post.
    if (isHumanOrigin(event) || event.type == u"coordinator.note" || isReadyAnnouncement(event))
        return;
    // The author is taken from the event's source, not from its payload. An id with no canonical
    // form ends the work before any state is touched.
    const QString agent = canonicalAgentID(event.source);
    if (agent.isEmpty())
        return;
    const QDateTime now = m_c.clock.now();
    // These three calls come before the text check, so a post without text still counts as the
    // agent's response to its dispatch.
    m_c.lifecycles.markResponded(agent, event.subject_object_id, now, event.parent_id);
    m_c.recovery.forgetStall(agent, event.subject_object_id);
    m_c.shared.working.retireByPublish(agent, now);

    const std::optional<QString> text = payloadText(event);
    if (!text)
        return;
    const QString scopeKey = feedScopeKey(event);
    // Repeat state is kept per agent and scope, so the same words in two scopes do not make a
    // streak. The separator lets forgetRepeatState pick out one agent's entries by prefix.
    const QString key = agent + QChar(0x001F) + scopeKey;
    // Whether the agent was prompted since its last post in this scope goes into the verdict. The
    // mark is used up only when there is a verdict; without one, the mark and the stored state
    // both stay for the next post.
    const bool prompted = promptedSinceLastPost.contains(key);
    const auto stored = m_state.repeatStates.constFind(key);
    const std::optional<AgentRepeatLoop::Verdict> verdict = AgentRepeatLoop::evaluate(
        stored == m_state.repeatStates.cend() ? std::nullopt : std::optional(*stored), event.id,
        text, prompted);
    if (verdict) {
        promptedSinceLastPost.remove(key);
        // A plain bound on memory: once the table holds more than repeatStateLimit entries it is
        // emptied, and the streaks of all agents start over. The check precedes the insert, so the
        // table reaches at most the limit plus one. The current streak survives, because the
        // verdict carries its own state.
        if (m_state.repeatStates.size() > repeatStateLimit)
            m_state.repeatStates.clear();
        if (promptedSinceLastPost.size() > repeatStateLimit)
            promptedSinceLastPost.clear();
        m_state.repeatStates.insert(key, verdict->state);
        if (verdict->streakBroken)
            m_c.shared.streakBroken(agent);
        if (verdict->flagged) {
            // The same count goes into the log line and the note's payload, so a streak of 3 reads
            // "identical message ×3" in the payload.
            const QString streak = QString::number(verdict->state.streak);
            diag(QStringLiteral("[recycle] %1 republished an identical message ×%2 in %3")
                     .arg(agent, streak, scopeKey));
            m_c.shared.repeatLoop(agent);
            // The note goes to the scope of the repeated post itself, while noteRecycleCap uses
            // the room held for the agent.
            post(AgentRepeatLoop::noteText(rosterName(agent)), event.subject_object_id,
                 HostNotePublisher::makePayload(QStringLiteral("repeat_loop"), agent,
                                                QStringLiteral("identical message ×") + streak,
                                                false));
        }
    }
    m_c.shared.posted(agent);
}

// Clears one agent's repeat state in every scope. The separator is part of the prefix, so
// forgetting "agent1" leaves "agent10" alone.
void WorkspaceCoordinatorObservation::forgetRepeatState(const QString &agentId)
{
    const QString prefix = canonicalAgentID(agentId) + QChar(0x001F);
    m_state.repeatStates.removeIf(
        [&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    promptedSinceLastPost.removeIf(
        [&prefix](const QString &key) { return key.startsWith(prefix); });
}

// Nothing is counted here and the figures in the text are fixed, so this must be called only once
// the cap has been reached. The payload has the same kind as the repeat note and differs in its
// detail.
void WorkspaceCoordinatorObservation::noteRecycleCap(const QString &agentId)
{
    const QString agent = canonicalAgentID(agentId);
    const QString name = m_c.directory.displayName(agent).value_or(QStringLiteral("An agent"));
    const std::optional<QString> room = m_c.recipes.roomId(agent);
    post(QStringLiteral("♻️ ") + name
             + QStringLiteral(" has been refreshed 3 times in the last hour and is still repeating "
                              "itself — leaving it alone now. Needs a human."),
         room,
         HostNotePublisher::makePayload(QStringLiteral("repeat_loop"), agent,
                                        QStringLiteral("recycle cap reached"), false));
}

void WorkspaceCoordinatorObservation::post(const QString &text, const std::optional<QString> &scope,
                                           const QJsonObject &payload)
{
    m_c.notePublisher.post(text, scope, payload);
}

// --- Reclaim escalations ----------------------------------------------------------------------

void WorkspaceCoordinatorObservation::observeTaskEscalation(const CoordinationEvent &event)
{
    const int count = observedCount(event, QStringLiteral("reclaim_count"));
    // Each branch that does not return sets the trigger, so it can be dereferenced below without a
    // test.
    std::optional<TaskEscalationEvent::Trigger> trigger;
    if (event.type == u"task.reclaimed")
        trigger = TaskEscalationEvent::Reclaimed {count};
    else if (event.type == u"task.reclaim_exhausted")
        trigger = TaskEscalationEvent::Exhausted {count};
    else if (event.type == u"task.stale_blocked")
        trigger = TaskEscalationEvent::StaleBlocked {};
    else
        return;
    // The payload's task_id wins, then the event's subject. The subject is used only if task_id is
    // absent or not a string; an empty task_id ends the work here.
    const QString taskId = observedString(event, QStringLiteral("task_id"))
                               .value_or(event.subject_object_id.value_or(QString()));
    if (taskId.isEmpty())
        return;
    // The owner may be named under either key, with prev_owner first. If neither is there, the
    // task is still escalated, just without an owner.
    std::optional<QString> prevOwner = observedString(event, QStringLiteral("prev_owner"));
    if (!prevOwner)
        prevOwner = observedString(event, QStringLiteral("agent_id"));

    // Only a plain reclaim can be answered by giving the claim back, and only if the owner is seen
    // working right now. Exhausted and stale-blocked tasks go straight on to the escalation.
    if (std::holds_alternative<TaskEscalationEvent::Reclaimed>(*trigger) && prevOwner) {
        const QString owner = canonicalAgentID(*prevOwner);
        if (!owner.isEmpty() && m_c.shared.working.isWorking(owner, m_c.clock.now())) {
            diag(QStringLiteral("[escalation] task %1 reclaim answered — owner %2 still observed "
                                "working")
                     .arg(taskId, owner));
            // The claim is given back under the owner's id as the card carried it, so its
            // heartbeat and completion stay its own.
            reclaimForOwner(this, &m_c.shared.leases, event, count, taskId, *prevOwner);
            // reclaimForOwner now has the event and escalates itself if the reclaim fails; going
            // on from here would escalate the task twice.
            return;
        }
    }
    escalateReclaimedTask(event, *trigger, taskId, prevOwner);
}

// Tries to give the task back to its owner and falls back to the escalation when that fails. The
// event and strings are held by value, as the caller's are gone after the await, and the trigger
// is rebuilt from count. Outcomes other than Failed end here without a note.
QCoro::Task<>
WorkspaceCoordinatorObservation::reclaimForOwner(QPointer<WorkspaceCoordinatorObservation> self,
                                                 LeaseRenewal *leases, CoordinationEvent event,
                                                 int count, QString taskId, QString owner)
{
    const LeaseRenewal::ReclaimOutcome outcome = co_await leases->reclaim(taskId, owner);
    if (outcome == LeaseRenewal::ReclaimOutcome::Failed && self)
        self->escalateReclaimedTask(event, TaskEscalationEvent::Reclaimed {count}, taskId, owner);
}

// Collects what the dispatch monitor needs to judge the escalation and performs the actions it
// returns. Reached directly from observeTaskEscalation, or later from reclaimForOwner, so the room
// and coordinator are looked up here and reflect the time of the escalation.
void WorkspaceCoordinatorObservation::escalateReclaimedTask(
    const CoordinationEvent &event, const TaskEscalationEvent::Trigger &trigger,
    const QString &taskId, const std::optional<QString> &prevOwner)
{
    std::optional<QString> room = observedString(event, QStringLiteral("work_package_id"));
    // Without a room in the payload, the place where the owner was last dispatched stands in. If
    // that is unknown too, the room stays empty, the closed check is passed over and the
    // escalation goes on.
    if (!room && prevOwner)
        room = m_c.host.lastDispatchScope(canonicalAgentID(*prevOwner));
    if (room && m_c.boardIndex.isClosed(*room)) {
        diag(QStringLiteral("[escalation] task %1 skipped — room %2 is terminal")
                 .arg(taskId, *room));
        return;
    }
    const std::optional<CoordinatorInfo> info = m_c.directory.coordinator(room);
    // Stays empty when no coordinator is found; the monitor is asked all the same.
    std::optional<CoordinatorContext> context;
    if (info)
        context = coordinatorContext(*info);
    const TaskEscalationEvent escalation {
        taskId,
        event.id,
        room,
        prevOwner,
        observedString(event, QStringLiteral("title")).value_or(QString()),
        trigger};
    CoordinatorDirectory &directory = m_c.directory;
    CoordinatorDispatchMonitor::AgentLookups lookups;
    // The lookups hold this and a reference to the directory, so they must not be kept beyond the
    // life of either.
    lookups.displayName = [this](const QString &agent) { return rosterName(agent); };
    lookups.effectiveStatus
        = [&directory](const QString &agent) { return directory.effectiveStatus(agent); };
    lookups.canLaunch
        = [&directory](const QString &agent) { return directory.isLaunchable(agent); };
    const QList<Supervision::CoordinatorAction> actions
        = m_c.coordinatorMonitor.escalateTask(escalation, context, m_c.clock.now(), lookups);
    if (!actions.isEmpty())
        m_c.coordinatorActions.perform(actions);
}

CoordinatorContext WorkspaceCoordinatorObservation::coordinatorContext(const CoordinatorInfo &info)
{
    // Local by a pane here or an in-app agent this host cannot launch; never server-hosted on
    // this road.
    CoordinatorContext context = m_c.resolution.resolve(info.agentID, info.name);
    // Set last, so that it overrides whatever resolve put there.
    context.isServerHosted = false;
    return context;
}

// --- Host diagnostics relay -------------------------------------------------------------------

void WorkspaceCoordinatorObservation::relayHostDiagnostics(const CoordinationEvent &event)
{
    using namespace TallowinKit::CoordinationContract;
    // A missing field compares unequal, so a note without kind or origin is ignored. postLiveCheck
    // publishes the same kind of note under hostOrigin, and the origin test keeps this host from
    // answering its own live check when that note comes back as an event.
    if (event.type != coordinatorNoteType
        || observedString(event, QStringLiteral("kind")) != diagnosticType
        || observedString(event, diagnosticOriginKey) != serverOrigin)
        return;
    if (m_state.enrichedDiagnostics.contains(event.id))
        return;
    // Marked before the check starts, so a note delivered again while the first check is still
    // waiting does not start another. It also stays marked when no agent here turns out to be
    // concerned.
    m_state.enrichedDiagnostics.insert(event.id);

    // Different live ids can share one canonical form, so duplicates are dropped and each agent is
    // checked once.
    QStringList local;
    for (const QString &agent : canonicalAgentIDs(m_c.registry.liveAgentIDs())) {
        if (!local.contains(agent))
            local << agent;
    }
    QStringList named;
    // The field can hold several ids: "a, b,," gives a and b, as empty pieces are skipped and
    // spaces around an id are trimmed.
    for (const QString &piece : observedString(event, QStringLiteral("target_agent_id"))
                                    .value_or(QString())
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString agent = canonicalAgentID(trimmedOfSpaces(piece));
        if (!agent.isEmpty())
            named << agent;
    }
    QStringList toCheck;
    // A note that names nobody asks about every agent with a live pane here. One that names only
    // agents living elsewhere leaves toCheck empty and gets no answer, so the two cases must stay
    // apart.
    if (named.isEmpty()) {
        toCheck = local;
    } else {
        for (const QString &agent : std::as_const(named)) {
            if (local.contains(agent))
                toCheck << agent;
        }
    }
    if (toCheck.isEmpty())
        return;
    liveCheck(this, event, toCheck);
}

QString WorkspaceCoordinatorObservation::trimmedOfSpaces(const QString &text)
{
    // White space other than line breaks.
    qsizetype start = 0;
    qsizetype end = text.size();
    // QChar::isSpace accepts line breaks as well, so they are excluded by hand. A break also
    // shields what lies inside it: " a \n" becomes "a \n", with the inner space kept.
    const auto isSpace = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029)
            && c != QChar(0x85) && c != u'\v' && c != u'\f';
    };
    while (start < end && isSpace(text.at(start)))
        ++start;
    while (end > start && isSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Gathers findings for each agent in turn and posts them as one note. The keyring read suspends
// the coroutine, and by the time it resumes the observation or a pane may be gone, so both are
// looked at again after it. The event and agent list are copies for the same reason.
QCoro::Task<>
WorkspaceCoordinatorObservation::liveCheck(QPointer<WorkspaceCoordinatorObservation> self,
                                           CoordinationEvent event, QStringList agents)
{
    QList<DiagnosticFinding> findings;
    // A QCoro task runs at once up to its first suspension, and the caller passes this, so self is
    // still set here.
    const QString workspaceId = self->m_c.workspaceId;
    for (const QString &agent : std::as_const(agents)) {
        if (!self)
            co_return;
        // An agent whose pane closed while earlier agents were being checked is left out.
        if (!self->m_c.registry.runtime(agent))
            continue;
        QString client;
        for (const DiscussionAgent &row : self->m_c.directory.lastRoster()) {
            if (canonicalAgentID(row.agentId) == agent) {
                client = row.kind.value_or(QString());
                break;
            }
        }
        const std::optional<QString> session = self->m_c.sessionScope.workspace(agent);
        // Both ids must be known and differ: a session in "w2" under workspace "w1" is elsewhere,
        // while a missing or empty session id proves nothing here.
        const bool elsewhere
            = !workspaceId.isEmpty() && session && !session->isEmpty() && *session != workspaceId;
        bool staleWorkspace = elsewhere;
        bool unreachable = false;
        if (CredentialBroker::usesAgentScope(agent, client)) {
            // A session without a workspace is taken to belong to this one. Only then is the
            // credential looked up; for a session bound elsewhere the workspace itself is the
            // finding, and the keyring is not read.
            const QString bound = session.value_or(workspaceId);
            if (bound != workspaceId) {
                staleWorkspace = true;
            } else {
                // The keyring is read off the main thread and never unlocked from here.
                const QString account = CredentialBroker::account(bound, client.toLower(), agent);
                // The lambda owns copies of the credential store and the account name, so the
                // background thread touches nothing of the observation, which may be destroyed
                // while the read runs.
                std::function<bool()> read = [copy = self->m_c.shared.credentials, account] {
                    // Any result other than a credential counts as not present, so a failed read
                    // and a missing entry are reported alike.
                    return std::holds_alternative<WorkspaceCredential>(copy.load(account));
                };
                QCoro::Task<bool> reading = runInBackground<bool>(std::move(read));
                const bool present = co_await std::move(reading);
                if (!self)
                    co_return;
                unreachable = !present;
            }
        }
        // Looked up afresh because the pane may have closed during the await; a pointer taken
        // before it could dangle.
        TerminalRuntime *pane = self->m_c.registry.runtime(agent);
        if (!pane)
            continue;
        // Read for each agent after its await, so the age of its work is measured at the moment
        // its signals are taken.
        const QDateTime now = self->m_c.clock.now();
        const AgentWorkingRegistry &working = self->m_c.shared.working;
        HostAgentSignals signalsOf;
        signalsOf.agentId = agent;
        signalsOf.displayName = self->rosterName(agent);
        signalsOf.stallReading = pane->stallReading();
        signalsOf.staleWorkspace = staleWorkspace;
        signalsOf.credentialUnreachable = unreachable;
        signalsOf.workStale = working.isStale(agent, now, 90);
        signalsOf.unobserved = working.isUnobserved(agent, now);
        findings.append(signalsOf.findings());
    }
    // With nothing found no note is posted, so silence follows a check in which every agent was
    // well or had gone.
    if (!self || findings.isEmpty())
        co_return;
    self->postLiveCheck(event.subject_object_id, event.id, findings);
}

QString WorkspaceCoordinatorObservation::liveCheckText(const QList<DiagnosticFinding> &findings)
{
    QStringList lines {QStringLiteral("Live check —")};
    for (const DiagnosticFinding &finding : findings)
        lines << QStringLiteral("• ") + finding.headline();
    return lines.join(QLatin1Char('\n'));
}

// Text and payload are built from the same findings, so what the person reads and what a program
// reads agree. The note goes to the subject of the server's note it answers.
void WorkspaceCoordinatorObservation::postLiveCheck(const std::optional<QString> &subject,
                                                    const QString &sourceEventId,
                                                    const QList<DiagnosticFinding> &findings)
{
    using namespace TallowinKit::CoordinationContract;
    QJsonArray payloads;
    QStringList targets;
    for (const DiagnosticFinding &finding : findings) {
        payloads.append(finding.payload());
        if (finding.agentId && !finding.agentId->isEmpty() && !targets.contains(*finding.agentId))
            targets << *finding.agentId;
    }
    // Sorted and free of duplicates, the list does not depend on the order of the findings: b, a,
    // b gives "a, b", a form that relayHostDiagnostics can split again.
    targets.sort();
    // hostOrigin marks the note as this host's own, and source_event_id ties it to the server note
    // that prompted the check.
    QJsonObject payload {{QStringLiteral("kind"), diagnosticType},
                         {diagnosticOriginKey, hostOrigin},
                         {findingsKey, payloads},
                         {faultKey, DiagnosticFinding::anyFault(findings)},
                         {QStringLiteral("target_agent_id"), targets.join(QStringLiteral(", "))},
                         {QStringLiteral("coordinator_agent_id"), QString()},
                         {QStringLiteral("source_event_id"), sourceEventId}};
    publishLiveCheck(this, &m_c.subscriptions, m_c.workspaceId, liveCheckText(findings), subject,
                     payload);
}

// self is tested before the raw subscriptions pointer is used. Nothing of the observation is
// needed after the await, so there is no second test; text, subject and payload live in the
// coroutine's own frame.
QCoro::Task<> WorkspaceCoordinatorObservation::publishLiveCheck(
    QPointer<WorkspaceCoordinatorObservation> self, SubscriptionServicing *subscriptions,
    QString workspaceId, QString text, std::optional<QString> subject, QJsonObject payload)
{
    if (!self)
        co_return;
    co_await subscriptions->publishPayload(workspaceId, QStringLiteral("agent.message"),
                                           TallowinKit::CoordinationContract::coordinatorNoteType,
                                           text, subject, payload);
}
