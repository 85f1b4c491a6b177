#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QList>

// The Steps lists every installation has, "standard-ticket" then "bugfix-fast". Built once per
// process, safely from any thread; their step ids are new in each launch.
const QList<WorkflowRecipe> &builtInRecipes();
