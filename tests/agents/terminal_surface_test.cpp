#include "agents/terminal/terminal_surface.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_surface_test {

namespace {

struct ScreenCase
{
    const char *name;
    std::vector<QByteArray> chunks; // fed one after the other
    QStringList expectedTopRows;
};

class SurfaceScreenTest : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P(SurfaceScreenTest, ShowsTheVisibleRows)
{
    TerminalSurface surface(6, 20);
    for (const QByteArray &chunk : GetParam().chunks)
        surface.feed(chunk);
    const QStringList rows = surface.visibleRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.mid(0, GetParam().expectedTopRows.size()), GetParam().expectedTopRows);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SurfaceScreenTest,
    ::testing::Values(
        ScreenCase {"TrailingBlanksTrimmed", {"abc   \r\nde"}, {"abc", "de"}},
        ScreenCase {
            "WideCharacterOnce", {"\xe4\xbd\xa0\xe5\xa5\xbd!"}, {QString::fromUtf8("你好!")}},
        // "❯" is E2 9D AF; split after its first byte and after its second.
        ScreenCase {"CharacterSplitAcrossReads",
                    {"\xe2", "\x9d", "\xaf ready"},
                    {QString::fromUtf8("❯ ready")}},
        ScreenCase {"ColouredTextReadsPlain",
                    {"\x1b[38;5;208morange\x1b[0m \x1b[38;2;1;2;3mrgb"},
                    {"orange rgb"}},
        ScreenCase {"AlternateScreenHidesMain",
                    {"main text", "\x1b[?1049h\x1b[Halt text"},
                    {"alt text", ""}},
        ScreenCase {"AlternateScreenLeftShowsMain",
                    {"main text", "\x1b[?1049h\x1b[Halt", "\x1b[?1049l"},
                    {"main text"}},
        ScreenCase {"ScrolledOffRowsNotVisible",
                    {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"},
                    {"3", "4", "5", "6", "7", "8"}},
        ScreenCase {"CursorMovesOverwrite", {"hello\x1b[1;1HJ"}, {"Jello"}},
        // Text after a character of two UTF-16 units, or of a base and its mark, reads whole.
        ScreenCase {"TextAfterAnAstralCharacter",
                    {"a\xf0\x9f\x98\x80"
                     "b  c   "},
                    {QString::fromUtf8("a\xf0\x9f\x98\x80"
                                       "b  c")}},
        ScreenCase {
            "TextAfterACombiningMark",
            {"e\xcc\x81 x\r\n\xe2\x9d\xaf e\xcc\x81"},
            {QString::fromUtf8("e\xcc\x81 x"), QString::fromUtf8("\xe2\x9d\xaf e\xcc\x81")}},
        // A kitty graphics query, as today's CLIs send at start-up.
        ScreenCase {
            "ApplicationCommandConsumed", {"a\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\b"}, {"ab"}},
        ScreenCase {"PrivacyMessageConsumed", {"a\x1b^secret\x1b\\b"}, {"ab"}},
        ScreenCase {"StartOfStringConsumed", {"a\x1bXpayload\x1b\\b"}, {"ab"}},
        ScreenCase {"PayloadCutAcrossReads", {"a\x1b", "_Gq", "uery\x1b", "\\b"}, {"ab"}},
        ScreenCase {"PayloadEndedByAnotherSequence", {"a\x1b_junk\x1b", "[2;1HX"}, {"a", "X"}},
        // Found by the fuzzer: the controls an escape goes on past (a NUL it drops, a line feed
        // it runs) hid the payload it opens, which was then drawn; and a cancel ends one.
        ScreenCase {"PayloadOpenedPastANul", {QByteArray("a\x1b\0_junk\x1b\\b", 11)}, {"ab"}},
        ScreenCase {"PayloadOpenedPastALineFeed", {"a\x1b\n_junk\x1b\\b"}, {"a", " b"}},
        ScreenCase {
            "PayloadOpenedPastANulAcrossReads", {QByteArray("a\x1b\0", 3), "_junk\x1b\\b"}, {"ab"}},
        ScreenCase {"PayloadEndedByACancel",
                    {"a\x1b_junk\x18"
                     "b"},
                    {"ab"}},
        // The parser passes over a byte from 0x80 in an escape too, and it is not drawn.
        ScreenCase {"PayloadOpenedPastAByteFrom0x80", {"a\x1b\xff_junk\x1b\\b"}, {"ab"}},
        ScreenCase {
            "PayloadOpenedPastAByteFrom0x80AcrossReads", {"a\x1b\xc2", "\xbd_junk\x1b\\b"}, {"ab"}},
        // What the payload's escape ends (an escape, a command, a control sequence) does
        // nothing, and takes nothing after the payload.
        ScreenCase {"PayloadEndingAnOpenEscape", {"a\x1b\x1b_junk\x18'b"}, {"a'b"}},
        ScreenCase {"PayloadEndingAnOpenCommand", {"a\x1b]0;t\x1bXsos\x1b\\qb"}, {"aqb"}},
        ScreenCase {"PayloadEndingAnOpenControlSequence",
                    {"a\x1b[1;\x1b_junk\x18"
                     "2b"},
                    {"a2b"}},
        ScreenCase {
            "PayloadEndingAnOpenEscapeAcrossReads", {"a\x1b", "\x1b_junk\x1b\\'b"}, {"a'b"}},
        // A bell after an open command's escape ends the command, and what follows is text: in a
        // later read too, and after a command too long to be held for it.
        ScreenCase {"NoPayloadAfterACommandsBell", {"a\x1b]0;t\x1b\x07_b"}, {"a_b"}},
        ScreenCase {"NoPayloadAfterACommandsBellAcrossReads",
                    {"a\x1b]0;t", QByteArray("\x1b\0\x07^b", 5)},
                    {"a^b"}},
        ScreenCase {"NoPayloadAfterALongCommandsBell",
                    {"a\x1b]0;" + QByteArray(6000, 't'), "\x1b\x07Xb"},
                    {"aXb"}},
        // Found by the fuzzer: a byte from 0x80 after the command's escape lets the command go
        // there, so a bell after it ends nothing and a payload opens after it, as it would after
        // any escape.
        ScreenCase {
            "PayloadAfterACommandsEscapeAndAByteFrom0x80", {"a\x1b]\x1b\xc3\x07^m\x1bmb"}, {"ab"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct WrapCase
{
    const char *name;
    QByteArray bytes;
    // Per screen row of the first three: whether it goes on in the next by a wrap.
    std::vector<bool> wraps;
};

class SurfaceWrapTest : public ::testing::TestWithParam<WrapCase>
{
};

// A row knows whether the text at its end went on in the next row by itself (an automatic
// wrap) or ended there, as xterm keeps it for a copy.
TEST_P(SurfaceWrapTest, KnowsWhichRowsGoOn)
{
    TerminalSurface surface(6, 10);
    surface.feed(GetParam().bytes);
    for (size_t row = 0; row < GetParam().wraps.size(); ++row)
        EXPECT_EQ(surface.rowWraps(static_cast<int>(row)), GetParam().wraps[row]) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SurfaceWrapTest,
    ::testing::Values(
        WrapCase {"AutomaticWrap", "abcdefghijklmnopqrstuvwxy", {true, true, false}},
        WrapCase {"LineBreakAtTheLastColumn", "abcdefghij\r\nklm", {false, false, false}},
        WrapCase {"WideCharacterPastTheEdge", "abcdefghi\xe4\xb8\xad", {true, false, false}},
        WrapCase {"ErasedToItsEnd", "abcdefghijklm\x1b[1;5H\x1b[K", {false, false, false}},
        WrapCase {"ErasedBeforeItsEnd", "abcdefghijklm\x1b[1;5H\x1b[1K", {true, false, false}},
        WrapCase {"ScreenErased", "abcdefghijklm\x1b[2J", {false, false, false}},
        WrapCase {"ScrolledUp", "abcdefghijklm\x1b[S", {false, false, false}},
        WrapCase {"NoWrapMode", "\x1b[?7labcdefghijklm", {false, false, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SurfaceTest, AWrappedLineKeepsItsWrapInTheScrollback)
{
    TerminalSurface surface(3, 10);
    surface.feed("abcdefghijklm\r\nline 2\r\nline 3");
    ASSERT_EQ(surface.scrollbackLines(), 1);
    EXPECT_TRUE(surface.rowWraps(-1));
    EXPECT_FALSE(surface.rowWraps(0));
    surface.feed("\r\nline 4");
    EXPECT_FALSE(surface.rowWraps(-1));
    EXPECT_TRUE(surface.rowWraps(-2));
}

TEST(SurfaceTest, ScrolledLinesGoToScrollback)
{
    TerminalSurface surface(2, 10);
    surface.feed("one\r\ntwo\r\nthree\r\nfour");
    ASSERT_EQ(surface.scrollbackLines(), 2);
    EXPECT_EQ(surface.scrollbackLine(0).front().text, QStringLiteral("o"));
    EXPECT_EQ(surface.visibleRows(), (QStringList {"three", "four"}));
}

struct ReplyCase
{
    const char *name;
    QByteArray query;
    QByteArray expectedReplyPrefix;
};

class SurfaceReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(SurfaceReplyTest, AnswersTheProgramsQuery)
{
    TerminalSurface surface(24, 80);
    QByteArray written;
    surface.setWriteCallback([&](const QByteArray &bytes) { written += bytes; });
    surface.feed("abc\r\nde");
    surface.feed(GetParam().query);
    EXPECT_TRUE(written.startsWith(GetParam().expectedReplyPrefix)) << written.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Queries, SurfaceReplyTest,
                         ::testing::Values(ReplyCase {"CursorPosition", "\x1b[6n", "\x1b[2;3R"},
                                           ReplyCase {"DeviceAttributes", "\x1b[c", "\x1b[?"},
                                           ReplyCase {"SecondaryDeviceAttributes", "\x1b[>c",
                                                      "\x1b[>"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SurfaceTest, ReportsEachTitleChange)
{
    TerminalSurface surface(4, 20);
    QStringList titles;
    QObject::connect(&surface, &TerminalSurface::titleChanged,
                     [&](const QString &title) { titles << title; });
    surface.feed("\x1b]0;first\x07text\x1b]2;");
    surface.feed(QByteArray("\xe2\xa0\x8b Working\x1b\\"));
    EXPECT_EQ(titles, (QStringList {"first", QString::fromUtf8("⠋ Working")}));
    EXPECT_EQ(surface.title(), QString::fromUtf8("⠋ Working"));
}

// A CLI that sets its title again with every frame of a spinner changes it only when the text
// changes.
TEST(SurfaceTest, ATitleSetAgainAsItWasIsNoChange)
{
    TerminalSurface surface(4, 20);
    QStringList titles;
    QObject::connect(&surface, &TerminalSurface::titleChanged,
                     [&](const QString &title) { titles << title; });
    surface.feed("\x1b]0;Claude Code\x07\r\x1b[K1 Working\x1b]0;Claude Code\x07");
    surface.feed("\x1b]0;Claude Code\x07\r\x1b[K2 Working");
    surface.feed("\x1b]0;work\x07\x1b]0;Claude Code\x07");
    EXPECT_EQ(titles, (QStringList {"Claude Code", "work", "Claude Code"}));
}

TEST(SurfaceTest, CellsCarryColoursAndAttributes)
{
    TerminalSurface surface(2, 20);
    surface.feed("\x1b[1;38;2;10;20;30;48;5;196mX\x1b[0mY");
    const TerminalCell x = surface.cell(0, 0);
    EXPECT_TRUE(x.bold);
    EXPECT_FALSE(x.defaultForeground);
    EXPECT_EQ(x.foreground, QColor(10, 20, 30));
    EXPECT_EQ(x.background, QColor(255, 0, 0));
    EXPECT_TRUE(surface.cell(0, 1).defaultForeground);
}

// Every cut of a stream with string payloads in it draws what the whole stream draws.
TEST(SurfaceTest, StringPayloadsAreConsumedWhereverAReadCutsThem)
{
    const QByteArray stream = "one \x1b_Ga=q;AAAA\x1b\\two \x1b^pm\x1b\\\x1b[1mthree\x1b[0m "
                              "\x1bXsos\x1b\\four \x1b]0;title\x07"
                              "five";
    TerminalSurface whole(2, 40);
    whole.feed(stream);
    ASSERT_EQ(whole.visibleRows().front(), QStringLiteral("one two three four five"));
    for (qsizetype first = 1; first < stream.size(); ++first) {
        for (qsizetype second = first + 1; second <= stream.size(); second += 3) {
            TerminalSurface surface(2, 40);
            surface.feed(stream.left(first));
            surface.feed(stream.mid(first, second - first));
            surface.feed(stream.mid(second));
            ASSERT_EQ(surface.visibleRows(), whole.visibleRows()) << first << " " << second;
            ASSERT_TRUE(surface.cell(0, 8).bold) << first << " " << second;
        }
    }
}

// Escapes are looked for sixteen places at a time, each with the byte after it: a string payload
// and a query at every place of the first blocks, after control sequences and before them, are
// still found, and the query is answered in the way it was asked.
TEST(SurfaceTest, PayloadsAndQueriesAreFoundAtEveryPlace)
{
    const QByteArray plain = "ab\x1b[1mcdefghijklmnopq\x1b[0mrstuvwxyzABCDEFGHIJKLMNOP";
    struct Odd
    {
        QByteArray bytes;
        QByteArray replyEnd; // empty: no reply
    };
    const std::vector<Odd> odds
        = {{"\x1b_Gi=1;AAAA\x1b\\", {}},  {"\x1b^pm\x1b\\", {}},
           {"\x1bXsos\x1b\\", {}},        {"\x1b]11;?\x07", "\x07"},
           {"\x1b]10;?\x1b\\", "\x1b\\"}, {"\x1b[1m\x1b]11;?\x1b\\\x1b[0m", "\x1b\\"}};
    TerminalSurface bare(2, 60);
    bare.feed(plain);
    const QString shown = bare.visibleRows().front();
    for (const Odd &odd : odds) {
        for (qsizetype at = 0; at <= 40; ++at) {
            SCOPED_TRACE(QString::fromLatin1(odd.bytes.toPercentEncoding()).toStdString() + " at "
                         + std::to_string(at));
            // Not inside one of the two control sequences: the odd bytes would end it.
            const qsizetype bold = plain.indexOf("\x1b[1m");
            const qsizetype plainLook = plain.indexOf("\x1b[0m");
            if ((at > bold && at < bold + 4) || (at > plainLook && at < plainLook + 4))
                continue;
            QByteArray replies;
            TerminalSurface surface(2, 60);
            surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
            surface.feed(plain.left(at) + odd.bytes + plain.mid(at));
            EXPECT_EQ(surface.visibleRows().front(), shown);
            if (odd.replyEnd.isEmpty()) {
                EXPECT_TRUE(replies.isEmpty());
            } else {
                EXPECT_TRUE(replies.endsWith(odd.replyEnd)) << replies.toPercentEncoding().data();
                EXPECT_EQ(replies.count(odd.replyEnd), 1);
            }
        }
    }
}

// Titles and the answers to colour queries come out as the whole stream gives them wherever
// two reads cut it, inside a command too (the title is longer than libvterm keeps of a cut one).
TEST(SurfaceTest, OperatingSystemCommandsCutByReadsActAsWhole)
{
    const QByteArray title = "a title long enough that a command cut in two would lose its end";
    const QByteArray stream = "a\x1b]0;" + title
        + "\x07"
          "b\x1b]8;;https://example.com/x\x1b\\link\x1b]8;;\x1b\\c\x1b]2;"
          "\xe2\xa0\x8b second\x1b\\d\x1b]11;?\x07"
          "e\x1b]10;?\x1b\\f";
    struct Seen
    {
        QStringList titles;
        QByteArray replies;
        QStringList rows;
    };
    auto run = [](const std::vector<QByteArray> &chunks) {
        Seen seen;
        TerminalSurface surface(2, 40);
        surface.setWriteCallback([&](const QByteArray &bytes) { seen.replies += bytes; });
        QObject::connect(&surface, &TerminalSurface::titleChanged,
                         [&](const QString &text) { seen.titles << text; });
        for (const QByteArray &chunk : chunks)
            surface.feed(chunk);
        seen.rows = surface.visibleRows();
        return seen;
    };
    const Seen whole = run({stream});
    ASSERT_EQ(whole.titles,
              (QStringList {QString::fromUtf8(title), QString::fromUtf8("⠋ second")}));
    ASSERT_EQ(whole.rows.front(), QStringLiteral("ablinkcdef"));
    ASSERT_EQ(whole.replies,
              QByteArray("\x1b]11;rgb:1e1e/1f1f/2222\x07\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\"));
    for (qsizetype first = 1; first < stream.size(); ++first) {
        for (qsizetype second = first + 1; second <= stream.size(); second += 2) {
            const Seen cut
                = run({stream.left(first), stream.mid(first, second - first), stream.mid(second)});
            ASSERT_EQ(cut.titles, whole.titles) << first << " " << second;
            ASSERT_EQ(cut.replies, whole.replies) << first << " " << second;
            ASSERT_EQ(cut.rows, whole.rows) << first << " " << second;
        }
    }
}

struct DimCase
{
    const char *name;
    std::vector<QByteArray> chunks; // the last character drawn is the one looked at
    bool dim;
};

class SurfaceDimTest : public ::testing::TestWithParam<DimCase>
{
};

TEST_P(SurfaceDimTest, MarksDimText)
{
    TerminalSurface surface(2, 40);
    for (const QByteArray &chunk : GetParam().chunks)
        surface.feed(chunk);
    const int column = static_cast<int>(surface.visibleRows().front().size()) - 1;
    EXPECT_EQ(surface.cell(0, column).faint, GetParam().dim);
    // Dim text left out reads as blanks; text before it stays.
    const QStringList undimmed = surface.visibleRows(TerminalSurface::Reading::Typed);
    EXPECT_EQ(undimmed.front().size() == column + 1, !GetParam().dim);
}

INSTANTIATE_TEST_SUITE_P(
    Sgr, SurfaceDimTest,
    ::testing::Values(DimCase {"Dim", {"a\x1b[2mx"}, true},
                      DimCase {"WithBold", {"a\x1b[1;2mx"}, true},
                      DimCase {"AfterAnIndexedColour", {"a\x1b[38;5;2;2mx"}, true},
                      DimCase {"CutAcrossReads", {"a\x1b[", "2", "mx"}, true},
                      DimCase {"EndedByNormalIntensity", {"a\x1b[2my\x1b[22mx"}, false},
                      DimCase {"EndedByReset", {"a\x1b[2my\x1b[0mx"}, false},
                      DimCase {"EndedByEmptyReset", {"a\x1b[2my\x1b[mx"}, false},
                      DimCase {"ColourNumbersAreNotDim", {"a\x1b[38;2;2;2;2;48;5;2mx"}, false},
                      DimCase {"SubParametersAreNotDim", {"a\x1b[38:2::2:2:2mx"}, false},
                      DimCase {"PrivateModeIsNotDim", {"a\x1b[>4;2mx"}, false},
                      // A full reset (ESC c), a soft reset and DECSC/DECRC (ESC 7, ESC 8).
                      DimCase {"EndedByAFullReset", {"a\x1b[2my\033cx"}, false},
                      DimCase {"EndedByASoftReset", {"a\x1b[2my\x1b[!px"}, false},
                      DimCase {"RestoredWithTheCursor", {"a\x1b[2m\0337\x1b[0my\0338x"}, true},
                      DimCase {"SavedBeforeItWasDim", {"a\0337\x1b[2my\0338x"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct TypedCase
{
    const char *name;
    QByteArray bytes; // drawn on the top row, the cursor left where they leave it
    QString typed; // the row as typed text reads
};

class SurfaceTypedReadingTest : public ::testing::TestWithParam<TypedCase>
{
};

// An input line reads as what was typed into it: its dim placeholder and the cell the CLI draws
// its cursor in are no typed text when that cell holds a cursor's glyph or the placeholder's
// first letter, whatever look the cursor is drawn in; a typed letter under the cursor stays.
TEST_P(SurfaceTypedReadingTest, LeavesOutThePlaceholderAndTheCursor)
{
    TerminalSurface surface(3, 40);
    surface.feed(GetParam().bytes);
    EXPECT_EQ(surface.visibleRows(TerminalSurface::Reading::Typed).front(), GetParam().typed);
    // As drawn, every letter is there.
    const QString drawn = surface.visibleRows().front();
    for (const QChar letter : GetParam().typed)
        EXPECT_TRUE(drawn.contains(letter)) << qPrintable(drawn);
}

// "\r\x1b[2C": the cursor back on the third cell; "\r\n": the cursor off the row.
INSTANTIATE_TEST_SUITE_P(
    Looks, SurfaceTypedReadingTest,
    ::testing::Values(
        // Claude Code 2.1.358's box after a failed turn, as it draws it.
        TypedCase {"PlaceholderLetterInReverseUnderTheCursor",
                   "\u276F\u00A0\x1b[7mS\x1b[27m\x1b[2mend a message to try again\x1b[22m"
                   "\r\x1b[2C",
                   "\u276F"},
        TypedCase {"PlaceholderLetterInReverseWithTheCursorElsewhere",
                   "\u276F\u00A0\x1b[7mS\x1b[27m\x1b[2mend a message\x1b[22m\r\n", "\u276F"},
        TypedCase {"PlaceholderLetterUnderlined",
                   "\u203A \x1b[4mA\x1b[24m\x1b[2msk anything\x1b[22m\r\n", "\u203A"},
        TypedCase {"PlaceholderLetterUnderAPlainCursor",
                   "\u203A A\x1b[2msk anything\x1b[22m\r\x1b[2C", "\u203A"},
        TypedCase {"PlaceholderWhollyDim", "\u203A \x1b[2mAsk anything\x1b[22m\r\x1b[2C", "\u203A"},
        TypedCase {"WidePlaceholderLetterInReverse",
                   "\u203A \x1b[7m\u65E5\x1b[27m\x1b[2m\u672C\u8A9E\x1b[22m\r\n", "\u203A"},
        TypedCase {"ReverseBlankOnAnEmptyLine", "\u276F\u00A0\x1b[7m \x1b[27m", "\u276F"},
        TypedCase {"BlockGlyphAfterThePrompt", "> \u2588", ">"},
        TypedCase {"BarGlyphUnderTheCursor", "> \u258F\x1b[D", ">"},
        TypedCase {"UnderlineGlyphAfterTypedText", "> fix it\u2581", "> fix it"},
        TypedCase {"TypedLetterUnderTheCursor", "\u203A a\x1b[D", "\u203A a"},
        TypedCase {"TypedLetterInReverse", "\u276F\u00A0\x1b[7ma\x1b[27m", "\u276F\u00A0a"},
        TypedCase {"TypedTextWithTheCursorInIt", "\u203A fix the bug\x1b[4D", "\u203A fix the bug"},
        // Typed "st", the cursor on the first letter of a dim suggestion drawn in reverse.
        TypedCase {"TypedTextBeforeASuggestion", "\u203A st\x1b[7ma\x1b[27m\x1b[2mtus\x1b[22m\r\n",
                   "\u203A st"},
        TypedCase {"ReverseTextIsNoCursor", "\u203A \x1b[7mok\x1b[27m\x1b[2m hint\x1b[22m\r\n",
                   "\u203A ok"}),
    [](const auto &info) { return std::string(info.param.name); });

struct KeyCase
{
    const char *name;
    std::function<void(TerminalSurface &)> press;
    QByteArray expected;
};

class SurfaceKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

// Each key, text or paste leaves in one write, however long (a paste of megabytes is one).
TEST_P(SurfaceKeyTest, EncodesKeys)
{
    TerminalSurface surface(4, 20);
    QByteArray written;
    int writes = 0;
    surface.setWriteCallback([&](const QByteArray &bytes) {
        written += bytes;
        ++writes;
    });
    GetParam().press(surface);
    EXPECT_EQ(written, GetParam().expected);
    EXPECT_EQ(writes, 1);
}

QString manyLines(const char *lineBreak)
{
    QString text;
    for (int line = 0; line < 2000; ++line)
        text += QStringLiteral("line %1").arg(line) + QLatin1String(lineBreak);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SurfaceKeyTest,
    ::testing::Values(
        KeyCase {"Enter", [](TerminalSurface &s) { s.sendKey(TerminalSurface::Key::Enter, {}); },
                 "\r"},
        KeyCase {"Up", [](TerminalSurface &s) { s.sendKey(TerminalSurface::Key::Up, {}); },
                 "\x1b[A"},
        KeyCase {"CtrlC",
                 [](TerminalSurface &s) { s.sendText(QStringLiteral("c"), Qt::ControlModifier); },
                 "\x03"},
        KeyCase {"Unicode", [](TerminalSurface &s) { s.sendText(QString::fromUtf8("é")); },
                 "\xc3\xa9"},
        KeyCase {"TextHeldWithAlt",
                 [](TerminalSurface &s) { s.sendText(QStringLiteral("ab"), Qt::AltModifier); },
                 "\x1b"
                 "a\x1b"
                 "b"},
        KeyCase {"PasteOfManyLines", [](TerminalSurface &s) { s.paste(manyLines("\n")); },
                 manyLines("\r").toUtf8()},
        KeyCase {"BracketedPasteOfManyLines",
                 [](TerminalSurface &s) {
                     s.feed("\x1b[?2004h");
                     s.paste(manyLines("\r\n"));
                 },
                 "\x1b[200~" + manyLines("\r").toUtf8() + "\x1b[201~"},
        KeyCase {"PastePlain", [](TerminalSurface &s) { s.paste(QStringLiteral("a\nb")); }, "a\rb"},
        KeyCase {"PasteBracketedWhenAsked",
                 [](TerminalSurface &s) {
                     s.feed("\x1b[?2004h");
                     s.paste(QStringLiteral("x"));
                 },
                 "\x1b[200~x\x1b[201~"},
        // What a web page's text may hold: an end-of-paste marker, then a command and Return.
        KeyCase {"PasteCannotEndTheBracketEarly",
                 [](TerminalSurface &s) {
                     s.feed("\x1b[?2004h");
                     s.paste(QStringLiteral("x\x1b[201~rm -rf ~\n"));
                 },
                 "\x1b[200~x[201~rm -rf ~\r\x1b[201~"},
        KeyCase {"PasteKeepsTabsAndLineBreaksOnly",
                 [](TerminalSurface &s) {
                     s.paste(QString::fromUtf8("a\tb\r\nc\rd\x03\x04\x08\x7f\x1a\x00é", 16));
                 },
                 "a\tb\rc\rd\xc3\xa9"},
        // U+009B is CSI in its 8-bit form; U+00A0 is text again.
        KeyCase {"PasteDropsEightBitControls",
                 [](TerminalSurface &s) {
                     s.feed("\x1b[?2004h");
                     s.paste(QString::fromUtf8("a\xc2\x9b"
                                               "201~b\xc2\x80\xc2\x9f\xc2\xa0"));
                 },
                 "\x1b[200~a201~b\xc2\xa0\x1b[201~"},
        // Found by the fuzzer: the halves of two characters on either side of a control taken
        // out joined into a third.
        KeyCase {"PasteKeepsLoneSurrogatesApart",
                 [](TerminalSurface &s) {
                     s.paste(QString(QChar(0xD83D)) + QChar(0x7F) + QChar(0xDE00) + u'x');
                 },
                 "\xef\xbf\xbd\xef\xbf\xbdx"},
        // Found by the fuzzer: a zero-width no-break space (U+FEFF) typed or pasted was taken
        // for a byte order mark and dropped.
        KeyCase {"ANoBreakSpaceTyped",
                 [](TerminalSurface &s) { s.sendText(QString(QChar(0xFEFF)) + u'x'); },
                 "\xef\xbb\xbfx"},
        KeyCase {"ANoBreakSpacePasted",
                 [](TerminalSurface &s) {
                     s.feed("\x1b G\x1b[?2004h");
                     s.paste(QStringLiteral("\uFEA8\uFEFF"));
                 },
                 "\x9b"
                 "200~\xef\xba\xa8\xef\xbb\xbf\x9b"
                 "201~"}),
    [](const auto &info) { return std::string(info.param.name); });

// Output that took the pane down, each fed whole, a byte at a time and in pieces of three: an
// escape that a control, a delete or a stray byte does not end still opens a control sequence
// at `[` (libvterm's parser then wrote past its table of arguments at a seventeenth), and
// numbers too long for the sums of counts and positions. At 24x80 each shows what it should;
// at one row, and at one cell, the pane goes on.
struct HostileCase
{
    const char *name;
    QByteArray bytes;
    QStringList expectedTopRows; // at 24x80; empty when only the cursor tells
    int cursorRow;
    int cursorColumn;
};

class SurfaceHostileOutputTest : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(SurfaceHostileOutputTest, ShowsWhatFollowsAndGoesOn)
{
    const HostileCase &c = GetParam();
    const struct
    {
        int rows;
        int columns;
    } sizes[] = {{24, 80}, {1, 81}, {1, 1}};
    for (const auto size : sizes) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
            SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns)
                         + " in pieces of " + std::to_string(piece));
            TerminalSurface surface(size.rows, size.columns);
            const qsizetype step = piece > 0 ? piece : c.bytes.size();
            for (qsizetype at = 0; at < c.bytes.size(); at += step)
                surface.feed(c.bytes.mid(at, step));
            ASSERT_GE(surface.cursorRow(), 0);
            ASSERT_LT(surface.cursorRow(), size.rows);
            ASSERT_GE(surface.cursorColumn(), 0);
            ASSERT_LT(surface.cursorColumn(), size.columns);
            ASSERT_EQ(surface.visibleRows().size(), size.rows);
            if (size.rows != 24)
                continue;
            const QStringList rows = surface.visibleRows();
            EXPECT_EQ(rows.mid(0, c.expectedTopRows.size()), c.expectedTopRows);
            EXPECT_EQ(surface.cursorRow(), c.cursorRow);
            EXPECT_EQ(surface.cursorColumn(), c.cursorColumn);
        }
    }
}

const QByteArray nineteenSeparators(19, ';');

INSTANTIATE_TEST_SUITE_P(
    Output, SurfaceHostileOutputTest,
    ::testing::Values(
        HostileCase {"EscapeCarriageReturn",
                     "before\x1b\r[" + nineteenSeparators + "mafter",
                     {"aftere"},
                     0,
                     5},
        HostileCase {"EscapeLineFeed",
                     "before\x1b\n[" + nineteenSeparators + "mafter",
                     {"before", "      after"},
                     1,
                     11},
        HostileCase {
            "EscapeBell", "before\x1b\a[" + nineteenSeparators + "mafter", {"beforeafter"}, 0, 11},
        HostileCase {"EscapeEndOfTransmission",
                     "before\x1b\x04[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"EscapeDelete",
                     "before\x1b\x7f[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"EscapeHighByte",
                     "before\x1b\x80[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"EscapeLastByte",
                     "before\x1b\xff[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"EscapeCharacterOfTwoBytes",
                     "before\x1b\xc3\xa9[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"CancelThenEscapeWithIntermediate",
                     "before\x1b\x1a\x1b\"[" + nineteenSeparators + "mafter",
                     {"beforeafter"},
                     0,
                     11},
        HostileCase {"IntermediateThenControl",
                     "before\x1b(\r[" + nineteenSeparators + "mafter",
                     {"aftere"},
                     0,
                     5},
        HostileCase {"EscapeInsideADeviceString",
                     "before\x1bPdata\x1b\r[" + nineteenSeparators + "mafter",
                     {"aftere"},
                     0,
                     5},
        HostileCase {"EscapeInsideACommand",
                     "before\x1b]0;title\x1b\r[" + nineteenSeparators + "mafter",
                     {"aftere"},
                     0,
                     5},
        HostileCase {"EscapeInsideAControlSequence",
                     "before\x1b[1\x1b\r[" + nineteenSeparators + "mafter",
                     {"aftere"},
                     0,
                     5},
        // The end of a long string cut between its escape and its backslash, with a control
        // between them (the surface keeps an escape that ends a read, and a short command, for
        // the next read).
        HostileCase {"CommandEndCutAfterAControl",
                     "before\x1b]0;" + QByteArray(5000, 't') + "\x1b\r\\after",
                     {"aftere"},
                     0,
                     5},
        HostileCase {"DeviceStringEndCutAfterAControl",
                     "before\x1bP$q" + QByteArray(5000, 'm') + "\x1b\r\\after",
                     {"aftere"},
                     0,
                     5},
        // A double-width row of a grid one column wide holds no column (found by the fuzzing).
        HostileCase {"DoubleWidthRowText", "\x1b#6abc\r\n", {}, 1, 0},
        HostileCase {"FortyDigits", "\x1b[" + QByteArray(40, '9') + "mX", {"X"}, 0, 1},
        HostileCase {"EraseOfTwoBillion", "0123456789\x1b[1;3H\x1b[2147483646X", {"01"}, 0, 2},
        // As xterm, a repeat wraps: the screen fills, and the cursor ends where 2^20 of them
        // (the most any count is taken as) would.
        HostileCase {"RepeatOfTwoBillion", "ab\x1b[2147483646b",
                     QStringList(23, QString(80, u'b')) << QString(18, u'b'), 23, 18},
        HostileCase {"DownByTwoBillion", "\x1b[5;1H\x1b[2147483646Bx", {}, 23, 1},
        HostileCase {"ForwardByTwoBillion", "\x1b[1;3H\x1b[2147483646Cx", {}, 0, 79},
        HostileCase {"RowsForwardByTwoBillion", "\x1b[5;1H\x1b[2147483646ex", {}, 23, 1},
        HostileCase {"ColumnsForwardByTwoBillion", "\x1b[1;3H\x1b[2147483646ax", {}, 0, 79},
        HostileCase {"OriginRowOfTwoBillion", "\x1b[3;10r\x1b[?6h\x1b[2147483646;5Hx", {}, 9, 5}),
    [](const auto &info) { return std::string(info.param.name); });

// A grid made smaller under margins, a saved cursor or a scroll region the program set before:
// what it prints next stays inside the grid.
struct ResizeCase
{
    const char *name;
    QByteArray before; // at 24x80
    int rows;
    int columns;
    QByteArray after;
};

class SurfaceResizeTest : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(SurfaceResizeTest, OutputAfterAShrinkStaysInTheGrid)
{
    const ResizeCase &c = GetParam();
    for (const qsizetype piece : {qsizetype(0), qsizetype(7)}) {
        SCOPED_TRACE("in pieces of " + std::to_string(piece));
        TerminalSurface surface(24, 80);
        surface.feed(c.before);
        surface.resize(c.rows, c.columns);
        const qsizetype step = piece > 0 ? piece : c.after.size();
        for (qsizetype at = 0; at < c.after.size(); at += step) {
            surface.feed(c.after.mid(at, step));
            ASSERT_LT(surface.cursorRow(), c.rows);
            ASSERT_LT(surface.cursorColumn(), c.columns);
        }
        ASSERT_EQ(surface.visibleRows().size(), c.rows);
        for (int row = 0; row < c.rows; ++row)
            ASSERT_LE(surface.rowText(row).size(), c.columns) << row;
        // What followed shows (where three cells can hold it).
        if (c.columns >= 3)
            EXPECT_TRUE(surface.visibleRows().join(QString()).contains(QStringLiteral("end")));
    }
}

// About 4 KB of what a full-screen program prints: the alternate screen, erases, a scroll
// region, bracketed paste, colours, a status string query, a title and a colour query, line
// drawing, blanks, and scrolling inside the region.
QByteArray fullScreenOutput()
{
    QByteArray out = "\x1b[?1049h\x1b[?2004h\x1b[H\x1b[2J\x1b[3;20r\x1bP$qm\x1b\\"
                     "\x1b]0;a title\x07\x1b]11;?\x07\x1b(0lqqqqk\x1b(B";
    for (int line = 0; line < 40; ++line)
        out += "\x1b[" + QByteArray::number(3 + line % 18) + ";1H\x1b[1;3"
            + QByteArray::number(line % 8) + "mline " + QByteArray::number(line) + "\x1b[0m"
            + QByteArray(40, ' ') + "\r\n\x1bM\x1b[S";
    return out + "\x1b[20;1H\n\n\n\x1b[2T\x1b[L\x1b[M\x1b[?2004l";
}

INSTANTIATE_TEST_SUITE_P(
    Resizes, SurfaceResizeTest,
    ::testing::Values(
        ResizeCase {"OneRowUnderAScrollRegion", fullScreenOutput(), 1, 81,
                    fullScreenOutput() + "end"},
        ResizeCase {"OneRowOneColumnUnderAScrollRegion", fullScreenOutput(), 1, 1,
                    fullScreenOutput() + "\x1b[Hend"},
        ResizeCase {"NarrowerThanTheLeftMargin", "\x1b[?69h\x1b[50;70s", 24, 40,
                    "\x1b[5;1H\x1b[2S\x1b[3T\x1b[2L\x1b[2M\x1b[4@\x1b[2P\x1b[3'}\x1b[3'~"
                        + QByteArray("text past the margins\r\n").repeated(30) + "end"},
        ResizeCase {"OneColumnUnderMargins", "\x1b[?69h\x1b[2;10s", 24, 1,
                    "\x1b[2S\x1b[4@\x1b[2P\x1b[3'}" + QByteArray("x\r\n").repeated(30)
                        + "e\x1b[Hend"},
        // The lines below the cursor hold text: the cursor's line goes into the scrollback
        // (found by the fuzzing).
        ResizeCase {"CursorLineIntoTheScrollback",
                    QByteArray("a line of text\r\n").repeated(23) + "last\x1b[3;5H", 1, 40, "end"},
        ResizeCase {"SavedCursorBelowTheGrid",
                    "\x1b[20;70H\x1b"
                    "7",
                    5, 10,
                    "\x1b"
                    "8end"},
        ResizeCase {"AlternateScreenLeftBelowTheGrid", "\x1b[20;70H\x1b[?1049h", 3, 10,
                    "\x1b[?1049lend"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_surface_test
