#pragma once

#include "diagnostics/loopback/debug_http_connection.h"
#include "diagnostics/loopback/debug_http_request.h"

class DebugHTTPServer;

// A part of the loopback server's paths answered by another component: the artifact intake,
// the cast and page handler, the takes. Called on the server's thread with a request read in
// full and past the Host check; it answers through the server's sendResponse or sendJSON,
// and reaches the main thread through callOnMainThread.
class DebugHTTPRouteHandling
{
public:
    virtual ~DebugHTTPRouteHandling() = default;
    virtual void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                        DebugHTTPServer &server)
        = 0;
};

// What a path family answers before its handler is built: "GET" gets 404 "not found\n",
// every other method 405 "unsupported\n".
class DebugHTTPNotServedRoute : public DebugHTTPRouteHandling
{
public:
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override;
};
