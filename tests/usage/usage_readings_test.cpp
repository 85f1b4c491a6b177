// The usage meter's values and rules: context percentages, assumed context windows, compact token
// counts, plan windows from raw ones (in a fixed locale and time zone), the headline window,
// provider names, the refresh intervals and the JSON forms.
#include "agents/adapters/coding_tools.h"
#include "usage/plan_limits.h"
#include "usage/token_counts.h"
#include "usage/usage_readings.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_readings_test {

namespace {

using namespace UsageReadings;

// 1 March 2026, 10:00 in New York (UTC−5): a Sunday.
const QDateTime now(QDate(2026, 3, 1), QTime(15, 0), Qt::UTC);
// Reset texts are written in this locale and zone whatever machine runs the tests. The zone is a
// named one rather than a fixed offset, because one case below crosses a daylight saving change.
const ResetTextFormat newYork {QLocale(QLocale::English, QLocale::UnitedStates),
                               QTimeZone("America/New_York")};

struct FillCase
{
    // Becomes the last part of the generated test's name, so it may hold only letters, digits and
    // underscores and must not repeat within its suite.
    const char *name;
    // Tokens in use first, then the size of the window.
    ContextFill fill;
    int used;
    int left;
};

class ContextPercentages : public testing::TestWithParam<FillCase>
{
};

TEST_P(ContextPercentages, RoundHalvesAwayFromZero)
{
    EXPECT_EQ(contextPercentUsed(GetParam().fill), GetParam().used);
    EXPECT_EQ(contextPercentLeft(GetParam().fill), GetParam().left);
}

// Both answers stay within 0 to 100: 250000 of 200000 would be 125 percent and reads as 100 used,
// 0 left. A window of zero or less counts as nothing used, so nothing is ever divided by it.
INSTANTIATE_TEST_SUITE_P(Fills, ContextPercentages,
                         testing::Values(FillCase {"ThreeQuarters", {150000, 200000}, 75, 25},
                                         FillCase {"Overfull", {250000, 200000}, 100, 0},
                                         FillCase {"BothHalvesRoundUp", {1, 200}, 1, 100},
                                         FillCase {"NoWindow", {500, 0}, 0, 100},
                                         FillCase {"NegativeWindow", {500, -1}, 0, 100},
                                         FillCase {"NegativeUse", {-5, 100}, 0, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

struct WindowCase
{
    const char *name;
    // The kind and the model may each be missing; an empty optional as the expected size means
    // that no window is assumed at all.
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<qint64> tokens;
};

class AssumedWindows : public testing::TestWithParam<WindowCase>
{
};

// The model outranks the kind. A cursor agent on gemini-2.5-pro gets 2000000, not the 200000 that
// cursor gets without a model. Letter case is ignored on both sides, as "GPT-5-Codex" and "Cursor"
// show.
TEST_P(AssumedWindows, ModelNameFirstThenKind)
{
    EXPECT_EQ(contextWindowTokens(GetParam().kind, GetParam().model), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Models, AssumedWindows,
    testing::Values(WindowCase {"SonnetOneMillion", "claude", "claude-sonnet-4-5[1m]", 1000000},
                    WindowCase {"Haiku", "claude", "claude-haiku-4-5", 200000},
                    WindowCase {"GeminiEvenForCursor", "cursor", "gemini-2.5-pro", 2000000},
                    WindowCase {"GptCodex", "codex", "GPT-5-Codex", 400000},
                    WindowCase {"O3", std::nullopt, "o3-mini", 400000},
                    WindowCase {"CursorWithoutModel", "Cursor", std::nullopt, 200000},
                    WindowCase {"CodexWithoutModel", "codex", std::nullopt, std::nullopt},
                    WindowCase {"NothingKnown", std::nullopt, "llama3", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The same lookup reached through an object. Its two answers come from different routes, the kind
// alone for cursor and the model name for gpt-5.
TEST(UsageContextWindows, IsTheMetersTable)
{
    const UsageContextWindows table;
    EXPECT_EQ(table.contextWindowTokens("cursor", std::nullopt), 200000);
    EXPECT_EQ(table.contextWindowTokens("codex", QString("gpt-5")), 400000);
}

struct CountCase
{
    const char *name;
    qint64 count;
    const char *text;
};

class TokenCounts : public testing::TestWithParam<CountCase>
{
};

// A count from one thousand up is divided by its unit and keeps one decimal only below ten: 1260
// is 1.26 and reads "1.3K", while 12345 is 12.345 and reads "12K".
TEST_P(TokenCounts, AreCompact)
{
    EXPECT_EQ(formatTokenCount(GetParam().count), QString(GetParam().text));
}

// The unit is picked before rounding, which is why 999999 reads "1000K" and not "1.0M". Negative
// counts read as "0". The billions case is beyond 32 bits, so the count has to stay a 64-bit
// integer.
INSTANTIATE_TEST_SUITE_P(Counts, TokenCounts,
                         testing::Values(CountCase {"Negative", -5, "0"},
                                         CountCase {"Zero", 0, "0"},
                                         CountCase {"Largest", 999, "999"},
                                         CountCase {"OneThousand", 1000, "1.0K"},
                                         CountCase {"RoundsItsDecimal", 1260, "1.3K"},
                                         CountCase {"TenOrMoreIsWhole", 12345, "12K"},
                                         CountCase {"StaysInThousands", 999999, "1000K"},
                                         CountCase {"OneMillion", 1000000, "1.0M"},
                                         CountCase {"Billions", 2500000000LL, "2.5B"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LabelCase
{
    const char *name;
    // An absent length is not the same as zero: absent gives "Limit", while zero gives "5-hour".
    std::optional<qint64> minutes;
    const char *label;
};

class PlanWindowLabels : public testing::TestWithParam<LabelCase>
{
};

// The weekly range is tried first, then whole days, whole hours and plain minutes. 43200 would
// also divide into 720 hours, but 30 days wins; 720 is 12 hours; 750 is 12.5 hours, so it stays in
// minutes.
TEST_P(PlanWindowLabels, NameTheWindowByItsLength)
{
    EXPECT_EQ(planWindowLabel(GetParam().minutes), QString(GetParam().label));
}

// Weekly takes in both its ends, 9000 and 11000 minutes. 8999 falls just outside and is no whole
// number of hours, so it is named by its minutes.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PlanWindowLabels,
    testing::Values(
        LabelCase {"NoLength", std::nullopt, "Limit"}, LabelCase {"FiveHours", 300, "5-hour"},
        LabelCase {"Zero", 0, "5-hour"}, LabelCase {"Negative", -10, "5-hour"},
        LabelCase {"TenHours", 600, "10-hour"}, LabelCase {"Week", 10080, "Weekly"},
        LabelCase {"WeekFloor", 9000, "Weekly"}, LabelCase {"WeekCeiling", 11000, "Weekly"},
        LabelCase {"JustBelowAWeek", 8999, "8999-min"}, LabelCase {"ThirtyDays", 43200, "30-day"},
        LabelCase {"FourteenDays", 20160, "14-day"}, LabelCase {"TwelveHours", 720, "12-hour"},
        LabelCase {"Minutes", 750, "750-min"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RawCase
{
    const char *name;
    // In order: percent used, window length in minutes, reset moment in seconds since the epoch,
    // and seconds left until the reset. The last three may be absent.
    RawPlanWindow raw;
    // In order: label, whole percent, reset text and countdown text. A window with no reset to
    // show has a dash as its text and no countdown.
    PlanWindow window;
};

class PlanWindowsFromLogs : public testing::TestWithParam<RawCase>
{
};

// The current moment is passed in as well as the locale and zone, so no expected text depends on
// the day the test runs.
TEST_P(PlanWindowsFromLogs, ReadTheirResetInTheGivenLocaleAndZone)
{
    EXPECT_EQ(planWindow(GetParam().raw, now, newYork), GetParam().window);
}

// Built from the moment above it, which works because objects in one file are initialised in the
// order they are written.
const double nowEpoch = double(now.toSecsSinceEpoch());

// 90000 seconds are 25 hours, hence the weekday and "1d 1h"; an hour ahead needs only the time.
// Seven days less a minute crosses the clock change of 8 March, so 14:59 UTC reads 10:59 and not
// 9:59. A past moment clears the percent to 0, but a negative countdown keeps it and counts as
// now. The share of 1e300 is capped below the qint64 maximum, since casting a double that does not
// fit is undefined.
INSTANTIATE_TEST_SUITE_P(
    Raw, PlanWindowsFromLogs,
    testing::Values(
        RawCase {"ADayAwayNamesTheWeekday",
                 {40, 300, std::nullopt, 90000},
                 {"5-hour", 40, "Mon 11:00 AM", "1d 1h"}},
        RawCase {"AnHourAwayIsATimeOnly",
                 {12.5, 10080, std::nullopt, 3600},
                 {"Weekly", 13, "11:00 AM", "1h 0m"}},
        RawCase {"MinutesOnly", {20, 300, std::nullopt, 2700}, {"5-hour", 20, "10:45 AM", "45m"}},
        RawCase {"UnderAMinute", {20, 300, std::nullopt, 59}, {"5-hour", 20, "10:00 AM", "<1m"}},
        RawCase {"Now", {20, 300, std::nullopt, 0}, {"5-hour", 20, "10:00 AM", "<1m"}},
        RawCase {"ANegativeCountdownIsNow",
                 {20, 300, std::nullopt, -30},
                 {"5-hour", 20, "10:00 AM", "<1m"}},
        RawCase {"TheCountdownWinsOverTheMoment",
                 {20, 300, nowEpoch - 100, 120},
                 {"5-hour", 20, "10:02 AM", "2m"}},
        RawCase {"AnAbsoluteMomentAcrossTheClockChange",
                 {70, 300, nowEpoch + 7 * 86400 - 60, std::nullopt},
                 {"5-hour", 70, "Sun 10:59 AM", "6d 23h"}},
        RawCase {"APastMomentHasReset",
                 {88, 10080, nowEpoch - 1, std::nullopt},
                 {"Weekly", 0, "—", std::nullopt}},
        RawCase {"NoResetKeepsItsPercent",
                 {33.4, std::nullopt, std::nullopt, std::nullopt},
                 {"Limit", 33, "—", std::nullopt}},
        RawCase {"NotClamped",
                 {104.6, 300, std::nullopt, std::nullopt},
                 {"5-hour", 105, "—", std::nullopt}},
        RawCase {"AShareNoIntegerHoldsIsCappedNotCast",
                 {1e300, 300, std::nullopt, std::nullopt},
                 {"5-hour", 9000000000000000000LL, "—", std::nullopt}},
        RawCase {"NegativeHalvesAwayFromZero",
                 {-12.5, 300, std::nullopt, std::nullopt},
                 {"5-hour", -13, "—", std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

struct HeadlineCase
{
    const char *name;
    // The order matters, because a full tie goes to the window that comes first.
    QList<PlanWindow> windows;
    std::optional<QString> label;
};

class HeadlineWindows : public testing::TestWithParam<HeadlineCase>
{
};

// The percent decides first and the label only breaks a tie, so a weekly window at 40 beats a
// 5-hour one at 10. "Weekly (Opus)" and "Weekly" rank alike, which leaves the choice between them
// to their order.
TEST_P(HeadlineWindows, MostUsedThenFiveHourThenWeekly)
{
    const std::optional<PlanWindow> headline = headlineWindow(GetParam().windows);
    // Only the label is compared, and an absent headline becomes an absent label, so the empty
    // list is checked without reading a window that is not there.
    EXPECT_EQ(headline ? std::optional(headline->label) : std::nullopt, GetParam().label);
}

// The reset fields are the same for each window made here, so only the label and the percent can
// decide the headline.
PlanWindow window(const char *label, qint64 percent)
{
    return {label, percent, "—", std::nullopt};
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HeadlineWindows,
    testing::Values(
        HeadlineCase {"None", {}, std::nullopt},
        HeadlineCase {
            "FiveHourBeatsAnEqualWeek", {window("Weekly", 40), window("5-hour", 40)}, "5-hour"},
        HeadlineCase {"TheMoreUsedWins", {window("5-hour", 10), window("Weekly", 40)}, "Weekly"},
        HeadlineCase {"AFullTieKeepsTheFirst",
                      {window("Weekly (Opus)", 40), window("Weekly", 40)},
                      "Weekly (Opus)"},
        HeadlineCase {
            "WeeklyBeatsAnotherLength", {window("14-day", 40), window("Weekly", 40)}, "Weekly"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ProviderCase
{
    const char *name;
    std::optional<QString> kind;
    const char *provider;
};

class ProviderNames : public testing::TestWithParam<ProviderCase>
{
};

// Two kinds may share a provider, as "openai" and "codex" do. An absent or empty kind still gets a
// name to show, "Other".
TEST_P(ProviderNames, ByKindInAnyCase)
{
    EXPECT_EQ(providerName(GetParam().kind), QString(GetParam().provider));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProviderNames,
                         testing::Values(ProviderCase {"Claude", "claude", "Claude"},
                                         ProviderCase {"OpenAI", "OpenAI", "OpenAI Codex"},
                                         ProviderCase {"CodexShouted", "CODEX", "OpenAI Codex"},
                                         ProviderCase {"Codex", "codex", "OpenAI Codex"},
                                         ProviderCase {"Cursor", "cursor", "Cursor"},
                                         ProviderCase {"Ollama", "ollama", "Local (Ollama)"},
                                         ProviderCase {"Absent", std::nullopt, "Other"},
                                         ProviderCase {"Empty", "", "Other"},
                                         ProviderCase {"Gemini", "gemini", "Gemini"},
                                         ProviderCase {"AntigravityShouted", "ANTIGRAVITY",
                                                       "Antigravity"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every tool the table lists is named, noted and read by the meter from its own row, whatever
// the letter case of an agent's kind, so a tool added there reaches the usage page whole.
class MeteredTools : public testing::TestWithParam<CodingTool>
{
};

// The expected values come from the row itself, not from literals, so this checks that the lookups
// agree with the table rather than what the table says.
TEST_P(MeteredTools, AnswerFromTheirRows)
{
    const CodingTool &tool = GetParam();
    EXPECT_FALSE(tool.usageProviderName.isEmpty());
    EXPECT_FALSE(tool.usageNote.isEmpty());
    // The kind as written, in capitals, and under its other names must all lead back to the same
    // row.
    for (const QString &kind : QStringList {tool.kind, tool.kind.toUpper()} + tool.otherKinds) {
        SCOPED_TRACE(kind.toStdString());
        // Fatal on failure, because the next check reads through the pointer.
        const CodingTool *metered = meteredTool(kind);
        ASSERT_NE(metered, nullptr);
        EXPECT_EQ(metered->kind, tool.kind);
        EXPECT_EQ(providerName(kind), tool.usageProviderName);
        EXPECT_EQ(PlanLimits::noReadingNote(kind), tool.usageNote);
        // With true, only a tool read from session logs awaits a reading; with false, a tool with
        // any kind of reading does.
        EXPECT_EQ(PlanLimits::awaitsReading(kind, true),
                  tool.usageReading == UsageReading::SessionLogs);
        EXPECT_EQ(PlanLimits::awaitsReading(kind, false), tool.usageReading != UsageReading::None);
    }
    // A model of one of its families is given that family's window; an agent of it with no model
    // is given its own.
    for (const ModelContextWindow &family : tool.modelContextWindows) {
        // Fatal on failure, because taking the first word of an empty list is not allowed.
        ASSERT_FALSE(family.familyWords.isEmpty());
        EXPECT_GT(family.tokens, 0);
        // The shortest name that should match the family: its first word, a hyphen and its mark.
        const QString model = family.familyWords.constFirst() + QLatin1Char('-') + family.mark;
        EXPECT_EQ(contextWindowTokens(tool.kind, model), family.tokens) << model.toStdString();
    }
    // May be an absent value on both sides, as for codex, which has no window of its own without a
    // model.
    EXPECT_EQ(contextWindowTokens(tool.kind, std::nullopt), tool.contextWindow);
}

INSTANTIATE_TEST_SUITE_P(Tools, MeteredTools, testing::ValuesIn(CodingTools::all()),
                         [](const testing::TestParamInfo<CodingTool> &info) {
                             // The kind serves as the test's name, so a kind holding a character
                             // other than a letter, digit or underscore would be refused by
                             // GoogleTest.
                             return info.param.kind.toStdString();
                         });

// The usage store reads its interval from the user defaults by these strings, so changing one
// would orphan a stored choice. Unlike an agent's kind, they match only in their exact letter
// case.
TEST(PlanLimitRefreshIntervals, AcceptExactlyTheirRawValues)
{
    QStringList raw;
    for (const PlanLimitRefreshInterval interval : PlanLimitRefreshIntervals::all())
        raw << PlanLimitRefreshIntervals::rawValue(interval);
    EXPECT_EQ(raw, QStringList({"minutes15", "minutes30", "hour1", "hours2", "hours3"}));
    EXPECT_EQ(PlanLimitRefreshIntervals::fromRawValue("hours2"), PlanLimitRefreshInterval::Hours2);
    EXPECT_EQ(PlanLimitRefreshIntervals::fromRawValue("Hours2"), std::nullopt);
    EXPECT_EQ(PlanLimitRefreshIntervals::fromRawValue(""), std::nullopt);
    EXPECT_EQ(PlanLimitRefreshIntervals::period(PlanLimitRefreshInterval::Minutes15),
              std::chrono::seconds(900));
    EXPECT_EQ(PlanLimitRefreshIntervals::period(PlanLimitRefreshInterval::Hours3),
              std::chrono::seconds(10800));
}

// Text that does not parse gives an empty object, so a slip in a literal here looks like missing
// keys.
QJsonValue parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A missing count is not taken as zero and 0.5 is not rounded; either one rejects the whole
// object.
TEST(UsageJson, TokenUsageNeedsAllFourIntegers)
{
    const TokenUsage usage {1, 2, 3, 4};
    EXPECT_EQ(tokenUsageFromJson(toJson(usage)), usage);
    EXPECT_EQ(tokenUsageFromJson(parsed(R"({"input":1,"output":2,"cacheRead":3})")), std::nullopt);
    EXPECT_EQ(
        tokenUsageFromJson(parsed(R"({"input":1,"output":2,"cacheRead":3,"cacheCreate":0.5})")),
        std::nullopt);
}

// The countdown key is left out rather than written as null, and its absence reads back as no
// countdown. The reset text has no such leeway: without it the window is rejected.
TEST(UsageJson, PlanWindowWritesItsCountdownOnlyWhenPresent)
{
    const PlanWindow timed {"5-hour", 40, "3:00 PM", "2h 0m"};
    EXPECT_EQ(planWindowFromJson(toJson(timed)), timed);
    const PlanWindow untimed {"Weekly", 12, "—", std::nullopt};
    EXPECT_FALSE(toJson(untimed).contains("resetsIn"));
    EXPECT_EQ(planWindowFromJson(parsed(R"({"label":"Weekly","usedPercent":12,"resetsAt":"—"})")),
              untimed);
    EXPECT_EQ(planWindowFromJson(parsed(R"({"label":"Weekly","usedPercent":12})")), std::nullopt);
}

} // namespace

} // namespace usage_readings_test
