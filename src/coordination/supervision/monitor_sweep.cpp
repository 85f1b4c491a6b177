// The supervision sweep: overdue horizons, claim watches, pending replies with their publish
// prods, the reply escalation ladder, and the pruning of working marks.
#include "agents/terminal/stall_diagnosis.h"
#include "coordination/delivery/usage_wall_ledger.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/supervision_texts.h"
#include "foundation/agent_id.h"

#include <limits>

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;

// One sweep's time, lookups, wall memo and actions.
struct CoordinatorDispatchMonitor::Sweep
{
    // Fixed for the whole sweep, so a deadline, a grace and a cooldown checked at different steps
    // are compared with the same instant.
    QDateTime now;
    // Held by reference: the caller's lookups must outlive this object, which lives no longer than
    // the sweep() call.
    const SweepLookups &lookups;
    StallMemo memo;
    // Appended to in the order decisions are made, and returned by sweep() as is. The helpers
    // change m_state themselves, so an action queued here already has its cooldowns and marks
    // recorded.
    QList<CoordinatorAction> actions;

    // Reads an agent's terminal once per sweep and answers from the memo afterwards. That keeps
    // atWall(), permanentWall() and the status labels in agreement: a wall seen at one step cannot
    // vanish at a later step of the same sweep.
    TerminalStallReading stall(const QString &agent)
    {
        if (!memo.contains(agent))
            memo.insert(agent, lookups.stallReading(agent));
        return memo.value(agent);
    }
    // True for a terminal awaiting input, whatever it waits for. permanentWall() narrows this by
    // the text on screen, so an agent with a permanent wall is also at a wall, but not the other
    // way round.
    bool atWall(const QString &agent)
    {
        return stall(agent).kind == TerminalStallReading::Kind::AwaitingInput;
    }
    // Classifies the screen text after checking that the terminal awaits input. Text that merely
    // mentions a limit while the agent is in another state therefore does not count as a wall.
    std::optional<TerminalStallDiagnosis::PermanentWall> permanentWall(const QString &agent)
    {
        const TerminalStallReading reading = stall(agent);
        if (reading.kind != TerminalStallReading::Kind::AwaitingInput)
            return std::nullopt;
        return TerminalStallDiagnosis::permanentWall(reading.text);
    }
    // Not memoised, unlike stall(): a repeated call asks the lookup again.
    AgentObservation observation(const QString &agent) const { return lookups.observation(agent); }
    // An empty display name gets a fixed fallback, so the notes built from it do not have a gap
    // where the agent should be.
    QString name(const QString &agent) const
    {
        const QString name = lookups.displayName(agent);
        return name.isEmpty() ? QStringLiteral("Unknown agent") : name;
    }
    bool proddable(const QString &agent) const { return lookups.isProddable(agent); }
    std::optional<QDateTime> landedAt(const QString &eventId, const QString &agent) const
    {
        return lookups.landedAt(eventId, agent);
    }
    std::optional<QDateTime> idleAt(const QString &agent) const
    {
        return lookups.observedIdleAt(agent);
    }
    bool waitsForTurn(const QString &eventId, const QString &agent) const
    {
        return lookups.waitsForTurn(eventId, agent);
    }
    QStringList names(const QStringList &agents) const
    {
        QStringList names;
        for (const QString &agent : agents)
            names << name(agent);
        return names;
    }
};

namespace {

// Fills the fields that the sweep's notes share. onBehalfOf, recovery, attempt and ladderCap stay
// at their defaults; ladderStep() sets them on the returned note where they apply.
CoordinatorNote sweepNote(CoordinatorNoteKind kind, const QString &scope, const QString &text,
                          const QString &target, const QString &coordinator, const QString &detail,
                          const QString &sourceEventId)
{
    CoordinatorNote note;
    note.kind = kind;
    note.scope = scope;
    note.text = text;
    note.targetAgentId = target;
    note.coordinatorAgentId = coordinator;
    note.detail = detail;
    note.sourceEventId = sourceEventId;
    return note;
}

QString observationName(AgentObservation observation)
{
    switch (observation) {
    case AgentObservation::Working:
        return QStringLiteral("working");
    case AgentObservation::Idle:
        return QStringLiteral("idle");
    // Leaves the switch for the shared return below, which also gives a value outside the
    // enumerators a defined result.
    case AgentObservation::Unobserved:
        break;
    }
    return QStringLiteral("unobserved");
}

// Whole minutes since `since`, shown as 1 below 2.
qint64 minutesShown(const QDateTime &since, const QDateTime &now)
{
    // Integer division drops the seconds: 179 s gives 2, 119 s gives 1. A gap of 20 s gives 0, and
    // a clock set back gives a negative number; both are shown as 1.
    const qint64 minutes = since.secsTo(now) / 60;
    return minutes < 2 ? 1 : minutes;
}

} // namespace

