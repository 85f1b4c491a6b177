/*
 * Runs the background work of a room while it is on screen. `appear` sets the room up, starts the
 * pulse loop and then calls `rekey`, which starts the board-change pass, the watch cadence and the
 * timed rules under keys taken from the board and its rules; later derivedChanged signals call
 * `rekey` again. The board-change pass, the cadence and the pulse loop meet in `tickWatch`, which
 * gathers the room's present state for one watch pass. These tasks are coroutines that may resume
 * after this object is gone, so after a wait they check a QPointer and their cancellation token
 * before touching a member.
 */
#include "ui/rooms/interior/models/room_open_tasks.h"

#include "coordination/delivery/dispatch_stall_registry.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/ports/room_watch_context.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/clock.h"
#include "teams/persona_reading.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_lane_rule_executor.h"
#include "ui/rooms/interior/models/room_rules_context.h"

#include <QPointer>

namespace Verdicts = RoomWatchVerdicts;

RoomOpenTasks::RoomOpenTasks(OpenRoom &room, Services services, QObject *parent)
    : QObject(parent)
    , m_room(room)
    , m_services(services)
    , m_roomID(room.roomID())
{
    // The signal is also emitted while the room is hidden; `rekey` drops those calls by testing
    // m_shown.
    connect(&room.presence(), &RoomPresence::derivedChanged, this, &RoomOpenTasks::rekey);
    // The workspace's word on the room's team may come after the room asked for one.
    connect(&room.services().recipes, &PersonaReading::teamByRoomChanged, this, [this] {
        // A team that arrives late closes a prompt already open; while the cast still has no
        // deployed team the prompt stays.
        if (m_room.sheets().showTeamPrompt() && m_room.cast().deployedTeam())
            m_room.sheets().setShowTeamPrompt(false);
    });
}

RoomOpenTasks::~RoomOpenTasks()
{
    // Does nothing after an earlier `disappear`. For a room destroyed while shown it may still
    // write to the pulse registry, so the services must outlive this object.
    disappear();
}

void RoomOpenTasks::appear()
{
    if (m_shown)
        return;
    // Set before `rekey`, which returns at once for a room that is not shown.
    m_shown = true;
    // Each appearance gets a fresh token, as `disappear` cancels and drops the one before.
    m_setUp = TallowinKit::Cancellation::create();
    // A QCoro task starts at once, so the part of `setUp` before its co_await, with the wiring of
    // the rules runner, has run before `rekey` can start the timed rules.
    setUp();
    m_room.services().watch.update(m_roomID, m_room.summary().title, m_services.watchContext);
    // Keyed by the room id alone and started here, not in `rekey`, so a board change does not
    // restart the loop and it keeps the time of its last pass.
    m_pulse.run(m_roomID,
                [this](TallowinKit::CancellationToken token) { return pulseLoop(token); });
    rekey();
}

void RoomOpenTasks::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    if (m_setUp)
        m_setUp->cancel();
    m_setUp.reset();
    m_boardTick.cancel();
    m_cadence.cancel();
    m_rules.cancel();
    m_pulse.cancel();
    // A loop cancelled during a check or a verdict leaves m_pulseHeld set, and that state then
    // stays in the registry; otherwise the pulse is hidden.
    if (!m_pulseHeld)
        setPulse(Verdicts::hiddenState());
    m_pulseHeld = false;
}

QCoro::Task<> RoomOpenTasks::setUp()
{
    // A copy, because `disappear` resets m_setUp while this coroutine may still be waiting.
    const TallowinKit::CancellationToken cancellation = m_setUp;
    WorkPackagesViewModel &model = m_room.model();
    // The same token is handed back by RoomPresence when it closes the interior, which is how the
    // model can tell this screen from a later one.
    model.setInteriorOwner(m_room.presence().interiorToken());
    wireRulesRunner();
    m_room.selection().select(std::nullopt, std::nullopt);
    m_room.filter().setSearch(QString());
    m_room.filter().setExpanded(false);
    // A room whose team was chosen as it was made is not asked for it again.
    if (!m_room.cast().deployedTeam() && m_room.sheets().promptedRoomID() != m_roomID
        && !m_room.services().nav.teamChosenAtCreation(m_roomID)) {
        // Remembered before the prompt opens, so reopening the room does not ask again while the
        // sheets still hold this id.
        m_room.sheets().setPromptedRoomID(m_roomID);
        m_room.sheets().setShowTeamPrompt(true);
    }
    // Opening the room and leaving any child board run side by side; the second ends at once.
    QCoro::Task<> opening = model.select(m_roomID);
    model.setSelectedBoardID(std::nullopt);
    model.setBoardDetail(std::nullopt);
    model.setBoardDetailLoading(false);
    // After the wait only these locals are read, never a member, since both the room and the model
    // may be gone by then.
    const QPointer<WorkPackagesViewModel> watched = &model;
    co_await std::move(opening);
    if (!watched || TallowinKit::isCancelled(cancellation))
        co_return;
    watched->startAutoRefresh();
}

