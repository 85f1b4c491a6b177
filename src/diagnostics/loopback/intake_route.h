#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"
#include "diagnostics/loopback/local_intake_handling.h"

#include <QPointer>

// The server's answer on "/artifacts" and below: the ping, the intake itself and the saved
// page. Served whether or not the debug mirror is attached, without the write token. Decoding
// happens here, on the server's thread; the intake answers on the main thread.
class IntakeRoute final : public DebugHTTPRouteHandling
{
public:
    explicit IntakeRoute(LocalIntakeHandling *intake);

    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override;

    // The server's own origin ("http://127.0.0.1:8765"), empty while it has none.
    static QString intakeOrigin(const DebugHTTPServer &server);
    static IntakeRequestHead headOf(const DebugHTTPRequest &request);

private:
    // Read on the main thread only.
    const QPointer<LocalIntakeHandling> m_intake;
};
