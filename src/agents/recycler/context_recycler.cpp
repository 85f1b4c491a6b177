/*
 * Decides when an agent's CLI session should be replaced by a fresh one because its context is
 * filling up, and prepares the recap for the new session. Usage snapshots arm agents; snapshots,
 * ended work and direct evaluations then go through consider, which either records a refusal or
 * calls startRecycle. That marks the agent as recycling, gathers the hand-off asynchronously,
 * stores it and tells the listener. The listener's side is expected to fetch the text with
 * takePendingHandoff and to end the cycle with finishRecycle. The sets and maps are keyed by agent
 * id, and a generation number makes hand-offs begun before a reset void.
 */
#include "agents/recycler/context_recycler.h"

#include "agents/adapters/coding_tools.h"
#include "agents/agent_working_state.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/api_client.h"
#include "api/list_pages.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/wire_records.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QString ContextRecycler::refusalName(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NotArmed:
        return QStringLiteral("notArmed");
    case Refusal::NotATurnBoundary:
        return QStringLiteral("notATurnBoundary");
    case Refusal::StillMidTurn:
        return QStringLiteral("stillMidTurn");
    case Refusal::BelowCeiling:
        return QStringLiteral("belowCeiling");
    case Refusal::NotQuietEnough:
        return QStringLiteral("notQuietEnough");
    case Refusal::WorkQueued:
        return QStringLiteral("workQueued");
    case Refusal::TooSoon:
        return QStringLiteral("tooSoon");
    case Refusal::TooManyRecycles:
        return QStringLiteral("tooManyRecycles");
    case Refusal::UnmeasuredKind:
        return QStringLiteral("unmeasuredKind");
    case Refusal::NotLaunchedByUs:
        return QStringLiteral("notLaunchedByUs");
    case Refusal::AlreadyRecycling:
        return QStringLiteral("alreadyRecycling");
    }
    return {};
}

// The checks a person's own request must still pass. Turn state, queued work, spacing and the
// recycle cap are not looked at, so a manual request can go through where consider would hold the
// agent.
std::optional<ContextRecycler::Refusal>
ContextRecycler::manualRefusal(const std::optional<QString> &kind, bool launchedByUs,
                               bool alreadyRecycling)
{
    if (alreadyRecycling)
        return Refusal::AlreadyRecycling;
    if (!kind || kind->isEmpty() || !CodingTools::measuresContext(*kind))
        return Refusal::UnmeasuredKind;
    if (!launchedByUs)
        return Refusal::NotLaunchedByUs;
    return std::nullopt;
}

// Each of these factories fills just the fields that consider reads for that kind; the rest keep
// their defaults and mean nothing there.
ContextRecycler::Trigger ContextRecycler::Trigger::workEnded(WorkEndReason reason)
{
    Trigger trigger;
    trigger.kind = Kind::WorkEnded;
    trigger.reason = reason;
    return trigger;
}

ContextRecycler::Trigger ContextRecycler::Trigger::evaluation(bool midTurn)
{
    Trigger trigger;
    trigger.kind = Kind::Evaluation;
    trigger.midTurn = midTurn;
    return trigger;
}

ContextRecycler::Trigger ContextRecycler::Trigger::ceiling(int percent, Milliseconds quiet)
{
    Trigger trigger;
    trigger.kind = Kind::Ceiling;
    trigger.percent = percent;
    trigger.quiet = quiet;
    return trigger;
}

ContextRecycler::Trigger ContextRecycler::Trigger::usageSnapshot(bool turnEndObserved)
{
    Trigger trigger;
    trigger.kind = Kind::UsageSnapshot;
    trigger.turnEndObserved = turnEndObserved;
    return trigger;
}

// Empty callables instead of null ones, because the listeners are called without a check.
ContextRecycler::Listeners ContextRecycler::Listeners::none()
{
    return {[](const RosterRow &, const QString &) {}, [](const QString &) {},
            [](const QString &) {}};
}