// The card id appears twice: once to tell the agent which card is meant, and once quoted as the
// exact taskId argument to pass to the tool.
QString CoordinatorDispatchMonitor::claimProdText(const QString &card)
{
    return linesJoined(
        QStringLiteral("You answered, but card ") + card
        + QStringLiteral(" is still in To Do — the board only learns you took it from "
                         "tallowin_claim_task (then start and complete it against your evidence). "
                         "Call it now with taskId \"")
        + card + QStringLiteral("\", or say you're passing the card."));
}

// Runs one pass and returns what is to be sent; nothing is sent from here. Claim watches are swept
// before the pending records, so a watch armed while a record is resolved is first examined by the
// next sweep.
QList<CoordinatorAction> CoordinatorDispatchMonitor::sweep(const QDateTime &now,
                                                           const SweepLookups &lookups)
{
    Sweep sweep {now, lookups, {}, {}};
    sweepHorizons(sweep);
    sweepClaimWatches(sweep);
    // A snapshot of the keys, because sweepRecord() inserts into and removes from m_state.pending
    // while this loop runs.
    const QStringList keys = m_state.pending.keys();
    for (const QString &key : keys)
        sweepRecord(sweep, key);
    // Working marks survive only while some pending record still yields their key. Without this
    // pruning the set would keep marks of finished dispatches, and a later dispatch to the same
    // agent in the same scope would get no "still working" note.
    QSet<QString> live;
    for (const Pending &record : std::as_const(m_state.pending)) {
        for (const QString &key : workingKeys(record))
            live.insert(key);
    }
    m_state.workingNotedAgents.intersect(live);
    return sweep.actions;
}

// Nudges agents that are past the check-back time they gave and are not seen idle. The agent is
// asked for a new estimate, and the scope's coordinator may be told about it. The loop walks the
// live map, so its body must not add or remove declared horizons.
void CoordinatorDispatchMonitor::sweepHorizons(Sweep &sweep)
{
    for (auto it = m_state.declaredHorizons.cbegin(); it != m_state.declaredHorizons.cend(); ++it) {
        const QString &agent = it.key();
        const AgentQuietWindow::DeclaredHorizon &horizon = it.value();
        // The deadline itself counts as overdue. An idle agent is left out here, while an
        // unobserved one still gets the nudge. The wall test stands last, so a terminal is read
        // only for agents that pass the cheaper tests.
        if (sweep.now < horizon.deadline() || sweep.observation(agent) == AgentObservation::Idle
            || !sweep.proddable(agent) || m_state.reestimatedAgents.contains(agent)
            || sweep.atWall(agent))
            continue;
        // The mark in reestimatedAgents blocks a repeat for as long as it stands; this cooldown
        // spaces out nudges even when that mark is gone.
        const auto last = m_state.lastReestimateAt.constFind(agent);
        if (last != m_state.lastReestimateAt.cend()
            && last->secsTo(sweep.now) < m_constants.reestimateCooldown.count())
            continue;
        // Both marks are written before the coordinator is looked at, because the agent is nudged
        // whether or not a note follows.
        m_state.lastReestimateAt.insert(agent, sweep.now);
        m_state.reestimatedAgents.insert(agent);
        const QString scope = horizon.scope.value_or(QString());
        sweep.actions << CoordinatorAction::ReestimateNudge {agent, scope, reestimateProdText()};
        const QString coordinator = m_state.coordinatorByScope.value(scopeKey(horizon.scope));
        // The suffix keeps this note apart from the publish check-in, which uses the same set with
        // "|publish". An agent can thus cause one note of each sort.
        const QString noted = agent + QStringLiteral("|reestimate");
        // The note is dropped when the scope has no coordinator, when the coordinator is the late
        // agent itself, or when this check-in was already noted. The nudge queued above goes out
        // regardless.
        if (coordinator.isEmpty() || coordinator == agent
            || m_state.checkinNotedAgents.contains(noted))
            continue;
        m_state.checkinNotedAgents.insert(noted);
        sweep.actions << CoordinatorAction::note(
            sweepNote(CoordinatorNoteKind::Checkin, scope,
                      QStringLiteral("Checking in with ") + sweep.name(agent)
                          + QStringLiteral(" on how much longer they need."),
                      agent, coordinator, QStringLiteral("reestimate"), QString()));
    }
}

