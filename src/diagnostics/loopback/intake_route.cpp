/*
 * Answers the artifact paths: a ping, the posted intake and the page shown after it. A post is
 * decoded at once into a request or a refusal, and either result travels through replyToIntake to
 * the intake object, whose answer comes back to be written to the same connection. The server and
 * the intake are held by weak pointers on this way, because either may be gone by the time its
 * turn comes.
 */
#include "diagnostics/loopback/intake_route.h"

#include "diagnostics/loopback/debug_http_server.h"

namespace {

DebugHTTPResponse intakeWritten(const LocalIntakeResponse &answer)
{
    return {answer.status, answer.contentType, answer.body, answer.extraHeaders};
}

// JSON whatever the client asked for; used when the intake object no longer exists.
LocalIntakeResponse intakeNotReady()
{
    return intakeJSONResponse(
        QStringLiteral("503 Service Unavailable"),
        QJsonObject {{QStringLiteral("ok"), false}, {QStringLiteral("error"), "intake not ready"}});
}

void replyToIntake(const DebugHTTPConnection &connection, DebugHTTPServer &server,
                   std::function<QCoro::Task<LocalIntakeResponse>()> work)
{
    QPointer<DebugHTTPServer> weak(&server);
    server.callOnMainThread<LocalIntakeResponse>(
        connection, std::move(work),
        [weak](const DebugHTTPConnection &connection, LocalIntakeResponse answer) {
            // The server may have been destroyed while the intake was working; the answer is then
            // dropped.
            if (weak)
                weak->sendResponse(connection, intakeWritten(answer));
        });
}

// Coroutines of their own, with their arguments in their frames: a lambda's captures would
// die with the lambda while the answer is still awaited.
QCoro::Task<LocalIntakeResponse> intakeAnswer(QPointer<LocalIntakeHandling> intake,
                                              IntakeDecoding decoding, bool wantsJSON)
{
    if (!intake)
        co_return intakeNotReady();
    co_return co_await intake->handleIntake(std::move(decoding), wantsJSON);
}

QCoro::Task<LocalIntakeResponse> savedPageAnswer(QPointer<LocalIntakeHandling> intake,
                                                 QString receipt)
{
    if (!intake)
        co_return intakeNotReady();
    co_return co_await intake->savedPage(std::move(receipt));
}

} // namespace

IntakeRoute::IntakeRoute(LocalIntakeHandling *intake)
    : m_intake(intake)
{ }

QString IntakeRoute::intakeOrigin(const DebugHTTPServer &server)
{
    const std::optional<QUrl> url = server.boundURL();
    // port() is -1 for a URL without one. An empty result matches no origin in
    // isIntakeOriginAllowed, so until the server has an address, a page with an ordinary web
    // origin is refused.
    if (!url || url->host().isEmpty() || url->port() < 0)
        return {};
    const QString scheme = url->scheme().isEmpty() ? QStringLiteral("http") : url->scheme();
    // Put together from parts so that a path or a trailing slash drops out; a browser's Origin
    // header has neither, and the comparison is between whole strings.
    return scheme + QStringLiteral("://") + url->host() + u':' + QString::number(url->port());
}

IntakeRequestHead IntakeRoute::headOf(const DebugHTTPRequest &request)
{
    return {request.header(QStringLiteral("origin")),
            request.header(QStringLiteral("content-type")),
            request.header(QStringLiteral("x-intake-token"))};
}

void IntakeRoute::handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                         DebugHTTPServer &server)
{
    const QString &method = request.method;
    const QString &path = request.path;
    if (method == u"GET" && path == u"/artifacts/ping") {
        // Open to every origin, so a page opened from a file can read whether Send works.
        server.sendResponse(
            connection,
            {QStringLiteral("204 No Content"),
             QStringLiteral("text/plain"),
             {},
             {{QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*")}}});
        return;
    }
    if (method == u"POST" && path == u"/artifacts") {
        // A refusal is not answered here: handleIntake() turns it into the answer, as JSON or as
        // text.
        IntakeDecoding decoding
            = parseIntakeRequest(headOf(request), request.body, intakeOrigin(server));
        const bool wantsJSON = request.wantsJSON();
        replyToIntake(connection, server,
                      [intake = m_intake, decoding = std::move(decoding), wantsJSON] {
                          // Captures are const in a lambda that is not mutable, so this copies the
                          // decoding into the coroutine's frame.
                          return intakeAnswer(intake, decoding, wantsJSON);
                      });
        return;
    }
    if (method == u"GET" && path == u"/artifacts/saved"
        && request.query.contains(QStringLiteral("receipt"))) {
        const QString receipt = request.query.value(QStringLiteral("receipt"));
        replyToIntake(connection, server,
                      [intake = m_intake, receipt] { return savedPageAnswer(intake, receipt); });
        return;
    }
    // Whatever matched nothing above ends here, so a GET of "/artifacts" or of the saved page
    // without a receipt gets 404, and a POST to "/artifacts/saved" gets 405.
    if (method == u"GET")
        server.sendResponse(
            connection,
            DebugHTTPResponse::plainText(QStringLiteral("404 Not Found"), "not found\n"));
    else
        server.sendResponse(connection,
                            DebugHTTPResponse::plainText(QStringLiteral("405 Method Not Allowed"),
                                                         "unsupported\n"));
}
