// How the monitor learns from each workspace event: budget notes, board events, who published,
// quiet windows, replies, a person speaking, and the messages it starts tracking.
#include "agents/terminal/event_targets.h"
#include "coordination/board/coordination_records.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/supervision_texts.h"
#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/text_rules.h"

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using TallowinKit::CoordinationEvent;

namespace {

// The ladder-trace memo is emptied whole at this size.
constexpr qsizetype maxTraceMemo = 2000;
// The message text kept with a record, in characters.
constexpr qsizetype bodyExcerptLength = 300;

// The same payload member has two readings in applyCheckBack: the sender's own quiet time, or a
// coordinator's estimate for the one agent it addresses.
const QString checkBackMember = QStringLiteral("check_back_min");

// The two fields are independent: a message to everyone can have an empty agent list, so callers
// test everyone before they treat an empty list as "nobody".
struct Addressees
{
    QStringList agents; // canonical, in order, without repeats
    bool everyone = false;
};

// Builds a lookup directory from the known display names, lets intendedTargets resolve the event
// against it, then brings the result to canonical ids. An event without a payload is still
// resolved, with the payload passed as absent.
Addressees readAddressees(const CoordinationEvent &event,
                          const QHash<QString, QString> &displayNames)
{
    TargetDirectory directory;
    QStringList ids = displayNames.keys();
    // Hash order is not stable, and the first id to claim a display name keeps it. Sorting makes
    // that choice repeatable: if a1 and b2 are both shown as "Sam", "sam" always leads to a1.
    ids.sort();
    for (const QString &id : std::as_const(ids)) {
        const QString canonical = canonicalAgentID(id);
        directory.rosterIds.insert(canonical);
        const QString name = displayNames.value(id).toLower();
        if (!name.isEmpty() && !directory.nameIndex.contains(name))
            directory.nameIndex.insert(name, canonical);
    }
    EventAddress address {event.type, event.source,
                          event.payload ? std::optional<QJsonValue>(event.payload->toJson())
                                        : std::nullopt,
                          payloadTaskID(event)};
    const IntendedTargets targets = intendedTargets(address, directory);
    Addressees read {{}, targets.addressesAll};
    for (const QString &agent : targets.agents) {
        // Repeats are checked after canonicalising, so two spellings of one agent collapse into a
        // single entry. Ids that canonicalise to nothing are dropped.
        const QString canonical = canonicalAgentID(agent);
        if (!canonical.isEmpty() && !read.agents.contains(canonical))
            read.agents << canonical;
    }
    return read;
}

// coordinatorVoice selects the first-person wording, for a note the coordinator appears to speak
// itself. waking selects between a promise to start the agent and a plain hold until it
// reconnects.
QString offlineHoldText(const QString &name, bool coordinatorVoice, bool waking)
{
    if (waking) {
        return QStringLiteral("⚠️ ") + name
            + (coordinatorVoice
                   ? QStringLiteral(" is offline — I'm waking it now and will deliver this "
                                    "message once it's up.")
                   : QStringLiteral(" is offline — waking it now and delivering this message "
                                    "once it's up."));
    }
    return QStringLiteral("⚠️ ") + name
        + (coordinatorVoice
               ? QStringLiteral(" is offline — I've held this message and will deliver it when ")
               : QStringLiteral(" is offline — this message is held and will be delivered when "))
        + name + QStringLiteral(" reconnects.");
}

} // namespace

// Expects a coordinator that is neither local nor server-hosted, which observe has already
// established. That is why being online can be reported here as being on another host.
QString CoordinatorDispatchMonitor::notEnforcingReason(const CoordinatorContext &coordinator)
{
    if (coordinator.isOnline)
        return QStringLiteral("not enforcing — coordinator %1 is on another host")
            .arg(coordinator.agentId);
    return QStringLiteral("not enforcing — coordinator %1 is OFFLINE (on no host) — no host "
                          "enforces this scope")
        .arg(coordinator.agentId);
}