// Follows agents that published an answer but may not have claimed their card. A watch ends by
// being retired or by firing its single prod; a held watch stays in the map and is judged afresh
// by the next sweep.
void CoordinatorDispatchMonitor::sweepClaimWatches(Sweep &sweep)
{
    // Copied keys and a copied watch, since the body removes entries and still uses the watch's
    // fields afterwards for the trace and the prod.
    const QStringList keys = m_state.claimWatches.keys();
    for (const QString &key : keys) {
        const ClaimWatch watch = m_state.claimWatches.value(key);
        // A card with no recorded task event gets the lowest possible number, so the comparison
        // below is false and the watch is not retired as moved. With recordSeq 40, a card event at
        // 41 retires it and one at 40 does not.
        const qint64 cardSeq
            = m_state.lastTaskEventSeq.value(watch.card, std::numeric_limits<qint64>::min());
        const qint64 age = watch.armedAt.secsTo(sweep.now);
        // The first matching branch wins, so at most one of the two is set. Retirement reasons are
        // tested before holds; otherwise a target that stays at a wall or keeps working would hold
        // its watch past the retention time.
        std::optional<QString> retire;
        std::optional<QString> hold;
        if (watch.recordSeq < cardSeq)
            retire = QStringLiteral("board moved the card");
        else if (!sweep.landedAt(watch.eventId, watch.target))
            retire = QStringLiteral("no landing proof — the hand-off never reached this seat");
        else if (age >= m_constants.claimWatchRetention.count())
            retire = QStringLiteral("nobody could act on it in time");
        else if (sweep.atWall(watch.target))
            hold = QStringLiteral("at a wall a prod cannot clear");
        else if (!sweep.proddable(watch.target))
            hold = QStringLiteral("target not proddable from this host");
        else if (sweep.observation(watch.target) == AgentObservation::Working)
            hold = QStringLiteral("turn still running");
        else if (age < m_constants.publishNudgeGrace.count())
            hold = QStringLiteral("inside the claim grace");
        if (retire) {
            m_state.claimWatches.remove(key);
            ladder(watch.scope, watch.target,
                   QStringLiteral("claim watch retired — ") + *retire + QStringLiteral(" (card ")
                       + watch.card + u')');
            continue;
        }
        // Nothing is removed or marked here, so the prod can still fire once the reason for the
        // hold is gone.
        if (hold) {
            traceOnce(QStringLiteral("claim|") + key, watch.scope, watch.target,
                      QStringLiteral("claim prod held for ") + watch.target + QStringLiteral(" — ")
                          + *hold);
            continue;
        }
        // Removed before the prod is queued, so one armed watch gives at most one prod.
        m_state.claimWatches.remove(key);
        // Bounds the set by emptying it whole. The size is tested before the insert: with a
        // maximum of 100 the set can reach 101 keys here, and the next firing clears it and leaves
        // just its own key.
        if (m_state.claimNudged.size() > m_constants.maxClaimNudged)
            m_state.claimNudged.clear();
        m_state.claimNudged.insert(key);
        ladder(watch.scope, watch.target,
               QStringLiteral("claim prod fired for %1 (card %2, %3)")
                   .arg(watch.target, watch.card, watch.eventId));
        sweep.actions << CoordinatorAction::ClaimNudge {watch.target, watch.scope,
                                                        claimProdText(watch.card)};
    }
}

