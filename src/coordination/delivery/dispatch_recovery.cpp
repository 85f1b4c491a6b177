/*
 * Takes failed and timed-out dispatch records and either has a hosted agent answer once more or
 * escalates them. An escalation passes each record through observe, has the stall ladder group
 * what remains, announces each group, then moves the reply arc of each kept message. The stall
 * ledger carries over from one escalation to the next, so the ladder knows which agents were
 * already told of, until forgetStall removes an entry. A retry needs the event stored earlier by
 * rememberDispatchEvent; without it the record is escalated instead.
 */
#include "dispatch_recovery.h"

#include "dispatch_resolution.h"
#include "host_note_publisher.h"
#include "usage_wall_ledger.h"

#include "agents/agent_working_state.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/supervision_texts.h"
#include "discussion/reply_arc_registry.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

using namespace DispatchStallLadder;
using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using TerminalStallDiagnosis::PermanentWall;

namespace {

// Both of these transports are answered through the responder, which is what makes a retry
// possible; records of other transports go straight to escalation.
bool isHosted(DispatchTransport transport)
{
    return transport == DispatchTransport::Api || transport == DispatchTransport::Embedded;
}

// The pane's text is examined only while the pane awaits input. For any other kind of reading the
// agent counts as having no wall, so it can still be nudged.
std::optional<PermanentWall> wallOf(const TerminalStallReading &reading)
{
    if (reading.kind != TerminalStallReading::Kind::AwaitingInput)
        return std::nullopt;
    return TerminalStallDiagnosis::permanentWall(reading.text);
}

// The returned code goes into the note's recovery field, so receivers can tell walls apart without
// parsing the notice text.
QString recoveryCode(PermanentWall wall)
{
    switch (wall) {
    case PermanentWall::UsageLimit:
        return QStringLiteral("tool_usage_limit");
    case PermanentWall::ToolTooOld:
        return QStringLiteral("tool_too_old");
    case PermanentWall::UpdatePrompt:
        return QStringLiteral("tool_update_prompt");
    }
    return {};
}

QString wallNotice(PermanentWall wall, const QStringList &names)
{
    switch (wall) {
    case PermanentWall::UsageLimit:
        return UsageWallLedger::planUsedUpNotice(names);
    case PermanentWall::ToolTooOld:
        return UsageWallLedger::toolTooOldNotice(names);
    case PermanentWall::UpdatePrompt:
        return UsageWallLedger::updatePromptNotice(names);
    }
    return {};
}

// How long the reply was waited for: since the message was typed (its reply timer's start),
// else since it was queued.
std::optional<qint64> waitedMs(const DispatchLifecycleRecord &record)
{
    return record.elapsedMsSinceArmed ? record.elapsedMsSinceArmed : record.elapsedMsSinceQueued;
}

} // namespace

DispatchRecovery::DispatchRecovery(Collaborators collaborators)
    : m_c(std::move(collaborators))
{ }

QString DispatchRecovery::publishNudgeText()
{
    return QStringLiteral("You finished a turn but published nothing — if you answered in your "
                          "console, the team cannot see it. Publish that reply now with "
                          "tallowin_publish_event on topic \"agent.message\", or say you're "
                          "passing.");
}

// Handles one record at a time, so a failure escalated here forms its own group. Phases that are
// not failures are ignored, which lets callers pass records unfiltered.
void DispatchRecovery::handle(const DispatchLifecycleRecord &record)
{
    if (!isFailurePhase(record.phase))
        return;
    // Dropped by the person's own stop, or a turn that ended in its coding tool's error: its
    // receipt says so, and nobody follows it up.
    if (record.phase == DispatchPhase::Failed
        && (record.detail == TerminalRuntime::stopDropDetail
            || record.detail.value_or(QString()).startsWith(TerminalRuntime::turnErrorDetail)))
        return;
    // Attempt 0 gets the retry, which is reported as attempt 1; a failure record carrying attempt
    // 1 therefore lands in escalate, and the loop ends there.
    if (isHosted(record.transport) && record.attempt < 1)
        retry(record);
    else
        escalate({record});
}

