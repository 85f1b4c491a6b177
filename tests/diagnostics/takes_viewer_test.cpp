// The viewer page plays a take the real takes routes export from the room's history on the
// stand-in, and the dashboard lists the takes, exports the history and opens the takes folder,
// in headless Chromium over the real loopback server and mirror.
#include "diagnostics/loopback/cast_pages_route.h"
#include "diagnostics/relay/debug_takes_router.h"
#include "rooms/work_packages_service.h"

#include "event_log.h"
#include "headless_chromium.h"
#include "mirror_on_server.h"
#include "stand_in_client.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace takes_viewer_test {

namespace {

using TestSupport::runTask;

// Together with the 4 in the fixture, this keeps these tests clear of the viewer page tests, which
// take ports 24350 to 24361.
constexpr quint16 rangeBase = 24620;

QImage face(const QColor &color)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    // A factor of 260 divides the brightness by 2.6, so the drawn figure stands out against a dark
    // shade of its own hue.
    image.fill(color.darker(260));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(22, 18, 52, 52));
    // The rectangle reaches y = 106 in an image 96 pixels high, so its lower edge is clipped and
    // the shoulders run off the picture.
    painter.drawRoundedRect(QRectF(14, 66, 68, 40), 20, 20);
    return image;
}

// The id ties a row to the history: SetUp appends its lines with the same "ada" and "nova" as
// source and actor. The avatar number is what the avatarPicture callback is asked for.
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

// The file manager's D-Bus face, keeping what it was asked to show.
class FileManagerDouble final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells Qt the call was not handled, so any other method gets an error
        // reply and leaves no entry in shown.
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        // The first argument holds the URIs. A call without arguments yields an invalid variant,
        // hence an empty list, and adds nothing.
        shown << message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
    // Grows over all calls, so the folder test, which compares the whole list, also fails on a
    // second request.
    QStringList shown;
};

class TakesViewer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        castPages->currentCast = [] {
            return QList<DebugCastMember> {castRow("ada", "Ada", "#F5B31E", 1),
                                           castRow("nova", "Nova", "#B4E22E", 2)};
        };
        castPages->avatarPicture
            = [](int n) { return face(n == 1 ? QColor("#F5B31E") : QColor("#B4E22E")); };
        // A fresh temporary folder, so the dashboard starts with no takes, and its path is what
        // the file manager must later be asked to show.
        router->folder = takes.path();
        server.intake.server().setPagesRoute(castPages);
        server.intake.server().setTakesRoute(router);

        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created
            = runTask(rooms.create({.objective = "Ship the hero", .name = "Launch"}));
        // The result has two layers, and both must hold before the room's id is read through them.
        ASSERT_TRUE(created && *created);
        const QString room = (*created)->id;
        const QList<std::pair<QString, QString>> lines {{"ada", "Starting on the hero section."},
                                                        {"nova", "I'll take the copy."},
                                                        {"ada", "Hero layout is in review."},
                                                        {"nova", "Copy is done. Shipping."}};
        LocalCloud::CloudState &state = standIn.cloud->state();
        for (const auto &[agent, text] : lines) {
            // The clock moves before each append, so the four lines are two seconds apart and the
            // last comes eight seconds after the room was created.
            standIn.clock.advance(std::chrono::seconds(2));
            state.area<LocalCloud::EventLog>().append(state, standIn.ws,
                                                      {.topic = "agent",
                                                       .type = "agent.message",
                                                       .payload = QJsonObject {{"text", text}},
                                                       .subjectObjectId = room,
                                                       .source = agent,
                                                       .actorId = agent});
        }
        // The client is looked up at each call and stays owned by standIn, which is declared
        // before server and so outlives it.
        server.mirror.sources.api
            = [this] { return static_cast<APIClient *>(standIn.client.get()); };
        injector.workspace = standIn.ws;
        // The injector must name the room the lines were appended to, by the same id, or the
        // history export would look at another one.
        injector.room.kind = QStringLiteral("room");
        injector.room.roomId = room;
        injector.room.name = QStringLiteral("Launch");
        injector.room.selectedTeam = QStringList {"ada", "nova"};
        server.mirror.setInjector(&injector);
        // Zero counts as a failed start. The routes, the source and the injector are already in
        // place, so the first request finds them.
        ASSERT_NE(server.start(), 0);
        ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
        page = browser.openPage(1280, 720);
        ASSERT_TRUE(page) << browser.startError().toStdString();
    }
    // The dashboard fills its state and experts after it loads, which moves the takes panel
    // down: a click measured before that lands beside its button.
    bool openDashboard()
    {
        // As a developer opens it: the write token in the fragment, which is never sent.
        QUrl address = server.url("/");
        // Without a token the fragment is just "token=", and the page still loads.
        address.setFragment("token=" + server.mirror.writeToken().value_or(QString()));
        // The counts are of child elements, not of text, so the wait also ends on an empty folder,
        // where the "No takes yet." message is itself an element.
        return page->navigate(address)
            && page->waitFor("document.getElementById('stateSummary').children.length > 0 && "
                             "document.getElementById('consultExpert').children.length > 0 && "
                             "document.getElementById('takes').children.length > 0");
    }
    // A failed evaluation and a value that is not a string both come back as an empty string, so
    // numbers are read through evaluate directly.
    QString text(const QString &expression)
    {
        return page->evaluate(expression).value_or(QJsonValue()).toString();
    }
    // A real click of the mouse at the middle of the element.
    bool click(const QString &selector)
    {
        // The element is scrolled to the centre before it is measured, because mouse events take
        // viewport coordinates. The selector is pasted between single quotes and must not contain
        // one.
        const QJsonObject box
            = page->evaluate("(() => { const e = document.querySelector('" + selector
                             + "'); e.scrollIntoView({block: 'center'}); const r = "
                               "e.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y "
                               "+ r.height / 2}; })()")
                  .value_or(QJsonValue())
                  .toObject();
        // The browser makes a click out of a press and a release at the same point, so both are
        // sent, in this order.
        for (const char *type : {"mousePressed", "mouseReleased"}) {
            if (!page->connection().call(QStringLiteral("Input.dispatchMouseEvent"),
                                         QJsonObject {{"type", type},
                                                      {"x", box.value("x")},
                                                      {"y", box.value("y")},
                                                      {"button", "left"},
                                                      {"clickCount", 1}}))
                return false;
        }
        return true;
    }

    TestSupport::StandInClient standIn;
    LoopbackTesting::MirrorOnServer server {rangeBase, 4};
    LoopbackTesting::InjectorDouble injector;
    const std::shared_ptr<DebugCastPagesRoute> castPages = std::make_shared<DebugCastPagesRoute>();
    // Built from server and castPages in its initialiser, so it has to stay declared after both.
    const std::shared_ptr<DebugTakesRouter> router
        = std::make_shared<DebugTakesRouter>(server.mirror, *castPages, server.clock);
    QTemporaryDir takes;
    TestSupport::HeadlessChromium browser;
    // Declared after browser, so the page is closed before the browser that owns its tab goes
    // away.
    std::unique_ptr<TestSupport::ChromiumPage> page;
};