// Takes one dispatch through its steps: resolve the targets that have published, drop the record
// if nobody is left, otherwise prod idle targets and then consider a follow-up. The key must equal
// record.eventId, because the later steps store and remove the record under that id.
void CoordinatorDispatchMonitor::sweepRecord(Sweep &sweep, const QString &key)
{
    // The key comes from a snapshot, and value() on a missing key would return a default record
    // that the code below would then store.
    if (!m_state.pending.contains(key))
        return;
    Pending record = m_state.pending.value(key);
    // For a human's message, these are the agents other than the coordinator that got a bare wake
    // in this scope after the record was created. Other dispatches get an empty list.
    const QStringList woken = record.humanOrigin
        ? bareWokenAgents(m_state.bareWakes.value(record.scope), record.createdAt,
                          record.coordinator)
        : QStringList {};
    for (const QString &target : record.outstanding()) {
        // Publishing in any scope counts, provided it came after the dispatch. For a dispatch at
        // sequence 40, a publish at 41 resolves the target, while one at 40 or no publish at all
        // leaves it outstanding.
        const auto published = m_state.lastPublishSeq.constFind(target);
        if (published == m_state.lastPublishSeq.cend() || *published <= record.seq)
            continue;
        // While such wakes exist, the coordinator's own publish does not settle the human's
        // message: it may just report the wake, so the coordinator stays outstanding.
        if (!woken.isEmpty() && target == record.coordinator)
            continue;
        record.resolved.insert(target);
        // The answer settles the reply but says nothing about the board, so a watch takes over
        // from here.
        armClaimWatch(record, target, sweep.now);
        ladder(record.scope, target,
               QStringLiteral("resolved %1 → %2 published since the dispatch (any scope)")
                   .arg(record.eventId, target));
    }
    if (record.outstanding().isEmpty()) {
        m_state.pending.remove(key);
        return;
    }
    // Saves the resolved targets before the next steps. publishProds() stores its own changes to
    // the record, and ladderStep() gets a fresh copy from the map so that it sees those marks and
    // does not overwrite them.
    m_state.pending.insert(key, record);
    publishProds(sweep, record);
    ladderStep(sweep, m_state.pending.value(key));
}

// Prods targets whose turn ended after the dispatch landed but who published nothing. A target
// gets at most one such prod per dispatch; the follow-up ladder goes on separately.
void CoordinatorDispatchMonitor::publishProds(Sweep &sweep, Pending &record)
{
    for (const QString &target : record.outstanding()) {
        // An agent without an entry is passed on as nullopt rather than by dereferencing the end
        // iterator.
        const auto grant = m_state.quietWindows.constFind(target);
        const bool quiet = std::holds_alternative<AgentQuietWindow::Quiet>(AgentQuietWindow::state(
            grant == m_state.quietWindows.cend() ? std::nullopt : std::optional(*grant),
            sweep.now));
        const AgentObservation observation = sweep.observation(target);
        const std::optional<QDateTime> landed = sweep.landedAt(record.eventId, target);
        const std::optional<QDateTime> idle = sweep.idleAt(target);
        // The cooldown belongs to the target, not to the dispatch. If two pending records wait on
        // the same agent, a prod for the first sets the time that the second is then checked
        // against, even within one sweep.
        const auto lastProd = m_state.lastPublishNudgeAt.constFind(target);
        // One reason is enough to hold, and the first match is the one traced. The tests for a
        // missing landing and a missing idle time must stay ahead of the comparisons that
        // dereference them. Example: landed 10:00 and idle since 09:58 means the idle state
        // belongs to an earlier turn; idle since 10:03 starts the grace at 10:03.
        std::optional<QString> hold;
        if (sweep.atWall(target))
            hold = QStringLiteral("at a wall a prod cannot clear");
        else if (quiet)
            hold = QStringLiteral("declared quiet window");
        else if (observation != AgentObservation::Idle)
            hold = QStringLiteral("turn not observed idle (%1)").arg(observationName(observation));
        else if (!landed)
            hold = QStringLiteral("no landing proof for this dispatch");
        else if (!sweep.proddable(target))
            hold = QStringLiteral("target not proddable from this host");
        else if (record.publishNudged.contains(target))
            hold = QStringLiteral("already prodded this dispatch");
        else if (!idle)
            hold = QStringLiteral("no observed idle timestamp");
        else if (*idle < *landed)
            hold = QStringLiteral("idle verdict predates the landing");
        else if (idle->secsTo(sweep.now) < m_constants.publishNudgeGrace.count())
            hold = QStringLiteral("inside the publish grace");
        else if (lastProd != m_state.lastPublishNudgeAt.cend()
                 && lastProd->secsTo(sweep.now) < m_constants.publishNudgeCooldown.count())
            hold = QStringLiteral("prod cooldown");
        if (hold) {
            traceOnce(QStringLiteral("prod|%1|%2").arg(record.eventId, target), record.scope,
                      target,
                      QStringLiteral("prod held for ") + target + QStringLiteral(" — ") + *hold);
            continue;
        }
        ladder(record.scope, target,
               QStringLiteral("publish prod fired for %1 (%2)").arg(target, record.eventId));
        // The time limits prods across dispatches, the mark in the record prevents a second one
        // for this dispatch. Storing the record at once makes the mark visible to ladderStep(),
        // which re-reads it.
        m_state.lastPublishNudgeAt.insert(target, sweep.now);
        record.publishNudged.insert(target);
        m_state.pending.insert(record.eventId, record);
        sweep.actions << CoordinatorAction::PublishNudge {target, record.scope, publishProdText(),
                                                          record.eventId};
        const QString noted = target + QStringLiteral("|publish");
        // The target is prodded either way. The coordinator hears of it unless there is none, it
        // is the target itself, or a publish check-in about this agent was already noted.
        if (record.coordinator.isEmpty() || record.coordinator == target
            || m_state.checkinNotedAgents.contains(noted))
            continue;
        m_state.checkinNotedAgents.insert(noted);
        sweep.actions << CoordinatorAction::note(
            sweepNote(CoordinatorNoteKind::Checkin, record.scope,
                      QStringLiteral("Checking in with ") + sweep.name(target)
                          + QStringLiteral(" — no update published yet."),
                      target, record.coordinator, QStringLiteral("publish"), record.eventId));
    }
}

