// The debug mirror's pages of the running program as a developer meets them, with the agent
// Coder's CLI (the fake, replaying a recorded Claude Code screen) in its hidden pane at the grid
// the program gives a hidden pane: the mirror's pty rows, read over real HTTP on 127.0.0.1 and
// drawn by its dashboard, read as the terminal shows them; "/broadcast" shows the workspace's
// cast and says what it waits for; the dashboard's Say posts where its channel says, with the
// mentions its text types, while a room is open in the program. With TALLOWIN_SCREENSHOT_DIR set,
// both pages are saved there as a browser draws them.
#include "agents/terminal/terminal_session.h"
#include "app/app_context.h"
#include "board_objects.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/diagnostics_services.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "headless_chromium.h"
#include "message_road.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"
#include "ui/kit/dashboard_router.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace debug_mirror_road_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

constexpr quint16 firstPort = 23860;

// One GET to the program's loopback server; the answer's body ("" when it did not answer).
QByteArray get(const QUrl &address, const QByteArray &target)
{
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : answer.mid(body + 4);
}

// The first control character of a text other than the line break, as "U+XXXX"; "" when none.
std::string firstControl(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || (u >= 0x7f && u < 0xa0))
            return QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toStdString();
    }
    return {};
}

class DebugMirrorRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::developerToolsEnabledKey, true);
        stored.setValue(AppPreferences::debugMirrorEnabledKey, true);
        stored.sync();
        TestSupport::MessageRoadSetup::Agent agent;
        agent.id = QStringLiteral("coder");
        agent.name = QStringLiteral("Coder");
        agent.kind = QStringLiteral("claude");
        agent.persona = QStringLiteral("claude");
        agent.scenario = QStringLiteral("start.replay = ")
            + TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR))
            + QStringLiteral("/claude-2.1.358-not-logged-in-97x28.bytes\n");
        road = std::make_unique<TestSupport::MessageRoadSetup>(agent);
        road->loopbackPorts = AppContext::Environment::LoopbackPorts {firstPort, 4};
        ASSERT_TRUE(road->start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
        // What main() does next: the launch's services, the stored mirror's among them.
        road->app->launch();
        DebugMirror &mirror = road->app->context().diagnostics().debugMirror;
        ASSERT_TRUE(waitUntil([&] { return mirror.running() && mirror.serverURL(); }));
        address = *mirror.serverURL();
    }

    std::unique_ptr<TestSupport::MessageRoadSetup> road;
    QUrl address;
};

TEST_F(DebugMirrorRoad, ThePtyRowsReadAsTheTerminalAndTheBroadcastShowsTheCast)
{
    road->startAgent();
    ASSERT_TRUE(waitUntil([&] { return road->paneUp(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return road->cli.hasEvent("claude", "replayed"); }, 30s));
    TerminalRuntime *pane = road->app->context().terminals().registry.runtime("coder");
    ASSERT_TRUE(pane && pane->session());
    EXPECT_EQ(pane->session()->surface().columns(), 97);
    EXPECT_EQ(pane->session()->surface().rows(), 28);

    const QString shown = QString::fromUtf8("Not logged in \u00b7 Please run /login");
    QJsonArray rows;
    ASSERT_TRUE(waitUntil(
        [&] {
            rows = QJsonDocument::fromJson(get(address, "/log?kind=pty&agent=coder")).array();
            return std::any_of(rows.begin(), rows.end(), [&](const QJsonValue &row) {
                return row.toObject().value("text").toString().contains(shown);
            });
        },
        20s))
        << QJsonDocument(rows).toJson().toStdString();
    for (const QJsonValue &row : rows) {
        const QString text = row.toObject().value("text").toString();
        EXPECT_EQ(firstControl(text), "") << text.toStdString();
    }

    const QJsonArray cast = QJsonDocument::fromJson(get(address, "/cast")).array();
    ASSERT_EQ(cast.size(), 1) << QJsonDocument(cast).toJson().toStdString();
    EXPECT_EQ(cast.at(0).toObject().value("name").toString(), "Coder");

    TestSupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    std::unique_ptr<TestSupport::ChromiumPage> page = browser.openPage(1440, 900);
    ASSERT_TRUE(page);

    // The dashboard draws the rows as they came.
    ASSERT_TRUE(page->navigate(address.resolved(QUrl("/"))));
    const QString ptyRow
        = QStringLiteral("[...document.querySelectorAll('#events li[data-kind=\"pty\"] .text')]"
                         ".map((row) => row.textContent).join('\\n')");
    ASSERT_TRUE(page->waitFor(ptyRow + QStringLiteral(".includes('Please run /login')")))
        << page->evaluate(ptyRow).value_or(QJsonValue()).toString().toStdString();
    EXPECT_EQ(firstControl(page->evaluate(ptyRow)->toString()), "");
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("mirror-dashboard-pty.png"));

    // The broadcast page names its cast and what it waits for.
    page = browser.openPage(1440, 900);
    ASSERT_TRUE(page && page->navigate(address.resolved(QUrl("/broadcast"))));
    ASSERT_TRUE(page->waitFor(QStringLiteral(
        "[...document.querySelectorAll('#idle .idle-member .name')].map((n) => n.textContent)"
        ".join() === 'Coder'")));
    EXPECT_EQ(
        page->evaluate(QStringLiteral("document.querySelector('#idle .idle-text').textContent"))
            ->toString(),
        QStringLiteral("Waiting for someone to speak"));
    page->waitFor(QStringLiteral("[...document.images].every((image) => image.complete)"));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("mirror-broadcast-waiting.png"));
}

