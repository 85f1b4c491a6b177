#include "terminal_view_input.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_glyphs_test {

namespace {

struct FaceCase
{
    const char *name;
    const char *sgr; // the look the row is printed in
    bool bold = false;
    bool italic = false;
};

void PrintTo(const FaceCase &face, std::ostream *out)
{
    *out << face.name;
}

class TerminalViewGlyphsTest : public testing::TestWithParam<FaceCase>
{
};

// Every printable ASCII character, printed in one of the faces the view draws, shows in its
// cell the pixels Qt's own text drawing gives that character in that face at that cell, as the
// view drew them before it drew runs of ASCII from the face's glyphs.
TEST_P(TerminalViewGlyphsTest, EveryCharacterShowsAsItsFaceDrawsItInItsCell)
{
    const FaceCase &face = GetParam();
    constexpr int columns = 100;
    DescriptorWatch watch;
    TerminalSession session {QSize(columns, 2), watch};
    TerminalView view;
    TerminalViewInput::sizeView(view, columns, 2);
    view.setSession(&session);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QByteArray characters;
    for (char c = 0x20; c < 0x7f; ++c)
        characters += c;
    // The cursor goes to the next row, so none is drawn on this one.
    session.surface().feed(QByteArray("\x1b[") + face.sgr + "m" + characters + "\x1b[m\r\n");
    const QImage shot = view.grab().toImage();

    const QFont terminalFont = TerminalSession::terminalFont();
    QFont font = terminalFont;
    font.setBold(face.bold);
    font.setItalic(face.italic);
    const QSizeF cell = TerminalSession::cellSize(terminalFont);
    const qreal baseline = std::round(QFontMetricsF(terminalFont).ascent());
    QImage expected(shot.size(), shot.format());
    expected.fill(TerminalSurface::defaultBackground());
    {
        QPainter painter(&expected);
        painter.setClipRect(QRectF(0, 0, expected.width(), static_cast<int>(cell.height())));
        painter.setFont(font);
        painter.setPen(TerminalSurface::defaultForeground());
        for (int column = 0; column < characters.size(); ++column)
            painter.drawText(QPointF(column * cell.width(), baseline),
                             QString(QLatin1Char(characters.at(column))));
    }
    QStringList differing;
    for (int column = 0; column < characters.size(); ++column) {
        const int left = static_cast<int>(column * cell.width());
        const int right = static_cast<int>((column + 1) * cell.width());
        int pixels = 0;
        for (int y = 0; y < static_cast<int>(cell.height()); ++y) {
            for (int x = left; x < right; ++x)
                pixels += shot.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        }
        if (pixels > 0)
            differing << QStringLiteral("'%1' (%2 pixels)")
                             .arg(QLatin1Char(characters.at(column)))
                             .arg(pixels);
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TerminalViewGlyphsTest,
    testing::Values(FaceCase {.name = "Regular", .sgr = "0"},
                    FaceCase {.name = "Bold", .sgr = "1", .bold = true},
                    FaceCase {.name = "Italic", .sgr = "3", .italic = true},
                    FaceCase {.name = "BoldItalic", .sgr = "1;3", .bold = true, .italic = true}),
    [](const testing::TestParamInfo<FaceCase> &info) { return std::string(info.param.name); });

// Where the ink of a row's pixels is: its leftmost and rightmost column of pixels, and whether
// its first and last lines of pixels hold any.
struct Ink
{
    int left = -1;
    int right = -1;
    bool firstLine = false;
    bool lastLine = false;
};

Ink inkOf(const QImage &shot, int row, int rowHeight)
{
    Ink ink;
    const QRgb background = TerminalSurface::defaultBackground().rgb();
    for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == background)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.firstLine = ink.firstLine || y == row * rowHeight;
            ink.lastLine = ink.lastLine || y == (row + 1) * rowHeight - 1;
        }
    }
    return ink;
}

// As xterm: a double-width line's characters take twice their width, a double-height line's
// twice their height too, its top row drawing their upper half and its bottom row the lower one.
TEST(TerminalViewLineSizeTest, DoubleLinesDrawAtTwiceTheSize)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(20, 5), watch};
    TerminalView view;
    TerminalViewInput::sizeView(view, 20, 5);
    view.setSession(&session);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    session.surface().feed("\x1b[?25l\x1b#6AB\r\nAB\r\n\x1b#3E\r\n\x1b#4E\r\nE");
    const QImage shot = view.grab().toImage();
    const int rowHeight = static_cast<int>(TerminalViewInput::cell().height());
    const Ink wide = inkOf(shot, 0, rowHeight);
    const Ink normal = inkOf(shot, 1, rowHeight);
    ASSERT_GE(normal.left, 0);
    ASSERT_GE(wide.left, 0);
    EXPECT_NEAR(wide.right, 2 * normal.right, 0.15 * normal.right);
    EXPECT_NEAR(wide.left, 2 * normal.left, 2);
    const Ink top = inkOf(shot, 2, rowHeight);
    const Ink bottom = inkOf(shot, 3, rowHeight);
    const Ink single = inkOf(shot, 4, rowHeight);
    EXPECT_FALSE(single.lastLine) << "a capital leaves the row's last line of pixels blank";
    EXPECT_TRUE(top.lastLine) << "the upper half of a tall E runs on into the row below";
    EXPECT_TRUE(bottom.firstLine) << "the lower half of a tall E runs up into the row above";
    EXPECT_GT(top.right - top.left, single.right - single.left);
}

} // namespace

} // namespace terminal_view_glyphs_test