// Retries go out one by one, but the rest are collected and escalated in one call, so the ladder
// sees the whole sweep together. With one call per record, agents that stalled in the same sweep
// could not share a group or a note.
void DispatchRecovery::handleTimeouts(const QList<DispatchLifecycleRecord> &records)
{
    QList<DispatchLifecycleRecord> collected;
    for (const DispatchLifecycleRecord &record : records) {
        if (!isFailurePhase(record.phase))
            continue;
        if (isHosted(record.transport) && record.attempt <= 0)
            retry(record);
        else
            collected << record;
    }
    if (!collected.isEmpty())
        escalate(collected);
}

void DispatchRecovery::rememberDispatchEvent(const TallowinKit::CoordinationEvent &event)
{
    // A repeated id replaces its stored event and does not grow the hash. Size 500 is still
    // allowed; the 501st distinct id empties it, after which a retry of an earlier message finds
    // no event and escalates.
    m_recentDispatchEvents.insert(event.id, event);
    if (m_recentDispatchEvents.size() > rememberedEventLimit)
        m_recentDispatchEvents.clear();
}

void DispatchRecovery::forgetStall(const QString &agentId, const std::optional<QString> &scope)
{
    // The key must be built from the tracked scope, the same form escalate compares groups by; a
    // raw scope could miss the entry and leave the agent's next stall unreported.
    m_stallLedger.noted.remove(EscalationLedger::key(agentId, trackedScope(scope)));
}

// Every path that cannot answer again ends in escalate, so a record handed in here is never
// dropped silently.
void DispatchRecovery::retry(const DispatchLifecycleRecord &record)
{
    const auto event = m_recentDispatchEvents.constFind(record.dispatchId);
    if (event == m_recentDispatchEvents.cend()) {
        escalate({record});
        return;
    }
    const QString agent = canonicalAgentID(record.agentId);
    // The agent may have stopped being hosted since the first attempt, so membership is checked
    // now, against the set that belongs to the record's own transport and by canonical id.
    const bool hosted = record.transport == DispatchTransport::Embedded
        ? m_c.responder.localAgentIds().contains(agent)
        : m_c.responder.apiAgentIds().contains(agent);
    if (!hosted) {
        escalate({record});
        return;
    }
    const int next = record.attempt + 1;
    // The new attempt is reported before the responder is called, so its queued phase precedes
    // whatever the responder's work reports for the same dispatch.
    m_c.telemetry.report(record.dispatchId, DispatchPhase::Queued, record.transport, record.agentId,
                         record.scope, QStringLiteral("recovery retry"), next);
    if (record.transport == DispatchTransport::Embedded)
        m_c.responder.respondEmbedded(*event, record.agentId);
    else
        m_c.responder.respondViaAPI(*event, record.agentId);
}

// Checks run from least to most certain knowledge: an unobserved agent first, then a working one,
// and only then the time it was seen idle. Idle is returned solely on positive evidence, since it
// lets a time-out be announced.
StallObservation DispatchRecovery::observe(const DispatchLifecycleRecord &record) const
{
    const QDateTime now = m_c.clock.now();
    const QString agent = canonicalAgentID(record.agentId);
    if (m_c.working.isUnobserved(agent, now))
        return StallObservation::Unobserved;
    if (m_c.working.isWorking(agent, now))
        return StallObservation::Working;
    // Idle since it was typed: a message held in the pane's queue behind a long turn was not
    // in the turn that ended.
    const auto idleAt = m_c.working.observedIdleAt(agent);
    const auto waited = waitedMs(record);
    // Subtracting the wait from the record's time gives the moment the wait began. A record at
    // 12:10:00 with 600000 ms waited began at 12:00:00: idle seen at 12:05 counts, idle seen at
    // 11:59 belongs to an earlier turn and does not.
    if (idleAt && waited && *idleAt >= record.at.addMSecs(-*waited))
        return StallObservation::Idle;
    return StallObservation::Unobserved;
}