// Writes a ladder line only when its text differs from the last one remembered under the key, so a
// condition that holds over many events is logged once, and again when its wording changes.
void CoordinatorDispatchMonitor::traceOnce(const QString &key, const std::optional<QString> &scope,
                                           const std::optional<QString> &agent, const QString &text)
{
    const auto known = m_state.ladderTraceMemo.constFind(key);
    if (known != m_state.ladderTraceMemo.cend() && *known == text)
        return;
    ladder(scope, agent, text);
    // Only a new key can grow the memo, so replacing the text of a known key never empties it.
    // When a new key meets 2000 entries, all are dropped and the memo restarts with that one; the
    // cost is that some lines may be traced a second time.
    if (known == m_state.ladderTraceMemo.cend() && m_state.ladderTraceMemo.size() >= maxTraceMemo)
        m_state.ladderTraceMemo.clear();
    m_state.ladderTraceMemo.insert(key, text);
}

// Order matters here: facts about the sender are recorded first, whether or not this host enforces
// the scope; then come the enforcement gate, the replies to older messages, and last the tracking
// of this one. The returned actions are for the caller to carry out.
QList<CoordinatorAction> CoordinatorDispatchMonitor::observe(
    const CoordinationEvent &event, const std::optional<CoordinatorContext> &coordinator,
    const QDateTime &now, const QHash<QString, QString> &displayNames, const AgentLookups &lookups)
{
    // Notes end here, so a note never counts as a publish, a reply or a message to wait on. Its
    // only effect is to retire records when it reports a spent budget.
    if (event.type == QLatin1String("coordinator.note")) {
        retireBudgetRecords(event);
        return {};
    }
    // Board events are not finished after this call; they go on through the sender, reply and
    // tracking steps like other events.
    if (event.type.startsWith(QLatin1String("task.")))
        observeBoardEvent(event);

    const QString scope = scopeKey(event.subject_object_id);
    const QString sender = canonicalAgentID(event.source);
    const bool readyAnnouncement = isReadyAnnouncement(event);
    const Addressees addressees = readAddressees(event, displayNames);
    if (!sender.isEmpty()) {
        noteSender(event, sender, readyAnnouncement);
        applyCheckBack(event, sender,
                       coordinator ? std::optional<QString>(coordinator->agentId) : std::nullopt,
                       addressees.agents, addressees.everyone, now);
    }
    // A ready announcement has by now updated the sender's marks and quiet window, but it must not
    // pass as a reply or be tracked as a request.
    if (readyAnnouncement)
        return {};

    const QString enforceKey = QStringLiteral("enforce|") + scope;
    // Past this gate the coordinator is known to be local or server-hosted, and the later steps
    // dereference it without checking again.
    if (!coordinator || !(coordinator->isLocal || coordinator->isServerHosted)) {
        traceOnce(enforceKey, event.subject_object_id, std::nullopt,
                  coordinator
                      ? notEnforcingReason(*coordinator)
                      : QStringLiteral("not enforcing — no coordinator resolved for scope"));
        return {};
    }
    m_state.coordinatorByScope.insert(scope, coordinator->agentId);
    // Forgetting the memo entry lets the "not enforcing" line be written again if enforcement is
    // lost later, even with the same text as before.
    m_state.ladderTraceMemo.remove(enforceKey);

    const bool fromCoordinator = sender == coordinator->agentId;
    const bool humanOrigin = isHumanOrigin(event);
    // A message from the coordinator or a person settles the bare wakes of the agents it
    // addresses. This has to precede detectReplies, which reads the same map to decide whether a
    // record stays open. With A and B woken, a message to A leaves only B listed.
    if (fromCoordinator || humanOrigin) {
        const auto wakes = m_state.bareWakes.find(scope);
        if (wakes != m_state.bareWakes.end() && !wakes->isEmpty()) {
            if (addressees.everyone) {
                wakes->clear();
            } else {
                for (const QString &agent : addressees.agents)
                    wakes->remove(agent);
            }
            if (wakes->isEmpty())
                m_state.bareWakes.erase(wakes);
        }
    }

    // Replies are settled before this event is tracked, because track skips agents still awaited
    // on the same task. An agent that has just answered is then free to be awaited again.
    QList<CoordinatorAction> actions
        = detectReplies(event, scope, sender, *coordinator, now, lookups);
    if (humanOrigin)
        clearExhaustedRecords(event, scope);
    // An event id that is already pending is not tracked again, since a fresh record would wipe
    // the replies and flags gathered on the existing one.
    if ((fromCoordinator || humanOrigin) && isDeliverable(event)
        && !m_state.pending.contains(event.id)) {
        actions = track(event, scope, sender, *coordinator, humanOrigin, addressees.agents,
                        addressees.everyone, now, lookups, actions);
    }
    return actions;
}

