// Report subjects: the cuts of their texts, the factories, the one-line description and the
// claim a report preselects.
#include "diagnostics/bug_reports/bug_report_subject.h"
#include "discussion/discussion_agent.h"

#include <gtest/gtest.h>

namespace bug_report_subject_test {

using Subject = BugReportSubject;

// One source is run through both cuts. An expected value of nullopt means that the cut gives no
// text at all, which is not the same as an empty string.
struct CutCase
{
    const char *name;
    std::optional<QString> source;
    std::optional<QString> excerpt;
    std::optional<QString> text;
};

class SubjectCuts : public testing::TestWithParam<CutCase>
{
};

TEST_P(SubjectCuts, FlattenTheExcerptAndKeepTheTextsLines)
{
    EXPECT_EQ(Subject::makeExcerpt(GetParam().source), GetParam().excerpt);
    EXPECT_EQ(Subject::makeText(GetParam().source), GetParam().text);
}

// Text made only of whitespace counts as absent. The excerpt turns each run of whitespace into one
// space, while the text is trimmed only at its ends and keeps its double space and blank line. The
// limits are 80 and 2048 characters, and the ending comes on top of them: 81 characters give 80
// and "…", and 2049 give 2048 and the marker.
INSTANTIATE_TEST_SUITE_P(
    Texts, SubjectCuts,
    testing::Values(CutCase {"Absent", std::nullopt, std::nullopt, std::nullopt},
                    CutCase {"Spaces", QString("   \n\t "), std::nullopt, std::nullopt},
                    CutCase {"ThreeLines", QString("  one  two\nthree\n\nfour  "),
                             QString("one two three four"), QString("one  two\nthree\n\nfour")},
                    CutCase {"EightyWhole", QString(80, 'a'), QString(80, 'a'), QString(80, 'a')},
                    CutCase {"EightyOne", QString(81, 'a'), QString(80, 'a') + "…",
                             QString(81, 'a')},
                    CutCase {"LongText", QString(2049, 'b'), QString(80, 'b') + "…",
                             QString(2048, 'b') + "…[truncated]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SubjectFactories, PermissionJoinsActionAndDetail)
{
    const Subject both
        = Subject::permission("perm", QString("codex"), QString("Run"), QString("ls"));
    EXPECT_EQ(both.kind, Subject::Kind::Permission);
    EXPECT_EQ(both.text, QString("Run — ls"));
    EXPECT_EQ(both.excerpt, QString("Run"));
    EXPECT_EQ(both.voice, Subject::Voice::None);
    // An empty action is treated like a missing one: the text is the detail alone, without the
    // dash. The excerpt comes only from the action and does not fall back to the detail.
    const Subject detailOnly
        = Subject::permission("perm", std::nullopt, QString(""), QString("ls"));
    EXPECT_EQ(detailOnly.text, QString("ls"));
    EXPECT_FALSE(detailOnly.excerpt);
    const Subject room = Subject::room("room_1", QString("  Launch  "));
    EXPECT_EQ(room.excerpt, QString("Launch"));
    EXPECT_FALSE(room.agentId);
    // For an agent subject the one argument fills both id and agentId, so it can be matched to
    // claims by agent.
    const Subject agent = Subject::agent("claude");
    EXPECT_EQ(agent.id, "claude");
    EXPECT_EQ(agent.agentId, QString("claude"));
    EXPECT_FALSE(agent.text);
}

struct LineCase
{
    const char *name;
    Subject subject;
    QString line;
};

class DisplayLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(DisplayLine, StartsByKindAndQuotesTheExcerpt)
{
    // Only "claude" is in the list of agents. The map passed below supplies a name for "codex",
    // which is not in that list.
    const QList<DiscussionAgent> agents {
        DiscussionAgent {.agentId = "claude", .displayName = "Ana"}};
    EXPECT_EQ(GetParam().subject.displayLine(agents, {{"codex", "Old Cy"}}), GetParam().line);
}

// The ids "claude-code" and "codex-mcp" find the names stored under "claude" and "codex", so an id
// is reduced to its base form before the lookup. An agent found in neither place becomes "An
// agent". The quoted part is left out when the excerpt is missing, as for File, or empty, as for
// SystemMessage.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DisplayLine,
    testing::Values(LineCase {"Card", Subject::task("t", std::nullopt, QString("Ship it")),
                              "Card — “Ship it”"},
                    LineCase {"File", Subject::file("f", std::nullopt, std::nullopt), "File"},
                    LineCase {"Permission",
                              Subject::permission("p", std::nullopt, QString("Run"), std::nullopt),
                              "Permission request — “Run”"},
                    LineCase {"Room", Subject::room("r", QString("Launch")), "Room — “Launch”"},
                    LineCase {"Agent", Subject::agent("claude-code"), "Ana"},
                    LineCase {"RetiredAgent", Subject::agent("codex-mcp"), "Old Cy"},
                    LineCase {"HumanMessage",
                              {Subject::Kind::Message, "m", std::nullopt, QString("hi"),
                               QString("hi"), Subject::Voice::Human},
                              "Your message — “hi”"},
                    LineCase {"AgentMessage",
                              {Subject::Kind::Message, "m", QString("claude"), QString("done"),
                               std::nullopt, Subject::Voice::Agent},
                              "Ana’s message — “done”"},
                    LineCase {"UnknownAgentMessage",
                              {Subject::Kind::Message, "m", QString("ghost"), QString("done"),
                               std::nullopt, Subject::Voice::Agent},
                              "An agent’s message — “done”"},
                    LineCase {"SystemMessage",
                              {Subject::Kind::Message, "m", std::nullopt, QString(), std::nullopt,
                               Subject::Voice::System},
                              "A system message"}),
    [](const auto &info) { return std::string(info.param.name); });

// The helper gives no control over the time, so the test that uses it expresses age by position in
// its list: a later claim is a newer one.
BugClaim claim(BugClaimKind kind, std::optional<QString> agentId, std::optional<QString> scope,
               QString summary)
{
    return BugClaim {QUuid::createUuid(),
                     QDateTime::currentDateTimeUtc(),
                     kind,
                     std::move(agentId),
                     std::move(summary),
                     std::nullopt,
                     std::move(scope)};
}

struct MatchCase
{
    const char *name;
    Subject subject;
    // With nullopt a claim of whichever kind may match.
    std::optional<BugClaimKind> kind;
    // The summary identifies the claim because the ids are random and each summary in the list is
    // different.
    std::optional<QString> found; // the claim's summary
};

class MatchingClaim : public testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchingClaim, FindsTheNewestClaimAboutTheSubject)
{
    // "claude" has three claims with the attribution claim between the two of kind WorkEnded, so a
    // search that took the first match or ignored the kind would return a different summary in
    // some case.
    const QList<BugClaim> claims {
        claim(BugClaimKind::WorkEnded, QString("claude"), std::nullopt, "old work"),
        claim(BugClaimKind::AttributionFallback, QString("claude"), std::nullopt, "guessed"),
        claim(BugClaimKind::WorkEnded, QString("claude"), std::nullopt, "new work"),
        claim(BugClaimKind::BoardMove, std::nullopt, QString("card_1"), "moved"),
        claim(BugClaimKind::AttentionRaised, QString("codex"), QString("perm_1"), "flagged"),
        claim(BugClaimKind::MarkdownDepthRefused, QString("codex"), QString("msg_1"), "deep"),
    };
    const std::optional<BugClaim> found = GetParam().subject.matchingClaim(GetParam().kind, claims);
    EXPECT_EQ(found ? std::optional(found->summary) : std::nullopt, GetParam().found);
}

// Agents are matched by exact id, cards and permissions by scope. For msg_1 the scope decides
// alone: its claim names "codex" although the message is from "claude". No claim has the scope
// msg_2, so the agent's message falls back to the attribution claim of "claude", even though
// WorkEnded was asked for and "new work" is newer. With a human voice there is no such fallback,
// although the agent id is the same.
INSTANTIATE_TEST_SUITE_P(
    Subjects, MatchingClaim,
    testing::Values(
        MatchCase {"AgentNewestWorkEnded", Subject::agent("claude"), BugClaimKind::WorkEnded,
                   QString("new work")},
        MatchCase {"AgentAnyKind", Subject::agent("claude"), std::nullopt, QString("new work")},
        MatchCase {"AgentCaseSensitive", Subject::agent("Claude"), std::nullopt, std::nullopt},
        MatchCase {"CardByScope", Subject::task("card_1", std::nullopt, std::nullopt),
                   BugClaimKind::BoardMove, QString("moved")},
        MatchCase {"CardOtherKind", Subject::task("card_1", std::nullopt, std::nullopt),
                   BugClaimKind::BoardRule, std::nullopt},
        MatchCase {"Permission",
                   Subject::permission("perm_1", QString("codex"), std::nullopt, std::nullopt),
                   BugClaimKind::AttentionRaised, QString("flagged")},
        MatchCase {"MessageByScope",
                   {Subject::Kind::Message, "msg_1", QString("claude"), std::nullopt, std::nullopt,
                    Subject::Voice::Agent},
                   std::nullopt,
                   QString("deep")},
        MatchCase {"AgentMessageFallsBackToAttribution",
                   {Subject::Kind::Message, "msg_2", QString("claude"), std::nullopt, std::nullopt,
                    Subject::Voice::Agent},
                   BugClaimKind::WorkEnded,
                   QString("guessed")},
        MatchCase {"HumanMessageHasNoFallback",
                   {Subject::Kind::Message, "msg_2", QString("claude"), std::nullopt, std::nullopt,
                    Subject::Voice::Human},
                   std::nullopt,
                   std::nullopt},
        MatchCase {"Room", Subject::room("room_9", QString("x")), std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SubjectEncoding, WritesPresentMembersOnly)
{
    // The voice is written even when it is "none", since it always has a value. The agent id is
    // optional, and when absent its key is left out and not written as null.
    const QJsonObject json = Subject::task("t", std::nullopt, QString("Ship")).toJson();
    EXPECT_EQ(json.value("kind").toString(), "task");
    EXPECT_EQ(json.value("voice").toString(), "none");
    EXPECT_EQ(json.value("excerpt").toString(), "Ship");
    EXPECT_FALSE(json.contains("agentId"));
}

} // namespace bug_report_subject_test
