/*
 * Serves takes over the loopback server: exporting one, listing the saved ones, reading one back
 * and showing their folder. An export starts on the server's thread, moves to the main thread
 * where `runExport` builds a take or a failure, and returns to the server's thread where
 * `finishExport` saves and answers. Reading a take passes through the main thread to a worker,
 * while the listing is made in place. Work that comes back to the router holds it by weak pointer,
 * so the router must be owned by a shared pointer. The folder is read from several threads without
 * a lock, which works because it is set before serving starts.
 */
#include "diagnostics/relay/debug_takes_router.h"

#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/relay/debug_take_store.h"

#include <QCoroFuture>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QJsonArray>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString exportPath = QStringLiteral("/export");
const QString takesPath = QStringLiteral("/takes");
const QString takesPrefix = QStringLiteral("/takes/");
const QString openPath = QStringLiteral("/takes/open");

// Nothing is escaped here, so a message holding a quote or a backslash would break the JSON. Text
// from the file system goes through `ExportFailure` instead.
DebugHTTPResponse failureResponse(const QString &status, const QString &message)
{
    // The messages are fixed texts of our own, written as they are.
    return DebugHTTPResponse::json(
        status, QByteArrayLiteral("{\"ok\":false,\"error\":\"") + message.toUtf8() + "\"}");
}

// Names one of the two `read` overloads, as `QtConcurrent::run` could not choose between them from
// the bare name.
std::optional<QByteArray> readTake(const QString &name, const QString &folder)
{
    return DebugTakeStore::read(name, folder);
}

// The parameters are the frame's own copies; the work is a plain function, as a capturing
// lambda made inside a co_await is destroyed twice by some compilers.
QCoro::Task<std::optional<QByteArray>> readOffThread(QString name, QString folder)
{
    // The worker gets its own copies of both strings. The main thread is free while the file is
    // read, and the coroutine resumes once the future finishes.
    co_return co_await QtConcurrent::run(readTake, name, folder);
}

} // namespace

QByteArray DebugTakesRouter::ExportReply::toJSON() const
{
    return debugOrderedJSONObject({{QStringLiteral("ok"), ok},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("path"), path},
                                   {QStringLiteral("events"), qint64(events)},
                                   {QStringLiteral("capped"), capped}});
}

QByteArray DebugTakesRouter::ExportFailure::toJSON() const
{
    return debugOrderedJSONObject({{QStringLiteral("ok"), ok}, {QStringLiteral("error"), error}});
}

// The folder is only named here, not created; the first save creates it. Takes can be listed
// before that, which gives an empty list.
DebugTakesRouter::DebugTakesRouter(DebugMirror &mirror, DebugCastPagesRoute &castPages,
                                   const TallowinKit::Clock &clock)
    : folder(DebugTakeStore::takesFolder())
    , m_mirror(mirror)
    , m_castPages(castPages)
    , m_clock(clock)
{ }

void DebugTakesRouter::handle(const DebugHTTPConnection &connection,
                              const DebugHTTPRequest &request, DebugHTTPServer &server)
{
    routeTakes(connection, request, server);
}

