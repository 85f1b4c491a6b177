/*
 * Reads the step that the shown board's cards point at, and passes a step on to the Steps store.
 * Both methods look up the board's scope and its armed recipe afresh, and do nothing without a
 * recipe.
 */
#include "ui/rooms/interior/models/room_step_follower.h"

#include "tallowin_kit/clock.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/rooms/interior/models/room_steps_sync.h"

RoomStepFollower::RoomStepFollower(WorkflowRecipeStore &steps, const TallowinKit::Clock &clock,
                                   RoomBoardReading board)
    : m_steps(steps)
    , m_clock(clock)
    , m_board(std::move(board))
{ }

std::optional<int> RoomStepFollower::boardStep() const
{
    const QString scope = m_board.stepsScopeID();
    const std::optional<WorkflowRecipe> recipe = m_steps.activeRecipe(scope);
    if (!recipe)
        return std::nullopt;
    const int steps = int(recipe->phases.size());
    // A recipe without phases has no step to point at.
    if (steps < 1)
        return std::nullopt;
    const WorkflowStepProgress progress = m_steps.progress(scope);
    const QList<WorkflowStepCards::Card> cards = roomStepCards(m_board.columns(), steps);
    return WorkflowStepCards::pointedStep(
        steps, WorkflowStepCards::ledger(cards, steps, progress.runStartedAt));
}

void RoomStepFollower::follow(int step)
{
    const QString scope = m_board.stepsScopeID();
    const std::optional<WorkflowRecipe> recipe = m_steps.activeRecipe(scope);
    if (!recipe)
        return;
    const int steps = int(recipe->phases.size());
    const WorkflowStepProgress progress = m_steps.progress(scope);
    bool restarted = false;
    // A current step past the last one means the run is finished. With 3 steps and current 4, an
    // undone step 1 card created at or after progress.at marks a restart; an older card, or one
    // without a readable time, does not.
    if (progress.current > steps && progress.at) {
        for (const WorkflowStepCards::Card &card : roomStepCards(m_board.columns(), steps)) {
            if (card.step == 1 && !card.done && card.createdAt && *card.createdAt >= *progress.at)
                restarted = true;
        }
    }
    m_steps.advanceFromCards(step, scope, m_clock.now(), restarted);
}