void CoordinatorDispatchMonitor::retireBudgetRecords(const CoordinationEvent &event)
{
    const auto kind = TallowinKit::stringMember(event.payload, QStringLiteral("kind"));
    const auto target = TallowinKit::stringMember(event.payload, QStringLiteral("target_agent_id"));
    // An absent kind compares unequal to the expected text, so a note without one also leaves
    // here.
    if (kind != QStringLiteral("budget_exhausted") || !target || target->isEmpty())
        return;
    const QString agent = canonicalAgentID(*target);
    // The keys are a separate list, so removing from pending inside the loop cannot disturb the
    // iteration. Each matching record is removed whole.
    const QStringList keys = pendingAwaiting(agent, scopeKey(event.subject_object_id)).keys();
    for (const QString &key : keys)
        m_state.pending.remove(key);
    if (!keys.isEmpty()) {
        ladder(event.subject_object_id, agent,
               QStringLiteral("retired %1 — %2 is out of budget (budget_exhausted note %3)")
                   .arg(QString::number(keys.size()), agent, event.id));
    }
}

void CoordinatorDispatchMonitor::noteSender(const CoordinationEvent &event, const QString &sender,
                                            bool readyAnnouncement)
{
    if (!readyAnnouncement) {
        const auto seq = m_state.lastPublishSeq.constFind(sender);
        // Events may arrive out of order, so only a higher sequence moves the mark. With 40
        // stored, event 38 changes nothing. Sequence and scope are written together so that they
        // describe the same event.
        if (seq == m_state.lastPublishSeq.cend() || *seq < event.seq) {
            m_state.lastPublishSeq.insert(sender, event.seq);
            m_state.lastPublishScope.insert(sender, event.subject_object_id);
        }
        if (!m_state.wallNoted.byAgent.isEmpty())
            m_state.wallNoted.byAgent.remove(sender);
    }
    // These two marks are dropped for ready announcements too, unlike the publish position above.
    m_state.checkinNotedAgents.remove(sender + QStringLiteral("|publish"));
    m_state.checkinNotedAgents.remove(sender + QStringLiteral("|reestimate"));
}

// Decides whose time a declared number of minutes describes, stores the matching horizon, and
// leaves opening or closing of the sender's window to applyWindow.
void CoordinatorDispatchMonitor::applyCheckBack(const CoordinationEvent &event,
                                                const QString &sender,
                                                const std::optional<QString> &coordinatorId,
                                                const QStringList &addressees,
                                                bool addressesEveryone, const QDateTime &now)
{
    const std::optional<TallowinKit::JSONValue> member
        = event.payload ? (*event.payload)[checkBackMember] : std::nullopt;
    QStringList others = addressees;
    others.removeAll(sender);
    // A coordinator writing to exactly one other agent is estimating that agent's work, not
    // announcing its own silence. A value of 20 sent to A alone goes into A's horizon; sent to A
    // and B, or to everyone, it is read as the coordinator's own. The member only has to be
    // present for this branch to be taken.
    if (coordinatorId && sender == *coordinatorId && member && !addressesEveryone
        && others.size() == 1) {
        const QString target = others.first();
        const auto existing = m_state.declaredHorizons.constFind(target);
        std::optional<AgentQuietWindow::DeclaredHorizon> horizon
            = AgentQuietWindow::coordinatorEstimate(
                existing == m_state.declaredHorizons.cend()
                    ? std::nullopt
                    : std::optional<AgentQuietWindow::DeclaredHorizon>(*existing),
                AgentQuietWindow::checkBackMinutes(member), event.subject_object_id, sender, now);
        // Without a resulting estimate, the target's existing horizon stays as it was.
        if (horizon) {
            horizon->card = eventCard(event);
            m_state.declaredHorizons.insert(target, *horizon);
        }
        // The coordinator declared nothing for itself, so its message counts as ordinary speech
        // and ends its own window.
        applyWindow(sender, std::nullopt, now);
        return;
    }

    const std::optional<int> minutes = AgentQuietWindow::checkBackMinutes(member);
    // Zero differs from absent: it returns with window, spent budget and horizon untouched, while
    // a message with no minutes falls through and closes the window.
    if (minutes == 0)
        return;
    if (minutes) {
        // The card is chosen from the most specific source down: the task named in the payload,
        // then the sender's last claim, then whatever card the event itself yields.
        std::optional<QString> card = payloadTaskID(event);
        if (!card && m_state.lastClaimByAgent.contains(sender))
            card = m_state.lastClaimByAgent.value(sender);
        if (!card)
            card = eventCard(event);
        m_state.declaredHorizons.insert(sender,
                                        AgentQuietWindow::DeclaredHorizon {*minutes, now,
                                                                           event.subject_object_id,
                                                                           std::nullopt, card});
        m_state.reestimatedAgents.remove(sender);
    }
    applyWindow(sender, minutes, now);
}