// Each record is logged, but only the kept ones become stall items; the arcs move after the
// announcements and for kept items alone.
void DispatchRecovery::escalate(const QList<DispatchLifecycleRecord> &records)
{
    QList<StallItem> items;
    for (const DispatchLifecycleRecord &record : records) {
        m_c.telemetry.diag(QStringLiteral("[recovery] dispatch %1 → %2 %3 on %4 after %5 "
                                          "attempt(s) — escalated (no auto-resend)")
                               .arg(record.dispatchId, record.agentId,
                                    dispatchPhaseName(record.phase),
                                    dispatchTransportName(record.transport))
                               .arg(record.attempt));
        const StallObservation seen = observe(record);
        // An outright failure is kept whatever was observed. Another failure phase, such as a
        // time-out, is kept only for an agent seen idle: one still working may yet reply, and its
        // arc stays where it is.
        if (record.phase != DispatchPhase::Failed && seen != StallObservation::Idle)
            continue;
        std::optional<double> elapsed;
        // Stall items hold seconds while records hold milliseconds, so 90000 becomes 90.0. With
        // neither time recorded, elapsed stays empty.
        if (const auto waited = waitedMs(record))
            elapsed = double(*waited) / 1000.0;
        items << StallItem {record.dispatchId, record.agentId, record.scope, record.phase,
                            record.transport,  elapsed,        seen};
    }
    // The ladder returns an updated ledger instead of changing the one passed in; it has to be
    // stored back, or the next escalation would tell of the same agents again.
    auto [groups, ledger] = group(items, m_stallLedger);
    m_stallLedger = std::move(ledger);
    for (const StallGroup &stalled : std::as_const(groups))
        announce(stalled);
    // Every message escalated moves on, not only the one its group's note names: one the ledger
    // kept from being told again (its agent was told of in the scope already) as well.
    for (const StallItem &item : std::as_const(items)) {
        const auto mine
            = std::find_if(groups.cbegin(), groups.cend(), [&item](const StallGroup &g) {
                  return g.trackedScope == trackedScope(item.scope) && g.phase == item.phase
                      && g.agents.contains(item.agentId);
              });
        // An item without a matching group is moved as a group of one, so the agents list given to
        // moveArc is never empty. That matters because all_of on an empty list would be true and
        // read as everyone being walled.
        moveArc(item.dispatchId, item.scope,
                mine == groups.cend() ? QStringList {item.agentId} : mine->agents);
    }
}

void DispatchRecovery::moveArc(const QString &dispatchId, const std::optional<QString> &scope,
                               const QStringList &agents)
{
    // To the coordinator that follows up, when it is not stalled itself and someone of the
    // group is not at a wall it cannot pass; else to the person.
    const auto coordinator = m_c.directory.coordinator(scope);
    const bool stalledItself
        = coordinator
        && std::any_of(agents.cbegin(), agents.cend(), [&coordinator](const QString &agent) {
               return canonicalAgentID(agent) == canonicalAgentID(coordinator->agentID);
           });
    const bool allWalled = std::all_of(agents.cbegin(), agents.cend(), [this](const QString &a) {
        return wallOf(m_c.reading(a)).has_value();
    });
    if (coordinator && !stalledItself && !allWalled)
        m_c.arcs.advance(dispatchId, coordinator->agentID);
    else
        m_c.arcs.markNeedsYou(dispatchId);
}

bool DispatchRecovery::hasPromptablePane(const QString &agentId) const
{
    // The registry is looked up by its own spelling of the id, hence the translation first. A pane
    // running local models does not count, even when it is live.
    return m_c.registry.runtime(m_c.resolution.registryAgentID(agentId)) != nullptr
        && !m_c.resolution.isOllamaTerminal(agentId);
}

