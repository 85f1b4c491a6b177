/*
 * Feeds terminal output to a surface step by step and compares the text read after each step with
 * the expected lines. One surface and one reader serve a whole case, so what a step gives depends
 * on the steps before it. The cases cover redrawn, unchanged, blanked and scrolled lines, the
 * alternate screen and wide characters.
 */
#include "agents/terminal/terminal_surface.h"
#include "agents/terminal/terminal_written_lines.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_written_lines_test {

namespace {

struct Step
{
    QByteArray bytes;
    QString written; // what the reading after the bytes gives
};

struct WrittenCase
{
    const char *name;
    std::vector<Step> steps;
    // Cases that need scrolling set this to 3, so that a fourth line pushes the first one off.
    int rows = 4;
    int columns = 20;
};

class WrittenLinesTest : public ::testing::TestWithParam<WrittenCase>
{
};

TEST_P(WrittenLinesTest, GivesTheLinesAsTheScreenShowsThem)
{
    const WrittenCase &c = GetParam();
    TerminalSurface surface(c.rows, c.columns);
    // Stays outside the loop because the reader remembers earlier readings. A new one per step
    // would give "same" a second time in UnchangedTextGivesNothing.
    TerminalWrittenLines lines;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        surface.feed(c.steps[i].bytes);
        EXPECT_EQ(lines.take(surface), c.steps[i].written) << "after step " << i;
    }
}

// In ALineChangedAsItScrollsOff, A overwrites a on row 1, then the line feed on row 3 pushes that
// row off before the next reading. The reading still gives A, then d, and leaves out b and c,
// which were given before.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenLinesTest,
    ::testing::Values(
        WrittenCase {"FirstReadingGivesTheScreen", {{"hello\r\nworld", "hello\nworld\n"}}},
        WrittenCase {"EmptyScreenGivesNothing", {{"", ""}, {"\x1b[2J\x1b[H", ""}}},
        WrittenCase {
            "PensAndCursorMovesLeaveOnlyText",
            {{"\x1b[1;31mred\x1b[0m\x1b[5Gx\x1b]0;title\x07\r\n\x1b[2mdim", "red x\ndim\n"}}},
        WrittenCase {
            "ARedrawnLineAlone",
            {{"one\r\ntwo\r\nthree", "one\ntwo\nthree\n"}, {"\x1b[2;1H\x1b[2Kdos", "dos\n"}}},
        WrittenCase {"UnchangedTextGivesNothing",
                     {{"same", "same\n"}, {"\x1b[?25l\x1b[1;1H\x1b[1msame\x1b[0m", ""}}},
        WrittenCase {"ABlankedScreenGivesNothing", {{"gone", "gone\n"}, {"\x1b[2J", ""}}},
        WrittenCase {"ScrolledLinesAreNotRepeated",
                     {{"a\r\nb\r\nc", "a\nb\nc\n"}, {"\r\nd\r\ne\r\nf", "d\ne\nf\n"}},
                     3},
        WrittenCase {"LinesThatScrollOffUnseenComeFirst",
                     {{"", ""}, {"1\r\n2\r\n3\r\n4\r\n5", "1\n2\n3\n4\n5\n"}},
                     3},
        WrittenCase {"ALineChangedAsItScrollsOff",
                     {{"a\r\nb\r\nc", "a\nb\nc\n"}, {"\x1b[1;1HA\x1b[3;1H\r\nd", "A\nd\n"}},
                     3},
        WrittenCase {"TheOtherScreenIsNew",
                     {{"shell", "shell\n"},
                      {"\x1b[?1049h\x1b[Hmenu", "menu\n"},
                      {"\x1b[?1049l", "shell\n"}}},
        WrittenCase {"AWideCharacterOnce", {{"\xe4\xbd\xa0\xe5\xa5\xbd!", "\u4f60\u597d!\n"}}}),
    [](const testing::TestParamInfo<WrittenCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_written_lines_test