TEST_F(TakesViewer, TheViewerPlaysATakeExportedFromTheRoomsHistory)
{
    ASSERT_TRUE(page->navigate(server.url("/viewer?export=history")));
    // An exported take starts by itself and page time still runs freely here, so the poll may
    // first see it already ended.
    ASSERT_TRUE(page->waitFor("P.st === 'playing' || P.st === 'ended'"))
        << page->lastError().toStdString();
    EXPECT_TRUE(text("location.search").startsWith("?take=take-launch-history-"));
    EXPECT_EQ(text("document.getElementById('room').textContent"), "Launch · history");
    // Nine seconds of page time cover the eight seconds from the room's creation to the last line.
    ASSERT_TRUE(page->advanceVirtualTime(9000));
    ASSERT_TRUE(page->waitFor("P.st === 'ended'"));
    // The four lines and the room's own creation, which is in its history too.
    EXPECT_EQ(page->evaluate("P.idx").value_or(QJsonValue()).toInt(), 5);
    EXPECT_TRUE(
        text("document.getElementById('feed').textContent").contains("Copy is done. Shipping."));
    EXPECT_TRUE(page->waitFor("[...document.images].every((i) => i.complete)"));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-viewer-history-take.png"));
}

TEST_F(TakesViewer, TheDashboardListsTheTakesExportsTheHistoryAndOpensTheFolder)
{
    FileManagerDouble fileManager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so no call can reach the name while nothing
    // answers at the path. Registering the name fails if a running file manager already owns it.
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));

    ASSERT_TRUE(openDashboard());
    ASSERT_TRUE(page->waitFor("document.getElementById('takes').textContent === 'No takes yet.'"));
    ASSERT_TRUE(click("#exportHistory"));
    ASSERT_TRUE(page->waitFor("location.pathname === '/viewer' && "
                              "location.search.startsWith('?take=take-launch-history-')"));
    // Kept from the address so that the dashboard's link can be compared with the exact name of
    // the export.
    const QString name = text("new URLSearchParams(location.search).get('take')");

    // The export moved the page to the viewer, so the dashboard is loaded again and must now list
    // the new take.
    ASSERT_TRUE(openDashboard());
    ASSERT_TRUE(page->waitFor("document.querySelector('#takes a') !== null"));
    EXPECT_EQ(text("document.querySelector('#takes a').textContent"), name);
    ASSERT_TRUE(click("#openTakes"));
    ASSERT_TRUE(page->waitFor("document.getElementById('takesAnswer').textContent === 'Opened.'"))
        << text("document.getElementById('takesAnswer').textContent").toStdString();
    // The page's answer and the D-Bus call travel separately, so the call may still be on its way
    // when "Opened." appears.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown, QStringList {QUrl::fromLocalFile(takes.path()).toString()});
    // The double is a local, so its name and path are given up before it goes out of scope.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

} // namespace

} // namespace takes_viewer_test