void DebugTakesRouter::routeTakes(const DebugHTTPConnection &connection,
                                  const DebugHTTPRequest &request, DebugHTTPServer &server)
{
    const bool get = request.method == QLatin1String("GET");
    const bool post = request.method == QLatin1String("POST");
    const QString &path = request.path;
    if (get && path == exportPath) {
        // An export writes a file and may make hundreds of signed-in requests: never for a page
        // of another site.
        if (server.isCrossSiteRequest(request)) {
            // Refused before any main-thread work is queued, so a refused request neither reads
            // the room nor writes a file.
            server.sendResponse(connection,
                                failureResponse(QStringLiteral("403 Forbidden"),
                                                QStringLiteral("cross-site request refused")));
            return;
        }
        // Any other value, or no "source" at all, exports the mirror's events.
        const bool history
            = request.query.value(QStringLiteral("source")) == QLatin1String("history");
        // A queued export does not keep the router alive. If the router has gone before the main
        // thread gets to it, the weak pointer fails to lock and the outcome is the 503 below.
        const std::weak_ptr<DebugTakesRouter> weak = weak_from_this();
        DebugHTTPServer *target = &server;
        server.callOnMainThread<ExportOutcome>(
            connection,
            [weak, history]() -> QCoro::Task<ExportOutcome> {
                const std::shared_ptr<DebugTakesRouter> self = weak.lock();
                if (!self)
                    co_return ExportFailed {QStringLiteral("503 Service Unavailable"),
                                            QStringLiteral("no app context attached")};
                ExportOutcome outcome = co_await self->runExport(history);
                co_return outcome;
            },
            [weak, target](const DebugHTTPConnection &answered, ExportOutcome outcome) {
                if (const std::shared_ptr<DebugTakesRouter> self = weak.lock())
                    self->finishExport(outcome, answered, *target);
            });
        return;
    }
    // Done on the server's thread, since listing takes the name, size and time of each file and
    // not its content. A folder that cannot be read answers an empty array, not an error.
    if (get && path == takesPath) {
        QJsonArray entries;
        for (const DebugTakeStore::Entry &entry : DebugTakeStore::list(folder))
            entries.append(entry.toJson());
        server.sendJSON(connection, entries);
        return;
    }
    // "/takes/open" also starts with this prefix, and only the method tells the two apart: a GET
    // of it asks for a take named "open", which the name check refuses, so it answers 404.
    if (get && path.startsWith(takesPrefix)) {
        // Read on a worker: a take is a whole file from outside, and the server thread serves
        // every route, the intake's included.
        const QString name = path.mid(takesPrefix.size());
        // The name and the folder are copied into the work, so this read needs neither the request
        // nor the router once it is queued.
        const QString from = folder;
        DebugHTTPServer *target = &server;
        server.callOnMainThread<std::optional<QByteArray>>(
            connection, [name, from] { return readOffThread(name, from); },
            [target](const DebugHTTPConnection &answered, std::optional<QByteArray> bytes) {
                // A refused name, a missing file, one too large and one that cannot be read all
                // give the same 404, so the caller learns nothing about which it was.
                if (bytes)
                    target->sendResponse(answered,
                                         DebugHTTPResponse::json(QStringLiteral("200 OK"), *bytes));
                else
                    target->sendResponse(answered,
                                         failureResponse(QStringLiteral("404 Not Found"),
                                                         QStringLiteral("no such take")));
            });
        return;
    }
    if (post && path == openPath) {
        // Opening a window acts on the user's desktop, so it asks for the write token, where an
        // export only refuses cross-site requests.
        if (!server.hasWriteToken(request)) {
            server.sendResponse(
                connection,
                failureResponse(QStringLiteral("403 Forbidden"),
                                QStringLiteral("missing or invalid X-Debug-Token header")));
            return;
        }
        const std::weak_ptr<DebugTakesRouter> weak = weak_from_this();
        // Queued to the thread the server object lives in, as the D-Bus and desktop calls belong
        // on the main thread. With the server as context, the call is dropped if the server is
        // destroyed first.
        QMetaObject::invokeMethod(
            &server,
            [weak] {
                if (const std::shared_ptr<DebugTakesRouter> self = weak.lock())
                    self->revealTakesFolder();
            },
            Qt::QueuedConnection);
        // Sent without waiting for the queued call: "ok" means the request was accepted, not that
        // a file manager appeared.
        server.sendResponse(
            connection,
            DebugHTTPResponse::json(QStringLiteral("200 OK"), QByteArrayLiteral("{\"ok\":true}")));
        return;
    }
    // Reached by every other pairing of method and path, so a POST to "/export" gets 405, and so
    // does an unknown path routed here.
    server.sendResponse(connection,
                        DebugHTTPResponse::plainText(QStringLiteral("405 Method Not Allowed"),
                                                     QByteArrayLiteral("unsupported\n")));
}

// The lambdas hold pointers to the mirror and the pages route, not to this router. A copy of the
// sources may therefore outlive the router, but not those two. Each call asks them afresh, so a
// long export sees the cast as it is at that moment.
DebugTakeHistory::Sources DebugTakesRouter::historySources() const
{
    DebugMirror *mirror = &m_mirror;
    DebugCastPagesRoute *castPages = &m_castPages;
    DebugTakeHistory::Sources sources;
    sources.apiContext = [mirror] { return mirror->historyAPIAccess(); };
    sources.currentCast = [castPages] { return castPages->currentCast(); };
    sources.lookups.resolveName
        = [mirror](QString objectId) { return mirror->sources.objectNaming(std::move(objectId)); };
    sources.lookups.avatarPNG
        = [castPages](int avatar) { return castPages->castAvatarPNG(avatar); };
    return sources;
}

