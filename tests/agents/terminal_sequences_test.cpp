#include "agents/terminal/terminal_surface.h"

#include <QColor>

#include <gtest/gtest.h>

#include <deque>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_sequences_test {

namespace {

// Sequences real programs send, where the pane does as xterm (and tmux) do rather than as
// libvterm: bytes in, the screen's text and the bytes sent back out.
struct SequenceCase
{
    const char *name;
    QByteArray input;
    QStringList expectedTopRows;
    QByteArray expectedReplies;
};

std::string printable(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" ")).toStdString();
}

class TerminalSequencesTest : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(TerminalSequencesTest, ShowAndAnswerAsXterm)
{
    TerminalSurface surface(8, 40);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
    surface.feed(GetParam().input);
    const QStringList rows = surface.visibleRows();
    EXPECT_EQ(rows.mid(0, GetParam().expectedTopRows.size()), GetParam().expectedTopRows);
    EXPECT_EQ(printable(replies), printable(GetParam().expectedReplies));
}

const QString ruleLine = QString::fromUtf8("\xe2\x94\x80"); // DEC graphics 'q'

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalSequencesTest,
    ::testing::Values(
        // Mode 47, the first alternate screen, as some terminfo entries' smcup still use it.
        SequenceCase {"OldAlternateScreenLeftShowsMain",
                      "MAIN\r\n\x1b[?47h\x1b#8ALT\x1b[?47l",
                      {"MAIN", ""},
                      {}},
        SequenceCase {"OldAlternateScreenIsNotCleared",
                      "main\x1b[?47h\x1b[Halt\x1b[?47l\x1b[?47h",
                      {"alt"},
                      {}},
        SequenceCase {"OldAlternateScreenAnswersDecrqm",
                      "\x1b[?47$p\x1b[?47h\x1b[?47$p",
                      {},
                      "\x1b[?47;2$y\x1b[?47;1$y"},
        // C1 controls as UTF-8, as text mis-decoded from Windows-1252 carries them.
        SequenceCase {"C1InUtf8LeavesNoMark", "don\xc2\x92t", {"dont"}, {}},
        SequenceCase {"C1InUtf8AtTheLineStart", "\xc2\x80\xc2\x9fok", {"ok"}, {}},
        // DECSC and DECRC keep the character sets and the shift state.
        SequenceCase {"RestoredCursorBringsBackG0",
                      "\x1b(0\x1b"
                      "7\x1b(Bab\x1b"
                      "8q\x1b(B",
                      {ruleLine + "b"},
                      {}},
        SequenceCase {"RestoredCursorBringsBackTheShift",
                      "\x1b)0\x0e\x1b"
                      "7\x0f"
                      "ab\x1b"
                      "8q\x0f",
                      {ruleLine + "b"},
                      {}},
        SequenceCase {"AlternateScreenLeftBringsBackTheSets",
                      "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049lq\x1b(B",
                      {ruleLine},
                      {}},
        // Left and right margins as xterm keeps them. Found by the fuzzer: margins that hold no
        // column (one past the grid among them) are ignored, and margins go with their mode.
        SequenceCase {"SideMarginsThatHoldNoColumnAreIgnored",
                      "\x1b[2;1Habcdefgh\x1b[?69h\x1b[3;5s\x1b[1;4H\x1b[50s\x1b[6n\x1b[2;3H\x1b[2@",
                      {"", "ab  cfgh"},
                      "\x1b[1;4R"},
        SequenceCase {"ALeftMarginPastTheGridIsIgnored",
                      "\x1b[50s\x1b[?6h\x1b[?69h2n\x1b[6n",
                      {"2n"},
                      "\x1b[1;3R"},
        SequenceCase {"SideMarginsGoWithTheirMode",
                      "\x1b[2;1Habcdefgh\x1b[?69h\x1b[3;5s\x1b[?69l\x1b[?69h\x1b[2;3H\x1b[2@",
                      {"", "ab  cdefgh"},
                      {}},
        // Inside side margins a line begins at the left margin and text wraps at the right
        // one (from a cursor right of it, at the edge), as xterm; libvterm keeps to the edges.
        SequenceCase {"CarriageReturnInsideSideMarginsGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5H\rx\x1b[6n",
                      {"  x"},
                      "\x1b[1;4R"},
        SequenceCase {"CarriageReturnLeftOfTheLeftMarginGoesToTheEdge",
                      "\x1b[?69h\x1b[3;8s\x1b[1;2H\rx\x1b[6n",
                      {"x"},
                      "\x1b[1;2R"},
        SequenceCase {"CarriageReturnRightOfTheRightMarginGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;20H\rx\x1b[6n",
                      {"  x"},
                      "\x1b[1;4R"},
        SequenceCase {"CarriageReturnInOriginModeGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[?6h\x1b[1;3Hab\rx\x1b[6n",
                      {"  x ab"},
                      "\x1b[1;2R"},
        SequenceCase {"NextLineInsideSideMarginsGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5H\x1b"
                      "Ex\x1b[6n",
                      {"", "  x"},
                      "\x1b[2;4R"},
        SequenceCase {"NewLineModeLineFeedGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[20h\x1b[1;5H\nx\x1b[6n",
                      {"", "  x"},
                      "\x1b[2;4R"},
        SequenceCase {"CursorNextLineGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5H\x1b[Ex\x1b[6n",
                      {"", "  x"},
                      "\x1b[2;4R"},
        SequenceCase {"CursorPrecedingLineGoesToTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[3;5H\x1b[Fx\x1b[6n",
                      {"", "  x"},
                      "\x1b[2;4R"},
        SequenceCase {"TextWrapsAtTheRightMarginOntoTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5HABCDEFGHIJ\x1b[6n",
                      {"    ABCD", "  EFGHIJ"},
                      "\x1b[2;8R"},
        SequenceCase {"TextOutsideAsciiWrapsAtTheRightMarginOntoTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5HABCD\xc3\x89"
                      "FGHIJ\x1b[6n",
                      {"    ABCD",
                       QString::fromUtf8("  \xc3\x89"
                                         "FGHIJ")},
                      "\x1b[2;8R"},
        SequenceCase {"TextFromLeftOfTheLeftMarginWrapsAtTheRightMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;1HABCDEFGHIJ\x1b[6n",
                      {"ABCDEFGH", "  IJ"},
                      "\x1b[2;5R"},
        SequenceCase {"TextFromRightOfTheRightMarginWrapsAtTheEdgeOntoTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;38HABCDE\x1b[6n",
                      {"                                     ABC", "  DE"},
                      "\x1b[2;5R"},
        SequenceCase {"AWideCharacterWrapsAtTheRightMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;5HABC\xe4\xb8\x80Z\x1b[6n",
                      {"    ABC", QString::fromUtf8("  \xe4\xb8\x80Z")},
                      "\x1b[2;6R"},
        SequenceCase {"TextWithNoWrapStopsAtTheRightMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[?7l\x1b[1;5HABCDEFGH\x1b[6n",
                      {"    ABCH"},
                      "\x1b[1;8R"},
        SequenceCase {"InsertModePushesTextOutAtTheRightMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[1;1Habcdefghij\x1b[1;5H\x1b[4hXY\x1b[6n",
                      {"abcdXYef", "  ij"},
                      "\x1b[1;7R"},
        SequenceCase {"TextInOriginModeWrapsOntoTheLeftMargin",
                      "\x1b[?69h\x1b[3;8s\x1b[?6h\x1b[1;3HABCDEFGHIJ\x1b[6n",
                      {"    ABCD", "  EFGHIJ"},
                      "\x1b[2;6R"},
        // Found by the fuzzer: a number past 2^31 sets the bit the parser marks a sub-parameter
        // with, and is still a number.
        SequenceCase {"ANumberPastTwoToTheThirtyFirstIsNoSubParameter",
                      "\x1b[3999999999G\x1b[6n",
                      {},
                      "\x1b[1;40R"},
        // Found by the fuzzer: in the pen too, where the next number is an attribute of its own.
        SequenceCase {"APenNumberPastTwoToTheThirtyFirstIsNoSubParameter",
                      "\x1b[3333483333;4m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;4m\x1b\\"},
        // REP repeats the last character put, never what a repeat put.
        SequenceCase {"RepeatAfterARepeatDoesNothing", "x\x1b[0b\x1b[10b", {"xx"}, {}},
        SequenceCase {"RepeatAfterTextRepeatsAgain", "x\x1b[2bx\x1b[b", {"xxxxx"}, {}},
        // A scroll region of fewer than two lines is ignored: margins and cursor stay.
        SequenceCase {"EmptyScrollRegionIgnored",
                      "\x1b[2;6r\x1b[3;3H\x1b[0;1r\x1b[6n\x1bP$qr\x1b\\",
                      {},
                      "\x1b[3;3R\x1bP1$r2;6r\x1b\\"},
        SequenceCase {"RegionBottomAboveTopIgnored",
                      "\x1b[4;4H\x1b[5;2r\x1b[6n\x1bP$qr\x1b\\",
                      {},
                      "\x1b[4;4R\x1bP1$r1;8r\x1b\\"},
        SequenceCase {
            "RegionBottomZeroIsTheLastLine", "\x1b[3;0r\x1bP$qr\x1b\\", {}, "\x1bP1$r3;8r\x1b\\"},
        // DEC special graphics as xterm draws them.
        SequenceCase {"DecGraphicsBlankAndComparisons",
                      "\x1b(0x_x yz\x1b(B",
                      {QString::fromUtf8("\xe2\x94\x82 \xe2\x94\x82 \xe2\x89\xa4\xe2\x89\xa5")},
                      {}},
        // Colour queries, answered with the pane's colours in the way they were asked.
        SequenceCase {
            "BackgroundQueryEndedByBell", "\x1b]11;?\x07", {""}, "\x1b]11;rgb:1e1e/1f1f/2222\x07"},
        SequenceCase {"ForegroundQueryEndedByStringTerminator",
                      "\x1b]10;?\x1b\\",
                      {""},
                      "\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\"},
        SequenceCase {"BothColoursInOneQuery",
                      "\x1b]10;?;?\x07",
                      {},
                      "\x1b]10;rgb:d8d8/d8d8/d8d8\x07\x1b]11;rgb:1e1e/1f1f/2222\x07"},
        SequenceCase {"PaletteQueries",
                      "\x1b]4;1;?;196;?\x1b\\",
                      {},
                      "\x1b]4;1;rgb:e0e0/0000/0000\x1b\\\x1b]4;196;rgb:ffff/0000/0000\x1b\\"},
        SequenceCase {"PaletteIndexOutOfRangeUnanswered", "\x1b]4;256;?\x07", {}, {}},
        SequenceCase {"EightBitControlsAnswerInKind",
                      "\x1b G\x1b]11;?\x1b\\",
                      {},
                      "\x9d"
                      "11;rgb:1e1e/1f1f/2222\x9c"},
        SequenceCase {"QueryAfterAnEmptyCommand",
                      "\x1b]\x07\x1b]\x1b\\\x1b]10;?\x1b\\\x1b]11;?\x07",
                      {},
                      "\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\\x1b]11;rgb:1e1e/1f1f/2222\x07"},
        SequenceCase {"QueryAfterACancelledCommand",
                      "\x1b]2;title\x18\x1b]11;?\x07\x1b]2;t\x1b[m\x1b]10;?\x1b\\",
                      {},
                      "\x1b]11;rgb:1e1e/1f1f/2222\x07\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\"},
        SequenceCase {"ColourSetIsNoQuery", "\x1b]11;#ffffff\x07ok", {"ok"}, {}},
        // A bell after the escape ends the query as a bell alone does, and so does the answer.
        SequenceCase {"ForegroundQueryEndedByABellAfterItsEscape",
                      "\x1b]10;?\x1b\x07\\ok",
                      {"\\ok"},
                      "\x1b]10;rgb:d8d8/d8d8/d8d8\x07"},
        SequenceCase {"CursorColourQuery",
                      "\x1b]12;?\x07\x1b]12;?\x1b\\",
                      {},
                      "\x1b]12;rgb:c8c8/c8c8/c8c8\x07\x1b]12;rgb:c8c8/c8c8/c8c8\x1b\\"},
        SequenceCase {"ColourQueriesGoOnToTheCursor",
                      "\x1b]11;?;?\x07\x1b]10;?;?;?;?\x1b\\",
                      {},
                      "\x1b]11;rgb:1e1e/1f1f/2222\x07\x1b]12;rgb:c8c8/c8c8/c8c8\x07"
                      "\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\\x1b]11;rgb:1e1e/1f1f/2222\x1b\\"
                      "\x1b]12;rgb:c8c8/c8c8/c8c8\x1b\\"},
        // The unit's id (DA3), as xterm gives it; other arguments are not answered.
        SequenceCase {"TertiaryDeviceAttributes",
                      "\x1b[=c\x1b[=0c\x1b[=1c\x1b G\x1b[=c",
                      {},
                      "\x1bP!|00000000\x1b\\\x1bP!|00000000\x1b\\\x90!|00000000\x9c"},
        // DECRQM for the ANSI modes, as xterm answers: insert and new line as set, the others as
        // xterm has them (reset, reset for good, set), an unknown one unknown.
        SequenceCase {"AnsiModesReported",
                      "\x1b[4$p\x1b[20$p\x1b[4h\x1b[20h\x1b[4$p\x1b[20$p\x1b[4l\x1b[20l"
                      "\x1b[2$p\x1b[3$p\x1b[12$p\x1b[1$p\x1b[19$p\x1b[8$p\x1b[21$p",
                      {},
                      "\x1b[4;2$y\x1b[20;2$y\x1b[4;1$y\x1b[20;1$y\x1b[2;2$y\x1b[3;2$y"
                      "\x1b[12;1$y\x1b[1;4$y\x1b[19;4$y\x1b[8;0$y\x1b[21;0$y"},
        // The cursor's position as xterm reports it: within the margins in origin mode, and
        // DECXCPR with its page.
        SequenceCase {"CursorReportInOriginMode",
                      "\x1b[5;8r\x1b[?6h\x1b[2;3H\x1b[6n\x1b[?6n\x1b[?6l\x1b[2;3H\x1b[6n\x1b[r",
                      {},
                      "\x1b[2;3R\x1b[?2;3;1R\x1b[2;3R"},
        SequenceCase {"CursorReportInOriginModeWithSideMargins",
                      "\x1b[?69h\x1b[5;20s\x1b[3;6r\x1b[?6h\x1b[2;3H\x1b[6n\x1b[?6l\x1b[?69l",
                      {},
                      "\x1b[2;3R"},
        SequenceCase {"ExtendedCursorReportHasItsPage", "\x1b[3;4H\x1b[?6n", {}, "\x1b[?3;4;1R"},
        // DECSCL's status string: a VT400's level, with 7-bit or 8-bit controls.
        SequenceCase {"ConformanceLevelReported",
                      "\x1bP$q\"p\x1b\\\x1b G\x1bP$q\"p\x1b\\",
                      {},
                      "\x1bP1$r64;1\"p\x1b\\\x90"
                      "1$r64;0\"p\x9c"},
        // A line after a double-width one that scrolled up, or was pushed down by a reverse line
        // feed or a line insert, is a line of the full width again, as in xterm.
        SequenceCase {"LineAfterAScrolledDoubleWidthLineHasTheFullWidth",
                      "\x1b[8;1H\x1b#6BIG\r\n" + QByteArray(40, 'x'),
                      {"", "", "", "", "", "", "BIG", QString(40, 'x')},
                      {}},
        SequenceCase {"LineLeftByAReverseLineFeedHasTheFullWidth",
                      "\x1b#6BIG\x1bM\r" + QByteArray(40, 'x'),
                      {QString(40, 'x'), "BIG", ""},
                      {}},
        SequenceCase {"LineLeftByALineInsertHasTheFullWidth",
                      "\x1b[2;1H\x1b#6BIG\x1b[2;1H\x1b[L" + QByteArray(40, 'x'),
                      {"", QString(40, 'x'), "BIG", ""},
                      {}},
        // The version, as xterm's XTVERSION.
        SequenceCase {
            "VersionQuery", "\x1b[>0q\x1b[>q", {}, "\x1bP>|Tallowin\x1b\\\x1bP>|Tallowin\x1b\\"},
        SequenceCase {"VersionQueryOtherArgumentUnanswered", "\x1b[>1q", {}, {}},
        // DECRQM for the alternate screen and the mouse modes the program set.
        SequenceCase {"AlternateScreenModeReported",
                      "\x1b[?1049$p\x1b[?1049h\x1b[?1049$p\x1b[?1047$p\x1b[?1049l\x1b[?1049$p",
                      {},
                      "\x1b[?1049;2$y\x1b[?1049;1$y\x1b[?1047;1$y\x1b[?1049;2$y"},
        SequenceCase {"ClickMouseModeReported",
                      "\x1b[?1000h\x1b[?1000$p\x1b[?1002$p\x1b[?1000l\x1b[?1000$p",
                      {},
                      "\x1b[?1000;1$y\x1b[?1002;2$y\x1b[?1000;2$y"},
        SequenceCase {"DragMouseModeReported",
                      "\x1b[?1002h\x1b[?1002$p\x1b[?1000$p\x1b[?1003$p",
                      {},
                      "\x1b[?1002;1$y\x1b[?1000;2$y\x1b[?1003;2$y"},
        SequenceCase {"MotionMouseModeReported",
                      "\x1b[?1003h\x1b[?1003$p\x1b[?1003l\x1b[?1003$p",
                      {},
                      "\x1b[?1003;1$y\x1b[?1003;2$y"},
        SequenceCase {"SgrMouseEncodingReported",
                      "\x1b[?1006$p\x1b[?1006h\x1b[?1006$p",
                      {},
                      "\x1b[?1006;2$y\x1b[?1006;1$y"},
        // Every mode a mode sequence lists, as terminfo's mouse entry sets two at once.
        SequenceCase {"EveryListedDecModeSet",
                      "\x1b[?1006;1000h\x1b[?1000$p\x1b[?1006$p\x1b[?1006;1000l\x1b[?1000$p"
                      "\x1b[?1006$p",
                      {},
                      "\x1b[?1000;1$y\x1b[?1006;1$y\x1b[?1000;2$y\x1b[?1006;2$y"},
        SequenceCase {"EveryListedModeSet", "\x1b[4;20hab\ncd\x1b[D\x1b[Dx", {"ab", "xcd"}, {}},
        // Concealed text keeps its characters; the pen reports it, after the reset xterm's
        // report begins with.
        SequenceCase {"ConcealedPenReported",
                      "\x1b[8m\x1bP$qm\x1b\\\x1b[28m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;8m\x1b\\\x1bP1$r0m\x1b\\"},
        // The rows below hold xterm 379's own answers (and screens) to their bytes, on a grid of
        // 40x8. A direct colour in the colon form, with its colour space or with it left empty
        // (as terminfo's xterm-direct writes it) or left out, or in the semicolon form: the
        // colour, and the pen's report in the colon form with an empty colour space.
        SequenceCase {"DirectColourColonFormWithAnEmptySpace",
                      "\x1b[38:2::0:128:255mX\x1bP$qm\x1b\\",
                      {"X"},
                      "\x1bP1$r0;38:2::0:128:255m\x1b\\"},
        SequenceCase {"DirectColourColonFormWithItsSpace",
                      "\x1b[38:2:1:0:128:255m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;38:2::0:128:255m\x1b\\"},
        SequenceCase {"DirectColourColonFormWithoutItsSpace",
                      "\x1b[38:2:0:128:255m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;38:2::0:128:255m\x1b\\"},
        SequenceCase {"DirectColourSemicolonForm",
                      "\x1b[38;2;0;128;255m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;38:2::0:128:255m\x1b\\"},
        SequenceCase {"DirectBackgroundColonForm",
                      "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;48:2::1:2:3m\x1b\\"},
        SequenceCase {"PenReportBeginsWithAReset",
                      "\x1b[1m\x1bP$qm\x1b\\\x1b[0m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;1m\x1b\\\x1bP1$r0m\x1b\\"},
        SequenceCase {"IndexedColoursReported",
                      "\x1b[38;5;100;48:5:200m\x1bP$qm\x1b\\",
                      {},
                      "\x1bP1$r0;38:5:100;48:5:200m\x1b\\"},
        // Inside a device control string a bell is payload: only ST ends it.
        SequenceCase {"DeviceControlStringGoesOnPastABell",
                      "\x1bPabc\x07"
                      "def\x1b\\X|",
                      {"X|"},
                      {}},
        SequenceCase {
            "StatusStringQueryGoesOnPastABell", "\x1bP$qm\x07\x1b\\X|", {"X|"}, "\x1bP0$r\x1b\\"},
        // REP repeats the last character, a wide one as often as asked, and wraps at the margin
        // as text would (or stays at it with no wrap).
        SequenceCase {"RepeatOfAWideCharacter", "\xe4\xb8\xad\x1b[3b|", {"中中中中|"}, {}},
        SequenceCase {"RepeatWrapsAtTheMargin",
                      QByteArray(38, 'x') + "\x1b[5b|",
                      {QString(40, 'x'), "xxx|"},
                      {}},
        SequenceCase {"RepeatOfAWideCharacterWrapsAtTheMargin",
                      QByteArray(35, 'x') + "\xe4\xb8\xad\x1b[3b|",
                      {QString(35, 'x') + "中中", "中中|"},
                      {}},
        SequenceCase {"RepeatWithNoWrapStaysAtTheMargin",
                      "\x1b[?7l" + QByteArray(38, 'x') + "\x1b[5b|",
                      {QString(39, 'x') + "|"},
                      {}},
        SequenceCase {"RepeatOfAWideCharacterWithNoWrap",
                      "\x1b[?7l" + QByteArray(35, 'x') + "\xe4\xb8\xad\x1b[3b|",
                      {QString(35, 'x') + "中中|"},
                      {}},
        // DECALN fills every line, a double-width one made single-width again.
        SequenceCase {"AlignmentTestMakesEveryLineSingleWidth", "\x1b#6\x1b#8\x1b[1;30H\x1b[6n",
                      QStringList(8, QString(40, 'E')), "\x1b[1;30R"},
        // A double-width line keeps the cells it does not show; they are back once the line is
        // single-width again.
        SequenceCase {"DoubleWidthLineKeepsItsRightHalf",
                      QByteArray(38, 'A') + "\x1b#6\x1b[1;5HBB\x1b#5",
                      {"AAAABB" + QString(32, 'A')},
                      {}},
        // The device status reports of a terminal with no printer, its keyboard and no locator.
        SequenceCase {"KeyboardStatusReported", "\x1b[?26n", {}, "\x1b[?27;1;0;0n"},
        SequenceCase {"PrinterStatusReported", "\x1b[?15n", {}, "\x1b[?13n"},
        SequenceCase {"UserKeysStatusReported", "\x1b[?25n", {}, "\x1b[?20n"},
        // xterm has a locator and answers "?53n"; the pane has none.
        SequenceCase {"LocatorStatusReported", "\x1b[?53n\x1b[?55n", {}, "\x1b[?50n\x1b[?50n"},
        // Lines per page (xterm's floor of 24) and per screen.
        SequenceCase {"PageLengthReported", "\x1bP$qt\x1b\\", {}, "\x1bP1$r24t\x1b\\"},
        SequenceCase {"ScreenLinesReported", "\x1bP$q*|\x1b\\", {}, "\x1bP1$r8*|\x1b\\"},
        // DECRQPSR: the cursor's report (DECCIR) and the tab stops' (DECTABSR). xterm calls every
        // character set one of 96 ("O"), where its sets are of 94 ("@"), and lists a stop past
        // the last column.
        SequenceCase {"CursorInformationReported",
                      "\x1b[3;5H\x1b[1$w",
                      {},
                      "\x1bP1$u3;5;1;@;@;@;0;2;@;BBBB\x1b\\"},
        SequenceCase {"CursorInformationHasThePenAndTheSets",
                      "\x1b[1;4;5;7m\x1b[2;3H\x1b(0\x1b[1$w",
                      {},
                      "\x1bP1$u2;3;1;O;@;@;0;2;@;0BBB\x1b\\"},
        SequenceCase {"CursorInformationHasAWaitingWrap",
                      QByteArray(40, 'x') + "\x1b[1$w",
                      {QString(40, 'x')},
                      "\x1bP1$u1;40;1;@;@;H;0;2;@;BBBB\x1b\\"},
        SequenceCase {"CursorInformationHasOriginMode",
                      "\x1b[?6h\x1b[1$w",
                      {},
                      "\x1bP1$u1;1;1;@;@;A;0;2;@;BBBB\x1b\\"},
        SequenceCase {"CursorInformationHasTheShift",
                      "\x1b)0\x0e\x1b[1$w\x0f",
                      {},
                      "\x1bP1$u1;1;1;@;@;@;1;2;@;B0BB\x1b\\"},
        SequenceCase {"TabStopsReported", "\x1b[2$w", {}, "\x1bP2$u1/9/17/25/33\x1b\\"},
        SequenceCase {"TabStopsSetReported",
                      "\x1b[3g\x1b[1;5H\x1bH\x1b[1;20H\x1bH\x1b[2$w",
                      {},
                      "\x1bP2$u5/20\x1b\\"},
        // One identity: a VT420 (DECSCL's level 4) with selective erase and colour, the
        // features of xterm's list the pane has.
        SequenceCase {
            "PrimaryDeviceAttributes", "\x1b[c\x1b[0c", {}, "\x1b[?64;6;22c\x1b[?64;6;22c"}),
    [](const auto &info) { return std::string(info.param.name); });

// Wide characters cut by a write or an erase, wide characters past the edge with no wrap, and
// where the cursor goes after a line insert, a line delete or DECALN, as in xterm: the cells of
// the top rows of a 4x10 grid ("." a blank, "<" the right half of a wide character) and the
// cursor.
struct CellCase
{
    const char *name;
    QByteArray input;
    QStringList expectedRows;
    int cursorRow;
    int cursorColumn;
};

QString cellsOf(const TerminalSurface &surface, int row)
{
    QString out;
    for (int column = 0; column < surface.columns(); ++column) {
        const TerminalCell cell = surface.cell(row, column);
        out += cell.width == 0                                        ? QStringLiteral("<")
            : cell.text.isEmpty() || cell.text == QStringLiteral(" ") ? QStringLiteral(".")
                                                                      : cell.text;
    }
    return out;
}

class TerminalCellsTest : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(TerminalCellsTest, HoldWhatXtermShows)
{
    TerminalSurface surface(4, 10);
    surface.feed(GetParam().input);
    for (int row = 0; row < GetParam().expectedRows.size(); ++row)
        EXPECT_EQ(cellsOf(surface, row), GetParam().expectedRows.at(row)) << "row " << row;
    EXPECT_EQ(surface.cursorRow(), GetParam().cursorRow);
    EXPECT_EQ(surface.cursorColumn(), GetParam().cursorColumn);
}

const QByteArray twoWide = "\xe4\xb8\xad\xe6\x96\x87"; // 中文
const QByteArray thirdWide = "\xe5\xad\x97"; // 字

INSTANTIATE_TEST_SUITE_P(
    Cells, TerminalCellsTest,
    ::testing::Values(CellCase {"WriteOverTheRightHalfBlanksTheLeft",
                                twoWide + "\x1b[1;2Hx",
                                {QString::fromUtf8(".x\xe6\x96\x87<......")},
                                0,
                                2},
                      CellCase {"WriteOverTheLeftHalfBlanksTheRight",
                                twoWide + "\x1b[1;3Hx",
                                {QString::fromUtf8("\xe4\xb8\xad<x.......")},
                                0,
                                3},
                      CellCase {"WideOverTwoHalvesBlanksBothOthers",
                                twoWide + "\x1b[1;2H" + thirdWide,
                                {QString::fromUtf8(".\xe5\xad\x97<.......")},
                                0,
                                3},
                      CellCase {"EraseOverTheLeftHalfBlanksTheRight",
                                twoWide + "\x1b[1;3H\x1b[X",
                                {QString::fromUtf8("\xe4\xb8\xad<........")},
                                0,
                                2},
                      CellCase {"EraseOverTheRightHalfBlanksTheLeft",
                                twoWide + "\x1b[1;2H\x1b[X",
                                {QString::fromUtf8("..\xe6\x96\x87<......")},
                                0,
                                1},
                      CellCase {"LineEraseFromTheRightHalfBlanksTheLeft",
                                twoWide + "\x1b[1;4H\x1b[K",
                                {QString::fromUtf8("\xe4\xb8\xad<........")},
                                0,
                                3},
                      // A shift of cells that parts a wide character's halves blanks the one
                      // left: a character delete over either half, an insert that pushes one
                      // past the edge, a column delete or insert, a scroll inside side margins.
                      CellCase {"DeleteOverTheRightHalfBlanksTheLeft",
                                twoWide + "\x1b[1;2H\x1b[P",
                                {QString::fromUtf8(".\xe6\x96\x87<.......")},
                                0,
                                1},
                      CellCase {"DeleteOverTheLeftHalfBlanksTheRight",
                                twoWide + "\x1b[1;1H\x1b[P",
                                {QString::fromUtf8(".\xe6\x96\x87<.......")},
                                0,
                                0},
                      CellCase {"DeleteOfTwoOverAHalfBlanksTheOther",
                                "a" + twoWide + "\x1b[1;1H\x1b[2P",
                                {QString::fromUtf8(".\xe6\x96\x87<.......")},
                                0,
                                0},
                      CellCase {"InsertPushingAWideCharacterPastTheEdge",
                                "abcdefgh" + twoWide.left(3) + "\x1b[1;1H\x1b[@",
                                {QStringLiteral(".abcdefgh.")},
                                0,
                                0},
                      CellCase {"InsertInsideAWideCharacter",
                                twoWide + "\x1b[1;2H\x1b[@",
                                {QString::fromUtf8("...\xe6\x96\x87<.....")},
                                0,
                                1},
                      CellCase {"ColumnDeleteOverTheRightHalf",
                                twoWide + "\r\n" + twoWide + "\x1b[1;2H\x1b[\'~",
                                {QString::fromUtf8(".\xe6\x96\x87<......."),
                                 QString::fromUtf8(".\xe6\x96\x87<.......")},
                                0,
                                1},
                      CellCase {"ColumnInsertInsideAWideCharacter",
                                twoWide + "\x1b[1;2H\x1b[\'}",
                                {QString::fromUtf8("...\xe6\x96\x87<.....")},
                                0,
                                1},
                      CellCase {"ScrollInsideSideMarginsAcrossAWideCharacter",
                                twoWide + "\r\nxyz\x1b[?69h\x1b[2;10s\x1b[S\x1b[?69l",
                                {QStringLiteral(".yz......."), QStringLiteral("x.........")},
                                0,
                                0},
                      CellCase {"NoWrapLeavesOutAWideCharacterPastTheEdge",
                                "\x1b[?7labcdefghi" + twoWide.left(3) + "Z",
                                {QStringLiteral("abcdefghiZ"), QStringLiteral("..........")},
                                0,
                                9},
                      CellCase {"NoWrapKeepsAWideCharacterThatFits",
                                "\x1b[?7labcdefgh" + twoWide,
                                {QString::fromUtf8("abcdefgh\xe4\xb8\xad<"),
                                 QStringLiteral("..........")},
                                0,
                                9},
                      CellCase {"AlignmentTestHomesTheCursor",
                                "\x1b[3;4H\x1b#8Z",
                                {QStringLiteral("ZEEEEEEEEE"), QStringLiteral("EEEEEEEEEE")},
                                0,
                                1},
                      CellCase {"AlignmentTestDropsTheMargins",
                                "\x1b[2;3r\x1b#8\x1b[4;1H\n",
                                {QStringLiteral("EEEEEEEEEE"), QStringLiteral("EEEEEEEEEE"),
                                 QStringLiteral("EEEEEEEEEE"), QStringLiteral("..........")},
                                3,
                                0},
                      CellCase {"InsertLineGoesToTheLeftMargin",
                                "abc\x1b[LZ",
                                {QStringLiteral("Z........."), QStringLiteral("abc.......")},
                                0,
                                1},
                      CellCase {"DeleteLineGoesToTheLeftMargin",
                                "abc\r\ndef\x1b[1;3H\x1b[MZ",
                                {QStringLiteral("Zef......."), QStringLiteral("..........")},
                                0,
                                1},
                      CellCase {"InsertLineGoesToTheLeftMarginSet",
                                "\x1b[?69h\x1b[3;8sabcdef\x1b[LZ\x1b[?69l",
                                {QStringLiteral("abZ......."), QStringLiteral("..cdef....")},
                                0,
                                3}),
    [](const auto &info) { return std::string(info.param.name); });

// A direct colour draws as given in each of its forms, the colon form's colour space left empty,
// given or left out.
TEST(TerminalDirectColourTest, EveryFormDrawsItsColour)
{
    for (const QByteArray form :
         {"38:2::0:128:255", "38:2:1:0:128:255", "38:2:0:128:255", "38;2;0;128;255"}) {
        TerminalSurface surface(2, 10);
        surface.feed("\x1b[" + form + "mX\x1b[" + QByteArray(form).replace("38", "48") + "mY");
        EXPECT_EQ(surface.cell(0, 0).foreground, QColor(0x00, 0x80, 0xff)) << form.constData();
        EXPECT_EQ(surface.cell(0, 1).background, QColor(0x00, 0x80, 0xff)) << form.constData();
    }
}

// Output cut by a read draws as the whole does: the cells of the top rows of a 4x10 grid and
// the cursor, read whole and cut at `cut`.
struct CutCase
{
    const char *name;
    QByteArray input;
    qsizetype cut;
    QStringList expectedRows;
    int cursorRow;
    int cursorColumn;
};

class TerminalCutReadTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(TerminalCutReadTest, DrawsAsTheWhole)
{
    const CutCase &c = GetParam();
    TerminalSurface whole(4, 10);
    whole.feed(c.input);
    TerminalSurface cut(4, 10);
    cut.feed(c.input.left(c.cut));
    cut.feed(c.input.mid(c.cut));
    for (const TerminalSurface *surface : {&whole, &cut}) {
        for (int row = 0; row < c.expectedRows.size(); ++row)
            EXPECT_EQ(cellsOf(*surface, row), c.expectedRows.at(row)) << "row " << row;
        EXPECT_EQ(surface->cursorRow(), c.cursorRow);
        EXPECT_EQ(surface->cursorColumn(), c.cursorColumn);
    }
}

const QByteArray hangulConsonant = "\xe1\x84\x80"; // ᄀ, wide
const QByteArray hangulVowel = "\xe1\x85\xa1"; // ᅡ, joins the consonant before it

INSTANTIATE_TEST_SUITE_P(
    Cuts, TerminalCutReadTest,
    ::testing::Values(
        // As xterm: the vowel joins the consonant in the last two columns, the wrap still waits
        // (the cursor on the first of them, as libvterm leaves it; xterm's is on the second).
        CutCase {
            "HangulVowelAtTheLastColumn",
            "\x1b[1;9H" + hangulConsonant + hangulVowel,
            9,
            {"........" + QString::fromUtf8(hangulConsonant + hangulVowel) + "<", ".........."},
            0,
            8},
        CutCase {"HangulVowelInsideTheRow",
                 "\x1b[1;3H" + hangulConsonant + hangulVowel + "x",
                 9,
                 {".." + QString::fromUtf8(hangulConsonant + hangulVowel) + "<x....."},
                 0,
                 5},
        CutCase {"CombiningAccentAtTheLastColumn",
                 "\x1b[1;10He\xcc\x81",
                 7,
                 {QStringLiteral(".........e\u0301")},
                 0,
                 9}),
    [](const auto &info) { return std::string(info.param.name); });

// CSI 3 J, as `clear` sends it: the scrollback goes, the screen stays.
TEST(TerminalEraseScrollbackTest, TakesTheScrollbackAndLeavesTheScreen)
{
    TerminalSurface surface(4, 10);
    surface.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    ASSERT_EQ(surface.scrollbackLines(), 2);
    surface.feed("\x1b[?3J\x1b[3J");
    EXPECT_EQ(surface.scrollbackLines(), 0);
    EXPECT_EQ(surface.linesScrolledOff(), 2u);
    EXPECT_EQ(surface.visibleRows(), QStringList({"3", "4", "5", "6"}));
    surface.feed("\r\n7");
    ASSERT_EQ(surface.scrollbackLines(), 1);
    EXPECT_EQ(surface.scrollbackLine(0).front().text, QStringLiteral("3"));
}

// SGR 8: the cell keeps its characters, but what is drawn is blank.
TEST(TerminalConcealTest, ConcealedTextDrawsAsBlanks)
{
    TerminalSurface surface(3, 30);
    surface.feed("pin \x1b[8;4m1234\x1b[28m ok \x1b[8m\xe4\xbd\xa0\x1b[0m");
    EXPECT_TRUE(surface.cell(0, 4).concealed);
    EXPECT_EQ(surface.cell(0, 4).text, "1");
    QString drawn;
    for (const TerminalRun &run : surface.rowRuns(0)) {
        if (run.look.concealed)
            EXPECT_TRUE(run.look.text.trimmed().isEmpty()) << run.look.text.toStdString();
        drawn += run.look.text;
    }
    EXPECT_FALSE(drawn.contains("1234"));
    EXPECT_FALSE(drawn.contains(QString::fromUtf8("\xe4\xbd\xa0")));
    EXPECT_TRUE(drawn.contains("ok"));
}

// Shift+Enter stays CSI 13;2u: Codex reads it as a line break in its composer, where a carriage
// return would submit the prompt.
TEST(TerminalShiftEnterTest, ShiftEnterIsTheModifiedKeyAndEnterACarriageReturn)
{
    TerminalSurface surface(3, 30);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
    surface.sendKey(TerminalSurface::Key::Enter, Qt::ShiftModifier);
    surface.sendKey(TerminalSurface::Key::Enter, Qt::NoModifier);
    EXPECT_EQ(printable(replies), printable("\x1b[13;2u\r"));
}

// The title a program sets, as xterm takes it. Found by the fuzzer: a control between the
// escape and the backslash that end a string runs there and a NUL is dropped there, and the
// string ends with its text.
struct TitleCase
{
    const char *name;
    QByteArray input;
    QString title;
    QString topRow;
};

class TerminalTitleTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(TerminalTitleTest, TheTitleIsWhatTheStringHeld)
{
    TerminalSurface surface(4, 40);
    surface.feed(GetParam().input);
    EXPECT_EQ(surface.title(), GetParam().title);
    EXPECT_EQ(surface.visibleRows().value(0), GetParam().topRow);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, TerminalTitleTest,
    ::testing::Values(
        TitleCase {"EndedByAnEscapeAndABackslash", "ab\x1b]2;title\x1b\\cd", "title", "abcd"},
        TitleCase {"AControlInItsEnd", "ab\x1b]2;title\x1b\x08\\cd", "title", "acd"},
        TitleCase {"ANulInItsEnd", QByteArray("ab\x1b]2;title\x1b\0\\cd", 16), "title", "abcd"},
        TitleCase {"ADeleteInItsEnd", "ab\x1b]2;title\x1b\x7f\\cd", "title", "abcd"},
        // Found by the fuzzer: a bell after the escape ends the string, the backslash is text.
        TitleCase {"ABellAfterItsEscape", "ab\x1b]2;title\x1b\x07\\cd", "title", "ab\\cd"},
        // Found by the fuzzer: such a bell ends the string at the very end of a read too, where
        // the next byte changes nothing.
        TitleCase {"ABellAfterItsEscapeEndingTheRead", "ab\x1b]2;title\x1b\x07", "title", "ab"},
        // Found by the fuzzer: what follows such a bell is text, never a payload the escape
        // would have opened before it ended the string; past a NUL too.
        TitleCase {"ABellAfterItsEscapeOpensNoPayload", "ab\x1b]2;title\x1b\x07^pm", "title",
                   "ab^pm"},
        TitleCase {"ABellPastANulAfterItsEscapeOpensNoPayload",
                   QByteArray("ab\x1b]2;title\x1b\0\x07^pm", 17), "title", "ab^pm"},
        // Found by the fuzzer: the carriage return inside does not run, the tab in its end does.
        TitleCase {"AControlInsideAndOneInItsEnd", "abcdefghij\x1b]2;ti\rtle\x1b\t\\XY", "title",
                   "abcdefghij      XY"}),
    [](const auto &info) { return std::string(info.param.name); });

// What a string's bytes do, as xterm: a control inside a command or a device control string
// does not run, and a NUL or a delete there counts for nothing; between the escape that ends it
// and the backslash a control runs (after the controls of the sequence the string cut short, as
// they came) and a NUL or a delete is dropped, but a bell ends a command, the escape dropped.
// Each row is a kind of string; every byte the parser reads there is tried, each read against
// the screen, cursor, title and answers of the bytes as xterm takes them.
struct StringBytesCase
{
    const char *name;
    QByteArray open;
    QByteArray rest;
    bool isCommand;
};

struct Seen
{
    QStringList rows;
    int row = 0;
    int column = 0;
    QString title;
    std::string replies;
    bool operator==(const Seen &) const = default;
};

void PrintTo(const Seen &seen, std::ostream *out)
{
    *out << seen.rows.join(u'|').toStdString() << " cursor " << seen.row << "," << seen.column
         << " title '" << seen.title.toStdString() << "' replies " << seen.replies;
}

Seen seenAfter(const QByteArray &input)
{
    TerminalSurface surface(4, 40);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
    surface.feed(input);
    return {surface.visibleRows(), surface.cursorRow(), surface.cursorColumn(), surface.title(),
            printable(replies)};
}

// The bytes the parser reads inside a string and after its escape, but for those that end it
// there (an escape, a cancel).
QList<char> bytesInAString()
{
    QList<char> out;
    for (int c = 0; c < 0x20; ++c) {
        if (c != 0x1B && c != 0x18 && c != 0x1A)
            out.append(static_cast<char>(c));
    }
    out.append('\x7f');
    return out;
}

void PrintTo(const StringBytesCase &kind, std::ostream *out)
{
    *out << kind.name;
}

class TerminalStringBytesTest : public ::testing::TestWithParam<StringBytesCase>
{
};

TEST_P(TerminalStringBytesTest, AControlInsideDoesNotRun)
{
    const StringBytesCase &kind = GetParam();
    for (const char c : bytesInAString()) {
        if (c == '\x07')
            continue; // a bell ends the string there
        SCOPED_TRACE(printable(QByteArray(1, c)));
        EXPECT_EQ(seenAfter("abcdefghij" + kind.open + c + kind.rest + "\x1b\\XY"),
                  seenAfter("abcdefghij" + kind.open + kind.rest + "\x1b\\XY"));
    }
}

TEST_P(TerminalStringBytesTest, AByteInItsEndRunsAfterTheSequenceItCut)
{
    const StringBytesCase &kind = GetParam();
    for (const char c : bytesInAString()) {
        SCOPED_TRACE(printable(QByteArray(1, c)));
        const QByteArray string = kind.open + kind.rest;
        const QByteArray asXterm = c == '\x07' && kind.isCommand
            ? "abcdefghij\r" + string + "\x07\\XY"
            : "abcdefghij\r" + string + "\x1b\\" + c + "XY";
        EXPECT_EQ(seenAfter("abcdefghij\x1b[1\r" + string + "\x1b" + c + "\\XY"),
                  seenAfter(asXterm));
    }
}

INSTANTIATE_TEST_SUITE_P(Strings, TerminalStringBytesTest,
                         ::testing::Values(StringBytesCase {"Command", "\x1b]2;ti", "tle", true},
                                           StringBytesCase {"DeviceControlString", "\x1bP$q", "m",
                                                            false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A sub-parameter (after a colon) as xterm reads it: the pen (SGR) takes it, and every other
// control sequence that has one is ignored whole. Each row is a leader and an intermediate, and
// every final byte is tried under it, from a screen that shows what a sequence changes (the
// cells, the cursor, the pen, the modes through a probe written after it, the answers).
struct SubParameterCase
{
    const char *name;
    QByteArray leader;
    QByteArray intermediate;
};

class TerminalSubParameterTest : public ::testing::TestWithParam<SubParameterCase>
{
};

std::string shown(const QByteArray &sequence)
{
    TerminalSurface surface(6, 12);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
    surface.feed("one\r\ntwo\r\nthree\r\nfour\x1b[2;3H");
    surface.feed(sequence);
    // Wraps, inserts, the pen and the cursor as the modes now in force make them.
    surface.feed("ab\x1b[6ncdefghijklmn\x1b[6n\x1b[?25$p\x1b[4$p");
    std::string out = printable(replies) + " cursor " + std::to_string(surface.cursorRow()) + ","
        + std::to_string(surface.cursorColumn()) + (surface.altScreenActive() ? " alt" : "")
        + (surface.cursorVisible() ? "" : " hidden");
    for (int r = 0; r < surface.rows(); ++r) {
        out += "\n";
        for (int c = 0; c < surface.columns(); ++c) {
            const TerminalCell cell = surface.cell(r, c);
            out += (cell.text.isEmpty() ? QStringLiteral(".") : cell.text).toStdString();
            if (cell.bold || cell.italic || cell.underline || cell.reverse || cell.strike
                || !cell.defaultForeground || !cell.defaultBackground || cell.width != 1)
                out += "*";
        }
    }
    return out;
}

TEST_P(TerminalSubParameterTest, ASequenceOtherThanThePensWithASubParameterDoesNothing)
{
    const std::string untouched = shown({});
    for (int final = 0x40; final <= 0x7E; ++final) {
        if (final == 'm' && GetParam().leader.isEmpty() && GetParam().intermediate.isEmpty())
            continue;
        const QByteArray sequence = "\x1b[" + GetParam().leader + "2:3;4" + GetParam().intermediate
            + QByteArray(1, static_cast<char>(final));
        EXPECT_EQ(shown(sequence), untouched) << printable(sequence);
    }
}

std::vector<SubParameterCase> subParameterCases()
{
    const std::vector<std::pair<const char *, QByteArray>> leaders
        = {{"NoLeader", ""}, {"Private", "?"}, {"Greater", ">"}, {"Equals", "="}};
    const std::vector<std::pair<const char *, QByteArray>> intermediates
        = {{"", ""},        {"Space", " "}, {"Quote", "\""},
           {"Dollar", "$"}, {"Bang", "!"},  {"Apostrophe", "'"}};
    std::vector<SubParameterCase> out;
    static std::deque<std::string> names;
    for (const auto &[leaderName, leader] : leaders) {
        for (const auto &[intermediateName, intermediate] : intermediates) {
            names.push_back(std::string(leaderName) + intermediateName);
            out.push_back({names.back().c_str(), leader, intermediate});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Sequences, TerminalSubParameterTest,
                         ::testing::ValuesIn(subParameterCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_sequences_test
