// Board events, claim watches, supersession, the pending table's capacity and card escalations.
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "foundation/agent_id.h"

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using TallowinKit::CoordinationEvent;

namespace {

// Card maps are emptied whole once they pass this size.
constexpr qsizetype maxBoardEntries = 500;

// A start counts as a claim: both types make the card the agent's last claimed one in
// observeBoardEvent.
bool isClaimType(const QString &type)
{
    return type == QLatin1String("task.claimed") || type == QLatin1String("task.started");
}

// Only these types retire check-back horizons and drop last claims; after other board events both
// stay.
bool isClosingType(const QString &type)
{
    return type == QLatin1String("task.completed") || type == QLatin1String("task.cancelled")
        || type == QLatin1String("task.failed");
}

// The middle part of escalateTask's duplicate key, which keeps different triggers of one card
// apart. The last return serves whatever is not matched above, here and in escalationTexts and
// escalationSign, so a new trigger needs its own branch in all three or it is reported as
// stale-blocked.
QString escalationKeyPart(const TaskEscalationEvent::Trigger &trigger)
{
    if (std::holds_alternative<TaskEscalationEvent::Reclaimed>(trigger))
        return QStringLiteral("|reclaimed|");
    if (std::holds_alternative<TaskEscalationEvent::Exhausted>(trigger))
        return QStringLiteral("|exhausted|");
    return QStringLiteral("|stale-blocked|");
}

// The line goes into the note, the instruction into the nudge; the cooldown in escalateTask can
// hold back the second while the first still goes out.
struct EscalationTexts
{
    QString line;
    QString instruction;
};

// The owner is wording that fits a sentence, a display name or "its owner", and not an id. Only
// the reclaimed texts use it.
EscalationTexts escalationTexts(const TaskEscalationEvent &escalation, const QString &owner)
{
    const QString label = CoordinatorDispatchMonitor::cardLabel(escalation.title);
    const QString reference
        = CoordinatorDispatchMonitor::cardReference(escalation.title, escalation.taskId);
    if (const auto *reclaimed = std::get_if<TaskEscalationEvent::Reclaimed>(&escalation.trigger)) {
        // The limit of 3 is literal text: a count of 2 reads "(reclaim 2/3)". If the reclaim limit
        // changes, these strings and the exhausted ones below must change with it.
        const QString count = QString::number(reclaimed->count);
        return {
            label + QStringLiteral(" was reclaimed from ") + owner + QStringLiteral(" (reclaim ")
                + count + QStringLiteral("/3) — it went back to To Do."),
            QStringLiteral("As COORDINATOR: ") + reference + QStringLiteral(" was reclaimed from ")
                + owner + QStringLiteral(" — reclaim ") + count
                + QStringLiteral(" of 3, it is back in To Do with no owner. Decide now — "
                                 "reassign it to an online agent, wake ")
                + owner
                + QStringLiteral(", or tell the human. Use tallowin_claim_task / "
                                 "tallowin_wake_agents, then say what you did on the channel "
                                 "with tallowin_publish_event on topic \"agent.message\".")};
    }
    if (std::holds_alternative<TaskEscalationEvent::Exhausted>(escalation.trigger)) {
        return {label
                    + QStringLiteral(" failed after 3 reclaims and is dead-lettered — it will not "
                                     "retry on its own."),
                QStringLiteral("As COORDINATOR: ") + reference
                    + QStringLiteral(
                        " has failed after 3 reclaims and is dead-lettered — it will NOT retry by "
                        "itself, and it cannot be reassigned while it is failed. Decide now — if "
                        "the work is still wanted and the failures look like agents stopping "
                        "rather than the task being impossible, call tallowin_reopen_task to put "
                        "it back in To Do and then tallowin_claim_task to give it to an online "
                        "agent; otherwise split it into something smaller, or tell the human it "
                        "is stuck and why. Then say what you did on the channel with "
                        "tallowin_publish_event on topic \"agent.message\".")};
    }
    // The instruction carries the raw task id inside the payload template, so the coordinator can
    // copy it into its decision request.
    return {label
                + QStringLiteral(" has been blocked long enough that the reason is worth "
                                 "re-reading — nothing moves it on its own."),
            QStringLiteral("As COORDINATOR: ") + reference
                + QStringLiteral(
                    " has been sitting in Blocked for a long time. Nothing in the system will "
                    "move it — a block is never auto-cleared. Work out whether the blocker still "
                    "holds: if it can go on now, call tallowin_unblock_task, or hand it to "
                    "whoever can with payload.task_id set; if it is waiting on something that "
                    "will never arrive, call tallowin_release_task so it goes back to To Do; if "
                    "it needs the person, POSE it — never describe it in prose: "
                    "tallowin_publish_event on topic \"agent.message\" with "
                    "payload.decision_request {id, question, options, to: \"human\", task_id: \"")
                + escalation.taskId
                + QStringLiteral(
                    "\", needs, recommended}, the question its agent's reason put as a choice, "
                    "2-5 options that are the ways out, recommended your pick; one question per "
                    "room at a time, oldest block first. Then say what you did with "
                    "tallowin_publish_event on topic \"agent.message\".")};
}

QString escalationSign(const TaskEscalationEvent::Trigger &trigger)
{
    if (std::holds_alternative<TaskEscalationEvent::Reclaimed>(trigger))
        return QStringLiteral("↺ ");
    if (std::holds_alternative<TaskEscalationEvent::Exhausted>(trigger))
        return QStringLiteral("❌ ");
    return QStringLiteral("🧊 ");
}

} // namespace