ContextRecycler::ContextRecycler(Services services, Listeners listeners, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_listeners(std::move(listeners))
{ }

void ContextRecycler::diag(const QString &line)
{
    m_services.telemetry.diag(line);
}

void ContextRecycler::bind()
{
    // The old observer is removed before the state is cleared, so no snapshot can arrive through
    // it and arm agents in between. The new observer holds a QPointer because it may outlive this
    // object.
    m_services.usage.observe({});
    reset();
    QPointer<ContextRecycler> self(this);
    m_services.usage.observe([self](const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent) {
        if (self)
            self->evaluate(byAgent);
    });
}

void ContextRecycler::unbind()
{
    m_services.usage.observe({});
    reset();
}

void ContextRecycler::reset()
{
    // A writeHandoff that is waiting compares its own generation with this one when it resumes,
    // and stops if they differ. Clearing the maps alone would not do, since it would put its recap
    // back into m_pendingHandoff.
    ++m_generation;
    m_armed.clear();
    m_forceArmed.clear();
    m_recycling.clear();
    m_capNoted.clear();
    m_lastRecycleAt.clear();
    m_recycleTimes.clear();
    m_pendingHandoff.clear();
    m_lastRefusalByAgent.clear();
    Q_EMIT changed();
}

// A missing reading or a window below 1 counts as 0 percent, which also avoids a division by zero.
// 150000 used of 200000 gives a share of 0.75 and so 75; use beyond the window is held at 100.
int ContextRecycler::contextPercent(const AgentUsageSnapshots::Snapshot &snapshot)
{
    const auto &fill = snapshot.reading.context;
    if (!fill || fill->window < 1)
        return 0;
    const double share = std::clamp(double(fill->used) / double(fill->window), 0.0, 1.0);
    return int(std::round(share * 100.0)); // halves away from zero
}

// The age is measured on the wall clock, and a reading exactly freshestReading old still counts.
// An invalid refresh time makes the snapshot unusable.
bool ContextRecycler::isUsable(const AgentUsageSnapshots::Snapshot &snapshot, const QDateTime &now)
{
    return snapshot.reading.context && snapshot.refreshedAt.isValid()
        && snapshot.refreshedAt.msecsTo(now) <= freshestReading.count();
}

// Arming comes first because the next check takes its candidates from m_armed. Signals and
// listeners run inside these steps and may delete this object, so self is tested before each
// further one. Wall time dates the readings, while monotonic time measures quiet and spacing, so a
// clock change does not disturb those.
void ContextRecycler::evaluate(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots)
{
    QPointer<ContextRecycler> self(this);
    const QDateTime wall = m_services.clock.now();
    const Milliseconds now = m_services.clock.monotonicNow();
    updateArmed(snapshots, wall);
    if (self)
        checkBudgetAndLoop(snapshots, wall, now);
    if (self)
        checkCeiling(snapshots, wall, now);
}

void ContextRecycler::updateArmed(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots,
                                  const QDateTime &wall)
{
    // The set is built anew each time, so an agent whose reading is missing, stale or below
    // armingPercent loses its arming here. Force-arming lives in its own set and is not affected.
    QSet<QString> next;
    for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it) {
        if (isUsable(it.value(), wall) && contextPercent(it.value()) >= armingPercent)
            next.insert(it.key());
    }
    // Leaving early on an equal set keeps changed() from firing on each snapshot that alters
    // nothing.
    if (next == m_armed)
        return;
    for (const QString &id : next) {
        if (!m_armed.contains(id)) {
            diag(QStringLiteral("[recycle] armed ") + id + QStringLiteral(" at ")
                 + QString::number(contextPercent(snapshots.value(id)))
                 + QStringLiteral("% context"));
        }
    }
    m_armed = next;
    Q_EMIT changed();
}

