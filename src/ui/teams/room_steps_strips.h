#pragma once

#include "foundation/hook.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/workflow_recipe.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A room's workflow steps as its board gets them, when a workflow is armed for the room. The
// room interior view builds it; the board only passes it on.
struct RoomBoardSteps
{
    WorkflowRecipe recipe;
    WorkflowStepProgress progress;
    bool compact = false;
    // The board's step cards (the column reads how many are open per step).
    WorkflowStepCards::Ledger cards;
    // The room's actions on its steps, given where the room builds its strip.
    Required<void(int step)> onMark;
    Required<void()> onRestart;
    Required<void()> onStop;
};

// Makes the Steps column shown before a board's lanes. The workflow steps' screens provide the
// real one; this default makes none, so a board shows its lanes alone.
class RoomStepsStrips
{
public:
    RoomStepsStrips() = default;
    RoomStepsStrips(const RoomStepsStrips &) = delete;
    RoomStepsStrips &operator=(const RoomStepsStrips &) = delete;
    virtual ~RoomStepsStrips() = default;

    // `reporterName`: the display name of the roster agent with that id, none when unknown.
    virtual QWidget *makeColumn(const RoomBoardSteps &steps,
                                std::function<std::optional<QString>(const QString &)> reporterName,
                                QWidget *parent)
    {
        Q_UNUSED(steps)
        Q_UNUSED(reporterName)
        Q_UNUSED(parent)
        return nullptr;
    }

    static RoomStepsStrips &none()
    {
        static RoomStepsStrips nothing;
        return nothing;
    }
};