// Any event that names a card updates the card's newest sequence number and can clear claim
// watches. Claims then also record who took the card, and closing events clean up what was kept
// for it.
void CoordinatorDispatchMonitor::observeBoardEvent(const CoordinationEvent &event)
{
    const std::optional<QString> card = eventCard(event);
    if (!card)
        return;
    // The size is tested before the insert, so the map can reach 501 entries before the next event
    // empties it. armClaimWatch then knows of no earlier move of a card until that card's next
    // event.
    if (m_state.lastTaskEventSeq.size() > maxBoardEntries)
        m_state.lastTaskEventSeq.clear();
    // The larger number wins, so an event that arrives late cannot turn the mark back: after 12,
    // an event with 9 leaves 12.
    const auto known = m_state.lastTaskEventSeq.constFind(*card);
    m_state.lastTaskEventSeq.insert(
        *card, known == m_state.lastTaskEventSeq.cend() ? event.seq : std::max(*known, event.seq));

    for (auto it = m_state.claimWatches.begin(); it != m_state.claimWatches.end();) {
        // Only an event later than the dispatch clears its watch: one recorded at sequence 20
        // survives events 18 and 20 and goes at 21.
        if (it->card != *card || it->recordSeq >= event.seq) {
            ++it;
            continue;
        }
        ladder(it->scope, it->target,
               QStringLiteral("claim watch cleared — the board moved card %1 (%2)")
                   .arg(*card, event.type));
        it = m_state.claimWatches.erase(it);
    }

    if (isClaimType(event.type)) {
        const QString agent
            = canonicalAgentID(TallowinKit::stringMember(event.payload, QStringLiteral("agent_id"))
                                   .value_or(QString()));
        // An empty id would become one key shared by all claims that name nobody.
        if (!agent.isEmpty()) {
            if (m_state.lastClaimByAgent.size() > maxBoardEntries)
                m_state.lastClaimByAgent.clear();
            // One card per agent: a newer claim replaces the earlier one.
            m_state.lastClaimByAgent.insert(agent, *card);
        }
    }

    if (!isClosingType(event.type))
        return;
    for (auto it = m_state.declaredHorizons.begin(); it != m_state.declaredHorizons.end();) {
        // A horizon for another card stays, so an agent keeps its estimate for work that is still
        // open.
        if (it->card != card) {
            ++it;
            continue;
        }
        // Agent and scope are copied first because they belong to the entry, which is erased
        // before the ladder line is written.
        const QString agent = it.key();
        const QString scope = it->scope.value_or(QString());
        it = m_state.declaredHorizons.erase(it);
        // The re-estimate marks go with the horizon, so they do not carry over to the agent's next
        // one.
        m_state.reestimatedAgents.remove(agent);
        m_state.checkinNotedAgents.remove(agent + QStringLiteral("|reestimate"));
        m_state.retiredHorizonAgents << agent;
        ladder(scope, agent,
               QStringLiteral("check-back horizon retired — card %1 closed (%2)")
                   .arg(*card, event.type));
    }
    // An agent that has since claimed another card keeps that newer entry, because only values
    // equal to the closed card are removed.
    m_state.lastClaimByAgent.removeIf(
        [&card](const auto &entry) { return entry.value() == *card; });
}

