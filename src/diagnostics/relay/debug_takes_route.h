#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"

// What "/export", "/takes" and below answer on a server without a takes router (the program
// installs DebugTakesRouter): none is served.
class DebugTakesRoute : public DebugHTTPNotServedRoute
{
};