void RoomOpenTasks::wireRulesRunner()
{
    RoomRulesRunner &runner = m_room.rulesRunner();
    runner.setSource(RoomRulesRunner::Source::of(m_room.services().rules));
    m_services.executor.install(runner);
}

// Takes a snapshot of the shown board, cast and coordinator, hands it to the shared watch and
// reports the outcome twice: by signal to listeners and by return value to the pulse loop, which
// makes its verdict from it.
RoomWatchVerdicts::Outcome RoomOpenTasks::tickWatch()
{
    RoomWatch::Input input;
    input.roomID = m_roomID;
    input.memoryKey = watchMemoryKey();
    input.scope = m_room.board().scopeID();
    const std::optional<WorkPackageSummaryDTO> board = m_room.board().selectedBoardSummary();
    // With no child board selected the pass is labelled with the room's own title.
    input.boardLabel = board ? board->displayTitle() : m_room.summary().title;
    input.columns = m_room.board().columns();
    input.cast = m_room.cast().cast();
    input.coordinatorID = m_services.rulesContext.coordinatorID();
    input.boardLoaded = m_room.board().loaded();
    // An empty roster is reported as not known yet, rather than as a workspace without agents.
    input.rosterKnown = !m_room.services().roster.agents().isEmpty();
    const Verdicts::Outcome outcome
        = m_room.services().watch.tick(input, m_services.watchContext.passServices());
    Q_EMIT watchTicked(outcome);
    return outcome;
}

bool RoomOpenTasks::hasTimedLaneRules() const
{
    return Verdicts::hasTimedLaneRules(m_room.services().rules.rules(m_room.board().scopeID()));
}

QString RoomOpenTasks::watchMemoryKey() const
{
    return Verdicts::watchMemoryKey(m_roomID, m_room.model().selectedBoardID());
}

QString RoomOpenTasks::watchCadenceKey() const
{
    return Verdicts::watchCadenceKey(watchMemoryKey(), m_room.board().columns());
}

// None when the dispatch monitor has no entry for this room. The agents' names are looked up
// through both the cast and the roster.
std::optional<RoomWatchVerdicts::RoomStall> RoomOpenTasks::roomStall() const
{
    const DispatchStallRegistry::Stalls &stalls = m_services.stalls.stalls();
    const auto found = stalls.constFind(m_roomID);
    if (found == stalls.cend())
        return std::nullopt;
    const QList<DiscussionAgent> cast = m_room.cast().cast();
    const QList<DiscussionAgent> roster = m_room.services().roster.agents();
    return Verdicts::RoomStall {.waitingOn = Verdicts::stallNames(found->waitingOn, cast, roster),
                                .attempts = found->attempts,
                                .cap = found->cap,
                                .walled = Verdicts::stallNames(found->walled, cast, roster)};
}

int RoomOpenTasks::openCardCount() const
{
    return Verdicts::openCardCount(m_room.board().columns());
}

bool RoomOpenTasks::verdictIsDue(const QDateTime &now) const
{
    return Verdicts::verdictIsDue(m_services.pulses.lastActivity(m_roomID), now,
                                  roomStall().has_value(), m_room.board().loaded(),
                                  openCardCount());
}

RoomWatchVerdicts::Verdict
RoomOpenTasks::watchVerdictText(const RoomWatchVerdicts::Outcome &outcome) const
{
    const QList<RoomBoardColumn> columns = m_room.board().columns();
    const QStringList working = Verdicts::workingNames(m_room.cast().cast(), m_services.working,
                                                       m_room.services().clock.now());
    return Verdicts::watchVerdictText(outcome.count, outcome.kind,
                                      Verdicts::quietRoom(columns, working));
}

void RoomOpenTasks::rekey()
{
    if (!m_shown)
        return;
    // A key that did not change leaves its task running, so calling this on every store change
    // does not keep resetting the waits.
    m_boardTick.run(boardTickKey(), [this](TallowinKit::CancellationToken token) {
        return boardChangeTick(token);
    });
    m_cadence.run(watchCadenceKey(),
                  [this](TallowinKit::CancellationToken token) { return watchCadence(token); });
    m_rules.run(rulesKey(),
                [this](TallowinKit::CancellationToken token) { return rulesTick(token); });
}

std::optional<QString> RoomOpenTasks::boardTickKey() const
{
    // Until the board has loaded there is no signature, so its half-read columns do not count as a
    // change.
    if (!m_room.board().loaded())
        return std::nullopt;
    return RoomHotPotato::boardSignature(m_room.board().columns());
}

QString RoomOpenTasks::rulesKey() const
{
    // Switching the board or gaining the first timed rule gives new inputs to the key;
    // RoomPresence emits derivedChanged when the rules change, which brings them here.
    return Verdicts::rulesKey(m_room.board().scopeID(), hasTimedLaneRules());
}

QCoro::Task<> RoomOpenTasks::boardChangeTick(TallowinKit::CancellationToken cancellation)
{
    const QPointer<RoomOpenTasks> self = this;
    // A new board signature restarts this wait, so a burst makes one pass: changes at 0, 1 and 2 s
    // lead to a single pass at 5 s.
    QCoro::Task<bool> settling = m_room.services().sleeper.sleep(boardSettle, cancellation);
    co_await std::move(settling);
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    tickWatch();
}

