#include "agents/terminal/terminal_text.h"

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
INSTANTIATE_TEST_SUITE_P(Table, CharacterWindowTest,
                         ::testing::Values(WindowCase {"Ascii", "abcdef", 2, "ef", "ab"},
                                           WindowCase {"Shorter", "abc", 5, "abc", "abc"},
                                           WindowCase {"Empty", "", 3, "", ""},
                                           WindowCase {"SurrogatePairs", "a\U0001F680\U0001F680b",
                                                       2, "\U0001F680b", "a\U0001F680"},
                                           WindowCase {"CombiningMark", "xe\u0301e\u0301", 2,
                                                       "e\u0301e\u0301", "xe\u0301"},
                                           WindowCase {"Zero", "abc", 0, "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_text_test