// Opens or extends the sender's quiet window when minutes are granted, and ends it when the sender
// speaks without declaring any.
void CoordinatorDispatchMonitor::applyWindow(const QString &sender, std::optional<int> minutes,
                                             const QDateTime &now)
{
    const AgentQuietWindow::Seconds spent
        = m_state.quietSpent.value(sender, AgentQuietWindow::Seconds(0));
    if (const auto grant = AgentQuietWindow::grant(minutes, now, spent)) {
        m_state.quietWindows.insert(sender, *grant);
        // Grants add up until the sender speaks without minutes: with 600 seconds spent, a grant
        // of 900 makes 1500, and the next request is judged against that total.
        m_state.quietSpent.insert(sender, spent + grant->seconds);
        return;
    }
    if (minutes)
        return; // too short, or the budget is spent: the horizon stands, the window stays
    m_state.quietWindows.remove(sender);
    m_state.quietSpent.remove(sender);
    const auto horizon = m_state.declaredHorizons.constFind(sender);
    // A horizon falling due exactly now is dropped as well; one still in the future outlives the
    // message.
    if (horizon != m_state.declaredHorizons.cend() && horizon->deadline() <= now)
        m_state.declaredHorizons.remove(sender);
    m_state.reestimatedAgents.remove(sender);
}

// Marks the sender as having answered the records that wait on it, and closes a record once nobody
// is outstanding. The one exception is a person's request that the coordinator answers while
// agents it woke still have no work: that stays open and earns a nudge.
QList<CoordinatorAction> CoordinatorDispatchMonitor::detectReplies(
    const CoordinationEvent &event, const QString &scope, const QString &sender,
    const CoordinatorContext &coordinator, const QDateTime &now, const AgentLookups &lookups)
{
    QList<CoordinatorAction> nudges;
    const bool fromCoordinator = sender == coordinator.agentId;
    // The strict sequence test keeps an event from answering a message that came at the same point
    // or later.
    const auto awaits = [&](const Pending &record) {
        return record.scope == scope && record.seq < event.seq && record.targets.contains(sender)
            && !record.resolved.contains(sender);
    };
    // A reply in the thread of a message it was asked answers that message alone: an older one
    // it left unanswered keeps its ladder.
    const auto named
        = event.parent_id ? m_state.pending.constFind(*event.parent_id) : m_state.pending.cend();
    // Naming a parent narrows the reply only if that record still waits on this sender. With
    // records 10 and 12 open for A, a reply to 12 resolves 12 alone; an unthreaded message, or one
    // whose parent is no longer awaited, resolves both.
    const bool answersNamed = named != m_state.pending.cend() && awaits(*named);
    const QStringList keys = answersNamed ? QStringList {named.key()} : records(awaits);
    for (const QString &key : keys) {
        // This is a copy, so each change below has to be written back to pending or it is lost.
        Pending record = m_state.pending.value(key);
        if (fromCoordinator && record.humanOrigin) {
            const QStringList woken = bareWokenAgents(m_state.bareWakes.value(scope),
                                                      record.createdAt, record.coordinator);
            if (!woken.isEmpty()) {
                // The flag is stored with the record, so a record brings one nudge however often
                // the coordinator replies; the ladder line below is written each time.
                if (!record.wakeNudged) {
                    record.wakeNudged = true;
                    m_state.pending.insert(key, record);
                    QStringList names;
                    for (const QString &agent : woken)
                        names << lookups.nameOf(agent);
                    nudges << CoordinatorAction::nudge(coordinator.agentId, scope,
                                                       bareWakeNudgeText(names));
                }
                ladder(scope, sender,
                       QStringLiteral("held %1 open — %2 woke %3 and nothing has been "
                                      "dispatched to them yet")
                           .arg(record.eventId, sender, woken.join(QLatin1Char(','))));
                continue;
            }
        }
        record.resolved.insert(sender);
        const bool closed = record.outstanding().isEmpty();
        if (closed)
            m_state.pending.remove(key);
        else
            m_state.pending.insert(key, record);
        // Works on the local copy, which remains valid even when the record has just been removed.
        armClaimWatch(record, sender, now);
        ladder(scope, sender,
               QStringLiteral("resolved %1 — %2 replied in scope%3")
                   .arg(record.eventId, sender,
                        closed ? QStringLiteral(" (record closed)") : QString()));
    }
    return nudges;
}