QCoro::Task<DebugTakesRouter::ExportOutcome> DebugTakesRouter::runExport(bool history)
{
    // `capped` can be true only for a history export, where it is taken from the history result.
    if (!history) {
        DebugTake take = co_await composeMirrorTake();
        co_return ExportTake {std::move(take), false};
    }
    // Without an injector the room stays default-constructed and is still passed on;
    // `exportHistory` decides what that means, and its failure becomes the answer.
    DebugCurrentRoom room;
    if (DebugInjector *injector = m_mirror.injector())
        room = co_await injector->currentRoom();
    const QDateTime exportedAt = m_clock.now();
    // Awaited with names only (GCC 12 destroys temporaries of a co_await twice).
    const DebugTakeHistory::Sources sources = historySources();
    DebugTakeHistory::Outcome outcome
        = co_await DebugTakeHistory::exportHistory(sources, room, exportedAt);
    // The pointer is not const so that the take can be moved out of the outcome instead of copied.
    if (DebugTakeHistory::Result *result = std::get_if<DebugTakeHistory::Result>(&outcome))
        co_return ExportTake {std::move(result->take), result->capped};
    // A missing app is the server's state and gives 503; every other named failure gives 400. An
    // outcome that is neither a result nor a named failure falls through to the 502 below.
    if (const auto *failure = std::get_if<DebugTakeHistory::Failure>(&outcome)) {
        if (*failure == DebugTakeHistory::Failure::NoApp)
            co_return ExportFailed {QStringLiteral("503 Service Unavailable"),
                                    DebugTakeHistory::failureText(*failure)};
        co_return ExportFailed {QStringLiteral("400 Bad Request"),
                                DebugTakeHistory::failureText(*failure)};
    }
    co_return ExportFailed {QStringLiteral("502 Bad Gateway"),
                            QStringLiteral("could not read room history")};
}

// The cast is read before the first await and the events after the room is known, so the three are
// not one snapshot: an event logged while the room is being fetched can still be in the take.
QCoro::Task<DebugTake> DebugTakesRouter::composeMirrorTake()
{
    // Every await takes names only (GCC 12 destroys temporaries of a co_await twice).
    const QList<DebugCastMember> cast = m_castPages.currentCast();
    DebugCurrentRoom room;
    if (DebugInjector *injector = m_mirror.injector())
        room = co_await injector->currentRoom();
    const QString source = QStringLiteral("mirror");
    const std::optional<QString> anyKind;
    const std::optional<QString> anyAgent;
    const int limit = 2000;
    QList<DebugEvent> events = co_await m_mirror.logEvents(source, anyKind, anyAgent, limit);
    const QDateTime exportedAt = m_clock.now();
    // The same lookups as a history export uses, so both kinds of take resolve object names and
    // avatars alike.
    const DebugTakeLookups lookups = historySources().lookups;
    const QMap<QString, QString> noNames;
    const QSet<QString> noLinkedScopes;
    const bool history = false;
    DebugTake take = co_await DebugTake::compose(lookups, room, cast, events, noNames, exportedAt,
                                                 noLinkedScopes, history);
    co_return take;
}

// The file is written here, on the server's thread, before the answer goes out, so a 200 means the
// take is already in the folder under the name given.
void DebugTakesRouter::finishExport(const ExportOutcome &outcome,
                                    const DebugHTTPConnection &connection, DebugHTTPServer &server)
{
    if (const ExportFailed *failed = std::get_if<ExportFailed>(&outcome)) {
        server.sendResponse(connection, failureResponse(failed->status, failed->message));
        return;
    }
    const ExportTake &made = std::get<ExportTake>(outcome);
    const DebugTakeStore::SaveResult saved = DebugTakeStore::save(made.take, folder);
    if (const DebugTakeStore::Saved *file = std::get_if<DebugTakeStore::Saved>(&saved)) {
        const ExportReply reply {true, file->name, file->path, made.take.events.size(),
                                 made.capped};
        server.sendResponse(connection,
                            DebugHTTPResponse::json(QStringLiteral("200 OK"), reply.toJSON()));
        return;
    }
    // The description is the file system's own text and may hold quotes, so it is built as a JSON
    // value rather than pasted in by `failureResponse`.
    const ExportFailure failure {false,
                                 QStringLiteral("could not write take: ")
                                     + std::get<DebugTakeStore::SaveError>(saved).description};
    server.sendResponse(
        connection,
        DebugHTTPResponse::json(QStringLiteral("500 Internal Server Error"), failure.toJSON()));
}

// The call is asynchronous, so a slow or missing file manager does not hold up the main thread.
// The folder is copied for the callback, which may run after the router has gone.
void DebugTakesRouter::revealTakesFolder()
{
    const QString shown = folder;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not paths, and a startup id, which is left empty.
    call << QStringList {QUrl::fromLocalFile(shown).toString()} << QString();
    // The watcher has no parent and owns itself: it deletes itself in its own handler, on success
    // and on error.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [shown](QDBusPendingCallWatcher *done) {
                         // No file manager on the bus: the folder opened as a place.
                         if (done->isError())
                             QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
                         done->deleteLater();
                     });
}
