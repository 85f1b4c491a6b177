/*
 * Checks how repeated looks at a terminal screen avoid testing for a question again when only a
 * spinner has moved. Screens are built from a fixed frame with a status row, then shown one after
 * another to objects that remember the previous look, so the order of calls within a test matters.
 * A caller-supplied predicate tells status rows from others, and a row comparison catches spinners
 * which that predicate does not know. The last test compares the escape sequence stripper with a
 * plain regular expression version on generated text.
 */
#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/terminal_attention.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_attention_test {

namespace {

// A Claude Code screen at work: its spinner line over the input box.
QString workingScreen(const QString &status, const QString &above = {})
{
    // The text in above stands directly before the status, so it must end with its own newline. An
    // empty status leaves an empty row behind, which keeps the row count the same.
    return QStringLiteral("\u23FA Reading the release notes\n") + above + status
        + QStringLiteral("\n\n"
                         "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
                         "\u276F \n"
                         "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
                         "  ? for shortcuts\n");
}

QString spinner(const QString &glyph, int seconds)
{
    // Two calls differ only in glyph and seconds, as two frames of one spinner do. The arg() call
    // binds to the literal alone, before the glyph is put in front.
    return glyph
        + QStringLiteral(" Pondering\u2026 (%1s \u00B7 \u2191 1.2k tokens \u00B7 esc to "
                         "interrupt)")
              .arg(seconds);
}

// The predicate handed to the readings and marks below; they take the status test from their
// caller, so another one can be passed in, as the counting lambda does.
bool isStatusRow(const QString &row)
{
    return ScreenParsers::claudeSpinnerLineVisible(row);
}

struct ReadingCase
{
    const char *name;
    QString next; // the screen after the first one, which shows the spinner at 3s
    bool asks;
    int runs; // how many times the test ran over both screens
};

class ScreenReadingTest : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(ScreenReadingTest, TestsAgainOnlyWhenMoreThanTheStatusLineChanged)
{
    TerminalAttention::ScreenReading reading;
    // The first look has nothing to compare with and runs the test once, so an expected count of 1
    // means the second screen was answered from the remembered result.
    ASSERT_FALSE(reading.detect(workingScreen(spinner(QStringLiteral("\u273B"), 3)), isStatusRow));
    EXPECT_EQ(reading.detect(GetParam().next, isStatusRow), GetParam().asks);
    EXPECT_EQ(reading.runs(), GetParam().runs);
}

// A new spinner frame or an identical screen costs no second run. Any change outside the status
// row does, even with the spinner moving at the same time, as when "Reading" becomes "Editing". A
// status row replaced by something else also counts, whether by a question or by an empty row; the
// latter runs the test again and still finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenReadingTest,
    ::testing::Values(
        ReadingCase {"SpinnerFrame", workingScreen(spinner(QStringLiteral("\u2736"), 4)), false, 1},
        ReadingCase {"SameScreen", workingScreen(spinner(QStringLiteral("\u273B"), 3)), false, 1},
        ReadingCase {"QuestionWhileSpinning",
                     workingScreen(spinner(QStringLiteral("\u2736"), 4),
                                   QStringLiteral("Do you want to proceed?\n\u276F 1. Yes\n"
                                                  "  2. No, and tell me what to do differently\n")),
                     true, 2},
        ReadingCase {"StatusLineGivesWayToAQuestion",
                     workingScreen(QStringLiteral("Press enter to continue")), true, 2},
        ReadingCase {"StatusLineCleared", workingScreen(QString()), false, 2},
        ReadingCase {"AnotherRowChanged",
                     QString(workingScreen(spinner(QStringLiteral("\u2736"), 4)))
                         .replace(QStringLiteral("Reading"), QStringLiteral("Editing")),
                     false, 2}),
    [](const ::testing::TestParamInfo<ReadingCase> &info) { return std::string(info.param.name); });