void ContextRecycler::checkBudgetAndLoop(
    const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots, const QDateTime &wall,
    Milliseconds now)
{
    // The union is a separate set, because consider can start a recycle that removes the id from
    // m_armed and m_forceArmed during the loop.
    const QSet<QString> candidates = m_armed + m_forceArmed;
    for (const QString &id : candidates) {
        const auto snapshot = snapshots.constFind(id);
        const bool reading = snapshot != snapshots.cend() && isUsable(*snapshot, wall)
            && contextPercent(*snapshot) >= armingPercent;
        // An armed agent needs a usable reading at or above the threshold in this very snapshot; a
        // force-armed one goes on without any reading.
        if (!reading && !m_forceArmed.contains(id))
            continue;
        const QString canonical = canonicalAgentID(id);
        const AgentWorkingState *working = m_services.working;
        if (!id.isEmpty() && working) {
            // An open work entry must first be considered over, and its end depends on its state:
            // the moment it became unobserved, the end of the background-task window, or the last
            // progress plus progressWindow. If a background wait began at 10:00 and the window
            // were 30 minutes, the agent would be skipped until 10:30.
            if (const auto entry = working->entryTimes(canonical)) {
                QDateTime ended;
                if (entry->unobservedSince) {
                    ended = *entry->unobservedSince;
                } else if (entry->awaitingBackgroundTaskSince) {
                    ended = entry->awaitingBackgroundTaskSince->addMSecs(
                        backgroundTaskWindow.count());
                    if (wall < ended)
                        continue;
                } else {
                    if (entry->lastProgressAt.msecsTo(wall) < progressWindow.count())
                        continue;
                    ended = entry->lastProgressAt.addMSecs(progressWindow.count());
                }
                // Even an entry that is considered over must have been so for entryQuiet before
                // the agent is looked at.
                if (ended.msecsTo(wall) < entryQuiet.count())
                    continue;
            }
        }
        // Passing the entry test is not enough: consider refuses a usage snapshot unless the agent
        // was also observed going idle.
        const bool turnEndObserved
            = !id.isEmpty() && working && working->observedIdleAt(canonical).has_value();
        consider(id, Trigger::usageSnapshot(turnEndObserved), queueHead(id), loopOrBudgetCause(id),
                 now);
    }
}

// The path for nearly full contexts. It does not ask for an observed turn end and relies on
// terminal silence instead, so an agent whose end of turn was missed can still be recycled.
void ContextRecycler::checkCeiling(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots,
                                   const QDateTime &wall, Milliseconds now)
{
    for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it) {
        if (!isUsable(it.value(), wall))
            continue;
        const int percent = contextPercent(it.value());
        if (percent < ceilingPercent)
            continue;
        const QString id = canonicalAgentID(it.key());
        TerminalRuntime *runtime = m_services.terminals.runtime(id);
        // Without a runtime there is no last activity to measure silence from, so the agent is
        // passed over.
        if (!runtime)
            continue;
        const Milliseconds quiet = now - runtime->lastActivity();
        consider(id, Trigger::ceiling(percent, quiet), queueHead(id), ceilingCause, now);
    }
}

void ContextRecycler::evaluateNow(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    const QDateTime wall = m_services.clock.now();
    const AgentWorkingState *working = m_services.working;
    // Work that is no longer observed does not count as mid-turn; otherwise a lost agent would be
    // refused for as long as its entry stays open.
    const bool midTurn
        = working && working->isWorking(id, wall) && !working->isUnobserved(id, wall);
    consider(id, Trigger::evaluation(midTurn), queueHead(id), loopOrBudgetCause(id),
             m_services.clock.monotonicNow());
}

// The caller supplies the time of the queue head, and empty means that nothing is queued. Reasons
// other than ObservedIdle are refused in consider, since they do not prove that a turn ended.
void ContextRecycler::workEnded(const QString &agentId, WorkEndReason reason,
                                std::optional<Milliseconds> queueHeadAt)
{
    consider(canonicalAgentID(agentId), Trigger::workEnded(reason), queueHeadAt, budgetCause,
             m_services.clock.monotonicNow());
}

