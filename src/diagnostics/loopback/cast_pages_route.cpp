/*
 * Answers the requests for the cast pages, the cast list and the avatar pictures. The two page
 * texts are sent at once, while the cast and the avatars go through callOnMainThread, with one
 * function that does the work and a second that sends its result. Paths are tried in turn, and
 * what matches none gets a 404.
 */
#include "diagnostics/loopback/cast_pages_route.h"

#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/loopback_pages.h"
#include "diagnostics/loopback/viewer_page.h"

#include <QBuffer>
#include <QPointer>

namespace {

const QString castPath = QStringLiteral("/cast");

// The text is sent as UTF-8, which must agree with the charset in the content type.
DebugHTTPResponse page(const QString &text)
{
    return {
        QStringLiteral("200 OK"), QStringLiteral("text/html; charset=utf-8"), text.toUtf8(), {}};
}

} // namespace

std::optional<QByteArray> DebugCastPagesRoute::castAvatarPNG(int index)
{
    // The cache can be asked before the range is checked, because only numbers from 1 to 8 are
    // ever stored.
    const auto cached = m_avatarCache.constFind(index);
    if (cached != m_avatarCache.cend())
        return *cached;
    if (index < 1 || index > 8)
        return std::nullopt;
    const QImage picture = avatarPicture(index);
    if (picture.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    // Stored only after the picture was encoded in full, so a failed attempt leaves no entry that
    // would block a later one.
    m_avatarCache.insert(index, bytes);
    return bytes;
}

void DebugCastPagesRoute::handle(const DebugHTTPConnection &connection,
                                 const DebugHTTPRequest &request, DebugHTTPServer &server)
{
    // The method is tested before the path, so a "POST" to an unknown path gets 405, not 404.
    if (request.method != QStringLiteral("GET")) {
        server.sendResponse(connection,
                            DebugHTTPResponse::plainText(QStringLiteral("405 Method Not Allowed"),
                                                         "unsupported\n"));
        return;
    }
    const QString &path = request.path;
    if (path == QStringLiteral("/broadcast")) {
        server.sendResponse(connection, page(broadcastPageHTML()));
        return;
    }
    if (path == QStringLiteral("/viewer")) {
        server.sendResponse(connection, page(viewerPageHTML()));
        return;
    }
    // The main-thread work keeps the route alive should the server drop it meanwhile.
    if (path == castPath) {
        // shared_from_this needs the route to be held by a shared_ptr, or it throws. The reply
        // captures the server by reference, so the server must still exist when the reply runs.
        server.callOnMainThread<QJsonValue>(
            connection,
            [self = shared_from_this()]() -> QCoro::Task<QJsonValue> {
                co_return castJSON(self->currentCast());
            },
            [&server](const DebugHTTPConnection &to, QJsonValue rows) {
                server.sendJSON(to, rows);
            });
        return;
    }
    // A number outside 1 to 8 gives no index, so "/cast/avatar/9.png" ends at the general "not
    // found" below; "no avatar" is the answer when the number is good but there is no picture.
    if (const std::optional<int> index = castAvatarIndex(path)) {
        server.callOnMainThread<std::optional<QByteArray>>(
            connection,
            [self = shared_from_this(),
             number = *index]() -> QCoro::Task<std::optional<QByteArray>> {
                co_return self->castAvatarPNG(number);
            },
            [&server](const DebugHTTPConnection &to, std::optional<QByteArray> png) {
                if (png)
                    server.sendResponse(
                        to, {QStringLiteral("200 OK"), QStringLiteral("image/png"), *png, {}});
                else
                    server.sendResponse(to,
                                        DebugHTTPResponse::plainText(
                                            QStringLiteral("404 Not Found"), "no avatar\n"));
            });
        return;
    }
    server.sendResponse(
        connection, DebugHTTPResponse::plainText(QStringLiteral("404 Not Found"), "not found\n"));
}
