#pragma once

#include "diagnostics/diagnostics_services.h"

class AppContext;

// What the diagnostics read of the areas built after them, each read through the context at its
// call: the Rooms selection the injector reads, the debug mirror's dispatch lifecycle records,
// in-process model turns, object namings of the selected workspace and API client, the
// loopback server's room and team endpoints, and the loopback pages' cast.
DiagnosticsServices::Reaches diagnosticsReaches(AppContext &context);
