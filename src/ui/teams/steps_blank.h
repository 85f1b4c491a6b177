#pragma once

#include "teams/steps/workflow_recipe.h"

#include <QUuid>

// What "New Steps" opens the editor with: no id, name or summary, and one empty step.
inline WorkflowRecipe blankSteps()
{
    WorkflowRecipe blank;
    blank.phases.append({QUuid::createUuid(), QString(), QString()});
    return blank;
}
