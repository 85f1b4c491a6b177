// The viewer page plays a take the real takes routes export from the room's history on the
// stand-in, in headless Chromium over the real loopback server and mirror.
#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/relay/debug_takes_router.h"
#include "rooms/work_packages_service.h"

#include "event_log.h"
#include "headless_chromium.h"
#include "mirror_on_server.h"
#include "stand_in_client.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace takes_viewer_test {

namespace {

using TestSupport::runTask;

constexpr quint16 rangeBase = 24620;

QImage face(const QColor &color)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(color.darker(260));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(22, 18, 52, 52));
    painter.drawRoundedRect(QRectF(14, 66, 68, 40), 20, 20);
    return image;
}

DebugCastMember castRow(const QString &id, const QString &name, const QString &color, int avatar)
{
    DebugCastMember row;
    row.agentId = id;
    row.name = name;
    row.role = QStringLiteral("Builder");
    row.colorHex = color;
    row.avatar = avatar;
    row.online = true;
    return row;
}

TEST(TakesViewer, TheViewerPlaysATakeExportedFromTheRoomsHistory)
{
    TestSupport::StandInClient standIn;
    ASSERT_TRUE(standIn.cloud);
    LoopbackTesting::MirrorOnServer server(rangeBase, 4);
    LoopbackTesting::InjectorDouble injector;
    const auto castPages = std::make_shared<DebugCastPagesRoute>();
    castPages->currentCast = [] {
        return QList<DebugCastMember> {castRow("ada", "Ada", "#F5B31E", 1),
                                       castRow("nova", "Nova", "#B4E22E", 2)};
    };
    castPages->avatarPicture
        = [](int n) { return face(n == 1 ? QColor("#F5B31E") : QColor("#B4E22E")); };
    const auto router = std::make_shared<DebugTakesRouter>(server.mirror, *castPages, server.clock);
    QTemporaryDir takes;
    router->folder = takes.path();
    server.intake.server().setPagesRoute(castPages);
    server.intake.server().setTakesRoute(router);

    APIWorkPackagesService rooms(*standIn.client, standIn.ws);
    const auto created = runTask(rooms.create({.objective = "Ship the hero", .name = "Launch"}));
    ASSERT_TRUE(created && *created);
    const QString room = (*created)->id;
    const QList<std::pair<QString, QString>> lines {{"ada", "Starting on the hero section."},
                                                    {"nova", "I'll take the copy."},
                                                    {"ada", "Hero layout is in review."},
                                                    {"nova", "Copy is done. Shipping."}};
    LocalCloud::CloudState &state = standIn.cloud->state();
    for (const auto &[agent, text] : lines) {
        standIn.clock.advance(std::chrono::seconds(2));
        state.area<LocalCloud::EventLog>().append(state, standIn.ws,
                                                  {.topic = "agent",
                                                   .type = "agent.message",
                                                   .payload = QJsonObject {{"text", text}},
                                                   .subjectObjectId = room,
                                                   .source = agent,
                                                   .actorId = agent});
    }
    server.mirror.sources.api
        = [&standIn] { return static_cast<APIClient *>(standIn.client.get()); };
    injector.workspace = standIn.ws;
    injector.room.kind = QStringLiteral("room");
    injector.room.roomId = room;
    injector.room.name = QStringLiteral("Launch");
    injector.room.selectedTeam = QStringList {"ada", "nova"};
    server.mirror.setInjector(&injector);
    const quint16 port = server.start();
    ASSERT_NE(port, 0);

    TestSupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(1280, 720);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    ASSERT_TRUE(page->navigate(server.url("/viewer?export=history")));
    ASSERT_TRUE(page->waitFor("P.st === 'playing' || P.st === 'ended'"))
        << page->lastError().toStdString();
    EXPECT_TRUE(page->evaluate("location.search")
                    .value_or(QJsonValue())
                    .toString()
                    .startsWith("?take=take-launch-history-"));
    EXPECT_EQ(page->evaluate("document.getElementById('room').textContent")
                  .value_or(QJsonValue())
                  .toString(),
              "Launch · history");
    ASSERT_TRUE(page->advanceVirtualTime(9000));
    ASSERT_TRUE(page->waitFor("P.st === 'ended'"));
    // The four lines and the room's own creation, which is in its history too.
    EXPECT_EQ(page->evaluate("P.idx").value_or(QJsonValue()).toInt(), 5);
    EXPECT_TRUE(page->evaluate("document.getElementById('feed').textContent")
                    .value_or(QJsonValue())
                    .toString()
                    .contains("Copy is done. Shipping."));
    EXPECT_TRUE(page->waitFor("[...document.images].every((i) => i.complete)"));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-viewer-history-take.png"));
}

} // namespace

} // namespace takes_viewer_test