// The dashboard's Say, as a developer uses it while a room is open in the program: its channel
// "Lobby" posts into the Lobby, not into the open room, and "@Coder" typed in the text reaches
// Coder as the composer's mention would.
TEST_F(DebugMirrorRoad, SayPostsWhereItsChannelSaysWithTheMentionsItsTextTypes)
{
    AppContext &context = road->app->context();
    const QString room = road->onCloud([&] {
        LocalCloud::CloudState &state = road->cloud->state();
        return state.area<LocalCloud::BoardObjects>()
            .addWorkPackage(state, road->workspace, "Landing page")
            .value("id")
            .toString();
    });
    ASSERT_TRUE(waitUntil([&] { return context.rooms().workPackages(); }, 30s));
    TestSupport::runTask(context.rooms().workPackages()->load(), 30s);
    road->app->router().select(AppDestination::Work);
    context.rooms().nav.setSelection(RoomSelection::room(room));
    ASSERT_TRUE(context.rooms().nav.selection().isRoom());

    TestSupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    std::unique_ptr<TestSupport::ChromiumPage> page = browser.openPage(1280, 800);
    ASSERT_TRUE(page);
    QUrl dashboard = address.resolved(QUrl("/"));
    dashboard.setFragment("token="
                          + context.diagnostics().debugMirror.writeToken().value_or(QString()));
    ASSERT_TRUE(page->navigate(dashboard));
    ASSERT_TRUE(page->waitFor("document.getElementById('stream').textContent === 'live'"));
    const QString channel
        = QStringLiteral("(() => { const s = document.getElementById('sayDiscussion'); "
                         "return s.options[s.selectedIndex].textContent; })()");
    EXPECT_EQ(page->evaluate(channel).value_or(QJsonValue()).toString(), "Lobby");
    ASSERT_TRUE(page->type("#sayText", "@Coder what is next?"));
    ASSERT_TRUE(page->click("#sayButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('sayAnswer').textContent === 'Sent.'"))
        << page->evaluate("document.getElementById('sayAnswer').textContent")
               .value_or(QJsonValue())
               .toString()
               .toStdString();

    QList<QJsonObject> posted;
    ASSERT_TRUE(waitUntil([&] { return !(posted = road->events("human.message")).isEmpty(); }));
    ASSERT_EQ(posted.size(), 1);
    const QJsonObject event = posted.first();
    EXPECT_FALSE(event.contains("subject_object_id")) << "into the Lobby, not the open room";
    EXPECT_NE(event.value("payload").toObject().value("room_id").toString(), room);
    EXPECT_EQ(event.value("payload").toObject().value("text").toString(), "@Coder what is next?");
    EXPECT_EQ(event.value("payload").toObject().value("mentions").toArray(), QJsonArray {"coder"});
}

} // namespace debug_mirror_road_test