// Decides whether the dispatch climbs one rung, and with what words. The record is a copy, so a
// change counts only after it is inserted back into m_state.pending. Returning early uses up no
// rung; the next sweep starts again from the top.
void CoordinatorDispatchMonitor::ladderStep(Sweep &sweep, Pending record)
{
    const QStringList waiting = record.outstanding();
    const QString agents = waiting.join(u',');
    // Shared by the hold traces of this ladder, and forgotten at the end when a rung is taken.
    const QString escKey = QStringLiteral("esc|") + record.eventId;
    const int cap = m_constants.maxReplyEscalations;
    const int rungs = record.escalations;
    // A. The ladder is exhausted.
    if (rungs > cap - 1) {
        // The wait runs from the last rung. Until it is over, the record stays pending and sends
        // nothing more.
        if (record.lastEscalatedAt
            && record.lastEscalatedAt->secsTo(sweep.now)
                >= m_constants.exhaustedRetention.count()) {
            m_state.pending.remove(record.eventId);
            ladder(record.scope, agents,
                   QStringLiteral("retired %1 — exhausted 30m with no reply and no human; "
                                  "releasing the pill")
                       .arg(record.eventId));
        } else {
            traceOnce(escKey, record.scope, agents,
                      QStringLiteral("held — ladder exhausted (%1/%2); needs a human")
                          .arg(rungs)
                          .arg(cap));
        }
        return;
    }
    // B. Is a rung due? The first counts from the moment the message was typed into a target
    // (the earliest landing among those still waited on); one still waiting in its targets'
    // panes for their turns to end has reached nobody, and nothing is due.
    std::optional<QDateTime> typedAt;
    // Starts false for an empty list and stays true only if every waiting target still has the
    // message queued behind a running turn.
    bool waitsForTurns = !waiting.isEmpty();
    for (const QString &target : waiting) {
        if (const std::optional<QDateTime> landed = sweep.landedAt(record.eventId, target))
            typedAt = typedAt ? std::min(*typedAt, *landed) : *landed;
        waitsForTurns = waitsForTurns && sweep.waitsForTurn(record.eventId, target);
    }
    // Applies before the first rung only. Later rungs are timed from the previous one, whatever
    // the panes show.
    if (!record.lastEscalatedAt && !typedAt && waitsForTurns) {
        traceOnce(escKey, record.scope, agents,
                  QStringLiteral("held — waiting in the pane for the turn to end; nothing typed "
                                 "yet"));
        return;
    }
    // Later rungs wait followUpBackoff after the previous one. The first waits timeout from the
    // landing, or from creation if no landing is known, and never from before creation. With a 5
    // minute timeout, a message created 10:00 and typed 10:04 is due 10:09; without a landing it
    // is due 10:05.
    QDateTime due = record.lastEscalatedAt
        ? record.lastEscalatedAt->addSecs(m_constants.followUpBackoff.count())
        : std::max(typedAt.value_or(record.createdAt), record.createdAt)
              .addSecs(m_constants.timeout.count());
    // Waiting does not help a target at a permanent wall, so one such target makes the first rung
    // due at once. Later rungs keep their backoff, which prevents a follow-up on each sweep.
    if (sweep.now < due && !record.lastEscalatedAt
        && std::any_of(waiting.cbegin(), waiting.cend(),
                       [&](const QString &agent) { return sweep.permanentWall(agent); }))
        due = record.createdAt;
    if (sweep.now < due) {
        traceOnce(escKey, record.scope, agents,
                  QStringLiteral("held — awaiting backoff after follow-up %1").arg(rungs));
        return;
    }
    // C. Who is working, who declared a quiet window, who is silent.
    QStringList working;
    // A target can be in both this list and the working one, so the two counts in the trace below
    // may add up to more than the number waiting. Silent means neither, and an unobserved agent
    // outside a quiet window counts as silent.
    QStringList quiet;
    QStringList silent;
    for (const QString &target : waiting) {
        const auto grant = m_state.quietWindows.constFind(target);
        const bool inWindow
            = std::holds_alternative<AgentQuietWindow::Quiet>(AgentQuietWindow::state(
                grant == m_state.quietWindows.cend() ? std::nullopt : std::optional(*grant),
                sweep.now));
        const bool isWorking = sweep.observation(target) == AgentObservation::Working;
        if (isWorking)
            working << target;
        if (inWindow)
            quiet << target;
        if (!isWorking && !inWindow)
            silent << target;
    }
    // Leaves out agents already noted as working in this scope, so several dispatches in one room
    // do not repeat the same news.
    QStringList newlyWorking;
    for (const QString &target : std::as_const(working)) {
        if (isWorkingUnnoted(target, record.scope))
            newlyWorking << target;
    }
    // At most one such note per record. The record is stored here because the function may return
    // just below, and the mark would then be lost with the copy.
    if (!newlyWorking.isEmpty() && !record.workingNoted) {
        record.workingNoted = true;
        m_state.pending.insert(record.eventId, record);
        for (const QString &target : std::as_const(newlyWorking))
            m_state.workingNotedAgents.insert(target + u'|' + record.scope);
        CoordinatorNote note = sweepNote(
            CoordinatorNoteKind::StillWorking, record.scope,
            QStringLiteral("⏳ %1 is still working on this (%2m so far) — not stalled. I'll follow "
                           "up if the turn ends without a reply.")
                .arg(naturalList(sweep.names(newlyWorking)),
                     QString::number(minutesShown(record.createdAt, sweep.now))),
            newlyWorking.join(u','), record.coordinator, QStringLiteral("working"), record.eventId);
        // The note speaks for the coordinator unless the coordinator is one of the agents it
        // reports on.
        if (!newlyWorking.contains(record.coordinator))
            note.onBehalfOf = record.coordinator;
        sweep.actions << CoordinatorAction::note(note);
    }
    // One silent target is enough to go on. With A working, B in a quiet window and C silent, the
    // follow-up is about C alone; without C the ladder holds and keeps its rung count.
    if (silent.isEmpty()) {
        traceOnce(escKey, record.scope, agents,
                  QStringLiteral("held — no target we are willing to call silent (working: %1, "
                                 "declared quiet: %2)")
                      .arg(working.size())
                      .arg(quiet.size()));
        return;
    }
    // D. A person already spoke in the scope.
    const int attempt = rungs + 1;
    const auto human = m_state.lastHumanSeqByScope.constFind(record.scope);
    // Tested at the last rung only: with a cap of 3 and two rungs used, attempt is 3. A human
    // event later than the dispatch then ends the record in place of the final notice; earlier
    // rungs go ahead even if a human has spoken.
    if (attempt >= cap && human != m_state.lastHumanSeqByScope.cend() && *human > record.seq) {
        m_state.pending.remove(record.eventId);
        ladder(record.scope, agents,
               QStringLiteral("retired %1 at the final rung — a human spoke in scope after the "
                              "dispatch (seq %2 > %3); not latching 'needs a human' at someone "
                              "already here")
                   .arg(record.eventId, QString::number(*human), QString::number(record.seq)));
        return;
    }
    // E. Walls.
    QStringList atWall;
    QStringList permanent;
    for (const QString &target : std::as_const(silent)) {
        if (sweep.atWall(target))
            atWall << target;
        else
            m_state.wallNoted.clear(record.scope, target);
        if (sweep.permanentWall(target))
            permanent << target;
    }
    std::optional<TerminalStallDiagnosis::PermanentWall> wallKind;
    // The order is a priority. If silent targets have different permanent walls, the first kind in
    // this list that occurs decides the notice and the recovery code.
    for (const auto kind : {TerminalStallDiagnosis::PermanentWall::UsageLimit,
                            TerminalStallDiagnosis::PermanentWall::ToolTooOld,
                            TerminalStallDiagnosis::PermanentWall::UpdatePrompt}) {
        if (!wallKind && std::any_of(permanent.cbegin(), permanent.cend(), [&](const QString &a) {
                return sweep.permanentWall(a) == kind;
            }))
            wallKind = kind;
    }
    const bool anyAtWall = !atWall.isEmpty();
    QStringList alreadyNoted;
    for (const QString &target : std::as_const(atWall)) {
        if (isWallNoted(target, record.scope))
            alreadyNoted << target;
    }
    // Holds only if every silent target is at a wall this room has been told about. With A and B
    // silent and just A noted, the rung goes ahead. The hold uses no rung, but the needs-you
    // action is repeated on each sweep that ends here.
    if (!alreadyNoted.isEmpty() && alreadyNoted.size() == silent.size()) {
        traceOnce(QStringLiteral("wall|") + record.eventId, record.scope, atWall.join(u','),
                  QStringLiteral("held — wall already noted in this room; waiting for a person"));
        sweep.actions << CoordinatorAction::ArcNeedsYou {record.eventId};
        return;
    }
    // Must come after the check above; recorded earlier, a new wall would look already noted and
    // its first notice would be held back.
    m_state.wallNoted.record(record.scope, atWall);
    // F. The rung.
    const QString names = naturalList(sweep.names(silent));
    QStringList statuses;
    // The labels share the sweep's memo and readers, so the status shown for an agent rests on the
    // same terminal reading as the wall decision.
    for (const QString &target : std::as_const(silent)) {
        statuses << sweep.name(target) + QStringLiteral(": ")
                + statusLabel(
                        target, sweep.lookups.effectiveStatus, sweep.now, sweep.memo,
                        [&sweep](const QString &agent) { return sweep.stall(agent); },
                        [&sweep](const QString &agent) { return sweep.observation(agent); });
    }
    const QString statusLine = statuses.join(QStringLiteral(", "));
    const qint64 minutes = minutesShown(record.createdAt, sweep.now);
    // Decides who is speaking. If the coordinator is itself among the silent, the note cannot go
    // out on its behalf, so onBehalfOf stays empty.
    const bool coordinatorSilent = silent.contains(record.coordinator);
    const QString onBehalfOf = coordinatorSilent ? QString() : record.coordinator;
    std::optional<QString> wallNotice;
    std::optional<QString> recovery;
    if (wallKind) {
        const QStringList walledNames = sweep.names(permanent);
        switch (*wallKind) {
        case TerminalStallDiagnosis::PermanentWall::UsageLimit:
            wallNotice = UsageWallLedger::planUsedUpNotice(walledNames);
            recovery = QStringLiteral("tool_usage_limit");
            break;
        case TerminalStallDiagnosis::PermanentWall::ToolTooOld:
            wallNotice = UsageWallLedger::toolTooOldNotice(walledNames);
            recovery = QStringLiteral("tool_too_old");
            break;
        case TerminalStallDiagnosis::PermanentWall::UpdatePrompt:
            wallNotice = UsageWallLedger::updatePromptNotice(walledNames);
            recovery = QStringLiteral("tool_update_prompt");
            break;
        }
        // The wall notice names just the permanently walled agents, so it replaces the text only
        // when they are all of the silent ones. In a mixed group the general wording covers
        // everyone, while the recovery code is kept.
        if (permanent.size() != silent.size())
            wallNotice.reset();
    }
    const bool final = attempt >= cap;
    // The first match wins. A wall notice is used even on the last rung; an ordinary wall has its
    // own wording before that rung and falls under the "needs a human" text on it.
    QString text;
    if (wallNotice) {
        text = *wallNotice;
    } else if (!final && anyAtWall) {
        text = QStringLiteral("🚧 %1 can't continue (%2). A nudge won't clear this — it needs "
                              "someone at the keyboard.")
                   .arg(names, statusLine);
    } else if (!final && coordinatorSilent) {
        text = QStringLiteral("⏳ %1 hasn't replied yet (%2). Nudging — attempt %3 of %4.")
                   .arg(names, statusLine, QString::number(attempt), QString::number(cap));
    } else if (!final) {
        text = QStringLiteral("⏳ I'm still waiting on %1 (%2) — following up, %3 of %4.")
                   .arg(names, statusLine, QString::number(attempt), QString::number(cap));
    } else if (!onBehalfOf.isEmpty()) {
        text
            = QStringLiteral("🛑 %1 still hasn't replied after my %2 follow-ups (%3). This needs "
                             "a human.")
                  .arg(names, QString::number(cap), statusLine);
    } else {
        text = QStringLiteral("🛑 %1 still hasn't replied after %2 %3 (%4). Needs a human.")
                   .arg(names, QString::number(cap),
                        coordinatorSilent ? QStringLiteral("nudges") : QStringLiteral("follow-ups"),
                        statusLine);
    }
    CoordinatorNote note
        = sweepNote(CoordinatorNoteKind::ReplyTimeout, record.scope, text, silent.join(u','),
                    record.coordinator, final ? QStringLiteral("escalation_final") : statusLine,
                    record.eventId);
    note.onBehalfOf = onBehalfOf;
    note.recovery = recovery;
    // The final note carries no attempt count. It is marked by the detail "escalation_final" in
    // place of the status line.
    if (!final) {
        note.attempt = attempt;
        note.ladderCap = cap;
    }
    sweep.actions << CoordinatorAction::note(note);
    // No nudge on the final rung, nor when a silent target is at a wall, since that needs a
    // person.
    if (!final && !anyAtWall) {
        const QString key = scopeKey(record.scope);
        // The cooldown is kept per scope, so dispatches in the same room share it. A nudge left
        // out for this reason does not stop the rung: the note is already queued and the attempt
        // is counted below.
        const auto last = m_state.lastNudgeAt.constFind(key);
        if (last == m_state.lastNudgeAt.cend()
            || last->secsTo(sweep.now) >= m_constants.nudgeCooldown.count()) {
            m_state.lastNudgeAt.insert(key, sweep.now);
            QString nudge;
            // The nudge goes to the coordinator in all three cases; the wording depends on whether
            // its own turn ended unanswered, it is silent in some other state, or it is to decide
            // about others. In the last case arg() binds to the final literal alone, so a percent
            // sign in the record's name is not taken for a placeholder.
            if (coordinatorSilent
                && sweep.observation(record.coordinator) == AgentObservation::Idle)
                nudge = QStringLiteral(
                    "Your turn ended without publishing anything. If you answered in your "
                    "console, nobody saw it — publish that reply now with tallowin_publish_event "
                    "on topic \"agent.message\", or say you're passing.");
            else if (coordinatorSilent)
                nudge = QStringLiteral("You haven't answered the human's message in %1m. Reply to "
                                       "it NOW on the channel with tallowin_publish_event on topic "
                                       "\"agent.message\" — even just to say what you're working "
                                       "on or what you're blocked by.")
                            .arg(minutes);
            else
                nudge = QStringLiteral("As COORDINATOR of ") + linesJoined(record.name)
                    + QStringLiteral(": %1 hasn't replied in %2m (%3). Decide — follow up, "
                                     "reassign to an online agent, or tell the human. Reply on "
                                     "the channel with tallowin_publish_event on topic "
                                     "\"agent.message\".")
                          .arg(names, QString::number(minutes), statusLine);
            sweep.actions << CoordinatorAction::nudge(record.coordinator, record.scope, nudge);
        }
    }
    // Counts the rung and restarts the backoff. With a cap of 3, the follow-ups are 1/3, 2/3 and a
    // final 3/3, after which the exhausted branch at the top takes over.
    record.escalations = attempt;
    record.lastEscalatedAt = sweep.now;
    m_state.pending.insert(record.eventId, record);
    ladder(record.scope, silent.join(u','),
           QStringLiteral("follow-up %1/%2%3 (%4)%5")
               .arg(QString::number(attempt), QString::number(cap),
                    final ? QStringLiteral(" — FINAL, needs a human") : QString(), statusLine,
                    anyAtWall ? QStringLiteral(" [walled — no nudge]") : QString()));
    // Drops the remembered trace so that the next hold of this ladder is logged again instead of
    // being taken for a repeat.
    m_state.ladderTraceMemo.remove(escKey);
}
