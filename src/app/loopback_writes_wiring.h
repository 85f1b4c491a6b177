#pragma once

#include "diagnostics/loopback/debug_crud.h"

class AppContext;

// What the loopback server's room and team endpoints read: the selected workspace, its roster
// and the library's casting.
DebugCrud::Reads loopbackWriteReads(AppContext &context);
// Gives the endpoints to the debug mirror as its "/rooms" and "/teams" providers (they answer
// while the mirror is attached with its injector).
void wireLoopbackWrites(AppContext &context);
