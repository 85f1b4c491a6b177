#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"

// The cast, the broadcast overlay and the take viewer on the loopback server ("/broadcast",
// "/viewer", "/cast" and below), answered once those pages are built; until then none is
// served.
class DebugPagesRoute : public DebugHTTPNotServedRoute
{
};
