/*
 * Follows each message a person sent from its sending to an answer or another settled end, and
 * words that progress for the screen. Delivery reports, replies and the timed sweep each look up
 * the arc by event id, work on a copy and hand it to store, which replaces the entry, updates the
 * file of kept stages and emits changed. Reports that arrive before begin wait in two early maps,
 * one for settled stages and one for delivery stages, and begin takes them up. The caption
 * functions hold no state: they combine a stage with the agent's live state, which can override
 * the stage's own wording.
 */
#include "reply_arc_registry.h"

#include "agents/terminal/stop_texts.h"
#include "foundation/agent_id.h"
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QJsonObject>

namespace {

// The delivery road's order; a settled stage proposed outranks all. A pane reads the wait for
// its agent's turn as it takes the message, before the send path reports the hand-over.
int deliveryRank(const ReplyArcStage &stage)
{
    using Kind = ReplyArcStage::Kind;
    // Stages of equal rank may replace each other, so Held can follow Waking. A kind without a
    // case here falls through to 100 and would outrank the whole road.
    switch (stage.kind) {
    case Kind::Sent:
        return 0;
    case Kind::Delivering:
    case Kind::Waking:
    case Kind::Held:
        return 1;
    case Kind::WaitingForTurn:
        return 2;
    case Kind::Delivered:
        return 3;
    case Kind::Chasing:
        return 4;
    case Kind::Fallback:
        return 5;
    case Kind::Answered:
    case Kind::NeedsYou:
    case Kind::Stopped:
    case Kind::NotAnsweredBeforeQuit:
    case Kind::TurnFailed:
        break;
    }
    return 100;
}

// Milliseconds are divided as a double to keep fractions. The result is negative when `to` is the
// earlier time, which reaches no limit in sweep.
double arcSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// Trims spaces and tabs only: a name's line breaks stay.
QString captionName(const QString &agentName)
{
    // "  Bo\n " becomes "Bo\n": the last space goes, then the line break stops the trimming. A
    // name of blanks alone reads "the agent".
    qsizetype begin = 0;
    qsizetype end = agentName.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(agentName.at(begin)))
        ++begin;
    while (end > begin && blank(agentName.at(end - 1)))
        --end;
    const QString name = agentName.mid(begin, end - begin);
    return name.isEmpty() ? QStringLiteral("the agent") : name;
}

// keepIn reads by this same key and takes no other schema number, so changing either one drops the
// stages that earlier runs kept.
const QString keptArcsKey = QStringLiteral("arcs");
constexpr int keptArcsSchema = 1;

// The settled stages a conversation reading its history again could not tell.
bool isKeptAcrossRestarts(const ReplyArcStage &stage)
{
    using Kind = ReplyArcStage::Kind;
    return stage.kind == Kind::Stopped || stage.kind == Kind::TurnFailed
        || stage.kind == Kind::NotAnsweredBeforeQuit || stage.kind == Kind::NeedsYou;
}

// Compares against name() itself, so writing and reading share one spelling. Any other text,
// "answered" included, gives none, and keepIn passes over that entry.
std::optional<ReplyArcStage::Kind> keptKindNamed(const QString &name)
{
    using Kind = ReplyArcStage::Kind;
    for (const Kind kind :
         {Kind::Stopped, Kind::TurnFailed, Kind::NotAnsweredBeforeQuit, Kind::NeedsYou}) {
        if (ReplyArcStage {kind}.name() == name)
            return kind;
    }
    return std::nullopt;
}

} // namespace

