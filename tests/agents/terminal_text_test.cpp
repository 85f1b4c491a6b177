#include "agents/terminal/terminal_text.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_text_test {

using namespace TerminalText;

namespace {

struct EchoCase
{
    const char *name;
    QString body;
    QString output;
    bool echoed;
    bool landed;
};

class EchoTest : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P(EchoTest, JudgesTheEcho)
{
    EXPECT_EQ(echoVisible(GetParam().body, GetParam().output), GetParam().echoed);
    EXPECT_EQ(inputLanded(GetParam().body, GetParam().output), GetParam().landed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EchoTest,
    ::testing::Values(
        EchoCase {"Echoed", "please fix the login bug", "\u276F please fix the login bug", true,
                  true},
        EchoCase {"WrappedAndColoured", "please fix the login bug",
                  "\u276F please fix the \x1b[1mlo\r\ngin\x1b[0m bug", true, true},
        EchoCase {"OnlyStartShown", "please fix the login bug in the session code",
                  "\u276F please fix the login bug in", false, true},
        EchoCase {"NothingShown", "please fix the login bug", "\u276F ", false, false},
        EchoCase {"BlankBody", "  \n ", "", true, false},
        EchoCase {"ShortBodyNeverLands", "ok  go", "ok go", true, false},
        EchoCase {"PastePlaceholder", "long text", "[Pasted text #1 +40 lines]", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct TypeableCase
{
    const char *name;
    QString text;
    bool oneLine;
    QString typed;
};

class TypeableTextTest : public ::testing::TestWithParam<TypeableCase>
{
};

TEST_P(TypeableTextTest, LeavesNoKeyInTheText)
{
    EXPECT_EQ(TerminalText::typeableText(GetParam().text, GetParam().oneLine), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypeableTextTest,
    ::testing::Values(TypeableCase {"PasteEndInside", "a\x1b[201~b\x1b[200~c", false, "abc"},
                      TypeableCase {"CsiC1PasteEnd", "a\u009b201~b", false, "ab"},
                      TypeableCase {"EscapeAndKeys",
                                    "a\x1b[2Jb\x03"
                                    "c\x7f",
                                    false, "a [2Jb c "},
                      TypeableCase {"C1Controls", "a\u0085b\u009bc", false, "a b c"},
                      TypeableCase {"ReturnAlone", "run\rrm", false, "run rm"},
                      TypeableCase {"LinesAndTabsKept", "a\tb\r\nc\n", false, "a\tb\nc\n"},
                      TypeableCase {"OneLine", "a\tb\r\nc\nd", true, "a b c d"},
                      // Found by the fuzzer (as a paste): halves of two characters on either
                      // side of what is taken out stay apart.
                      TypeableCase {"LoneSurrogatesAroundAMarker",
                                    QString(u'a') + QChar(0xD83D) + QStringLiteral("\x1b[201~")
                                        + QChar(0xDE00) + u'b',
                                    false, QStringLiteral("a\uFFFD\uFFFDb")},
                      TypeableCase {"PlainUnicode", "caf\u00e9 \u2192 \U0001F680", false,
                                    "caf\u00e9 \u2192 \U0001F680"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalTextTest, StripsEscapes)
{
    EXPECT_EQ(stripTerminalEscapes("a\x1b[31mb\x1b]0;t\x07"
                                   "c\x1b"
                                   "7d"),
              QString("ab\x07"
                      "c7d"));
}

struct WindowCase
{
    const char *name;
    QString text;
    qsizetype count;
    QString tail;
    QString head;
};

class CharacterWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(CharacterWindowTest, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(tail(GetParam().text, GetParam().count), GetParam().tail);
    EXPECT_EQ(head(GetParam().text, GetParam().count), GetParam().head);
}

// U+1F680 is one character of two UTF-16 units; "e" + U+0301 is one character of two code points.
INSTANTIATE_TEST_SUITE_P(
    Table, CharacterWindowTest,
    ::testing::Values(
        WindowCase {"Ascii", "abcdef", 2, "ef", "ab"},
        WindowCase {"Shorter", "abc", 5, "abc", "abc"}, WindowCase {"Empty", "", 3, "", ""},
        WindowCase {"SurrogatePairs", "a\U0001F680\U0001F680b", 2, "\U0001F680b", "a\U0001F680"},
        WindowCase {"CombiningMark", "xe\u0301e\u0301", 2, "e\u0301e\u0301", "xe\u0301"},
        WindowCase {"Zero", "abc", 0, "", ""},
        WindowCase {"PastALineFeed", "old\nnew", 5, "d\nnew", "old\nn"}),
    [](const auto &info) { return std::string(info.param.name); });

// The step as the boundary finder takes it over the whole text.
qsizetype stepOverWholeText(const QString &text, qsizetype from, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(from);
    qsizetype position = from;
    for (qsizetype left = count > 0 ? count : -count; left > 0; --left) {
        const qsizetype next = count > 0 ? finder.toPreviousBoundary() : finder.toNextBoundary();
        if (next < 0)
            return count > 0 ? 0 : text.size();
        position = next;
    }
    return position;
}

// Steps over a window of the text land where they would over all of it, whatever the
// characters around the window's edges: lines, CR LF, combining runs longer than the window,
// emoji sequences joined by ZWJ, flag pairs and surrogate pairs.
TEST(CharacterStepTest, LandsAsOverTheWholeText)
{
    const QStringList pieces {QStringLiteral("ab"),
                              QStringLiteral("\n"),
                              QStringLiteral("\r\n"),
                              QStringLiteral("e") + QString(30, QChar(0x0301)),
                              QStringLiteral("\U0001F469\u200D\U0001F4BB"),
                              QStringLiteral("\U0001F1E9\U0001F1EA"),
                              QStringLiteral("\U0001F1EB"),
                              QStringLiteral("\U0001F680"),
                              QStringLiteral(" x\u0308 ")};
    quint32 seed = 7;
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = static_cast<int>(next(40));
        for (int i = 0; i < length; ++i)
            text += pieces.at(static_cast<qsizetype>(next(static_cast<quint32>(pieces.size()))));
        const QList<qsizetype> starts {0, text.size(), text.size() / 2};
        for (const qsizetype from : starts) {
            for (const qsizetype count : {1, 2, 3, 5, 9, 40, -1, -2, -5, -9, -40}) {
                ASSERT_EQ(characterStep(text, from, count), stepOverWholeText(text, from, count))
                    << "round " << round << " from " << from << " count " << count;
            }
        }
    }
}

// The count as the boundary finder takes it.
qsizetype countedByFinder(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Every character below U+0300 next to every other one, either way round, counts as the finder
// counts it; so do the runs that join (CR LF, a combining mark, a surrogate pair).
TEST(CharacterCountTest, CountsAsTheBoundaryFinder)
{
    for (char16_t first = 0; first < 0x300; ++first) {
        QString text;
        for (char16_t second = 0; second < 0x300; ++second) {
            text += QChar(first);
            text += QChar(second);
        }
        ASSERT_EQ(characterCount(text), countedByFinder(text)) << "U+" << int(first);
    }
    for (const QString &text :
         {QStringLiteral("a\r\nb"), QStringLiteral("\r"), QStringLiteral("xe\u0301"),
          QStringLiteral("\u02FF\u0300"), QStringLiteral("a\U0001F680"),
          QStringLiteral("\u2736 Pondering\u2026"), QString()})
        EXPECT_EQ(characterCount(text), countedByFinder(text)) << text.toStdString();
}

} // namespace

} // namespace terminal_text_test
