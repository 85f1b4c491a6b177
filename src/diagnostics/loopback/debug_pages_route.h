#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"

// What "/broadcast", "/viewer", "/cast" and below answer on a server that was given no cast
// and pages handler (DebugCastPagesRoute): none is served.
class DebugPagesRoute : public DebugHTTPNotServedRoute
{
};