// For the four kept kinds this text is also what the file holds, so renaming one of those makes
// entries already written unreadable.
QString ReplyArcStage::name() const
{
    switch (kind) {
    case Kind::Waking:
        return QStringLiteral("waking");
    case Kind::Held:
        return QStringLiteral("held");
    case Kind::Chasing:
        return QStringLiteral("chasing");
    case Kind::Fallback:
        return QStringLiteral("fallback");
    case Kind::Answered:
        return QStringLiteral("answered");
    case Kind::NeedsYou:
        return QStringLiteral("needsYou");
    case Kind::Sent:
        return QStringLiteral("sent");
    case Kind::Delivering:
        return QStringLiteral("delivering");
    case Kind::Stopped:
        return QStringLiteral("stopped");
    case Kind::WaitingForTurn:
        return QStringLiteral("waitingForTurn");
    case Kind::NotAnsweredBeforeQuit:
        return QStringLiteral("notAnsweredBeforeQuit");
    case Kind::TurnFailed:
        return QStringLiteral("turnFailed");
    case Kind::Delivered:
        break;
    }
    return QStringLiteral("delivered");
}

ReplyArcRegistry::ReplyArcRegistry(const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

// Seconds a stage may stand unmoved before sweep hands the message back to the person. A Delivered
// arc last moved 959 s ago is left alone, and at 960 s it settles. The kinds that share ageCap are
// ones sweep skips anyway.
double ReplyArcRegistry::quietLimit(ReplyArcStage::Kind kind)
{
    using Kind = ReplyArcStage::Kind;
    switch (kind) {
    case Kind::Waking:
        return 180;
    case Kind::Held:
    case Kind::Chasing:
        return 1200;
    case Kind::Fallback:
        return 300;
    case Kind::Sent:
        return 60;
    case Kind::Delivering:
        return 120;
    case Kind::Delivered:
        return 960;
    case Kind::Answered:
    case Kind::NeedsYou:
    case Kind::Stopped:
    case Kind::WaitingForTurn:
    case Kind::NotAnsweredBeforeQuit:
    case Kind::TurnFailed:
        break;
    }
    return ageCap;
}

// Puts the arc in place of any entry with its id. Callers pass a copy because the insert may
// invalidate the iterator they found it by. The signal comes last, so a listener already reads the
// new stage.
void ReplyArcRegistry::store(ReplyArcState arc)
{
    // The id and the stage are used before the arc is moved from; afterwards its fields can't be
    // relied on.
    const QString id = arc.eventId;
    remember(id, arc.stage);
    m_arcs.insert(id, std::move(arc));
    Q_EMIT changed();
}

// Brings the kept stages and their file in line with one arc's new stage. A stage of a kind that
// isn't kept removes the id, so a NeedsYou arc that is answered later leaves the file too. Does
// nothing until keepIn has named a file.
void ReplyArcRegistry::remember(const QString &eventId, const ReplyArcStage &stage)
{
    if (!m_file)
        return;
    const bool keep = isKeptAcrossRestarts(stage);
    // Returns when nothing would change: the same stage is kept already, or a stage not worth
    // keeping has no entry to remove. Without this, each ordinary delivery step would rewrite the
    // file.
    if (keep ? m_kept.value(eventId) == stage && m_kept.contains(eventId)
             : !m_kept.contains(eventId))
        return;
    if (keep) {
        // An id kept already holds its place in the order when its stage changes; only a new id
        // goes to the end.
        if (!m_kept.contains(eventId))
            m_keptOrder.append(eventId);
        m_kept.insert(eventId, stage);
        // The ids at the front of the order go first once there are more than maxEntries, which
        // bounds the file as well as the memory.
        while (m_keptOrder.size() > maxEntries)
            m_kept.remove(m_keptOrder.takeFirst());
    } else {
        m_kept.remove(eventId);
        m_keptOrder.removeOne(eventId);
    }
    // With nothing left to keep, the file is removed rather than written empty.
    if (m_kept.isEmpty()) {
        QFile::remove(*m_file);
        return;
    }
    QJsonObject arcs;
    for (const QString &id : std::as_const(m_keptOrder)) {
        const ReplyArcStage &kept = m_kept.value(id);
        arcs.insert(id,
                    QJsonObject {{QStringLiteral("kind"), kept.name()},
                                 {QStringLiteral("value"), kept.value},
                                 {QStringLiteral("reached"), kept.reached},
                                 {QStringLiteral("detail"), kept.detail}});
    }
    SnapshotFile::write(*m_file, keptArcsSchema, keptArcsKey, arcs,
                        SnapshotFile::Privacy::OwnerOnly);
}

// Starts keeping stages in `file` and takes up those it already holds. The kept stages of a file
// used before are forgotten here first, so two files' entries don't mix.
void ReplyArcRegistry::keepIn(const QString &file)
{
    m_file = file;
    m_kept.clear();
    m_keptOrder.clear();
    const auto contents = SnapshotFile::read(file, keptArcsKey);
    // An absent, unreadable or differently numbered file counts as empty. m_file is set already,
    // so the next stage worth keeping is written in its place.
    if (!contents || contents->schemaVersion != keptArcsSchema)
        return;
    const QJsonObject arcs = contents->payload.toObject();
    for (auto it = arcs.begin(); it != arcs.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const std::optional<ReplyArcStage::Kind> kind
            = keptKindNamed(entry.value(QStringLiteral("kind")).toString());
        if (it.key().isEmpty() || !kind)
            continue;
        // The two zeros fill fields that the file doesn't carry.
        const ReplyArcStage stage {*kind,
                                   entry.value(QStringLiteral("value")).toString(),
                                   0,
                                   0,
                                   entry.value(QStringLiteral("reached")).toBool(),
                                   entry.value(QStringLiteral("detail")).toString()};
        m_kept.insert(it.key(), stage);
        m_keptOrder.append(it.key());
    }
    // What this run settled already stands; the rest reads where it settled, read already or
    // not.
    for (const QString &id : std::as_const(m_keptOrder)) {
        const auto open = m_arcs.constFind(id);
        if ((open != m_arcs.cend() && open->stage.isSettled()) || m_settledEarly.contains(id))
            continue;
        settleOrKeep(id, m_kept.value(id));
    }
}

// Opens the arc of a newly sent message. A second call for the same event changes nothing, so a
// conversation may offer its messages again without resetting their progress.
void ReplyArcRegistry::begin(const QString &eventId, const QString &scope, qint64 seq,
                             const QSet<QString> &responders)
{
    if (eventId.isEmpty() || m_arcs.contains(eventId))
        return;
    const QDateTime now = m_clock.now();
    // Makes room for one before inserting, so the number of arcs stays within maxEntries.
    if (m_arcs.size() >= maxEntries)
        prune();
    // Responders are held in canonical form because observeReply compares canonical ids. Ids that
    // come out empty are dropped, and a set left empty lets any agent's reply answer.
    QSet<QString> canonical;
    for (const QString &responder : responders) {
        const QString id = canonicalAgentID(responder);
        if (!id.isEmpty())
            canonical.insert(id);
    }
    // A report that came before the arc began is where it begins: a settled one first, else
    // the furthest the delivery road reported.
    const ReplyArcStage settled = m_settledEarly.take(eventId);
    // Taken even when the settled report wins, so that no delivery report is left behind for an
    // event whose arc exists.
    const std::optional<ReplyArcStage> reported = takeReportedEarly(eventId);
    const ReplyArcStage stage = settled.isSettled() ? settled
        : reported                                  ? *reported
                                                    : ReplyArcStage::sent();
    store({eventId, scope, seq, stage, canonical, now, now});
}

std::optional<ReplyArcStage> ReplyArcRegistry::takeReportedEarly(const QString &eventId)
{
    const auto found = m_reportedEarly.constFind(eventId);
    if (found == m_reportedEarly.cend())
        return std::nullopt;
    // Copied before the erase, which ends the iterator's validity.
    const ReplyArcStage stage = *found;
    m_reportedEarly.erase(found);
    return stage;
}

// Gives a message its settled stage, or holds it for begin when no arc exists yet. One settled
// stage may replace another, such as TurnFailed after Stopped, but Answered is final. An equal
// stage is ignored, so repeated reports don't emit changed or move lastMovedAt.
void ReplyArcRegistry::settleOrKeep(const QString &eventId, const ReplyArcStage &stage)
{
    if (eventId.isEmpty())
        return;
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend()) {
        // A full map is emptied whole rather than trimmed, which bounds it when events are
        // reported whose arcs never begin.
        if (m_settledEarly.size() >= maxEntries)
            m_settledEarly.clear();
        m_settledEarly.insert(eventId, stage);
        // Written to the file at once, since the program may end before the arc begins.
        remember(eventId, stage);
        Q_EMIT markedEarly(eventId);
        return;
    }
    if (found->stage.kind == ReplyArcStage::Kind::Answered || found->stage == stage)
        return;
    ReplyArcState arc = *found;
    arc.stage = stage;
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

void ReplyArcRegistry::markNotAnsweredBeforeQuit(const QString &eventId)
{
    settleOrKeep(eventId, ReplyArcStage::notAnsweredBeforeQuit());
}

void ReplyArcRegistry::markTurnFailed(const QString &eventId, const QString &agent,
                                      const QString &error)
{
    // The canonical id makes two reports that spell the agent differently compare as the same
    // stage.
    settleOrKeep(eventId, ReplyArcStage::turnFailed(canonicalAgentID(agent), error));
}

// Drops one arc: the settled one that started longest ago, or the oldest open one when none is
// settled. Emits nothing, as begin stores the new arc, and so emits, right after.
void ReplyArcRegistry::prune()
{
    const auto oldest = [this](bool settledOnly) {
        auto chosen = m_arcs.end();
        for (auto it = m_arcs.begin(); it != m_arcs.end(); ++it) {
            if (settledOnly && !it->stage.isSettled())
                continue;
            if (chosen == m_arcs.end() || it->startedAt < chosen->startedAt)
                chosen = it;
        }
        return chosen;
    };
    auto victim = oldest(true);
    if (victim == m_arcs.end())
        victim = oldest(false);
    if (victim != m_arcs.end())
        m_arcs.erase(victim);
}

// Moves an arc forward along the delivery road. Reports may come out of order: WaitingForTurn (2)
// after Delivered (3) is ignored, while Delivered after WaitingForTurn is taken. A settled arc is
// left as it is.
void ReplyArcRegistry::promote(const QString &eventId, const ReplyArcStage &stage)
{
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend()) {
        // The pane can take the message up before the conversation begins its arc.
        if (eventId.isEmpty())
            return;
        const auto early = m_reportedEarly.constFind(eventId);
        // Early reports follow the same rule as an arc's stage: a lower rank doesn't replace a
        // higher one, an equal rank does.
        if (early != m_reportedEarly.cend() && deliveryRank(stage) < deliveryRank(*early))
            return;
        if (early != m_reportedEarly.cend() && *early == stage)
            return;
        // Only a new id can grow the map, so replacing a report already held doesn't clear the
        // others.
        if (early == m_reportedEarly.cend() && m_reportedEarly.size() >= maxEntries)
            m_reportedEarly.clear();
        m_reportedEarly.insert(eventId, stage);
        Q_EMIT markedEarly(eventId);
        return;
    }
    if (found->stage.isSettled())
        return;
    const ReplyArcStage next
        = deliveryRank(stage) < deliveryRank(found->stage) ? found->stage : stage;
    if (next == found->stage)
        return;
    ReplyArcState arc = *found;
    arc.stage = next;
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

// Records that the coordinator was asked to answer. A settled arc keeps its stage but still gains
// the coordinator as responder, so that a late answer from it can count in observeReply.
void ReplyArcRegistry::advance(const QString &eventId, const QString &coordinator)
{
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend())
        return;
    ReplyArcState arc = *found;
    const QString canonical = canonicalAgentID(coordinator);
    const ReplyArcStage next
        = arc.stage.isSettled() ? arc.stage : ReplyArcStage::fallback(coordinator);
    const bool added = !canonical.isEmpty() && !arc.responders.contains(canonical);
    // Asking the same coordinator again changes neither stage nor responders, so the quiet time
    // isn't restarted.
    if (next == arc.stage && !added)
        return;
    arc.stage = next;
    if (added)
        arc.responders.insert(canonical);
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

void ReplyArcRegistry::markNeedsYou(const QString &eventId)
{
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend() || found->stage.isSettled())
        return;
    ReplyArcState arc = *found;
    arc.stage = ReplyArcStage::needsYou(noReply);
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

// Settles the message as stopped, whether or not its arc has begun. The earlier report is looked
// for in the arc first, then among the early ones, so both cases merge alike.
void ReplyArcRegistry::markStopped(const QString &eventId, const QString &agent, bool reached)
{
    const auto found = m_arcs.constFind(eventId);
    const auto early = m_settledEarly.constFind(eventId);
    const ReplyArcStage *before = found != m_arcs.cend() ? &found->stage
        : early != m_settledEarly.cend()                 ? &*early
                                                         : nullptr;
    // Typed into the turn the stop ended is the stronger of two reports of one stop.
    const bool inTurn
        = reached || (before && before->kind == ReplyArcStage::Kind::Stopped && before->reached);
    settleOrKeep(eventId, ReplyArcStage::stopped(canonicalAgentID(agent), inTurn));
}

// Each new attempt is a different stage, so going from 1/3 to 2/3 moves lastMovedAt and gives the
// agent a fresh quiet time. Once the coordinator has been asked, follow-ups no longer change the
// arc.
void ReplyArcRegistry::markChasing(const QString &eventId, int attempt, int cap)
{
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend())
        return;
    using Kind = ReplyArcStage::Kind;
    const Kind kind = found->stage.kind;
    if (kind == Kind::Fallback || found->stage.isSettled())
        return;
    const ReplyArcStage next = ReplyArcStage::chasing(attempt, cap);
    if (next == found->stage)
        return;
    ReplyArcState arc = *found;
    arc.stage = next;
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

void ReplyArcRegistry::markOffline(const QString &eventId, const QString &agent, bool waking)
{
    const auto found = m_arcs.constFind(eventId);
    if (found == m_arcs.cend())
        return;
    using Kind = ReplyArcStage::Kind;
    const Kind kind = found->stage.kind;
    // Being offline matters only before the message has got through. From WaitingForTurn or
    // Delivered onward the arc is further along, and a late offline report must not pull it back.
    if (kind != Kind::Waking && kind != Kind::Held && kind != Kind::Sent
        && kind != Kind::Delivering)
        return;
    const ReplyArcStage next = waking ? ReplyArcStage::waking(agent) : ReplyArcStage::held(agent);
    if (next == found->stage)
        return;
    ReplyArcState arc = *found;
    arc.stage = next;
    arc.lastMovedAt = m_clock.now();
    store(std::move(arc));
}

// Settles the arcs that an agent's reply answers. Acknowledgements, ready announcements and events
// outside the conversation don't count as replies.
void ReplyArcRegistry::observeReply(const QString &scope, const QString &agentId, qint64 seq,
                                    bool isConversation, bool isAck,
                                    const std::optional<QString> &parentId,
                                    bool isReadyAnnouncement)
{
    if (isReadyAnnouncement || !isConversation || isAck)
        return;
    const QString agent = canonicalAgentID(agentId);
    if (agent.isEmpty())
        return;
    // A parent narrows the reply to one arc only if that arc exists in the same scope. Otherwise
    // the reply counts for all the eligible earlier arcs, as one without a parent does.
    std::optional<QString> target;
    if (parentId) {
        const QString parent = parentId->trimmed();
        const auto targeted = m_arcs.constFind(parent);
        if (!parent.isEmpty() && targeted != m_arcs.cend() && targeted->scope == scope)
            target = parent;
    }
    // Ids are gathered first because store changes m_arcs and emits changed, neither of which may
    // happen while the map is being walked.
    QStringList answered;
    for (const ReplyArcState &arc : std::as_const(m_arcs)) {
        // A reply also answers an arc already handed back to the person: the person was told
        // "needs you" only because the answer had not come yet.
        // So does an answer that came after all from an agent the person stopped.
        const bool answerable = !arc.stage.isSettled()
            || arc.stage.kind == ReplyArcStage::Kind::NeedsYou
            || arc.stage.kind == ReplyArcStage::Kind::Stopped
            || arc.stage.kind == ReplyArcStage::Kind::NotAnsweredBeforeQuit
            || arc.stage.kind == ReplyArcStage::Kind::TurnFailed;
        // A reply answers only what was sent before it: with arcs at seq 10 and 14, an untargeted
        // reply at 12 can answer the first alone. A target that isn't eligible itself leaves
        // nothing answered, since the other arcs are passed over.
        if (arc.scope != scope || !answerable || (target && arc.eventId != *target)
            || arc.seq >= seq || (!arc.responders.isEmpty() && !arc.responders.contains(agent)))
            continue;
        answered.append(arc.eventId);
    }
    for (const QString &eventId : std::as_const(answered)) {
        ReplyArcState arc = m_arcs.value(eventId);
        arc.stage = ReplyArcStage::answered(agent);
        arc.lastMovedAt = m_clock.now();
        store(std::move(arc));
    }
}

// Hands back to the person each open arc that has waited too long. `now` decides what is late,
// while the new lastMovedAt comes from the clock.
void ReplyArcRegistry::sweep(const QDateTime &now)
{
    QStringList settle;
    for (const ReplyArcState &arc : std::as_const(m_arcs)) {
        // A message still waiting for the agent's turn to end reached nobody: it is not late.
        if (arc.stage.isSettled() || arc.stage.kind == ReplyArcStage::Kind::WaitingForTurn)
            continue;
        // Two limits apply: total age from startedAt, which no change of stage can extend, and
        // quiet time from lastMovedAt, which each move restarts. A Chasing arc unmoved for 1200 s
        // settles even when it is young.
        if (arcSecondsBetween(arc.startedAt, now) >= ageCap
            || arcSecondsBetween(arc.lastMovedAt, now) >= quietLimit(arc.stage.kind))
            settle.append(arc.eventId);
    }
    for (const QString &eventId : std::as_const(settle)) {
        // Looked up again because a listener to changed, run by an earlier store in this loop, may
        // have settled or removed the arc.
        const auto found = m_arcs.constFind(eventId);
        if (found == m_arcs.cend() || found->stage.isSettled())
            continue;
        ReplyArcState arc = *found;
        arc.stage = ReplyArcStage::needsYou(noReply);
        arc.lastMovedAt = m_clock.now();
        store(std::move(arc));
    }
}

// Forgets everything in memory and lets go of the file without deleting it, so a later keepIn can
// read it again. Until then no stage is written.
void ReplyArcRegistry::reset()
{
    m_file.reset();
    m_kept.clear();
    m_keptOrder.clear();
    m_settledEarly.clear();
    m_reportedEarly.clear();
    if (m_arcs.isEmpty())
        return;
    m_arcs.clear();
    Q_EMIT changed();
}

// True while a report waits for begin. arc() gives nothing for such an event, so the markedEarly
// signal and this test are how it shows.
bool ReplyArcRegistry::isMarkedEarly(const QString &eventId) const
{
    return !m_arcs.contains(eventId)
        && (m_settledEarly.contains(eventId) || m_reportedEarly.contains(eventId));
}

std::optional<ReplyArcState> ReplyArcRegistry::arc(const QString &eventId) const
{
    const auto found = m_arcs.constFind(eventId);
    return found == m_arcs.cend() ? std::nullopt : std::optional(*found);
}

// Counts all stages but Answered, so stopped, failed and handed-back messages are included along
// with the open ones.
int ReplyArcRegistry::unansweredCount(const QString &scope) const
{
    int count = 0;
    for (const ReplyArcState &arc : m_arcs) {
        if (arc.scope == scope && arc.stage.kind != ReplyArcStage::Kind::Answered)
            ++count;
    }
    return count;
}

namespace ReplyArcCaption {

namespace {

// The named agent's one state while the stage waits for it; none when the stage's own text
// stands (no agent named, the agent may answer, or supervision has taken the message up).
std::optional<AgentLiveState> holdingState(const ReplyArcStage &stage,
                                           const std::optional<AgentLiveStateInputs> &agent)
{
    using Kind = ReplyArcStage::Kind;
    if (!agent)
        return std::nullopt;
    switch (stage.kind) {
    case Kind::Sent:
    case Kind::Delivering:
    case Kind::Delivered:
    case Kind::Waking:
    case Kind::Held:
    case Kind::WaitingForTurn:
        break;
    case Kind::Chasing:
    case Kind::Fallback:
    case Kind::Answered:
    case Kind::NeedsYou:
    case Kind::Stopped:
    case Kind::NotAnsweredBeforeQuit:
    case Kind::TurnFailed:
        return std::nullopt;
    }
    // Reached only for stages up to Delivered and WaitingForTurn. There the agent's own state
    // explains the delay better than the stage; a Ready or Working agent leaves the stage's text
    // standing.
    const AgentLiveState state = agentLiveState(*agent);
    switch (state) {
    case AgentLiveState::Ready:
    case AgentLiveState::Working:
        return std::nullopt;
    case AgentLiveState::Offline:
        // Held, it is delivered when the agent is back: the stage says so.
        return stage.kind == Kind::Held ? std::nullopt : std::optional(state);
    case AgentLiveState::Starting:
    case AgentLiveState::NeedsYou:
    case AgentLiveState::Paused:
    case AgentLiveState::Stopped:
    case AgentLiveState::Exited:
        break;
    }
    return state;
}

QString heldText(AgentLiveState state, const AgentLiveStateInputs &agent, const QString &name)
{
    switch (state) {
    case AgentLiveState::Starting:
        return QStringLiteral("Waking ") + name + QStringLiteral("\u2026");
    case AgentLiveState::NeedsYou:
        // An agent that needs the person without saying why gets the general wording that points
        // to its console.
        switch (agent.need.value_or(TerminalAttention::Need::Answer)) {
        case TerminalAttention::Need::SignIn:
            return name + QStringLiteral(" needs signing in");
        case TerminalAttention::Need::FolderTrust:
            return name + QStringLiteral(" waits for you to trust its folder");
        case TerminalAttention::Need::InputLine:
            return name
                + QStringLiteral(" has text in its input line \u2014 open its console "
                                 "and clear it");
        case TerminalAttention::Need::Answer:
            break;
        }
        return name + QStringLiteral(" needs you \u2014 open its console");
    case AgentLiveState::Paused:
        return StopTexts::isPausedLine(name);
    case AgentLiveState::Stopped:
        return StopTexts::wasStoppedLine(name);
    case AgentLiveState::Exited:
        // "Stopped running" needs a recorded end that came after the agent was ready. With no end
        // recorded, or one before that, it reads as a failed start.
        return agent.end && !agent.end->beforeReady ? name + QStringLiteral(" stopped running")
                                                    : name + QStringLiteral(" couldn\u2019t start");
    case AgentLiveState::Offline:
    case AgentLiveState::Ready:
    case AgentLiveState::Working:
        break;
    }
    return name + QStringLiteral(" is offline");
}

} // namespace

// The agent's live state is asked first, so a Sent message to a paused agent reads as paused
// rather than "Sent". `observed` matters only for Delivered, where it chooses between "is
// working…" and "Waiting for…".
QString text(const ReplyArcStage &stage, const QString &agentName, bool observed,
             const std::optional<AgentLiveStateInputs> &agent)
{
    using Kind = ReplyArcStage::Kind;
    const QString name = captionName(agentName);
    if (const std::optional<AgentLiveState> held = holdingState(stage, agent))
        return heldText(*held, *agent, name);
    switch (stage.kind) {
    case Kind::Waking:
        return QStringLiteral("Waking ") + name + QStringLiteral("\u2026");
    case Kind::Held:
        return name + QStringLiteral(" is offline \u2014 will deliver when back");
    case Kind::Chasing:
        // Attempt 2 of 3 reads "No reply yet — following up (2/3)".
        return QStringLiteral("No reply yet \u2014 following up (%1/%2)")
            .arg(stage.attempt)
            .arg(stage.of);
    case Kind::Fallback:
        return QStringLiteral("Asked ") + name + QStringLiteral(" to answer");
    case Kind::Answered:
        // An answered message needs no caption, as the reply itself is there to see.
        return {};
    case Kind::NeedsYou:
        return QStringLiteral("No reply \u2014 needs you");
    case Kind::Sent:
        return QStringLiteral("Sent");
    case Kind::Delivering:
        return QStringLiteral("Delivering\u2026");
    case Kind::NotAnsweredBeforeQuit:
        return QStringLiteral("Not answered before Dizuri quit \u2014 resend it to ask again");
    // The error text is joined on rather than put through arg, so a "%1" inside it stays as
    // written.
    case Kind::TurnFailed:
        // Its row's "Resend" sends it again.
        return name + QStringLiteral("\u2019s turn ended in an error: ") + stage.detail;
    case Kind::WaitingForTurn:
        return QStringLiteral("Waiting for ") + name
            + QStringLiteral("\u2019s turn to end \u2014 its console reaches ") + name
            + QStringLiteral(" now");
    case Kind::Stopped:
        return StopTexts::stoppedByYouLine(name, stage.reached);
    case Kind::Delivered:
        break;
    }
    return observed ? name + QStringLiteral(" is working\u2026")
                    : QStringLiteral("Waiting for ") + name + QStringLiteral("\u2026");
}

// Uses the same holdingState as text, so glyph and caption speak of the same thing. Given
// different agent inputs or `observed` values, the two could disagree.
Glyph glyph(const ReplyArcStage &stage, bool observed,
            const std::optional<AgentLiveStateInputs> &agent)
{
    using Kind = ReplyArcStage::Kind;
    if (const std::optional<AgentLiveState> held = holdingState(stage, agent)) {
        switch (*held) {
        case AgentLiveState::Starting:
            return {true, {}, Tone::Muted};
        case AgentLiveState::NeedsYou:
        case AgentLiveState::Exited:
            return {false, QStringLiteral("exclamationmark.circle"), Tone::Warning};
        case AgentLiveState::Paused:
            return {false, QStringLiteral("pause.circle"), Tone::Muted};
        case AgentLiveState::Stopped:
            return {false, QStringLiteral("stop.circle"), Tone::Muted};
        case AgentLiveState::Offline:
        case AgentLiveState::Ready:
        case AgentLiveState::Working:
            break;
        }
        // Offline comes here, with the same symbol as a Held stage, so the glyph stays the same
        // whichever of the two explains the wait.
        return {false, QStringLiteral("moon.zzz"), Tone::Muted};
    }
    switch (stage.kind) {
    case Kind::Waking:
    case Kind::Delivering:
        return {true, {}, Tone::Muted};
    case Kind::Held:
        return {false, QStringLiteral("moon.zzz"), Tone::Muted};
    case Kind::Chasing:
        return {false, QStringLiteral("clock.arrow.circlepath"), Tone::Muted};
    case Kind::Fallback:
        return {false, QStringLiteral("arrow.triangle.turn.up.right.diamond"), Tone::Muted};
    case Kind::Answered:
        return {false, QStringLiteral("clock"), Tone::Muted};
    case Kind::NeedsYou:
        return {false, QStringLiteral("exclamationmark.circle"), Tone::Warning};
    case Kind::Sent:
        return {false, QStringLiteral("checkmark.circle"), Tone::Muted};
    case Kind::Stopped:
        return {false, QStringLiteral("stop.circle"), Tone::Muted};
    case Kind::WaitingForTurn:
        return {false, QStringLiteral("terminal"), Tone::Muted};
    case Kind::NotAnsweredBeforeQuit:
        return {false, QStringLiteral("arrow.clockwise"), Tone::Muted};
    case Kind::TurnFailed:
        return {false, QStringLiteral("exclamationmark.circle"), Tone::Warning};
    case Kind::Delivered:
        break;
    }
    return observed ? Glyph {true, {}, Tone::Muted}
                    : Glyph {false, QStringLiteral("clock"), Tone::Muted};
}

} // namespace ReplyArcCaption
