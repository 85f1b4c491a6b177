#pragma once

#include "diagnostics/loopback/debug_cast_member.h"
#include "diagnostics/loopback/debug_http_route_handling.h"
#include "foundation/hook.h"

#include <QByteArray>
#include <QHash>
#include <QImage>

#include <memory>
#include <optional>

// "/broadcast", "/viewer", "/cast" and the avatar pictures below "/cast/avatar/", "GET" only.
// The page texts are answered on the server's thread; the cast and the avatars are read on the
// main thread, through hooks the composition root fills (the roster and persona store, and the
// program's avatar pictures, live above this area).
class DebugCastPagesRoute final
    : public DebugHTTPRouteHandling
    , public std::enable_shared_from_this<DebugCastPagesRoute>
{
public:
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override;

    // Main thread: the cast of the selected workspace (none without one).
    Hook<QList<DebugCastMember>()> currentCast;
    // Main thread: the program's picture of avatar 1 to 8; a null image when it has none.
    Hook<QImage(int)> avatarPicture;

    // Main thread: the avatar as PNG bytes, converted once per number and kept; none outside
    // 1 to 8 or when the picture cannot be had (asked again next time).
    std::optional<QByteArray> castAvatarPNG(int index);

private:
    // Main thread only.
    QHash<int, QByteArray> m_avatarCache;
};
