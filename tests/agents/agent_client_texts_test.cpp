/*
 * Checks the wording shown for dates, ages and agent clients, and the table of coding tools that
 * names, pane profiles and adapters are drawn from. The date and age tests are parameterised: a
 * case struct carries a name, an input and the expected result, and a lambda turns the name into
 * the test's suffix. Ages are measured against one fixed `now`. The later tests walk the program's
 * own tables, so a tool or provider added there is checked without a new case here.
 */
#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/coding_tools.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_profile.h"
#include "foundation/locale_dates.h"

#include <QLocale>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_client_texts_test {

using namespace AgentClientText;

namespace {

// One input and the instant it stands for; no value means that the text must be refused.
// GoogleTest uses `name` in the test's name, so it must be unique in the suite and hold no spaces
// or punctuation.
struct DateCase
{
    const char *name;
    QString text;
    std::optional<qint64> msecsSinceEpoch;
};

class FlexibleDateTest : public testing::TestWithParam<DateCase>
{
};

TEST_P(FlexibleDateTest, ReadsTimestampsWithOrWithoutFractions)
{
    const std::optional<QDateTime> date = parseFlexibleDate(GetParam().text);
    // Stops the test when only one side has a value, so both can be dereferenced below.
    ASSERT_EQ(date.has_value(), GetParam().msecsSinceEpoch.has_value());
    if (date)
        EXPECT_EQ(date->toMSecsSinceEpoch(), *GetParam().msecsSinceEpoch);
}

// "Offset" is the same instant as "NoFraction": 05:04:05 at +02:00 is 03:04:05 UTC. A text without
// a zone is refused, as it does not fix an instant, and so is a date without a time.
INSTANTIATE_TEST_SUITE_P(
    Texts, FlexibleDateTest,
    testing::Values(DateCase {"Milliseconds", "2026-01-02T03:04:05.678Z", 1767323045678},
                    DateCase {"NoFraction", "2026-01-02T03:04:05Z", 1767323045000},
                    DateCase {"Offset", "2026-01-02T05:04:05+02:00", 1767323045000},
                    DateCase {"DateOnly", "2026-01-02", std::nullopt},
                    DateCase {"NoZone", "2026-01-02T03:04:05", std::nullopt},
                    DateCase {"Empty", "", std::nullopt},
                    DateCase {"Words", "yesterday", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Fixed, so that the expected texts do not depend on the day the tests run.
const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

struct AgeCase
{
    const char *name;
    // Counted back from `now`; a negative age lies in the future.
    qint64 ageSeconds;
    QString text;
};

class RelativeAgeTest : public testing::TestWithParam<AgeCase>
{
};

TEST_P(RelativeAgeTest, SaysHowLongAgo)
{
    EXPECT_EQ(relativeAgeText(now.addSecs(-GetParam().ageSeconds), now), GetParam().text);
}

// The cases sit on both sides of the steps: 59 and 60 seconds, 119 and 120, 172799 and 172800.
// Units are cut off, not rounded, so 119 seconds is one minute and 5 hours 59 seconds is five
// hours. The last case is one second short of 14 days, where dates take over from ages.
INSTANTIATE_TEST_SUITE_P(Ages, RelativeAgeTest,
                         testing::Values(AgeCase {"Future", -3600, "just now"},
                                         AgeCase {"Now", 0, "just now"},
                                         AgeCase {"FiftyNine", 59, "just now"},
                                         AgeCase {"Sixty", 60, "1 minute ago"},
                                         AgeCase {"OneNineteen", 119, "1 minute ago"},
                                         AgeCase {"TwoMinutes", 120, "2 minutes ago"},
                                         AgeCase {"OneHour", 3600, "1 hour ago"},
                                         AgeCase {"FiveHours", 5 * 3600 + 59, "5 hours ago"},
                                         AgeCase {"OneDay", 86400, "yesterday"},
                                         AgeCase {"AlmostTwoDays", 172799, "yesterday"},
                                         AgeCase {"TwoDays", 172800, "2 days ago"},
                                         AgeCase {"ThirteenDays", 1209599, "13 days ago"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RelativeAge, WritesOlderDatesInTheLocaleWithTheYearOnlyWhenItDiffers)
{
    // The default locale of the machine running the test, so the expected text is built with the
    // same format helper instead of being written out.
    const QLocale locale;
    // Exactly 14 days is the first age written as a date, here 1 June 2026.
    const QDateTime twoWeeks = now.addDays(-14);
    // The locale's own order of day and month, as every date the program writes.
    EXPECT_EQ(relativeAgeText(twoWeeks, now),
              locale.toString(twoWeeks.toLocalTime().date(),
                              LocaleDates::dayMonthFormat(locale, LocaleDates::Month::Short)));
    // Only the year is looked for, because the rest of the text varies with the locale.
    const QDateTime lastYear(QDate(2025, 11, 3), QTime(12, 0), Qt::UTC);
    const QString text = relativeAgeText(lastYear, now);
    EXPECT_TRUE(text.contains(QStringLiteral("2025"))) << text.toStdString();
    EXPECT_FALSE(relativeAgeText(twoWeeks, now).contains(QStringLiteral("2026")));
}

// This overload takes a timestamp as text. A missing or empty one gives the caller's fallback,
// while one that is present but unreadable gives a dash, so "never happened" and "not understood"
// stay apart. In the last case 11:55 against 12:00 gives five minutes.
TEST(RelativeAge, FromATimestampFallsBackOrDashes)
{
    EXPECT_EQ(relativeAgeText(std::nullopt, "No writes yet", now), "No writes yet");
    EXPECT_EQ(relativeAgeText(QString(), "No writes yet", now), "No writes yet");
    EXPECT_EQ(relativeAgeText(QStringLiteral("soon"), "No writes yet", now), "\u2014");
    EXPECT_EQ(relativeAgeText(QStringLiteral("2026-06-15T11:55:00Z"), "x", now), "5 minutes ago");
}

// Only the number 1 takes the singular, so zero is "0 days". The word "yesterday" does not come
// from here but from relativeAgeText.
TEST(AgoText, PluralisesAllButOne)
{
    EXPECT_EQ(agoText(1, "minute"), "1 minute ago");
    EXPECT_EQ(agoText(5, "hour"), "5 hours ago");
    EXPECT_EQ(agoText(0, "day"), "0 days ago");
}

TEST(ClientDisplayName, NamesTheFiveKindsExactly)
{
    // The last entries are not kinds: "Claude" differs in case and "gemini" is unknown. Such texts
    // come back unchanged, the empty one included.
    const QList<std::pair<QString, QString>> table {
        {"claude", "Claude Code"}, {"codex", "Codex"},
        {"cursor", "Cursor"},      {"antigravity", "Antigravity"},
        {"ollama", "Ollama"},      {"Claude", "Claude"},
        {"gemini", "gemini"},      {"", ""}};
    for (const auto &[kind, name] : table)
        EXPECT_EQ(clientDisplayName(kind), name) << kind.toStdString();
}

// A persona cast to a model provider reads the provider as its table names it, never its id; a
// coding tool of the same id keeps the tool's name.
TEST(ClientDisplayName, NamesEachModelProviderAsItsTableDoes)
{
    for (const ProviderDescriptor &provider : ProviderDescriptor::registry()) {
        SCOPED_TRACE(provider.id.toStdString());
        const CodingTool *tool = CodingTools::find(provider.id);
        // find() also accepts aliases, so a tool's name wins only if its kind is the provider's id
        // itself; a provider that merely matches an alias keeps its own name.
        EXPECT_EQ(clientDisplayName(provider.id),
                  tool && tool->kind == provider.id ? tool->displayName : provider.displayName);
    }
    // The loop compares the function with the tables it draws on; this pins one name as literal
    // text.
    EXPECT_EQ(clientDisplayName(QStringLiteral("openai")), QStringLiteral("OpenAI"));
}

// A pane's profile is the shell or a row of the tools' table, and what a pane knows of its tool
// it reads from that row: a tool added to the table is a pane profile with no line of its own.
TEST(CodingTools, EachToolIsThePaneProfileOfItsOwnRow)
{
    // The shell comes first, then the tools in table order; the list comparison after the loop
    // depends on that order.
    QList<TerminalProfile> expected {TerminalProfile::Shell};
    PaneSpawnSettings memoryOff;
    memoryOff.claudeProviderMemory = false;
    for (const CodingTool &tool : CodingTools::all()) {
        SCOPED_TRACE(tool.kind.toStdString());
        const std::optional<TerminalProfile> profile = TerminalProfiles::fromRawValue(tool.kind);
        ASSERT_TRUE(profile);
        expected.append(*profile);
        // Compares addresses: the profile must point at the table's row itself, not at a copy.
        EXPECT_EQ(profile->tool(), &tool);
        EXPECT_EQ(*profile, TerminalProfile::of(tool));
        EXPECT_FALSE(profile->isShell());
        EXPECT_EQ(TerminalProfiles::rawValue(*profile), tool.kind);
        EXPECT_EQ(TerminalProfiles::agentID(*profile), tool.kind);
        // With a "-mcp" suffix the id must give a tool's profile exactly when find() knows that
        // alias, as it does for "claude-mcp". No profile and the shell profile both count as no
        // tool here.
        EXPECT_EQ(TerminalProfiles::fromAgentID(tool.kind + QStringLiteral("-mcp"))
                      .value_or(TerminalProfile::Shell)
                      .isShell(),
                  CodingTools::find(tool.kind + QStringLiteral("-mcp")) == nullptr);
        EXPECT_EQ(TerminalProfiles::runsLocalModels(*profile), tool.runsLocalModels);
        const QStringList env = paneEnvironment({}, *profile, tool.kind, memoryOff);
        // With memory off, a pane's environment sets the switch of its own tool and of no other.
        // Tools without such a variable have nothing to check.
        for (const CodingTool &other : CodingTools::all()) {
            if (!other.memorySwitches || !other.memorySwitches->offVariable)
                continue;
            EXPECT_EQ(env.contains(*other.memorySwitches->offVariable + QStringLiteral("=1")),
                      &other == &tool)
                << other.memorySwitches->offVariable->toStdString();
        }
    }
    EXPECT_EQ(TerminalProfiles::all(), expected);
    EXPECT_TRUE(TerminalProfile().isShell());
    EXPECT_EQ(TerminalProfiles::fromRawValue(QStringLiteral("shell")), TerminalProfile::Shell);
    // The shell is a profile but not a kind of tool, so fromKind() refuses the text that
    // fromRawValue() accepts.
    EXPECT_FALSE(TerminalProfiles::fromKind(QStringLiteral("shell")));
    EXPECT_FALSE(TerminalProfiles::runsLocalModels(TerminalProfile::Shell));
    EXPECT_EQ(TerminalProfiles::rawValue(TerminalProfile::Shell), QStringLiteral("shell"));
}

// The screens ask the coding tools' table: each of its tools is one the program can run.
TEST(CodingTools, EachToolHasItsAdapterAndPaneAndIsFoundByItsAliases)
{
    for (const CodingTool &tool : CodingTools::all()) {
        SCOPED_TRACE(tool.kind.toStdString());
        const std::unique_ptr<CLIAgentAdapter> adapter = cliAgentAdapter(tool.kind);
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->kind(), tool.kind);
        EXPECT_TRUE(TerminalProfiles::fromKind(tool.kind));
        EXPECT_EQ(clientDisplayName(tool.kind), tool.displayName);
        // find() forgives surrounding space and case, so " CLAUDE" finds claude; withKind() takes
        // only the exact kind.
        EXPECT_EQ(CodingTools::find(QStringLiteral(" ") + tool.kind.toUpper()), &tool);
        EXPECT_EQ(CodingTools::withKind(tool.kind), &tool);
        EXPECT_EQ(CodingTools::withKind(tool.kind.toUpper()), nullptr);
        // The setup page offers to sign in to each tool it sets up.
        EXPECT_EQ(tool.signInCommand.has_value(), tool.setUpOnFirstRun);
    }
    // Both calls return pointers into the table, so equal pointers mean that the alias leads to
    // the same row.
    EXPECT_EQ(CodingTools::find(QStringLiteral("claude-mcp")), CodingTools::find("claude"));
    EXPECT_EQ(CodingTools::find(QStringLiteral("agy")), CodingTools::find("antigravity"));
    EXPECT_EQ(CodingTools::find(QStringLiteral("shell")), nullptr);
    // "openai" names a model provider, and providers are not in this table.
    EXPECT_EQ(CodingTools::find(QStringLiteral("openai")), nullptr);
    // A persona's role may tag a tool by its models' family too.
    EXPECT_EQ(CodingTools::named(QStringLiteral("Gemini")), CodingTools::find("antigravity"));
    // The family name is known to named() alone; find() must not take it for a tool.
    EXPECT_EQ(CodingTools::find(QStringLiteral("gemini")), nullptr);
    EXPECT_EQ(CodingTools::named(QStringLiteral("Opus")), nullptr);
    EXPECT_EQ(CodingTools::find(CodingTools::defaultKind())->displayName, "Claude Code");
    // The order counts in this comparison. Ollama has a display name too but is not part of the
    // first run.
    EXPECT_EQ(CodingTools::firstRunKinds(),
              (QStringList {"claude", "codex", "cursor", "antigravity"}));
    // Every tool but the one that runs a local model server's models is an agent CLI of its own.
    for (const CodingTool &tool : CodingTools::all())
        EXPECT_EQ(CodingTools::cliKinds().contains(tool.kind), !tool.runsLocalModels);
}

} // namespace

} // namespace agent_client_texts_test
