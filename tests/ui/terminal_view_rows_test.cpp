// Every row of the terminal view whole: rows sit on whole pixels and keep their glyphs to
// themselves, so a row drawn after another (its background, a repaint of its damage) never
// takes the bottom of the glyphs above it, such as an underscore.
#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "task_runner.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace terminal_view_rows_test {

using namespace std::chrono_literals;

namespace {

constexpr int rows = 8;
constexpr int columns = 40;
// "evt_123": the underscore is the fourth cell of every row.
constexpr int underscoreColumn = 3;
constexpr int blankColumn = 7;

struct RowsCase
{
    const char *name;
    const char *before; // the pen of each row
};

class TerminalViewRows : public testing::TestWithParam<RowsCase>
{
};

// The pixel rows of the underscore's cell that hold a line of ink across most of it (pixels that
// stand out from the blank cell after "evt_123" on the same pixel row): one per underscore.
int underscoreLines(const QImage &image, qreal cellWidth)
{
    const int left = static_cast<int>(std::ceil(underscoreColumn * cellWidth));
    const int right = static_cast<int>((underscoreColumn + 1) * cellWidth);
    const int blank = static_cast<int>((blankColumn + 0.5) * cellWidth);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        const QColor background = image.pixelColor(blank, y);
        int bright = 0;
        for (int x = left; x < right; ++x) {
            const QColor c = image.pixelColor(x, y);
            bright += std::abs(c.red() - background.red())
                        + std::abs(c.green() - background.green())
                        + std::abs(c.blue() - background.blue())
                    >= 150
                ? 1
                : 0;
        }
        const bool line = bright >= (right - left) * 0.6;
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

TEST_P(TerminalViewRows, AnUnderscoreShowsOnEveryRow)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(columns, rows), watch};
    QByteArray screen;
    for (int row = 0; row < rows; ++row)
        screen += QByteArray(GetParam().before) + "evt_123 tallowin_publish_event\x1b[0m\r\n";
    screen.chop(2);
    session.surface().feed(screen);
    const QFontMetricsF metrics(TerminalSession::terminalFont());
    const qreal cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const qreal lineSpacing = metrics.lineSpacing();
    TerminalView view;
    view.resize(static_cast<int>(std::ceil(cellWidth * columns)) + 1,
                static_cast<int>(std::ceil(std::ceil(lineSpacing) * rows)) + 1);
    view.setSession(&session);
    TestSupport::processEventsFor(30ms);
    ASSERT_EQ(session.surface().rows(), rows);
    // The whole view, then each row's band again as its damage repaints it.
    QImage image = view.grab().toImage();
    for (int row = 0; row < rows; ++row) {
        const int top = static_cast<int>(std::floor(row * lineSpacing));
        const int bottom = static_cast<int>(std::ceil((row + 1) * lineSpacing));
        QPainter painter(&image);
        view.render(&painter, QPoint(0, top), QRegion(0, top, image.width(), bottom - top),
                    QWidget::RenderFlags());
    }
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/terminal-underscores-" + GetParam().name + ".png");
    }
    EXPECT_EQ(underscoreLines(image, cellWidth), rows);
}

INSTANTIATE_TEST_SUITE_P(Pens, TerminalViewRows,
                         testing::Values(RowsCase {"DefaultBackground", ""},
                                         RowsCase {"OnABackground", "\x1b[48;2;40;60;110m"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_view_rows_test

namespace terminal_view_glyphs_test {

using namespace std::chrono_literals;

// Ink in the cells [first, first + count) of the top row: its height in pixels, and whether any
// of it is coloured (not grey).
struct Ink
{
    int height = 0;
    bool coloured = false;
};

Ink inkIn(const QImage &image, QSizeF cell, int first, int count)
{
    const QColor background = image.pixelColor(image.width() - 1, 0);
    int top = -1;
    int bottom = -1;
    bool coloured = false;
    for (int y = 0; y < static_cast<int>(cell.height()); ++y) {
        for (int x = static_cast<int>(first * cell.width());
             x < static_cast<int>((first + count) * cell.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red())
                + std::abs(c.green() - background.green()) + std::abs(c.blue() - background.blue());
            if (difference < 120)
                continue;
            top = top < 0 ? y : top;
            bottom = y;
            coloured = coloured
                || std::max({c.red(), c.green(), c.blue()})
                        - std::min({c.red(), c.green(), c.blue()})
                    > 80;
        }
    }
    return {top < 0 ? 0 : bottom - top + 1, coloured};
}

// Claude's pause mark and continuation corner come from a fallback font that draws them small
// or wide; they show at the size of the terminal font's capitals. An emoji shows in colour from
// the installed colour emoji font.
TEST(TerminalViewGlyphs, SymbolsAtAReadableSizeAndEmojiInColour)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 3), watch};
    // ⏸ ⎿ 😀 ⏺ ✻ ab ❯ › ── ⠋ 中, then Claude's continuation line and its
    // banner blocks.
    session.surface().feed(
        "\xe2\x8f\xb8 \xe2\x8e\xbf \xf0\x9f\x98\x80 \xe2\x8f\xba \xe2\x9c\xbb ab"
        " \xe2\x9d\xaf \xe2\x80\xba \xe2\x94\x80\xe2\x94\x80 \xe2\xa0\x8b \xe4\xb8\xad\r\n"
        "  \xe2\x8e\xbf  Done \xe2\x96\x90\xe2\x96\x9b\xe2\x96\x88\xe2\x96\x9c\xe2\x96\x8c");
    TerminalView view;
    const QSizeF cell = TerminalSession::cellSize(TerminalSession::terminalFont());
    view.resize(static_cast<int>(cell.width() * 40) + 1, static_cast<int>(cell.height() * 3));
    view.setSession(&session);
    TestSupport::processEventsFor(30ms);
    const QImage image = view.grab().toImage();
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.scaled(image.size() * 3).save(dir + "/terminal-glyphs.png");
    }
    const qreal capitals = QFontMetricsF(TerminalSession::terminalFont()).capHeight();
    EXPECT_GE(inkIn(image, cell, 0, 1).height, capitals * 0.8) << "the pause mark";
    EXPECT_GE(inkIn(image, cell, 2, 1).height, capitals * 0.8) << "the continuation corner";
    EXPECT_FALSE(inkIn(image, cell, 0, 1).coloured);
    // The setup installs a colour emoji font (fonts-noto-color-emoji).
    EXPECT_TRUE(inkIn(image, cell, 4, 2).coloured) << "the emoji";
    EXPECT_GE(inkIn(image, cell, 4, 2).height, capitals * 0.8);
}

} // namespace terminal_view_glyphs_test