QString ContextRecycler::loopOrBudgetCause(const QString &agentId) const
{
    // The loop is named as cause just when force-arming alone brought the agent here; if its
    // context fill armed it too, the budget cause wins.
    return m_forceArmed.contains(agentId) && !m_armed.contains(agentId) ? loopCause : budgetCause;
}

std::optional<Milliseconds> ContextRecycler::queueHead(const QString &agentId) const
{
    TerminalRuntime *runtime = m_services.terminals.runtime(agentId);
    if (!runtime || runtime->dispatchQueue().isEmpty())
        return std::nullopt;
    return runtime->dispatchQueue().first().queuedAt;
}

// The roster's kind wins when it is one of the known CLI kinds after trimming and lowercasing.
// Otherwise the profile of the running terminal decides, and with no terminal the kind is unknown,
// which consider treats as unmeasured.
std::optional<QString> ContextRecycler::agentKind(const QString &agentId) const
{
    if (const auto row = m_services.rosterAgent(agentId); row && row->kind) {
        const QString kind = row->kind->trimmed().toLower();
        if (TallowinKit::CoordinationContract::cliAgentKinds().contains(kind))
            return kind;
    }
    TerminalRuntime *runtime = m_services.terminals.runtime(agentId);
    if (!runtime)
        return std::nullopt;
    return TerminalProfiles::rawValue(runtime->profile());
}

bool ContextRecycler::launchedByUs(const QString &agentId) const
{
    // A workspace recorded for the agent's session is what marks it as launched here.
    return m_services.sessions.workspace(agentId).has_value();
}

