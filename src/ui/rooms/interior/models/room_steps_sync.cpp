/*
 * Turns board cards into step cards, builds the steps strip from them, and runs the loop that
 * keeps pulling a scope's progress. The strip is a snapshot whose actions write to the store
 * later. The loop belongs to a keyed task: appear() starts it under the current scope, disappear()
 * cancels it.
 */
#include "room_steps_sync.h"

#include "coordination/board/coordination_records.h"
#include "tallowin_kit/board_lanes.h"
#include "tallowin_kit/clock.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/rooms/interior/models/open_room.h"

#include <QPointer>

#include <limits>

namespace {

// Stands in for the loop when the sync is already gone, since the task's callback must return a
// coroutine either way.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

QList<WorkflowStepCards::Card> roomStepCards(const QList<RoomBoardColumn> &columns, int stepCount)
{
    QList<WorkflowStepCards::Card> cards;
    for (const RoomBoardColumn &column : columns) {
        const bool done = column.key == TallowinKit::BoardLane::doneKey;
        for (const RoomBoardTask &task : column.tasks) {
            // A step too large for an int is out of range like any other.
            std::optional<int> own;
            // The range is tested before the cast because narrowing could turn a huge number into
            // a plausible step: 4294967298 would become 2. Outside the range `own` stays empty and
            // the title decides.
            if (task.step() && *task.step() >= std::numeric_limits<int>::min()
                && *task.step() <= std::numeric_limits<int>::max())
                own = static_cast<int>(*task.step());
            cards.append({WorkflowStepCards::cardStep(own, task.title(), stepCount), done,
                          parseTimestamp(task.createdAt())});
        }
    }
    return cards;
}

bool roomStepsCompact(std::optional<int> width)
{
    // A width of 511 is compact; 512, 0 and no width at all are not.
    return width && *width > 0 && *width < 512;
}

std::optional<RoomBoardSteps> roomStepsStrip(WorkflowRecipeStore &store, const QString &scope,
                                             const QList<RoomBoardColumn> &columns,
                                             std::optional<int> width,
                                             const TallowinKit::Clock &clock)
{
    std::optional<WorkflowRecipe> recipe = store.activeRecipe(scope);
    if (!recipe)
        return std::nullopt;
    WorkflowStepProgress progress = store.progress(scope);
    // Counted here because the recipe is moved into the strip below.
    const int count = int(recipe->phases.size());
    WorkflowStepCards::Ledger cards
        = WorkflowStepCards::ledger(roomStepCards(columns, count), count, progress.runStartedAt);
    // The store outlives every strip; a strip keeps the scope it was built for.
    WorkflowRecipeStore *target = &store;
    // The actions hold this pointer and read the time when they run, so the clock, like the store,
    // must outlive the strip.
    const TallowinKit::Clock *time = &clock;
    return RoomBoardSteps {
        .recipe = std::move(*recipe),
        .progress = std::move(progress),
        .compact = roomStepsCompact(width),
        .cards = std::move(cards),
        .onMark = [target, time, scope](int step) { target->markStep(step, scope, time->now()); },
        .onRestart = [target, time, scope] { target->restartRun(scope, time->now()); },
        .onStop = [target, scope] { target->disarm(scope); },
    };
}

std::optional<RoomBoardSteps> roomStepsStrip(const OpenRoom &room, std::optional<int> width)
{
    const OpenRoom::Services &services = room.services();
    return roomStepsStrip(services.workflowSteps, room.board().stepsScopeID(),
                          room.board().columns(), width, services.clock);
}

RoomStepsSync::RoomStepsSync(OpenRoom &room, Pull pull)
    : QObject(&room)
    , m_room(room)
    , m_pull(std::move(pull))
{
    // A scope change while the room is hidden starts nothing; the next appear() reads the scope of
    // that moment anyway.
    connect(&m_room.presence(), &RoomPresence::stepsScopeIDChanged, this, [this] {
        if (m_room.presence().shown())
            appear();
    });
}

void RoomStepsSync::appear()
{
    // The callback holds a weak pointer, so it does not touch a sync that was destroyed before it
    // is called.
    QPointer<RoomStepsSync> self(this);
    m_task.run(m_room.board().stepsScopeID(), [self](TallowinKit::CancellationToken cancellation) {
        return self ? self->loop(std::move(cancellation)) : nothing();
    });
}

void RoomStepsSync::disappear()
{
    m_task.cancel();
}

// The sync can be destroyed while the loop is suspended, so `self` is tested after each wait
// before a member is used again.
QCoro::Task<> RoomStepsSync::loop(TallowinKit::CancellationToken cancellation)
{
    QPointer<RoomStepsSync> self(this);
    while (self && !cancellation->isCancelled()) {
        // The scope afresh each pass.
        QCoro::Task<> pulling = m_pull(m_room.board().stepsScopeID());
        co_await std::move(pulling);
        if (!self || cancellation->isCancelled())
            co_return;
        QCoro::Task<bool> sleeping
            = m_room.services().sleeper.sleep(TallowinKit::Milliseconds(periodMs), cancellation);
        // A false result from the sleeper ends the loop. After a true one the loop condition tests
        // `self` and the cancellation before the next pull.
        if (!co_await std::move(sleeping))
            co_return;
    }
}
