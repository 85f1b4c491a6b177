#pragma once

#include "diagnostics/loopback/debug_crud.h"

class AppContext;

// What the loopback server's room and team endpoints read: the selected workspace, its roster
// and the library's casting.
DebugCrud::Reads loopbackWriteReads(AppContext &context);
