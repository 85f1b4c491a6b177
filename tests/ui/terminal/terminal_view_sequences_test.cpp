#include "agents/terminal/terminal_session.h"
#include "ui/terminal/terminal_view.h"

#include "task_runner.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_sequences_test {

namespace {

// A shell's printf in a real pane, drawn by the real view: concealed text leaves only the
// background, the other sequences show as xterm shows them.
TEST(TerminalViewSequencesTest, ConcealedTextPaintsNothingAndTheRestShowsAsInXterm)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(60, 10), watch};
    TerminalView view;
    view.resize(640, 260);
    view.setSession(&session);
    view.show();
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {QStringLiteral("-c"),
                        QStringLiteral("printf 'MAIN\\r\\n\\033[?47h\\033#8ALT\\033[?47l'; "
                                       "printf '\\r\\npin: \\033[8mhunter2\\033[28m shown\\r\\n'; "
                                       "printf 'don\\302\\222t \\033(0x_x yz lqk\\033(B\\r\\n'; "
                                       "printf 'x\\033[0b\\033[10b\\r\\n'; exec sleep 30")};
    launch.columns = 60;
    launch.rows = 10;
    ASSERT_TRUE(session.start(launch));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QStringList rows = session.visibleRows();
        return rows.size() > 3 && rows.at(3) == QStringLiteral("xx");
    })) << session.visibleRows().join('\n').toStdString();
    const QStringList rows = session.visibleRows();
    EXPECT_EQ(rows.at(0), QStringLiteral("MAIN"));
    EXPECT_EQ(rows.at(1), QStringLiteral("pin: hunter2 shown"));
    EXPECT_EQ(rows.at(2),
              QString::fromUtf8("dont \xe2\x94\x82 \xe2\x94\x82 \xe2\x89\xa4\xe2\x89\xa5 "
                                "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90"));

    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    const QImage shot = view.grab().toImage();
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("pane-sequences.png"))));
    }
    // Row 1 from "pin: " to " shown": the concealed cells hold nothing but the background,
    // the cells after them hold text.
    const QSizeF cell = TerminalSession::cellSize(TerminalSession::terminalFont());
    const QRgb background = TerminalSurface::defaultBackground().rgb();
    auto inked = [&](int fromColumn, int toColumn) {
        int count = 0;
        for (int y = static_cast<int>(cell.height()); y < static_cast<int>(cell.height() * 2);
             ++y) {
            for (int x = static_cast<int>(fromColumn * cell.width());
                 x < static_cast<int>(toColumn * cell.width()); ++x)
                count += shot.pixel(x, y) != background ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(inked(5, 12), 0);
    EXPECT_GT(inked(13, 18), 0);
    session.terminate();
}

} // namespace

} // namespace terminal_view_sequences_test
