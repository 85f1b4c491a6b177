#pragma once

#include "diagnostics/loopback/debug_http_route_handling.h"
#include "diagnostics/relay/debug_take.h"
#include "diagnostics/relay/debug_take_history.h"
#include "tallowin_kit/clock.h"

#include <QString>

#include <memory>
#include <variant>

class DebugCastPagesRoute;
class DebugMirror;

// "/export", "/takes" and below on the loopback server: a take made now from the mirror's
// events or the open room's server history, saved and named; the saved takes listed and read
// back; the takes folder shown in the file manager. Routing, saving and replies on the server's
// thread; composing takes and showing the folder on the main thread.
class DebugTakesRouter final
    : public DebugHTTPRouteHandling
    , public std::enable_shared_from_this<DebugTakesRouter>
{
public:
    // The answer to a saved export.
    struct ExportReply
    {
        bool ok = true;
        QString name;
        QString path;
        qsizetype events = 0;
        bool capped = false;
        QByteArray toJSON() const;
    };
    struct ExportFailure
    {
        bool ok = false;
        QString error;
        QByteArray toJSON() const;
    };
    // What an export's main-thread work hands back to the server's thread.
    struct ExportTake
    {
        DebugTake take;
        bool capped = false;
    };
    struct ExportFailed
    {
        QString status;
        QString message;
    };
    using ExportOutcome = std::variant<ExportTake, ExportFailed>;

    // The mirror gives the events, the room, the API and the object names; the pages route the
    // cast and its avatar pictures. Both outlive the router. Main thread.
    DebugTakesRouter(DebugMirror &mirror, DebugCastPagesRoute &castPages,
                     const TallowinKit::Clock &clock);

    // Server thread.
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override;
    void routeTakes(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                    DebugHTTPServer &server);

    // Main thread: the take the export asks for, or why there is none.
    QCoro::Task<ExportOutcome> runExport(bool history);
    // Main thread: the current room's take of the mirror's newest 2000 events.
    QCoro::Task<DebugTake> composeMirrorTake();
    // Server thread: saves the take and answers, or answers the failure.
    void finishExport(const ExportOutcome &outcome, const DebugHTTPConnection &connection,
                      DebugHTTPServer &server);
    // Main thread: the takes folder selected in the file manager (its ShowItems over D-Bus),
    // else opened.
    void revealTakesFolder();

    // What a history export reads, for the relay's history request too. Main thread.
    DebugTakeHistory::Sources historySources() const;

    // Where takes are saved, listed and read; the program's takes folder unless a test sets
    // one. Set before the server serves.
    QString folder;

private:
    DebugMirror &m_mirror;
    DebugCastPagesRoute &m_castPages;
    const TallowinKit::Clock &m_clock;
};
