/*
 * Reads a TerminalSurface repeatedly through one TerminalScreenRows and expects the result to
 * equal the surface's own visibleRows() each time. The first read gives the reader rows to keep;
 * the surface then changes, and the next read would show any row wrongly kept. The parameterised
 * cases vary the bytes fed, while the plain tests change the grid's size or the surface itself.
 */
#include "agents/terminal/terminal_screen_rows.h"
#include "agents/terminal/terminal_surface.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_screen_rows_test {

namespace {

// Ends every row with a newline, the last too: rows "a" and "b" give "a\nb\n", the form text()
// must match.
QString joined(const QStringList &rows)
{
    QString text;
    for (const QString &row : rows)
        text += row + QLatin1Char('\n');
    return text;
}

struct RowsCase
{
    const char *name;
    QByteArray first; // read once
    QByteArray then; // the change read again
};

class ScreenRowsTest : public ::testing::TestWithParam<RowsCase>
{
};

// Whatever changed, the kept rows read as the surface's own rows would.
TEST_P(ScreenRowsTest, ReadsAsTheSurfaceAfterAChange)
{
    TerminalSurface surface(6, 24);
    TerminalScreenRows rows;
    surface.feed(GetParam().first);
    ASSERT_EQ(rows.read(surface), surface.visibleRows());
    surface.feed(GetParam().then);
    EXPECT_EQ(rows.read(surface), surface.visibleRows());
    EXPECT_EQ(rows.text(surface), joined(surface.visibleRows()));
}

// In ScreenScrolled six lines fill the grid and two more scroll it, leaving 3 to 8: rows move
// without being rewritten.
INSTANTIATE_TEST_SUITE_P(
    Changes, ScreenRowsTest,
    ::testing::Values(
        RowsCase {"StatusLineRedrawnInPlace",
                  "intro\r\n\xe2\x9c\xbb Pondering\xe2\x80\xa6 (1s)\r\n\xe2\x9d\xaf ",
                  "\x1b[1A\r\xe2\x9c\xb6 Pondering\xe2\x80\xa6 (2s)\x1b[K\r\x1b[1B"},
        RowsCase {"QuestionDrawnBelow", "working\r\n", "Do you want to proceed?\r\n1. Yes"},
        RowsCase {"ScreenScrolled", "1\r\n2\r\n3\r\n4\r\n5\r\n6", "\r\n7\r\n8"},
        RowsCase {"ScreenCleared", "a\r\nb\r\nc", "\x1b[2J\x1b[Hfresh"},
        RowsCase {"AlternateScreenEntered", "main text", "\x1b[?1049h\x1b[Halt text"},
        RowsCase {"WideCharacterOverwritten", "\xe4\xbd\xa0\xe5\xa5\xbd!", "\x1b[1;1Hab"},
        RowsCase {"NothingChanged", "steady", ""}),
    [](const ::testing::TestParamInfo<RowsCase> &info) { return std::string(info.param.name); });

TEST(ScreenRowsTest, ANewGridIsReadWhole)
{
    TerminalSurface surface(6, 24);
    TerminalScreenRows rows;
    surface.feed("one\r\ntwo");
    ASSERT_EQ(rows.read(surface).size(), 6);
    surface.resize(4, 10);
    EXPECT_EQ(rows.read(surface), surface.visibleRows());
    EXPECT_EQ(rows.read(surface).size(), 4);
    // No read comes between this resize and the write, so the reader meets both at once. The text
    // is 26 characters long and would be cut at the old width of 10.
    surface.resize(4, 30);
    surface.feed("\x1b[4;1Hwider row than ten columns");
    EXPECT_EQ(rows.read(surface), surface.visibleRows());
}

TEST(ScreenRowsTest, AnotherSurfaceIsReadWhole)
{
    TerminalSurface first(6, 24);
    // Same size as the first, so the grid's dimensions cannot tell the two apart.
    TerminalSurface second(6, 24);
    first.feed("first");
    second.feed("second");
    TerminalScreenRows rows;
    ASSERT_EQ(rows.read(first).first(), QStringLiteral("first"));
    EXPECT_EQ(rows.read(second).first(), QStringLiteral("second"));
    // The last read was of the second surface; after the reset, text() must fetch the first one's
    // rows without a read() before it.
    rows.reset();
    EXPECT_EQ(rows.text(first), joined(first.visibleRows()));
}

} // namespace

} // namespace terminal_screen_rows_test
