#pragma once

#include "diagnostics/debug_mirror/debug_state_builder.h"

#include <QList>

class AppContext;
class QWindow;

// The debug state snapshot's readers over the program's live stores, each group given the
// stores it reads. Every store must exist: the context builds the snapshot after its areas.
DebugStateInputs debugStateInputs(AppContext &context);

// Whether one of the windows is a visible top-level window that is neither a dialog nor a tool
// window (the dashboard).
bool hasOpenMainWindow(const QList<QWindow *> &windows);