void CoordinatorDispatchMonitor::clearExhaustedRecords(const CoordinationEvent &event,
                                                       const QString &scope)
{
    const auto known = m_state.lastHumanSeqByScope.constFind(scope);
    // The highest sequence is kept, so a late-arriving older human message cannot move the mark
    // back.
    m_state.lastHumanSeqByScope.insert(
        scope,
        known == m_state.lastHumanSeqByScope.cend() ? event.seq : std::max(*known, event.seq));
    // Only records that have used up their escalations and predate this message are cleared. Those
    // with escalations left stay pending, even though a person has spoken.
    const QStringList keys = records([&](const Pending &record) {
        return record.scope == scope && record.escalations >= m_constants.maxReplyEscalations
            && record.seq < event.seq;
    });
    for (const QString &key : keys) {
        // Taking the record removes it but keeps a copy, which the ladder line needs for its event
        // id and outstanding agents.
        const Pending record = m_state.pending.take(key);
        ladder(scope, record.outstanding().join(QLatin1Char(',')),
               QStringLiteral("exhausted record %1 cleared — human spoke in scope")
                   .arg(record.eventId));
    }
}

// Reduces the addressees to the agents this host should wait on, then creates and stores one
// record for them. The actions passed in, such as nudges from detectReplies, are carried along and
// returned with the new ones.
QList<CoordinatorAction>
CoordinatorDispatchMonitor::track(const CoordinationEvent &event, const QString &scope,
                                  const QString &sender, const CoordinatorContext &coordinator,
                                  bool humanOrigin, const QStringList &addressees,
                                  bool addressesEveryone, const QDateTime &now,
                                  const AgentLookups &lookups, QList<CoordinatorAction> actions)
{
    const bool fromCoordinator = sender == coordinator.agentId;
    const std::optional<QString> taskId = payloadTaskID(event);
    // A task id equal to the scope is the thread's own task, so it does not count as a card being
    // handed out in that thread.
    const std::optional<QString> card = taskId && *taskId != scope ? taskId : std::nullopt;
    // A message to everyone creates no record, because it names nobody in particular to wait for;
    // it can still supersede an earlier card.
    if (addressesEveryone) {
        if (card)
            supersedeCard(*card, {}, event);
        return actions;
    }

    QStringList targets;
    for (const QString &agent : addressees) {
        if (agent != coordinator.agentId && agent != sender && !targets.contains(agent))
            targets << agent;
    }
    const qsizetype before = targets.size();
    targets.removeIf([&lookups](const QString &agent) { return lookups.remote(agent); });
    // Remembered because an empty list has two meanings: nobody was addressed, or those addressed
    // are remote. Only the first should fall back to the coordinator.
    const bool anyRemote = targets.size() != before;
    // A person's message that leaves no one to wait on becomes the coordinator's to answer. This
    // covers both a message with no addressees and one addressed to the coordinator alone, since
    // the loop above removed it.
    if (targets.isEmpty() && humanOrigin && !anyRemote && !fromCoordinator)
        targets = {coordinator.agentId};
    // Runs before the awaited agents are collected below, so that collection sees the records as
    // this call leaves them. It also receives the target list before already awaited agents are
    // taken out.
    if (card && !addressees.isEmpty())
        supersedeCard(*card, targets, event);
    if (taskId) {
        QSet<QString> awaited;
        for (const Pending &other : recordsForTask(*taskId)) {
            for (const QString &agent : other.outstanding())
                awaited.insert(agent);
        }
        // One agent is not awaited twice for the same task. If the task already waits on A and
        // this message goes to A and B, only B is tracked; if it goes to A alone, no record is
        // made.
        targets.removeIf([&awaited](const QString &agent) { return awaited.contains(agent); });
    }
    if (targets.isEmpty())
        return actions;

    Pending record;
    record.eventId = event.id;
    record.scope = scope;
    record.coordinator = coordinator.agentId;
    record.name = coordinator.name;
    record.targets = targets;
    record.taskId = taskId;
    record.seq = event.seq;
    // An event time that cannot be parsed falls back to the time of observation, so the record
    // always has a starting point.
    record.createdAt = parseTimestamp(event.created_at).value_or(now);
    record.humanOrigin = humanOrigin;
    record.bodyExcerpt = TallowinKit::TextRules::graphemePrefix(
        linesJoined(payloadText(event).value_or(QString())), bodyExcerptLength);

    // Takes the record by reference and marks the offline targets on it, so it has to run before
    // the record is stored.
    actions << offlineHolds(record, coordinator, lookups);
    const auto displayName = [&lookups](const QString &agent) { return lookups.nameOf(agent); };
    // When none of the targets can be reached, the request passes to the coordinator, unless the
    // coordinator is unknown, is itself a target or sent the message.
    if (reachableTargets(targets, lookups).isEmpty() && !coordinator.agentId.isEmpty()
        && !targets.contains(coordinator.agentId) && !fromCoordinator) {
        record.handedToCoordinator = true;
        actions << handOffAction(record, targets, displayName);
    }

    // Stores a copy: anything set on the local record after this line would not reach pending.
    m_state.pending.insert(record.eventId, record);
    const QString joined = targets.join(QLatin1Char(','));
    ladder(scope, joined,
           QStringLiteral("tracked %1 — waiting on %2 from seq %3")
               .arg(record.eventId, joined, QString::number(record.seq)));
    // Comes after the insert so that the new record counts towards the capacity.
    evictIfOverCapacity();
    // The filter sees the whole list, including actions that were passed in, not just those added
    // here.
    if (coordinator.isServerHosted)
        actions = serverHostedFilter(actions);
    return actions;
}

