// The observer indicator: its texts, its place in the main window's title bar, and the running
// program showing it while real clients watch the debug stream.
#include "app/app_context.h"
#include "diagnostics/diagnostics_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/diagnostics/debug_observer_indicator.h"
#include "ui/kit/tokens.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"

#include <QHostAddress>
#include <QLabel>
#include <QTcpSocket>
#include <QToolBar>

#include <gtest/gtest.h>

namespace debug_observer_indicator_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The texts come from static functions of the two counts, so they are checked here without a
// window or a mirror.
TEST(DebugObserverTexts, CountWatchersAndSayWhereTheyAre)
{
    using Indicator = DebugObserverIndicator;
    EXPECT_EQ(Indicator::watchingLabel(0), std::nullopt);
    EXPECT_EQ(Indicator::watchingLabel(-2), std::nullopt);
    EXPECT_EQ(Indicator::watchingLabel(1), "1 watching");
    EXPECT_EQ(Indicator::watchingLabel(3), "3 watching");
    EXPECT_EQ(Indicator::watchingAccessibilityLabel(0), std::nullopt);
    EXPECT_EQ(Indicator::watchingAccessibilityLabel(1),
              "1 person is watching this computer's debug stream");
    EXPECT_EQ(Indicator::watchingAccessibilityLabel(3),
              "3 people are watching this computer's debug stream");

    // Each row is local count, remote count, expected line. A negative count is treated like
    // nobody, and any remote viewer changes the line from "nothing is leaving" to a warning that
    // the stream leaves the computer.
    const QList<std::tuple<int, int, std::optional<QString>>> where {
        {0, 0, std::nullopt},
        {-1, 0, std::nullopt},
        {0, 2, "Remotely — the stream is leaving this computer."},
        {1, 0, "In a browser on this computer. Nothing is leaving the machine."},
        {2, 1, "2 on this computer, 1 remote — part of the stream is leaving the machine."},
    };
    for (const auto &[local, remote, line] : where)
        EXPECT_EQ(Indicator::whereLine(local, remote), line) << local << " " << remote;

    EXPECT_EQ(Indicator::watchersHelp(1, 0),
              "Someone is watching this computer's debug stream — terminal output, dispatches "
              "and permission prompts.\n"
              "In a browser on this computer. Nothing is leaving the machine.\n"
              "Turn the Debug mirror / Remote debugger off in Settings to end it.");
    // With nobody watching there is no line about where they are, so the help shrinks from three
    // lines to two, which leaves one line break. The call with (1, 0) above has two.
    EXPECT_EQ(Indicator::watchersHelp(0, 0).count('\n'), 1);
}

// Places the indicator in a real window but feeds it counts by hand through setViewers(), so
// layout and texts are tested without a mirror or sockets.
class DebugObserverPlace : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(DashboardWindow::defaultSize);
        indicator = placeDebugObserverIndicator(*window.titleBar());
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
        TestSupport::processEventsFor(50ms);
    }

    // Found by object name, so renaming the title widget breaks every test that compares positions
    // with it.
    QWidget *title() const { return window.titleBar()->findChild<QWidget *>("workspaceTitle"); }
    // Let the toolbar lay its items out again.
    void settle() { TestSupport::processEventsFor(50ms); }

    DashboardWindow window;
    // Not deleted here: it sits among the children of the title bar, which goes away with the
    // window.
    DebugObserverIndicator *indicator = nullptr;
};

TEST_F(DebugObserverPlace, TakesNoRoomWhileNobodyWatches)
{
    // Taken before any count is set and compared twice: after a count of zero, and after a pill
    // has come and gone. An indicator that was hidden but kept its space would shift the title.
    const QRect titleAt = title()->geometry();
    indicator->setViewers(0, 0, 0);
    settle();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(title()->geometry(), titleAt);

    indicator->setViewers(1, 0, 0);
    settle();
    indicator->setViewers(0, 0, 0);
    settle();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(title()->geometry(), titleAt) << "the title went back where it was";
}

TEST_F(DebugObserverPlace, OneLocalClientShowsOnePillBeforeTheTitle)
{
    indicator->setViewers(1, 0, 0);
    settle();
    ASSERT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->watchersPill()->isVisible());
    EXPECT_FALSE(indicator->explainerPill()->isVisible());
    EXPECT_EQ(indicator->watchersPill()->text(), "1 watching");
    EXPECT_EQ(indicator->watchersPill()->accessibleName(),
              "1 person is watching this computer's debug stream");
    // The second line of the tooltip says where the viewers are. value(1) gives an empty string
    // when there is no such line, so the check fails without going out of range.
    EXPECT_EQ(indicator->watchersPill()->toolTip().split('\n').value(1),
              "In a browser on this computer. Nothing is leaving the machine.");
    // Its text is drawn in the kit's amber, not in the bar's button text.
    auto *label = indicator->watchersPill()->findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->palette().color(label->foregroundRole()), Tokens::warning.resolve(label));
    // Trailing: past the middle of the bar, right before the workspace title.
    const QRect at = indicator->geometry();
    EXPECT_GT(at.left(), window.titleBar()->width() / 2);
    EXPECT_LE(at.right(), title()->geometry().left());
    // Together with the check above, the indicator's right edge must lie within 16 pixels of the
    // title. For a title starting at 900, any edge from 884 to 900 passes.
    EXPECT_GE(at.right(), title()->geometry().left() - 16);
}

