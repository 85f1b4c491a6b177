#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "fake_cli_folder.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcessEnvironment>
#include <QTextLayout>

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

std::unique_ptr<TerminalSession> startedFake(TestSupport::FakeCliFolder &fake,
                                             DescriptorWatch &watch)
{
    fake.setScenario("claude", colouredScenario);
    auto session = std::make_unique<TerminalSession>(QSize(80, 24), watch);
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
    DescriptorWatch watch;
    auto session = startedFake(fake, watch);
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

QByteArray recording(const char *name)
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QSizeF terminalCell()
{
    return TerminalSession::cellSize(TerminalSession::terminalFont());
}

// The brightest channel of any pixel in the cells [first, last) of the top rows.
int brightestIn(const QImage &image, QSizeF cell, int first, int last, int rows = 1)
{
    int brightest = 0;
    for (int x = static_cast<int>(first * cell.width()); x < static_cast<int>(last * cell.width());
         ++x) {
        for (int y = 0; y < static_cast<int>(cell.height() * rows); ++y) {
            const QColor c = image.pixelColor(x, y);
            brightest = std::max({brightest, c.red(), c.green(), c.blue()});
        }
    }
    return brightest;
}

TEST(TerminalViewTest, DrawsDimTextDimmerThanNormalText)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 4), watch};
    session.surface().feed("\x1b[2mMMMM\x1b[22m MMMM");
    TerminalView view;
    view.resize(640, 120);
    view.setSession(&session);
    TestSupport::processEventsFor(30ms);
    const QImage image = view.grab().toImage();
    const int dim = brightestIn(image, terminalCell(), 0, 4);
    const int normal = brightestIn(image, terminalCell(), 5, 9);
    EXPECT_LT(dim, normal - 40);
    EXPECT_GT(dim, 0x40); // still drawn, above the background
}

// The brightest channel of any pixel in the cells [first, last) of one row.
int brightestInRow(const QImage &image, QSizeF cell, int row, int first, int last)
{
    int brightest = 0;
    for (int x = static_cast<int>(first * cell.width()); x < static_cast<int>(last * cell.width());
         ++x) {
        for (int y = static_cast<int>(row * cell.height());
             y < static_cast<int>((row + 1) * cell.height()); ++y) {
            const QColor c = image.pixelColor(x, y);
            brightest = std::max({brightest, c.red(), c.green(), c.blue()});
        }
    }
    return brightest;
}

// A wide character, drawn from a fallback font whose glyph may be wider than two cells, stays
// inside its two cells: the blank cells on either side keep the background.
TEST(TerminalViewTest, DrawsAWideGlyphInsideItsTwoCells)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(12, 4), watch};
    // The cursor is hidden: only the glyphs draw.
    session.surface().feed(QString::fromUtf8("\x1b[?25l   \u4E2D\r\n   \U0001F600").toUtf8());
    TerminalView view;
    view.resize(static_cast<int>(terminalCell().width() * 12) + 2,
                static_cast<int>(terminalCell().height() * 4) + 2);
    view.setSession(&session);
    TestSupport::processEventsFor(30ms);
    const QImage image = view.grab().toImage();
    const int background = brightestInRow(image, terminalCell(), 3, 0, 12);
    for (int row : {0, 1}) {
        EXPECT_GT(brightestInRow(image, terminalCell(), row, 3, 5), background + 0x40) << row;
        EXPECT_EQ(brightestInRow(image, terminalCell(), row, 0, 3), background) << row;
        EXPECT_EQ(brightestInRow(image, terminalCell(), row, 5, 12), background) << row;
    }
}

// The glyphs today's agent CLIs draw (a record mark, a corner, a pause mark, a star, an emoji,
// a CJK character) each come from a font that has them, the terminal font or a fallback.
TEST(TerminalViewTest, TodaysCliGlyphsHaveAFontThatDrawsThem)
{
    for (const char32_t code :
         {U'\u23FA', U'\u23BF', U'\u23F8', U'\u2733', U'\U0001F600', U'\u4E2D'}) {
        QTextLayout layout(QString::fromUcs4(&code, 1), TerminalSession::terminalFont());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            EXPECT_TRUE(run.rawFont().supportsCharacter(code))
                << std::hex << static_cast<unsigned>(code) << " from "
                << run.rawFont().familyName().toStdString();
        }
    }
}

// Claude Code's and Codex's idle screens as recorded, drawn in a pane of their size (written out
// as pictures when TALLOWIN_SCREENSHOT_DIR is set).
TEST(TerminalViewTest, DrawsTodaysCliScreens)
{
    struct Recorded
    {
        const char *name;
        QSize grid;
    };
    for (const Recorded &recorded :
         {Recorded {"claude-2.1.351-idle", QSize(120, 40)},
          Recorded {"codex-0.177.3-idle", QSize(120, 40)},
          Recorded {"codex-0.177.3-wrapped-dispatch-70x20", QSize(70, 20)}}) {
        const char *name = recorded.name;
        DescriptorWatch watch;
        TerminalSession session(recorded.grid, watch);
        session.surface().feed(recording(name));
        TerminalView view;
        view.resize(static_cast<int>(terminalCell().width() * recorded.grid.width()) + 2,
                    static_cast<int>(terminalCell().height() * recorded.grid.height()) + 2);
        view.setSession(&session);
        TestSupport::processEventsFor(30ms);
        EXPECT_EQ(session.surface().rows(), recorded.grid.height()) << name;
        const QImage image = view.grab().toImage();
        if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + "/" + name + ".png");
        }
        // Something is drawn besides the background.
        EXPECT_GT(
            brightestIn(image, terminalCell(), 0, recorded.grid.width(), recorded.grid.height()),
            0x40)
            << name;
    }
}

TEST(TerminalViewTest, KeysReachTheChildAndMarkHumanInput)
{
    TestSupport::FakeCliFolder fake;
    DescriptorWatch watch;
    auto session = startedFake(fake, watch);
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
    DescriptorWatch watch;
    auto session = startedFake(fake, watch);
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
