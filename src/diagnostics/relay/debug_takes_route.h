#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"

// The take export and take files on the loopback server ("/export", "/takes" and below), which
// the relay and takes answer once built; until then none is served.
class DebugTakesRoute : public DebugHTTPNotServedRoute
{
};