// The single gate for automatic recycling. The first refusal found wins, so the order of the tests
// decides which reason is reported: a recycle already running, then the trigger's own condition,
// queued work, kind, launch, cap and spacing. An agent that is neither armed, force-armed nor
// recycling is ignored without a record.
void ContextRecycler::consider(const QString &agentId, const Trigger &trigger,
                               std::optional<Milliseconds> queueHeadAt, const QString &cause,
                               Milliseconds now)
{
    const QString &a = agentId;
    if (!m_armed.contains(a) && !m_forceArmed.contains(a) && !m_recycling.contains(a))
        return;

    // Recycles older than capWindow are dropped before counting. When none is left, the cap notice
    // is cleared as well, so the listener is told again if the agent reaches the cap another time.
    qsizetype count = 0;
    if (auto times = m_recycleTimes.find(a); times != m_recycleTimes.end()) {
        QList<Milliseconds> kept;
        for (const Milliseconds at : *times) {
            if (now - at < capWindow)
                kept.append(at);
        }
        if (kept.isEmpty()) {
            m_recycleTimes.erase(times);
            m_capNoted.remove(a);
        } else {
            *times = kept;
            count = kept.size();
        }
    }

    const std::optional<QString> kind = agentKind(a);
    const bool launched = launchedByUs(a);
    const auto lastRecycle = m_lastRecycleAt.constFind(a);

    std::optional<Refusal> refusal;
    if (m_recycling.contains(a)) {
        refusal = Refusal::AlreadyRecycling;
    } else {
        switch (trigger.kind) {
        case Trigger::Kind::WorkEnded:
            if (trigger.reason != WorkEndReason::ObservedIdle)
                refusal = Refusal::NotATurnBoundary;
            break;
        case Trigger::Kind::Evaluation:
            if (trigger.midTurn)
                refusal = Refusal::StillMidTurn;
            break;
        case Trigger::Kind::Ceiling:
            // The percentage is checked before the silence, so an agent below the ceiling is
            // reported as such however quiet it is. Silence of exactly ceilingQuiet is enough.
            if (trigger.percent < ceilingPercent)
                refusal = Refusal::BelowCeiling;
            else if (trigger.quiet < ceilingQuiet)
                refusal = Refusal::NotQuietEnough;
            break;
        case Trigger::Kind::UsageSnapshot:
            if (!trigger.turnEndObserved)
                refusal = Refusal::NotATurnBoundary;
            break;
        }
    }
    // Recently queued work holds the recycle back, but only until its head is queueVeto old. A
    // queue that no longer moves therefore cannot keep a full agent from being refreshed.
    if (!refusal && queueHeadAt && now - *queueHeadAt < queueVeto)
        refusal = Refusal::WorkQueued;
    if (!refusal && (!kind || kind->isEmpty() || !CodingTools::measuresContext(*kind)))
        refusal = Refusal::UnmeasuredKind;
    if (!refusal && !launched)
        refusal = Refusal::NotLaunchedByUs;
    // Reaching the cap also ends force-arming, so a looping agent does not come back on that
    // ground at each snapshot. With a cap of 3, for instance, a fourth automatic recycle inside
    // the window would be refused. The listener hears of it once, until the window has emptied.
    if (!refusal && count >= cap) {
        m_forceArmed.remove(a);
        const bool firstTime = !m_capNoted.contains(a);
        m_capNoted.insert(a);
        if (firstTime)
            m_listeners.onCapReached(a);
        refusal = Refusal::TooManyRecycles;
    }
    // This uses m_lastRecycleAt, which manual recycles set too, so an automatic one cannot follow
    // closely on a manual one.
    if (!refusal && lastRecycle != m_lastRecycleAt.cend() && now - *lastRecycle < minimumSpacing)
        refusal = Refusal::TooSoon;

    if (!refusal) {
        m_lastRefusalByAgent.remove(a);
        if (queueHeadAt) {
            diag(QStringLiteral("[recycle] ") + a
                 + QStringLiteral(": queue head is stale past 120s \u2014 veto waived"));
        }
        startRecycle(a, cause);
        return;
    }
    // An unchanged refusal is not logged again, as the same agent may be considered at each
    // snapshot. A different reason replaces the record and is logged.
    const auto last = m_lastRefusalByAgent.constFind(a);
    if (last != m_lastRefusalByAgent.cend() && *last == *refusal)
        return;
    m_lastRefusalByAgent.insert(a, *refusal);
    diag(QStringLiteral("[recycle] held ") + a + QStringLiteral(": ") + refusalName(*refusal));
}

void ContextRecycler::recycleManually(const QString &agentId)
{
    const QString a = canonicalAgentID(agentId);
    // The checks in consider are bypassed here, so the running recycle has to be tested
    // separately; without that, a second request would start another hand-off for the same agent.
    if (const auto refusal
        = manualRefusal(agentKind(a), launchedByUs(a), m_recycling.contains(a))) {
        diag(QStringLiteral("[recycle] manual refused for ") + a + QStringLiteral(": ")
             + refusalName(*refusal));
        return;
    }
    startRecycle(a, manualCause);
}

void ContextRecycler::forceArm(const QString &agentId, const QString &reason)
{
    const QString id = canonicalAgentID(agentId);
    // Repeating the call for an agent that is already force-armed changes nothing, and the new
    // reason is not logged.
    if (m_forceArmed.contains(id))
        return;
    m_forceArmed.insert(id);
    diag(QStringLiteral("[recycle] force-armed ") + id + QStringLiteral(": ") + reason);
    Q_EMIT changed();
}

void ContextRecycler::clearForceArm(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (!m_forceArmed.remove(id))
        return;
    diag(QStringLiteral("[recycle] force-arm cleared for ") + id);
    Q_EMIT changed();
}