TEST_F(DebugObserverPlace, ABroadcastPageAddsTheExplainerEightPointsAfterTheWatchers)
{
    // The arguments are local viewers, remote viewers and open broadcast pages. The label adds
    // only the first two, 2 + 1 = 3; the third just decides whether the explainer pill is shown.
    indicator->setViewers(2, 1, 1);
    settle();
    DebugObserverPill *watchers = indicator->watchersPill();
    DebugObserverPill *explainer = indicator->explainerPill();
    ASSERT_TRUE(watchers->isVisible());
    ASSERT_TRUE(explainer->isVisible());
    EXPECT_EQ(watchers->text(), "3 watching");
    EXPECT_EQ(watchers->accessibleName(), "3 people are watching this computer's debug stream");
    EXPECT_TRUE(watchers->toolTip().split('\n').value(1).startsWith("2 on this computer, 1"));
    EXPECT_EQ(explainer->text(), "Explaining live · uses tokens");
    EXPECT_EQ(explainer->accessibleName(), "Explaining live · uses tokens");
    EXPECT_TRUE(explainer->toolTip().startsWith("The broadcast viewer is open"));
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A pill at 0 with
    // width 80 has right() 79, and a neighbour starting at 88 gives 88 - 79 - 1 = 8.
    EXPECT_EQ(explainer->geometry().left() - watchers->geometry().right() - 1, 8);

    // Only the page: it is itself a client, but the pill follows what the counts say.
    indicator->setViewers(0, 0, 1);
    settle();
    EXPECT_FALSE(watchers->isVisible());
    EXPECT_TRUE(explainer->isVisible());
    // One visible pill is enough to keep the whole indicator shown.
    EXPECT_TRUE(indicator->isVisible());
}

// ---- The running program ---------------------------------------------------------------------

// A range of this test's own, so test programs running side by side never share a port.
constexpr quint16 firstPort = 23650;

// A client of the event stream over a real socket, held open.
std::unique_ptr<QTcpSocket> watch(quint16 port, bool viewer)
{
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket *raw = socket.get();
    // The request is written when the connection is up, so watch() returns at once without
    // blocking. The raw pointer stays valid when the unique_ptr is moved to the caller, whose hold
    // on it keeps the stream open.
    QObject::connect(raw, &QTcpSocket::connected, raw, [raw, viewer] {
        raw->write(QByteArray("GET /events") + (viewer ? "?viewer=1" : "")
                   + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

TEST(DebugObserverProgram, TheTitleBarShowsWhoWatchesTheRunningMirror)
{
    auto cloud = LocalCloud::LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    auto app = TestSupport::startProgram(cloud->baseUrl(), {}, nullptr, {},
                                         AppContext::Environment::LoopbackPorts {firstPort, 4});
    ASSERT_TRUE(app);
    app->launch();
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    window->resize(DashboardWindow::defaultSize);
    // Here the program has put the indicator in place itself; the test only looks it up.
    auto *indicator = window->titleBar()->findChild<DebugObserverIndicator *>();
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(indicator->isVisible());

    DebugMirror &mirror = app->context().diagnostics().debugMirror;
    mirror.start();
    ASSERT_TRUE(waitUntil([&] { return mirror.serverURL().has_value(); }));
    const auto port = quint16(mirror.serverURL()->port());

    // Keeps the sockets alive for the rest of the test, since a destroyed one would close its
    // stream and lower the count.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    clients.push_back(watch(port, false));
    ASSERT_TRUE(waitUntil([&] { return indicator->watchersPill()->isVisible(); }));
    EXPECT_EQ(indicator->watchersPill()->text(), "1 watching");
    EXPECT_FALSE(indicator->explainerPill()->isVisible());
    TestSupport::saveInBothSchemes(app->ui().theme(), "b-indicator-1-watching",
                                   [window](ColorScheme) { return window->grab(); });

    clients.push_back(watch(port, false));
    clients.push_back(watch(port, true));
    // The broadcast page is a client of the stream too, so two plain clients and one page make 3.
    // Label and explainer are awaited together because the two connections may be counted at
    // different moments.
    ASSERT_TRUE(waitUntil([&] {
        return indicator->watchersPill()->text() == "3 watching"
            && indicator->explainerPill()->isVisible();
    }));
    TestSupport::saveInBothSchemes(app->ui().theme(), "b-indicator-3-watching",
                                   [window](ColorScheme) { return window->grab(); });
    TestSupport::saveInBothSchemes(app->ui().theme(), "b-indicator-3-watching-title-bar",
                                   [window](ColorScheme) { return window->titleBar()->grab(); });

    // Turning the mirror off closes the streams and the indicator goes.
    mirror.stop();
    // The test's sockets are still held at this point, so the indicator can only go because the
    // mirror ended the streams from its side.
    EXPECT_TRUE(waitUntil([&] { return !indicator->isVisible(); }));
}

} // namespace debug_observer_indicator_test