// The remembered answer must hold for true as well as false. Six further frames, seconds 4 to 9,
// keep reporting the question on the single run made for the first screen.
TEST(ScreenReadingTest, AQuestionOnScreenStaysAskedWhileOnlyTheSpinnerTurns)
{
    TerminalAttention::ScreenReading reading;
    const QString question = QStringLiteral("Allow command? (y/n)\n");
    ASSERT_TRUE(
        reading.detect(workingScreen(spinner(QStringLiteral("\u273B"), 3), question), isStatusRow));
    for (int second = 4; second < 10; ++second)
        EXPECT_TRUE(reading.detect(
            workingScreen(spinner(QStringLiteral("\u2736"), second), question), isStatusRow));
    EXPECT_EQ(reading.runs(), 1);
    // The screen shown next is the same as the last one, so the second run can only come from the
    // reset having dropped what was remembered.
    reading.reset();
    EXPECT_TRUE(
        reading.detect(workingScreen(spinner(QStringLiteral("\u2736"), 9), question), isStatusRow));
    EXPECT_EQ(reading.runs(), 2);
}

TEST(ScreenMarkTest, CountsARowCountChangeAndTheFirstLook)
{
    TerminalAttention::ScreenMark mark;
    const QStringList rows {spinner(QStringLiteral("\u273B"), 3), QStringLiteral("\u276F")};
    // With no earlier rows to compare, the first look counts as a change, so a question already on
    // the screen is not missed.
    EXPECT_TRUE(mark.changedBeyondStatus(rows, isStatusRow));
    EXPECT_FALSE(mark.changedBeyondStatus(
        {spinner(QStringLiteral("\u2736"), 4), QStringLiteral("\u276F")}, isStatusRow));
    // The remaining row equals the one seen before, yet losing the prompt row makes this a change:
    // a different row count is enough.
    EXPECT_TRUE(mark.changedBeyondStatus({spinner(QStringLiteral("\u2736"), 4)}, isStatusRow));
    // A row that turns into a status line is a change too: it may have held a question.
    EXPECT_TRUE(mark.changedBeyondStatus({QStringLiteral("Proceed? (y/n)")}, isStatusRow));
    EXPECT_TRUE(mark.changedBeyondStatus({spinner(QStringLiteral("\u2736"), 5)}, isStatusRow));
    mark.reset();
    // The same row as in the look before; it counts again only because the reset makes this a
    // first look.
    EXPECT_TRUE(mark.changedBeyondStatus({spinner(QStringLiteral("\u2736"), 5)}, isStatusRow));
}

// A spinner frame redraws the status line alone; the same rows are no change, and a question
// in place of the status line is one beyond it.
TEST(ScreenMarkTest, TellsAStatusRedrawFromAChangeBeyondIt)
{
    using Change = TerminalAttention::ScreenMark::Change;
    TerminalAttention::ScreenMark mark;
    const QString prompt = QStringLiteral("\u276F");
    const QStringList first {QStringLiteral("intro"), spinner(QStringLiteral("\u273B"), 3), prompt};
    EXPECT_EQ(mark.compare(first, isStatusRow), Change::BeyondStatus);
    EXPECT_EQ(mark.compare(first, isStatusRow), Change::None);
    // A copy of the list compares equal too: the rows' contents decide, not which list object
    // holds them.
    EXPECT_EQ(mark.compare(QStringList(first), isStatusRow), Change::None);
    const QStringList frame {QStringLiteral("intro"), spinner(QStringLiteral("\u2736"), 4), prompt};
    EXPECT_EQ(mark.compare(frame, isStatusRow), Change::StatusLine);
    // The old row was a status line but the new one is not. Both sides must be status for the
    // milder answer, or the question would be taken for a spinner frame.
    EXPECT_EQ(mark.compare({QStringLiteral("intro"), QStringLiteral("Proceed? (y/n)"), prompt},
                           isStatusRow),
              Change::BeyondStatus);
    EXPECT_EQ(mark.compare({QStringLiteral("intro"), QStringLiteral("Proceed? (y/n)"),
                            QStringLiteral("\u276F y")},
                           isStatusRow),
              Change::BeyondStatus);
}

