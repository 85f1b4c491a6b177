#pragma once

#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "loopback_mirror_double.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace LoopbackTesting {

// A square picture of one colour per avatar number, as the program's pictures would be.
inline QImage flatAvatar(int index)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor::fromHsv((index * 40) % 360, 160, 220));
    return picture;
}

// The loopback server on 127.0.0.1 with a mirror double attached and the cast and pages
// handler installed, its cast and pictures given by the test.
class PagesServer
{
public:
    // `portCount` ports from `firstPort`: as many as the fixture's tests that may run at once.
    explicit PagesServer(quint16 firstPort, quint16 portCount = 4)
    {
        DebugHTTPServer::Options options;
        options.firstPort = firstPort;
        options.portCount = portCount;
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        route->currentCast = [this] { return cast; };
        route->avatarPicture = [this](int index) {
            ++pictureCalls;
            return index == missingPicture ? QImage() : flatAvatar(index);
        };
        server->setPagesRoute(route);
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        TestSupport::waitUntil([&] { return ready.has_value(); });
        if (ready && *ready)
            url = **ready;
        server->attachMirror(mirror.attachment());
        server->setProviders(mirror.providers());
    }
    quint16 port() const { return quint16(url.port()); }
    QUrl page(const QString &pathAndQuery) const { return url.resolved(QUrl(pathAndQuery)); }

    TestSupport::ManualClock clock;
    MirrorDouble mirror;
    std::shared_ptr<DebugCastPagesRoute> route = std::make_shared<DebugCastPagesRoute>();
    QList<DebugCastMember> cast;
    int missingPicture = -1;
    int pictureCalls = 0;
    std::unique_ptr<DebugHTTPServer> server;
    QUrl url;
};

inline DebugCastMember castRow(const QString &id, const QString &name, std::optional<int> avatar,
                               std::optional<QString> colorHex = std::nullopt,
                               std::optional<QString> role = std::nullopt)
{
    DebugCastMember row;
    row.agentId = id;
    row.name = name;
    row.avatar = avatar;
    row.colorHex = std::move(colorHex);
    row.role = std::move(role);
    row.online = true;
    return row;
}

} // namespace LoopbackTesting