// Yields a note for each offline target, preceded by a wake if that agent can be launched. With A
// online, B offline but launchable and C offline, the result is wake B, note B, note C.
QList<CoordinatorAction>
CoordinatorDispatchMonitor::offlineHolds(Pending &record, const CoordinatorContext &coordinator,
                                         const AgentLookups &lookups) const
{
    QList<CoordinatorAction> actions;
    for (const QString &target : std::as_const(record.targets)) {
        if (lookups.isOnline(target))
            continue;
        record.offlineNoted.insert(target);
        // The coordinator cannot announce its own absence, so when it is the offline target the
        // note uses the neutral wording and is on nobody's behalf.
        const bool coordinatorVoice = target != coordinator.agentId;
        const bool waking = lookups.launchable(target);
        if (waking)
            actions << CoordinatorAction::wake(target, record.scope);
        CoordinatorNote note;
        note.kind = CoordinatorNoteKind::OfflineHold;
        note.onBehalfOf = coordinatorVoice ? coordinator.agentId : QString();
        note.scope = record.scope;
        note.text = offlineHoldText(lookups.nameOf(target), coordinatorVoice, waking);
        note.targetAgentId = target;
        note.coordinatorAgentId = coordinator.agentId;
        note.detail = QStringLiteral("offline");
        note.sourceEventId = record.eventId;
        actions << CoordinatorAction::note(note);
    }
    return actions;
}
