#pragma once

#include <QList>

class AppContext;
class QWindow;

// Fills the debug state snapshot's readers from the program's live stores.
void wireDebugStateInputs(AppContext &context);

// Whether one of the windows is a visible top-level window that is neither a dialog nor a tool
// window (the dashboard).
bool hasOpenMainWindow(const QList<QWindow *> &windows);
