// Claims as the buffer, the crash file and the report read them: their encoding, repeat key,
// factories and the texts the report sheet shows.
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "discussion/discussion_agent.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace bug_claim_test {

// A fixed moment in UTC, so dates and ages in the expected texts do not depend on the clock or
// time zone of the machine.
const QDateTime noon(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

// Each call draws a new id, so two claims with equal arguments are still different claims. The
// kind and time are fixed and the scope is absent; a test that needs others sets them afterwards.
BugClaim claim(std::optional<QString> agentId, QString summary,
               std::optional<QString> detail = std::nullopt)
{
    return BugClaim {QUuid::createUuid(), noon,    BugClaimKind::DispatchAnomaly,
                     std::move(agentId),  summary, std::move(detail),
                     std::nullopt};
}

TEST(BugClaimKinds, RawValuesAndLabelsFollowTheDeclarationOrder)
{
    EXPECT_EQ(rawValue(BugClaimKind::WorkEnded), "workEnded");
    EXPECT_EQ(rawValue(BugClaimKind::MarkdownDepthRefused), "markdownDepthRefused");
    EXPECT_EQ(label(BugClaimKind::DispatchAnomaly), "Delivery");
    EXPECT_EQ(label(BugClaimKind::BoardRule), "Board rules");
    EXPECT_EQ(label(BugClaimKind::AppCrash), "Stability");
    // Goes through the kinds by number, which works as long as they count up from 0 without gaps.
    // A kind whose text cannot be read back fails here.
    for (int i = 0; i < bugClaimKindCount; ++i)
        EXPECT_EQ(bugClaimKindFromRawValue(rawValue(BugClaimKind(i))), BugClaimKind(i));
    // Reading is case-sensitive: "workEnded" is a kind, "WorkEnded" is not.
    EXPECT_FALSE(bugClaimKindFromRawValue("WorkEnded"));
}

TEST(BugClaimEncoding, WritesAnUpperCaseIdAnIsoDateAndLeavesAbsentFieldsOut)
{
    BugClaim stored = claim(std::nullopt, "a message to it failed to be delivered");
    // The 900 ms must be dropped and not rounded up, so the text stays at 12:00:00Z and the claim
    // read back equals noon, not the stored time.
    stored.at = noon.addMSecs(900);
    const QJsonObject json = BugClaims::toJson(stored);
    EXPECT_EQ(json.value("id").toString(), stored.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(json.value("at").toString(), "2026-03-05T12:00:00Z");
    EXPECT_EQ(json.value("kind").toString(), "dispatchAnomaly");
    EXPECT_FALSE(json.contains("agentId"));
    EXPECT_FALSE(json.contains("detail"));
    EXPECT_FALSE(json.contains("scope"));
    const std::optional<BugClaim> read = BugClaims::fromJson(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, stored.id);
    EXPECT_EQ(read->at, noon);
    // An unreadable id with the other fields absent gives no claim at all instead of a half-filled
    // one.
    EXPECT_FALSE(BugClaims::fromJson(QJsonObject {{"id", "x"}}));
}

// Claims that differ in id, summary, scope or time count as repeats of each other. Absent fields
// keep their separators, so a claim without agent or detail ends in two bars.
TEST(BugClaimFingerprint, IsKindAgentAndDetailAlone)
{
    BugClaim a = claim("ana", "one", "timedOut");
    BugClaim b = claim("ana", "two", "timedOut");
    b.scope = "card";
    b.at = noon.addDays(1);
    EXPECT_EQ(BugClaims::fingerprint(a), "dispatchAnomaly|ana|timedOut");
    EXPECT_EQ(BugClaims::fingerprint(a), BugClaims::fingerprint(b));
    EXPECT_EQ(BugClaims::fingerprint(claim(std::nullopt, "x")), "dispatchAnomaly||");
}

TEST(BugClaimFactories, AStallReadsItsSecondsAndNote)
{
    // The duration is in nanoseconds: 3,240,000,000 is 3.24 seconds and reads as 3.2. Without a
    // note the separator goes too, as the half-second case shows.
    const BugClaim stall = BugClaims::mainThreadStall(3'240'000'000ULL, "sampled", noon);
    EXPECT_EQ(stall.kind, BugClaimKind::MainThreadStall);
    EXPECT_EQ(stall.detail, QString("3.2s · sampled"));
    EXPECT_EQ(stall.summary, "the app stopped responding, then recovered");
    EXPECT_EQ(BugClaims::mainThreadStall(500'000'000ULL, std::nullopt, noon).detail,
              QString("0.5s"));
    EXPECT_EQ(BugClaims::displayTitle(stall, {}, {}), "The app stopped responding, then recovered");
}

// One piece of crash evidence and the detail line expected from it. The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct CrashCase
{
    const char *name;
    CrashEvidence evidence;
    QString detail;
};

class AppCrashDetail : public testing::TestWithParam<CrashCase>
{
};

TEST_P(AppCrashDetail, JoinsSignalSecondsVersionAndPath)
{
    const BugClaim crash = appCrashClaim(GetParam().evidence, noon);
    EXPECT_EQ(crash.kind, BugClaimKind::AppCrash);
    EXPECT_EQ(crash.at, noon);
    EXPECT_FALSE(crash.agentId);
    EXPECT_FALSE(crash.scope);
    EXPECT_EQ(crash.summary, "the app closed unexpectedly last time");
    EXPECT_EQ(crash.detail, GetParam().detail);
}

// Seconds are rounded, 83.6 to 84. A run of 0.0 seconds is still printed, while absent seconds or
// an absent path drop their part together with its separator. An unknown version stays in as "?".
INSTANTIATE_TEST_SUITE_P(
    Evidence, AppCrashDetail,
    testing::Values(
        CrashCase {"Crashed",
                   {CrashKind::Crashed, "1.4.2", "212", 83.6, "SIGSEGV", "/tmp/c.txt", {}},
                   "signal SIGSEGV · 84s into the run · v1.4.2 (212) · /tmp/c.txt"},
        CrashCase {"UncleanExit",
                   {CrashKind::UncleanExit, "1.4.2", "212", 0.0, std::nullopt, std::nullopt, {}},
                   "no signal (unclean exit) · 0s into the run · v1.4.2 (212)"},
        CrashCase {"NoSeconds",
                   {CrashKind::Crashed, "?", "?", std::nullopt, std::nullopt, "/p", {}},
                   "no signal (unclean exit) · v? (?) · /p"}),
    [](const auto &info) { return std::string(info.param.name); });

// How long before noon the claim was made; a negative value puts it after noon.
struct AgeCase
{
    const char *name;
    qint64 msAgo;
    const char *text;
};

class AgeText : public testing::TestWithParam<AgeCase>
{
};

TEST_P(AgeText, ReadsWholeUnitsTruncated)
{
    EXPECT_EQ(BugClaims::ageText(noon.addMSecs(-GetParam().msAgo), noon), GetParam().text);
}

// The pairs sit on either side of each change of unit. 3,599 seconds are 59.98 minutes and read as
// 59m, since the rest is cut off. A claim from the future reads as "just now" and not as a
// negative age.
INSTANTIATE_TEST_SUITE_P(Ages, AgeText,
                         testing::Values(AgeCase {"NinePointNine", 9'900, "just now"},
                                         AgeCase {"Ten", 10'000, "10s ago"},
                                         AgeCase {"FiftyNine", 59'000, "59s ago"},
                                         AgeCase {"Sixty", 60'000, "1m ago"},
                                         AgeCase {"JustUnderAnHour", 3'599'000, "59m ago"},
                                         AgeCase {"AnHour", 3'600'000, "1h ago"},
                                         AgeCase {"Later", -30'000, "just now"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TitleCase
{
    const char *name;
    std::optional<QString> agentId;
    QString summary;
    QString title;
};

class DisplayTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(DisplayTitle, NamesTheAgentOrCapitalisesTheSummary)
{
    // The names hold stray spaces on purpose: "  Ana  " must be trimmed, and a name of spaces
    // alone counts as none and gives "An agent".
    const QList<DiscussionAgent> agents {
        DiscussionAgent {.agentId = "claude", .displayName = "  Ana  "},
        DiscussionAgent {.agentId = "codex", .displayName = " "}};
    // Stored under "cursor" but looked up with "cursor-mcp", so the title has to reduce the id to
    // its base form before it searches.
    const QHash<QString, QString> retired {{"cursor", "Old Bo"}};
    EXPECT_EQ(
        BugClaims::displayTitle(claim(GetParam().agentId, GetParam().summary), agents, retired),
        GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, DisplayTitle,
    testing::Values(TitleCase {"RosterName", "claude", "came online", "Ana came online"},
                    TitleCase {"RetiredName", "cursor-mcp", "came online", "Old Bo came online"},
                    TitleCase {"BlankRosterName", "codex", "came online", "An agent came online"},
                    TitleCase {"Unknown", "nobody", "dropped offline", "An agent dropped offline"},
                    TitleCase {"BlankId", " ", "dropped offline", "An agent dropped offline"},
                    TitleCase {"NoAgent", std::nullopt, "a card could not be moved",
                               "A card could not be moved"},
                    TitleCase {"NoAgentEmpty", std::nullopt, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BugTextCuts, CountUserPerceivedCharacters)
{
    const QString exact(2048, 'a');
    // 2048 characters is the limit and still passes whole; one more keeps the first 2048 and adds
    // the marker after them.
    EXPECT_EQ(BugTextCuts::cutText(exact), exact);
    EXPECT_EQ(BugTextCuts::cutText(exact + "b"), exact + "…[truncated]");
    // 2048 flags of two code units each are 2048 characters: whole.
    QString flags;
    // Each flag is two code points, and each of those takes two UTF-16 units. A cut that counted
    // units would stop after a quarter of the string.
    for (int i = 0; i < 2048; ++i)
        flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(BugTextCuts::cutText(flags), flags);
    EXPECT_EQ(BugTextCuts::lastCharacters(QString(10, 'x') + exact), exact);
    // The last two characters are one flag and the "z". size() counts UTF-16 units, so the result
    // is 4 + 1 = 5, and the flag is not split.
    EXPECT_EQ(BugTextCuts::lastCharacters(flags + "z", 2).size(), 5);
}

} // namespace bug_claim_test