// Publishes the note unconditionally, then sends at most one kind of nudge: to the coordinator if
// it can follow up, else to the idle agents themselves.
void DispatchRecovery::announce(const StallGroup &stalled)
{
    const auto coordinator = m_c.directory.coordinator(stalled.scope);
    QStringList names;
    QSet<QString> canonicalAgents;
    for (const QString &agent : stalled.agents) {
        const QString name = m_c.directory.displayName(agent).value_or(QString()).trimmed();
        // Exactly one name is added per agent, blank ones included, because the loop over walls
        // below pairs names with agents by index.
        names << (name.isEmpty() ? QStringLiteral("Unknown agent") : name);
        canonicalAgents.insert(canonicalAgentID(agent));
    }
    // A coordinator that is itself in the stalled group cannot follow up, so the group is then
    // treated as having none to ask. Ids are compared in canonical form on both sides.
    const bool coordinatorFollows
        = coordinator && !canonicalAgents.contains(canonicalAgentID(coordinator->agentID));
    std::optional<QString> coordinatorName;
    if (coordinatorFollows)
        coordinatorName = m_c.directory.displayName(coordinator->agentID)
                              .value_or(QStringLiteral("the coordinator"));

    QStringList walledNames;
    QSet<QString> walled;
    std::optional<PermanentWall> wall;
    for (qsizetype i = 0; i < stalled.agents.size(); ++i) {
        const auto agentWall = wallOf(m_c.reading(stalled.agents.at(i)));
        if (!agentWall)
            continue;
        walled.insert(stalled.agents.at(i));
        walledNames << names.at(i);
        // The first walled agent in group order decides which wall the notice and the recovery
        // code speak of.
        if (!wall)
            wall = agentWall;
    }
    const bool allWalled = wall
        && std::all_of(names.cbegin(), names.cend(),
                       [&walledNames](const QString &name) { return walledNames.contains(name); });
    const QString text = allWalled
        ? wallNotice(*wall, walledNames)
        : stallText(names, stalled.phase, stalled.elapsed, coordinatorName.has_value());

    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::ReplyTimeout;
    note.onBehalfOf = coordinatorFollows ? canonicalAgentID(coordinator->agentID) : QString();
    note.scope = stalled.trackedScope;
    note.text = text;
    note.targetAgentId = stalled.agents.join(QLatin1Char(','));
    note.coordinatorAgentId = coordinator ? coordinator->agentID : QString();
    note.detail = QStringLiteral("transport_stall");
    note.sourceEventId = stalled.sourceEventId;
    // Set as soon as one agent is walled, even when the text is the general stall text because
    // others are not.
    if (wall)
        note.recovery = recoveryCode(*wall);
    m_c.notePublisher.publish(note);

    QStringList unwalled;
    for (const QString &agent : stalled.agents) {
        if (!walled.contains(agent))
            unwalled << agent;
    }
    const bool anyPromptable
        = std::any_of(unwalled.cbegin(), unwalled.cend(),
                      [this](const QString &a) { return hasPromptablePane(a); });
    // Past this point there must be an agent without a wall whose pane can be prompted. This also
    // holds back the coordinator's nudge, leaving the note as the only message.
    if (!anyPromptable)
        return;
    const QString who = naturalList(names);
    const bool one = stalled.agents.size() == 1;
    // The name is set only when the coordinator follows, so the dereference of coordinator in this
    // branch relies on that pairing.
    if (coordinatorName) {
        QString nudge;
        if (stalled.allObservedIdle) {
            nudge = QStringLiteral("As COORDINATOR: ") + who + QStringLiteral(" finished ")
                + (one ? QStringLiteral("its turn") : QStringLiteral("their turns"))
                + QStringLiteral(" without publishing a reply — ")
                + (one ? QStringLiteral("its answer") : QStringLiteral("those answers"))
                + QStringLiteral(" may be sitting unsent in ")
                + (one ? QStringLiteral("its console") : QStringLiteral("their consoles"))
                + QStringLiteral(". Ask ") + (one ? QStringLiteral("it") : QStringLiteral("them"))
                + QStringLiteral(" to publish with tallowin_publish_event, or reassign, or tell "
                                 "the human. Reply with tallowin_publish_event on topic "
                                 "\"agent.message\".");
        } else {
            nudge = QStringLiteral("As COORDINATOR: a message to ") + who + QLatin1Char(' ')
                + dispatchPhaseName(stalled.phase);
            if (stalled.transport)
                nudge += QStringLiteral(" on ")
                    + (one ? QStringLiteral("its") : QStringLiteral("their")) + QLatin1Char(' ')
                    + dispatchTransportName(*stalled.transport);
            nudge += QStringLiteral(" and was NOT resent. Decide — re-ask, reassign, or tell the "
                                    "human. Reply with tallowin_publish_event on topic "
                                    "\"agent.message\".");
        }
        m_c.coordinatorActions.perform({CoordinatorAction::Nudge {
            coordinator->agentID, stalled.trackedScope, nudge, stalled.sourceEventId}});
        return;
    }
    // Asking agents to publish presumes they finished a turn. If even one was not seen idle, as
    // can happen with an outright failure, no agent is nudged.
    if (!stalled.allObservedIdle)
        return;
    QList<CoordinatorAction> nudges;
    for (const QString &agent : std::as_const(unwalled)) {
        // Checked again per agent, since the earlier test only showed that at least one qualifies;
        // the list is therefore not empty when performed.
        if (hasPromptablePane(agent))
            nudges << CoordinatorAction(Supervision::CoordinatorAction::PublishNudge {
                agent, stalled.trackedScope, publishNudgeText(), stalled.sourceEventId});
    }
    m_c.coordinatorActions.perform(nudges);
}