// Starts watching a card whose target has replied although the board shows no movement since the
// dispatch. observeBoardEvent clears the watch on a later task event, and supersedeCard drops it
// when the card goes to others.
void CoordinatorDispatchMonitor::armClaimWatch(const Pending &record, const QString &target,
                                               const QDateTime &now)
{
    // A task id equal to the scope names no separate card to claim, and a coordinator is not
    // watched for its own dispatch.
    if (!record.taskId || *record.taskId == record.scope || target == record.coordinator)
        return;
    const QString card = *record.taskId;
    const auto moved = m_state.lastTaskEventSeq.constFind(card);
    // The card has already moved since the dispatch: with the record at 20 and the last task event
    // at 25 nothing is armed, while a last event at 20 or 18 still arms.
    if (moved != m_state.lastTaskEventSeq.cend() && record.seq < *moved)
        return;
    const QString key = card + QLatin1Char('|') + target;
    // There is one watch per card and target. A second reply does not restart a running watch's
    // time, and a pair listed in claimNudged is not watched again.
    if (m_state.claimNudged.contains(key) || m_state.claimWatches.contains(key))
        return;
    m_state.claimWatches.insert(
        key, ClaimWatch {card, target, record.scope, record.eventId, record.seq, now});
    ladder(
        record.scope, target,
        QStringLiteral("claim watch armed — %1 replied to %2 but card %3 has no task event since")
            .arg(target, record.eventId, card));
}

// A new dispatch of a card ends the chase of agents it no longer names; those named again stay
// awaited on the older record. Watches are matched by card and target, pending records also by
// sequence number.
void CoordinatorDispatchMonitor::supersedeCard(const QString &card, const QStringList &newTargets,
                                               const CoordinationEvent &newEvent)
{
    for (auto it = m_state.claimWatches.begin(); it != m_state.claimWatches.end();) {
        if (it->card != card || newTargets.contains(it->target)) {
            ++it;
            continue;
        }
        ladder(it->scope, it->target,
               QStringLiteral("claim watch retired — card %1 re-dispatched as %2")
                   .arg(card, newEvent.id));
        it = m_state.claimWatches.erase(it);
    }
    for (auto it = m_state.pending.begin(); it != m_state.pending.end();) {
        Pending &record = it.value();
        // The sequence test leaves the new dispatch's own record, and any later one, alone.
        if (record.taskId != card || record.seq >= newEvent.seq) {
            ++it;
            continue;
        }
        QStringList superseded;
        // With A and B outstanding and B and C as new targets, A is superseded and B stays
        // awaited.
        for (const QString &target : record.outstanding()) {
            if (!newTargets.contains(target))
                superseded << target;
        }
        if (superseded.isEmpty()) {
            ++it;
            continue;
        }
        for (const QString &agent : std::as_const(superseded))
            record.resolved.insert(agent);
        const QString joined = superseded.join(QLatin1Char(','));
        ladder(record.scope, joined,
               QStringLiteral("superseded %1 — card %2 re-dispatched as %3; stopped chasing %4")
                   .arg(record.eventId, card, newEvent.id, joined));
        // The record is a reference into this entry, so the erase must come after the ladder line
        // that reads it. The entry goes only when nobody is left to wait for.
        if (record.outstanding().isEmpty())
            it = m_state.pending.erase(it);
        else
            ++it;
    }
}