void ContextRecycler::startRecycle(const QString &agentId, const QString &cause)
{
    const std::optional<RosterRow> row = m_services.rosterAgent(agentId);
    // The row is checked before any state changes, so an agent missing from the roster keeps its
    // arming and is not left marked as recycling.
    if (!row) {
        diag(QStringLiteral("[recycle] no roster row for ") + agentId
             + QStringLiteral("; skipped"));
        return;
    }
    // The mark is set before the signal, the listener and the asynchronous gathering, so anything
    // that calls back in finds the agent already recycling and is refused.
    m_recycling.insert(agentId);
    m_armed.remove(agentId);
    m_forceArmed.remove(agentId);
    m_lastRefusalByAgent.remove(agentId);
    const Milliseconds now = m_services.clock.monotonicNow();
    m_lastRecycleAt.insert(agentId, now);
    // Manual recycles do not use up the cap; only automatic ones enter the list that consider
    // counts.
    if (cause != manualCause)
        m_recycleTimes[agentId].append(now);
    Q_EMIT changed();
    m_listeners.onRecycleStarted(agentId);
    // The task is not awaited: the coroutine carries on by itself, and the generation passed along
    // tells it later whether its result is still wanted.
    writeHandoff(agentId, *row, cause, m_generation);
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle.
QCoro::Task<> ContextRecycler::writeHandoff(QString agentId, RosterRow row, QString cause,
                                            quint64 generation)
{
    QPointer<ContextRecycler> self(this);
    const ContextHandoffInputs inputs = co_await gatherInputs(agentId);
    // A reset while gathering (sign-out, another workspace) makes the recap stale.
    if (!self || self->m_generation != generation)
        co_return;
    // The recap is stored before onRecycle is called, so the listener can already take it while it
    // relaunches the session.
    self->m_pendingHandoff.insert(
        agentId, inputs.prompt(ContextHandoffInputs::recycleLead, ContextHandoff::budget));
    self->diag(QStringLiteral("[recycle] starting ") + agentId + QStringLiteral(": ") + cause);
    Q_EMIT self->changed();
    self->m_listeners.onRecycle(row, cause);
}

QString ContextRecycler::refreshingNotice(const QString &name)
{
    const QString trimmed = name.trimmed();
    return QStringLiteral("\u267B\uFE0F Refreshing ")
        + (trimmed.isEmpty() ? QStringLiteral("an agent") : trimmed)
        + QStringLiteral("'s context \u2014 briefly offline, back in a moment.");
}

// Hands the recap out once: taking it removes it, so a later launch of the same agent does not get
// an old recap. Empty means that none is waiting.
std::optional<QString> ContextRecycler::takePendingHandoff(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (!m_pendingHandoff.contains(id))
        return std::nullopt;
    const QString text = m_pendingHandoff.take(id);
    Q_EMIT changed();
    return text;
}

// Has to follow each started recycle, even one that failed to relaunch. Until then consider and
// recycleManually refuse the agent as already recycling, and apart from this only a reset removes
// the mark.
void ContextRecycler::finishRecycle(const QString &agentId)
{
    if (m_recycling.remove(canonicalAgentID(agentId)))
        Q_EMIT changed();
}

std::optional<ContextRecycler::Refusal> ContextRecycler::lastRefusal(const QString &agentId) const
{
    const auto found = m_lastRefusalByAgent.constFind(agentId);
    return found == m_lastRefusalByAgent.cend() ? std::nullopt : std::optional(*found);
}

// --- the hand-off's reads ---

std::optional<QString> ContextRecycler::roomOfAgent(const QString &agentId) const
{
    // The first seat that matches decides. The key holds a recipe id and a room id separated by
    // U+001F, so "r1", the separator and "room7" give "room7".
    const QString agent = canonicalAgentID(agentId);
    for (const auto &[key, seated] : m_services.sources.seats()) {
        if (canonicalAgentID(seated) != agent)
            continue;
        const qsizetype split = key.indexOf(QChar(0x1F));
        QStringList pieces
            = split < 0 ? QStringList {key} : QStringList {key.left(split), key.mid(split + 1)};
        pieces.removeAll(QString());
        return pieces.isEmpty() ? std::nullopt : std::optional<QString>(pieces.last());
    }
    return std::nullopt;
}

bool ContextRecycler::isCoordinator(const QString &agentId) const
{
    const QString agent = canonicalAgentID(agentId);
    const ContextHandoffSources &sources = m_services.sources;
    // Coordinating either the agent's own room or the whole workspace is enough; a room with
    // another coordinator does not rule out the workspace role.
    if (const auto room = roomOfAgent(agent)) {
        if (const auto coordinator = sources.roomCoordinator(*room);
            coordinator && canonicalAgentID(*coordinator) == agent) {
            return true;
        }
    }
    const auto workspaceCoordinator = sources.workspaceCoordinator();
    return workspaceCoordinator && canonicalAgentID(*workspaceCoordinator) == agent;
}

QCoro::Task<ContextHandoffInputs> ContextRecycler::gatherInputs(QString agentId)
{
    QPointer<ContextRecycler> self(this);
    const QString agent = canonicalAgentID(agentId);
    // The sources are copied into the coroutine so that their callables stay valid across the
    // awaits. Members are a different matter: self is tested after an await before they are used
    // again, and a destroyed recycler yields whatever was gathered so far.
    const ContextHandoffSources sources = m_services.sources;
    ContextHandoffInputs inputs;
    const std::optional<QString> room = roomOfAgent(agent);
    const std::optional<QString> ws = m_services.workspaceId();
    if (room && ws) {
        const std::optional<HandoffRoomDetail> detail = co_await sources.roomDetail(*ws, *room);
        if (!self)
            co_return inputs;
        if (detail) {
            const QString objective = detail->objective.trimmed();
            // A room without an objective is described by its name instead.
            inputs.objective = objective.isEmpty() ? detail->name : std::optional(objective);
            inputs.openCards = ContextHandoff::openCards(*detail, agent);
            const auto coordinator = sources.roomCoordinator(*room);
            if (coordinator && canonicalAgentID(*coordinator) == agent) {
                inputs.coordinatorScopeName
                    = nonEmptyTrimmed(detail->name).value_or(QStringLiteral("this room"));
            }
        }
        inputs.recentMessages = co_await recentMessages(*ws, *room, agent);
        if (!self)
            co_return inputs;
    }
    // The room role goes first, so an agent that coordinates both is introduced as the coordinator
    // of its room.
    if (!inputs.coordinatorScopeName) {
        if (const auto coordinator = sources.workspaceCoordinator();
            coordinator && canonicalAgentID(*coordinator) == agent) {
            inputs.coordinatorScopeName = QStringLiteral("this workspace");
        }
    }
    if (inputs.coordinatorScopeName && ws) {
        // The scope follows the agent's seat, not the role found above: a workspace coordinator
        // seated in a room reads that room's facts, and only an unseated one reads the general
        // scope.
        const QString scope
            = nonEmptyTrimmed(roomOfAgent(agent)).value_or(ContextHandoff::generalScope);
        const QDateTime now = m_services.clock.now();
        const CoordinatorFacts facts = co_await coordinatorFacts(*ws, scope, now);
        if (!self)
            co_return inputs;
        inputs.priorCommitments = facts.commitments;
        inputs.priorSteps = facts.steps;
        inputs.priorHandoffNote = facts.note;
    }
    if (isCoordinator(agent) && ws)
        inputs.trackRecordLine = co_await sources.trackRecordLine(*ws);
    co_return inputs;
}

// A blank room id leaves out the subject filter, so the list then covers agent messages of the
// whole workspace.
NewestEventsList ContextRecycler::recentMessagesList(const QString &workspaceId,
                                                     const QString &roomId)
{
    QStringList filter;
    const QString room = roomId.trimmed();
    if (!room.isEmpty())
        filter.append(QStringLiteral("subject_object_id=") + TallowinKit::percentEncoded(room));
    filter.append(QStringLiteral("topic=agent.message"));
    return NewestEventsList::of(workspaceId, filter);
}

QCoro::Task<QStringList> ContextRecycler::recentMessages(QString workspaceId, QString roomId,
                                                         QString agentId)
{
    NewestEventsList messages = recentMessagesList(workspaceId, roomId);
    const APIResult<TallowinKit::EventListResult> result
        = co_await readNewestEvents<TallowinKit::EventListResult>(m_services.api, messages,
                                                                  recentMessagesLimit);
    // A failed read gives an empty list, so the recap loses its messages section but is still
    // written.
    if (!result)
        co_return QStringList {};
    const QString agent = canonicalAgentID(agentId);
    QList<TallowinKit::CoordinationEvent> events;
    // The limit applied to the room's messages from all senders, so after this filter fewer than 8
    // may remain for the agent.
    for (const TallowinKit::CoordinationEvent &event : result.value().events) {
        if (canonicalAgentID(event.source) == agent)
            events.append(event);
    }
    // Ascending seq puts the oldest first, which the recap's heading promises and the cut at the
    // end depends on: of 11 texts, mid(3) keeps the newest 8.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto &a, const auto &b) { return a.seq < b.seq; });
    QStringList texts;
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (!event.payload || !event.payload->isObject())
            continue;
        const auto text = stringMember(event.payload, QStringLiteral("text"));
        // A missing or empty "text" falls back to "message"; an event with neither adds nothing.
        if (text && !text->isEmpty()) {
            texts.append(*text);
        } else if (const auto message = stringMember(event.payload, QStringLiteral("message"))) {
            texts.append(*message);
        }
    }
    co_return texts.mid(qMax<qsizetype>(0, texts.size() - 8));
}