// The screen's rows come as one list written in place, as the pane keeps them between readings.
TEST(ScreenMarkTest, FollowsAListWrittenInPlace)
{
    using Change = TerminalAttention::ScreenMark::Change;
    TerminalAttention::ScreenMark mark;
    QStringList rows {QStringLiteral("intro"), spinner(QStringLiteral("\u273B"), 3),
                      QStringLiteral("\u276F")};
    EXPECT_EQ(mark.compare(rows, isStatusRow), Change::BeyondStatus);
    // The mark must compare with the rows as they were at the last look. If it followed this list
    // itself, the write would show on both sides and the change would be lost.
    rows[1] = spinner(QStringLiteral("\u2736"), 4);
    EXPECT_EQ(mark.compare(rows, isStatusRow), Change::StatusLine);
    EXPECT_EQ(mark.compare(rows, isStatusRow), Change::None);
    rows[1] = spinner(QStringLiteral("\u273D"), 5);
    EXPECT_EQ(mark.compare(rows, isStatusRow), Change::StatusLine);
    rows[2] = QStringLiteral("Proceed? (y/n)");
    EXPECT_EQ(mark.compare(rows, isStatusRow), Change::BeyondStatus);
    EXPECT_EQ(mark.compare(QStringList(rows), isStatusRow), Change::None);
    // Comparing must leave the caller's list as it was, since the caller goes on writing into it.
    EXPECT_EQ(rows.at(2), QStringLiteral("Proceed? (y/n)"));
}

// Each spinner frame asks the status test about the one row it changed, once.
TEST(ScreenMarkTest, AsksAboutChangedRowsOnly)
{
    TerminalAttention::ScreenMark mark;
    int asked = 0;
    // Passes each row on to the real status test and counts the calls, so the checks below measure
    // the work done and not just the answer.
    const auto counted = [&asked](const QString &row) {
        ++asked;
        return isStatusRow(row);
    };
    const QString prompt = QStringLiteral("\u276F");
    ASSERT_TRUE(mark.changedBeyondStatus(
        {QStringLiteral("intro"), spinner(QStringLiteral("\u273B"), 3), prompt}, counted));
    // A first look is a change whatever the rows hold, so no row needs to be asked about.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(mark.changedBeyondStatus(
        {QStringLiteral("intro"), spinner(QStringLiteral("\u2736"), 4), prompt}, counted));
    // One row of three changed, and it takes two calls: both its old and its new text must be
    // status, and the first look asked about neither.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(mark.changedBeyondStatus(
        {QStringLiteral("intro"), spinner(QStringLiteral("\u273D"), 5), prompt}, counted));
    // The next frame adds a single call, for the new text, because the old text was already judged
    // at the previous look. The unchanged intro and prompt rows are never asked about.
    EXPECT_EQ(asked, 3);
}

// A row no status test knows, redrawn with another digit: a spinner of the CLI's own.
TEST(ScreenMarkTest, ARowThatTurnsOnlyADigitOrAGlyphIsAStatusRedraw)
{
    using Change = TerminalAttention::ScreenMark::Change;
    TerminalAttention::ScreenMark mark;
    const QString intro = QStringLiteral("intro");
    const QString prompt = QStringLiteral("\u276F");
    EXPECT_EQ(mark.compare({intro, QStringLiteral("1 Working"), prompt}, isStatusRow),
              Change::BeyondStatus);
    // The predicate does not vouch for "1 Working", so the answer rests on the two texts being the
    // same but for the digit.
    EXPECT_EQ(mark.compare({intro, QStringLiteral("2 Working"), prompt}, isStatusRow),
              Change::StatusLine);
    EXPECT_EQ(mark.compare({intro, QStringLiteral("3 Working"), prompt}, isStatusRow),
              Change::StatusLine);
    EXPECT_EQ(mark.compare({intro, QStringLiteral("Proceed? (y/n)"), prompt}, isStatusRow),
              Change::BeyondStatus);
}

// Two successive texts of one row, and whether the second passes for the next frame of the first.
struct FrameCase
{
    const char *name;
    QString before;
    QString after;
    bool sameLine;
};

class SameLineAnotherFrameTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(SameLineAnotherFrameTest, TellsASpinnersNextFrameFromAnotherLine)
{
    EXPECT_EQ(TerminalAttention::sameLineAnotherFrame(GetParam().before, GetParam().after),
              GetParam().sameLine);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameLineAnotherFrameTest,
    ::testing::Values(
        FrameCase {"DigitTurned", QStringLiteral("1 Working"), QStringLiteral("2 Working"), true},
        FrameCase {"TimerGrewADigit", QStringLiteral("Working (9s)"),
                   QStringLiteral("Working (10s)"), true},
        FrameCase {"BrailleGlyph", QStringLiteral("\u280B Thinking"),
                   QStringLiteral("\u2819 Thinking"), true},
        FrameCase {"MiddleDotToStar", QStringLiteral("\u00B7 Working"),
                   QStringLiteral("\u273B Working"), true},
        FrameCase {"Same", QStringLiteral("Working"), QStringLiteral("Working"), true},
        FrameCase {"WordChanged", QStringLiteral("1 Working"), QStringLiteral("1 Waiting"), false},
        FrameCase {"QuestionInItsPlace", QStringLiteral("4 Working"),
                   QStringLiteral("Proceed? (y/n)"), false},
        FrameCase {"CursorMarkArrives", QStringLiteral("  1. Yes"), QStringLiteral("\u276F 1. Yes"),
                   false},
        FrameCase {"GlyphGivesWayToACursorMark", QStringLiteral("\u273B 1. Yes"),
                   QStringLiteral("\u276F 1. Yes"), false},
        FrameCase {"LineGrew", QStringLiteral("5 Working"), QStringLiteral("5 Working on it"),
                   false},
        FrameCase {"EmptyRowGetsADigit", QString(), QStringLiteral("5"), false},
        FrameCase {"BoxTicked", QStringLiteral("[ ] tests"), QStringLiteral("[x] tests"), false}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

// The three patterns the test's text was once cleaned with, removed one after the other.
QString plainByPatterns(const QString &text)
{
    // Parameters, then characters from space to slash, then one final character from @ to ~.
    // Without a final character the sequence does not match and is left to the last pattern.
    static const QRegularExpression csi(QStringLiteral("\\x1b\\[[0-9;?]*[ -/]*[@-~]"));
    // Runs to the first \x07, across line breaks too. If none follows, the text after the opening
    // stays and only the two opening characters are cut later.
    static const QRegularExpression osc(QStringLiteral("\\x1b\\][^\\x07]*\\x07"));
    // This must come last: [ and ] lie between @ and _, so run first it would turn "\x1b[2K" into
    // "2K".
    static const QRegularExpression twoChar(QStringLiteral("\\x1b[@-_]"));
    QString plain = text;
    // Each removal works on what the one before left, in a single pass. From \x1b, "\x1b[2K", "["
    // and "m" the first pattern cuts the middle, which joins \x1b to "[m"; that new sequence is
    // not cut whole, the last pattern takes "\x1b[" and "m" remains.
    return plain.remove(csi).remove(osc).remove(twoChar).remove(QLatin1Char('\r'));
}

// Sequences cut, nested, run together or left open read as those patterns read them.
TEST(AttentionPlainTextTest, ReadsAsTheSequencePatterns)
{
    // Whole sequences are mixed with loose parts, so that random joins make broken and nested
    // ones. \x7f lies just past ~ and therefore cannot end a sequence.
    const QStringList pieces {
        QStringLiteral("\x1b"),   QStringLiteral("["),       QStringLiteral("]"),
        QStringLiteral("\x07"),   QStringLiteral("0;1"),     QStringLiteral("?25"),
        QStringLiteral(" "),      QStringLiteral("/"),       QStringLiteral("m"),
        QStringLiteral("@"),      QStringLiteral("_"),       QStringLiteral("~"),
        QStringLiteral("\r"),     QStringLiteral("\n"),      QStringLiteral("text"),
        QStringLiteral("\u276F"), QStringLiteral("\x1b[2K"), QStringLiteral("\x1b]0;t\x07"),
        QStringLiteral("\x1b\\"), QStringLiteral("\x7f")};
    // The fixed start value gives the same texts on each run, so a round number from a failure can
    // be reproduced.
    quint32 seed = 11;
    const auto next = [&seed](quint32 bound) {
        // The unsigned product wraps around by definition. The low eight bits are dropped because
        // they repeat quickly in such a generator. The first call gives 3548745448, shifted
        // 13862286, and modulo 30 that is a text of 6 pieces.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = static_cast<int>(next(30));
        for (int i = 0; i < length; ++i)
            text += pieces.at(static_cast<qsizetype>(next(static_cast<quint32>(pieces.size()))));
        // Stops at the first text on which the two disagree.
        ASSERT_EQ(TerminalAttention::plainText(text), plainByPatterns(text)) << "round " << round;
    }
}

} // namespace

} // namespace terminal_attention_test