// Removes at most one record per call, so holding the limit takes a call for each record added.
void CoordinatorDispatchMonitor::evictIfOverCapacity()
{
    if (m_state.pending.size() <= m_constants.maxPending)
        return;
    for (auto it = m_state.pending.begin(); it != m_state.pending.end(); ++it) {
        // A record that awaits nobody, or has used up its reply escalations, has least to lose.
        // The first one met in map order goes, which need not be the oldest.
        if (it->outstanding().isEmpty() || it->escalations >= m_constants.maxReplyEscalations) {
            ladder(
                it->scope, std::nullopt,
                QStringLiteral("evicted settled record %1 — tracker at capacity").arg(it->eventId));
            m_state.pending.erase(it);
            return;
        }
    }
    // The size test above has shown that the map is not empty, so begin() can be dereferenced.
    auto oldest = m_state.pending.begin();
    for (auto it = m_state.pending.begin(); it != m_state.pending.end(); ++it) {
        if (it->seq < oldest->seq)
            oldest = it;
    }
    // Written before the erase, because the text and the scope are read from the entry.
    ladder(oldest->scope, std::nullopt,
           QStringLiteral("evicted OLDEST still-open record %1 — tracker at capacity (its ladder "
                          "is lost)")
               .arg(oldest->eventId));
    m_state.pending.erase(oldest);
}

QList<CoordinatorAction>
CoordinatorDispatchMonitor::escalateTask(const TaskEscalationEvent &escalation,
                                         const std::optional<CoordinatorContext> &coordinator,
                                         const QDateTime &now, const AgentLookups &lookups)
{
    const QString owner = canonicalAgentID(escalation.prevOwner.value_or(QString()));
    // This comes before the coordinator and duplicate checks, so the previous owner's quiet window
    // and horizon are cleared even where the coordinator is not local and when the escalation is a
    // repeat.
    if (!owner.isEmpty()) {
        m_state.quietWindows.remove(owner);
        m_state.quietSpent.remove(owner);
        m_state.declaredHorizons.remove(owner);
        m_state.reestimatedAgents.remove(owner);
    }
    // Returning before the key is stored leaves the escalation unseen, so it can still be acted on
    // if it comes again once the coordinator is local.
    if (!coordinator || !coordinator->isLocal)
        return {};

    // A reclaim of card t1 by event e9 gives "t1|reclaimed|e9". The event id makes the card's next
    // reclaim a new escalation, while the same event handed in twice acts once.
    const QString key
        = escalation.taskId + escalationKeyPart(escalation.trigger) + escalation.eventId;
    if (m_state.seenEscalations.contains(key))
        return {};
    // The set and the order list must change together: the oldest key leaves both before the new
    // one enters. maxEscalations has to be at least 1, as takeFirst needs a non-empty list. An
    // escalation whose key was pushed out would be acted on again.
    if (m_state.escalationOrder.size() >= m_constants.maxEscalations)
        m_state.seenEscalations.remove(m_state.escalationOrder.takeFirst());
    m_state.seenEscalations.insert(key);
    m_state.escalationOrder << key;

    const QString scope = escalation.scope.value_or(QString()).trimmed();
    const QString ownerName = owner.isEmpty() ? QStringLiteral("its owner") : lookups.nameOf(owner);
    const EscalationTexts texts = escalationTexts(escalation, ownerName);

    QList<CoordinatorAction> actions;
    // The wake comes first in the list, ahead of the note and the nudge. A coordinator that is
    // offline and cannot be launched gets no wake, but the other two are still produced.
    if (!lookups.isOnline(coordinator->agentId) && lookups.launchable(coordinator->agentId))
        actions << CoordinatorAction::wake(coordinator->agentId, scope);
    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::TaskEscalation;
    note.onBehalfOf = coordinator->agentId;
    note.scope = scope;
    note.text = escalationSign(escalation.trigger) + texts.line;
    note.targetAgentId = owner;
    note.coordinatorAgentId = coordinator->agentId;
    note.detail = escalation.taskId;
    note.sourceEventId = escalation.eventId;
    actions << CoordinatorAction::note(note);

    const QString nudgeKey = scopeKey(scope);
    const auto last = m_state.lastNudgeAt.constFind(nudgeKey);
    // The cooldown counts per scope and holds back only the nudge; the wake and the note are
    // already in the list. With a cooldown of 60 seconds and a nudge at 10:00:00, an escalation at
    // 10:00:59 adds none and one at 10:01:00 does.
    if (last == m_state.lastNudgeAt.cend()
        || last->msecsTo(now) >= std::chrono::milliseconds(m_constants.nudgeCooldown).count()) {
        m_state.lastNudgeAt.insert(nudgeKey, now);
        actions << CoordinatorAction::nudge(coordinator->agentId, scope, texts.instruction);
    }
    return actions;
}