QCoro::Task<> RoomOpenTasks::watchCadence(TallowinKit::CancellationToken cancellation)
{
    // Tested once, at the start. The loop does not look again and relies on a changed key to stop
    // or restart it.
    if (!Verdicts::cadenceRuns(m_room.board().columns()))
        co_return;
    const QPointer<RoomOpenTasks> self = this;
    TallowinKit::Sleeper &sleeper = m_room.services().sleeper;
    while (!TallowinKit::isCancelled(cancellation)) {
        // The wait comes first, so the first pass is 30 s after the start and not at once.
        QCoro::Task<bool> pause = sleeper.sleep(cadence, cancellation);
        co_await std::move(pause);
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
        tickWatch();
    }
}

QCoro::Task<> RoomOpenTasks::rulesTick(TallowinKit::CancellationToken cancellation)
{
    // As in `watchCadence`, tested at the start only; the flag is part of `rulesKey`.
    if (!hasTimedLaneRules())
        co_return;
    const QPointer<RoomOpenTasks> self = this;
    TallowinKit::Sleeper &sleeper = m_room.services().sleeper;
    while (!TallowinKit::isCancelled(cancellation)) {
        QCoro::Task<bool> pause = sleeper.sleep(rulesInterval, cancellation);
        co_await std::move(pause);
        if (!self || TallowinKit::isCancelled(cancellation))
            co_return;
        // Columns, scope and context are read after the wait, so timed rules judge the board as it
        // is now.
        m_room.rulesRunner().tick(m_room.board().columns(), m_room.board().scopeID(),
                                  m_services.rulesContext.context());
        Q_EMIT rulesTicked();
    }
}

void RoomOpenTasks::setPulse(const RoomPulse::State &state)
{
    m_services.pulses.setState(state, m_roomID);
}

// Shows what the watcher does: checking, then the verdict of its pass when one is due, else
// watching; hidden while the room's conversation moves or nothing is open.
QCoro::Task<> RoomOpenTasks::pulseLoop(TallowinKit::CancellationToken cancellation)
{
    const QPointer<RoomOpenTasks> self = this;
    TallowinKit::Sleeper &sleeper = m_room.services().sleeper;
    const TallowinKit::Clock &clock = m_room.services().clock;
    // The QPointer is tested first, and the lambda reads only locals of this coroutine, so it can
    // be called after the object is gone.
    const auto cancelled = [&] { return !self || TallowinKit::isCancelled(cancellation); };
    const auto pause
        = [&](std::chrono::milliseconds duration) { return sleeper.sleep(duration, cancellation); };
    // Empty until the first pass, so a room that is active with open cards is checked without a 30
    // s wait.
    std::optional<QDateTime> lastTick;
    for (;;) {
        if (cancelled()) {
            if (self)
                setPulse(Verdicts::hiddenState());
            co_return;
        }
        const QDateTime now = clock.now();
        const std::optional<Verdicts::RoomStall> stall = roomStall();
        const int open = openCardCount();
        const bool active
            = Verdicts::pulseIsActive(m_services.pulses.lastActivity(m_roomID), now,
                                      stall.has_value(), m_room.board().loaded(), open);
        if (!active) {
            setPulse(Verdicts::hiddenState());
            co_await pause(pulseInterval);
            continue;
        }
        // With no open cards there is nothing to pass over, whatever the time. Otherwise 29 s
        // since the last pass still shows watching and 30 s starts a check.
        if (open == 0 || (lastTick && lastTick->secsTo(now) < pulseTickSeconds)) {
            setPulse(Verdicts::watchingState(stall, open));
            co_await pause(pulseInterval);
            continue;
        }
        setPulse(Verdicts::checkingState());
        // Held across the wait so that `disappear` does not hide the check. On cancellation the
        // flag is left alone, as `disappear` still has to read it and then clears it.
        m_pulseHeld = true;
        co_await pause(checkPause);
        if (cancelled())
            co_return;
        m_pulseHeld = false;
        const Verdicts::Outcome outcome = tickWatch();
        // Taken after the pass, so the 30 s count from its end and not from the start of the
        // check.
        lastTick = clock.now();
        // The conversation may have moved during the check. No wait is needed before `continue`:
        // lastTick is fresh, so the next round shows watching or hidden and waits there.
        if (!verdictIsDue(clock.now())) {
            setPulse(Verdicts::hiddenState());
            continue;
        }
        setPulse(Verdicts::verdictState(watchVerdictText(outcome)));
        m_pulseHeld = true;
        co_await pause(verdictHold);
        if (cancelled())
            co_return;
        m_pulseHeld = false;
        // Stall and cards are read again, since the values from the top of the loop are at least
        // 5.1 s old after the two holds.
        setPulse(verdictIsDue(clock.now()) ? Verdicts::watchingState(roomStall(), openCardCount())
                                           : Verdicts::hiddenState());
        co_await pause(pulseInterval);
    }
}
