#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "fake_cli_folder.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_test {

using namespace std::chrono_literals;

namespace {

// A coloured screen: a 256-colour banner, a true-colour bar, bold and reversed text.
const char *colouredScenario = "start.print = \\e[1;38;5;208mTallowin\\e[0m fake agent "
                               "\\e[38;2;80;200;120m\\u25CF ready\\e[0m\\r\\n"
                               "\\e[48;2;200;40;40m  red bar  \\e[0m \\e[48;5;27m  blue bar  "
                               "\\e[0m \\e[7m reversed \\e[0m\\r\\n"
                               "\\e[3mitalic\\e[0m \\e[4munderlined\\e[0m \\e[9mstruck\\e[0m wide: "
                               "\\u4F60\\u597D\\r\\n\\r\\n";

std::unique_ptr<TerminalSession> startedFake(TestSupport::FakeCliFolder &fake)
{
    fake.setScenario("claude", colouredScenario);
    auto session = std::make_unique<TerminalSession>(QSize(80, 24));
    PtyLaunch launch;
    launch.program = fake.programPath("claude");
    launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
    launch.workingDirectory = TestSupport::testHome();
    EXPECT_TRUE(session->start(launch));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return session->visibleRows().join('\n').contains(QString::fromUtf8("❯")); }));
    return session;
}

TEST(TerminalViewTest, DrawsTheSessionsColouredScreen)
{
    TestSupport::FakeCliFolder fake;
    auto session = startedFake(fake);
    TerminalView view;
    view.resize(640, 360);
    view.setSession(session.get());
    EXPECT_EQ(session->viewCount(), 1);
    TestSupport::processEventsFor(60ms);

    const QImage image = view.grab().toImage();
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/terminal-pane.png");
    }
    // The red bar's cells sit on the second row, from the first column.
    const QFontMetricsF metrics(TerminalSession::terminalFont());
    const QPoint inRedBar(static_cast<int>(metrics.horizontalAdvance('M') * 1.5),
                          static_cast<int>(metrics.lineSpacing() * 1.5));
    EXPECT_EQ(image.pixelColor(inRedBar), QColor(200, 40, 40));
}

TEST(TerminalViewTest, KeysReachTheChildAndMarkHumanInput)
{
    TestSupport::FakeCliFolder fake;
    auto session = startedFake(fake);
    TerminalView view;
    view.setSession(session.get());
    int humanInputs = 0;
    QObject::connect(session.get(), &TerminalSession::humanInput, [&] { ++humanInputs; });
    QKeyEvent h(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    QKeyEvent i(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, "i");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&view, &h);
    QApplication::sendEvent(&view, &i);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        for (const auto &entry : fake.log("claude")) {
            if (entry.kind == "submit" && entry.payload == "hi")
                return true;
        }
        return false;
    }));
    EXPECT_EQ(humanInputs, 3);
}

TEST(TerminalViewTest, SessionOutlivesItsViewsAndResizesWithThem)
{
    TestSupport::FakeCliFolder fake;
    auto session = startedFake(fake);
    {
        TerminalView first;
        first.setSession(session.get());
        first.show();
        first.resize(400, 200);
        EXPECT_EQ(
            session->surface().columns(),
            TerminalSession::gridFor(QSize(400, 200), TerminalSession::terminalFont()).width());
    }
    EXPECT_EQ(session->viewCount(), 0);
    EXPECT_TRUE(session->isRunning());
    TerminalView second;
    second.setSession(session.get());
    EXPECT_EQ(session->viewCount(), 1);
}

} // namespace

} // namespace terminal_view_test
