#pragma once

#include "workspace_tools.h"

#include <QList>

// The tools beyond the card moves and the event stream: memory objects and files, decisions,
// facts, rooms and links to them, and the roster's roles, presence and diagnosis, each a thin
// call of the workspace's own route.
QList<WorkspaceTools::Tool> recordTools();