QCoro::Task<ContextRecycler::CoordinatorFacts>
ContextRecycler::coordinatorFacts(QString workspaceId, QString scope, QDateTime now)
{
    // After this copy nothing here touches the recycler, so the coroutine needs no check of its
    // own that it still exists.
    const ContextHandoffSources sources = m_services.sources;
    CoordinatorFacts facts;
    std::optional<HandoffDispatchState> state;
    const QString stateKey = QStringLiteral("dispatch-state:") + scope;
    if (const auto value = co_await sources.fact(workspaceId, stateKey)) {
        state = sources.dispatchState(*value, now);
    }
    const QString trimmed = scope.trimmed();
    const QString noteScope = trimmed.isEmpty() ? ContextHandoff::generalScope : trimmed;
    const QString noteKey = QStringLiteral("coordinator-handoff:") + noteScope;
    if (const auto value = co_await sources.fact(workspaceId, noteKey)) {
        facts.note = sources.handoffNote(*value);
    }
    const std::optional<QString> holdScope
        = scope == ContextHandoff::generalScope ? std::nullopt : std::optional(scope);
    const bool withheld = sources.commitmentsWithheld(holdScope);
    // Withholding affects the commitments alone; the steps and the note still reach the recap.
    if (state && !withheld)
        facts.commitments = state->outstandingLines;
    if (state && state->steps)
        facts.steps = ContextHandoff::stepsLine(*state->steps);
    co_return facts;
}

// Prepares the recap for a session that ended with the app. Agents that coordinate nothing get
// none.
QCoro::Task<std::optional<QString>> ContextRecycler::resumePrompt(QString agentId)
{
    const QString agent = canonicalAgentID(agentId);
    if (!isCoordinator(agent))
        co_return std::nullopt;
    const ContextHandoffInputs inputs = co_await gatherInputs(agent);
    // An objective, a track record or the steps alone do not justify a resume prompt; there must
    // be messages, open cards, commitments or a note to pick up from.
    if (inputs.recentMessages.isEmpty() && inputs.openCards.isEmpty()
        && inputs.priorCommitments.isEmpty() && !inputs.priorHandoffNote) {
        co_return std::nullopt;
    }
    co_return inputs.prompt(ContextHandoffInputs::resumeLead, ContextHandoff::budget);
}
