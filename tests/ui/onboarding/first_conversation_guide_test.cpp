// The first-conversation guide's rules as values: the displayed step, the blocker's precedence,
// the warning texts, where the first message goes, and when the guide and the first-deploy
// nudge are eligible.
#include "ui/onboarding/first_run/first_conversation_guide.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

namespace first_conversation_guide_test {

namespace {

using namespace FirstConversationGuide;
using Hydration = ClientStateSync::HydrationOutcome;

struct StepCase
{
    // Ends the test's name through the generator below the table, so it must be unique and free of
    // spaces and punctuation.
    const char *name;
    // A floor for the result: the step the user has already got to.
    Step reached;
    // Cases name only the signals they need; the fields left out keep their defaults.
    Signals signals;
    Step expected;
};

class CurrentStepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(CurrentStepTest, TakesTheLaterOfTheDerivedStepAndReached)
{
    // The result is the later of two steps. In ReachedNeverGoesBack the signals alone give
    // BringOnline, but SendMessage was already reached and stays.
    EXPECT_EQ(currentStep(GetParam().reached, GetParam().signals), GetParam().expected);
}

// A later signal outranks missing earlier ones: a sent message gives AwaitReply even with no
// teammate online. Prior activity of a deployed team leads straight to Done without a message or a
// reply. A blocker is part of the signals but leaves the step alone, so the last case is still at
// BringOnline.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentStepTest,
    testing::Values(StepCase {"Nothing", Step::Deploy, {}, Step::Deploy},
                    StepCase {"ATeam", Step::Deploy, {.hasDeployedTeam = true}, Step::BringOnline},
                    StepCase {"Online",
                              Step::Deploy,
                              {.hasDeployedTeam = true, .teamAgentOnline = true},
                              Step::SendMessage},
                    StepCase {"SentSkipsEarlierConditions",
                              Step::Deploy,
                              {.teamAgentOnline = false, .firstMessageSent = true},
                              Step::AwaitReply},
                    StepCase {"Reply",
                              Step::Deploy,
                              {.firstMessageSent = true, .replyReceived = true},
                              Step::Done},
                    StepCase {"PriorActivityWithoutAMessage",
                              Step::Deploy,
                              {.hasDeployedTeam = true, .priorActivity = true},
                              Step::Done},
                    StepCase {"ReachedNeverGoesBack",
                              Step::SendMessage,
                              {.hasDeployedTeam = true},
                              Step::SendMessage},
                    StepCase {"ReachedKeptWithoutATeam", Step::AwaitReply, {}, Step::AwaitReply},
                    StepCase {"TheBlockerNeverMovesIt",
                              Step::Deploy,
                              {.hasDeployedTeam = true, .blocker = Blocker::cliSignedOut("claude")},
                              Step::BringOnline}),
    [](const auto &info) { return std::string(info.param.name); });

// The steps are numbered from 0 for Deploy to 4 for Done. Both ends are tested along with the
// value just outside each, which gives an unset result and is not clamped to the nearest step.
TEST(StepTest, RawValuesAboveDoneGiveNoStep)
{
    EXPECT_EQ(stepFromRaw(0), Step::Deploy);
    EXPECT_EQ(stepFromRaw(4), Step::Done);
    EXPECT_FALSE(stepFromRaw(5));
    EXPECT_FALSE(stepFromRaw(-1));
}

struct BlockerCase
{
    const char *name;
    QList<DiscussionAgent> team;
    // Keyed by the tool's kind in lower case; a kind without an entry counts as unknown, not as
    // signed out.
    CLIReadinessMap readiness;
    std::optional<TerminalWorkspace::LaunchFailure> failure;
    // Ids of agents whose console is waiting for the user. They may include agents outside the
    // team, which must not block it.
    QSet<QString> attention;
    std::optional<Blocker> expected;
};

class BlockerTest : public testing::TestWithParam<BlockerCase>
{
};

TEST_P(BlockerTest, TakesTheFirstMatchInPrecedence)
{
    // Built from the members themselves, so an id in the attention set that no member has is an
    // outsider.
    QSet<QString> ids;
    for (const DiscussionAgent &member : GetParam().team)
        ids.insert(member.agentId);
    EXPECT_EQ(blocker(GetParam().team, GetParam().readiness, GetParam().failure, ids,
                      GetParam().attention),
              GetParam().expected);
}

// The launch failure for bo. The blocker expected from it carries the id and the message, but not
// the console's title.
const TerminalWorkspace::LaunchFailure failure {QString("bo"), "Bo's console", "claude: not found"};

// A signed-out tool comes before a launch failure, and that before a waiting console. With codex
// and claude both signed out, claude is named although the codex agent is first in the team, so
// team order does not decide. The kind " Claude \n" is trimmed and lowercased before the lookup. A
// model name such as gpt-4o is passed over even when the map calls it signed out. Waiting agents
// come in a set, which has no order of its own, so taking the lowest id, bo before zed, keeps the
// answer stable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockerTest,
    testing::Values(
        BlockerCase {"None",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude"})},
                     {{"claude", CLIReadiness::Ready}},
                     {},
                     {},
                     std::nullopt},
        BlockerCase {"CodexAndClaudeNameClaude",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "codex"}),
                      rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude"})},
                     {{"codex", CLIReadiness::SignedOut}, {"claude", CLIReadiness::SignedOut}},
                     {},
                     {},
                     Blocker::cliSignedOut("claude")},
        BlockerCase {"PaddedCapitalKindCounts",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = " Claude \n"})},
                     {{"claude", CLIReadiness::SignedOut}},
                     {},
                     {},
                     Blocker::cliSignedOut("claude")},
        BlockerCase {"AModelKindIsNoCodingTool",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "gpt-4o"})},
                     {{"gpt-4o", CLIReadiness::SignedOut}},
                     {},
                     {},
                     std::nullopt},
        BlockerCase {"AKindWithoutAnEntryIsNotSignedOut",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "cursor"})},
                     {},
                     {},
                     {},
                     std::nullopt},
        BlockerCase {"SignedOutBeatsALaunchFailure",
                     {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "codex"}),
                      rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude"})},
                     {{"codex", CLIReadiness::SignedOut}},
                     failure,
                     {"ana"},
                     Blocker::cliSignedOut("codex")},
        BlockerCase {"LaunchFailureBeatsAWaitingConsole",
                     {rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude"})},
                     {},
                     failure,
                     {"bo"},
                     Blocker::launchFailed(QString("bo"), "claude: not found")},
        BlockerCase {"TheFirstWaitingTeammateAscending",
                     {rosterAgent("zed", "zed", {.rowId = "agt_zed", .kind = "claude"}),
                      rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude"})},
                     {},
                     std::nullopt,
                     {"Zed", "bo", "outsider"},
                     Blocker::terminalNeedsAttention("bo")},
        BlockerCase {"AnOutsiderWaitingIsNoBlocker",
                     {rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude"})},
                     {},
                     std::nullopt,
                     {"outsider"},
                     std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct MessageCase
{
    const char *name;
    std::optional<Blocker> blocker;
    // Unset when nothing blocks, which is not the same as an empty message.
    std::optional<QString> message;
    // The title of the recovery button; not compared in the case without a blocker.
    QString button;
};

class BlockerMessageTest : public testing::TestWithParam<MessageCase>
{
};

TEST_P(BlockerMessageTest, SaysWhatStandsInTheWayAndHowToRecover)
{
    EXPECT_EQ(blockerMessage(GetParam().blocker), GetParam().message);
    // There is a title only for an actual blocker, so the optional is dereferenced only when it is
    // set.
    if (GetParam().blocker)
        EXPECT_EQ(recoverTitle(*GetParam().blocker), GetParam().button);
}

// A signed-out tool is named by its display name, and by the bare kind where it has none, as with
// gemini. A launch failure's message is passed on as it is, tags included, so no escaping happens
// at this level.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockerMessageTest,
    testing::Values(
        MessageCase {"None", std::nullopt, std::nullopt, {}},
        MessageCase {"Claude", Blocker::cliSignedOut("claude"),
                     QString("Claude Code needs signing in before your team can answer."),
                     "Sign in"},
        MessageCase {"Ollama", Blocker::cliSignedOut("ollama"),
                     QString("Ollama needs signing in before your team can answer."), "Sign in"},
        MessageCase {"KindWithoutADisplayName", Blocker::cliSignedOut("gemini"),
                     QString("gemini needs signing in before your team can answer."), "Sign in"},
        MessageCase {"LaunchFailureUnchanged", Blocker::launchFailed(QString("bo"), "<b>gone</b>"),
                     QString("<b>gone</b>"), "Show what happened"},
        MessageCase {"WaitingConsole", Blocker::terminalNeedsAttention("bo"),
                     QString("A teammate is waiting on you in its console."), "Show the console"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TargetRoomTest, GoesToTheTeamsRecentRoomElseItsFirstElseTheLobby)
{
    // Maps a room to its team. The hash has no fixed order, so the team's "first" room must come
    // from comparing ids: r1 before r2.
    const QHash<QString, QString> byRoom {{"r1", "t"}, {"r2", "t"}, {"r0", "other"}};
    // The most recent room, r0, belongs to another team and is skipped, so the next one in the
    // list wins.
    EXPECT_EQ(targetRoom("t", byRoom, {"r0", "r2"}), RoomSelection::room("r2"));
    // No recent room belongs to the team, so the choice falls back to its first room. The same
    // happens below with no recent rooms at all.
    EXPECT_EQ(targetRoom("t", byRoom, {"r0"}), RoomSelection::room("r1"));
    EXPECT_EQ(targetRoom("t", byRoom, {}), RoomSelection::room("r1"));
    // A team without rooms gets the lobby, even though another team's room is recent.
    EXPECT_EQ(targetRoom("lonely", byRoom, {"r1"}), RoomSelection::lobby());
}

TEST(ActiveTeamTest, TheCurrentTeamElseTheFirstDeployed)
{
    const QList<DeployedTeam> teams {DeployedTeam {.id = "a", .agentIds = {"Ana"}},
                                     DeployedTeam {.id = "b", .agentIds = {"Bo"}}};
    EXPECT_EQ(activeTeam(teams, QString("b"))->id, "b");
    // An id that matches no deployed team is treated like no id at all, so a current team that has
    // since been removed still gives a usable one.
    EXPECT_EQ(activeTeam(teams, QString("gone"))->id, "a");
    EXPECT_EQ(activeTeam(teams, std::nullopt)->id, "a");
    // With no team deployed the result is unset, whatever id is asked for.
    EXPECT_FALSE(activeTeam({}, QString("a")));
    // The agent ids come back in lower case: "Ana" is stored and "ana" returned.
    EXPECT_EQ(teamAgentIDs(activeTeam(teams, QString("a"))), QSet<QString>({"ana"}));
}

TEST(PriorActivityTest, ReadsTheReferenceOnlyWhenALastSeenTimeParses)
{
    int reads = 0;
    const QDateTime reference = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The reference time is passed as a function, so that it is fetched only if there is something
    // to compare it with. The counter shows whether that happened.
    const auto read = [&] {
        ++reads;
        return reference;
    };
    // One agent has no last-seen time and the other has one that does not parse, so there is
    // nothing to compare.
    EXPECT_FALSE(priorActivity(
        {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude"}),
         rosterAgent("bo", "bo",
                     {.rowId = "agt_bo", .kind = "claude", .lastSeenAt = "not a time"})},
        read));
    EXPECT_EQ(reads, 0) << "no comparison, no capture";
    // Seen at the very instant of the reference, which does not count as earlier: the comparison
    // is strict. One second less, in the next check, is enough.
    EXPECT_FALSE(priorActivity(
        {rosterAgent(
            "ana", "ana",
            {.rowId = "agt_ana", .kind = "claude", .lastSeenAt = "2026-03-01T12:00:00.000Z"})},
        read));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(priorActivity(
        {rosterAgent(
            "ana", "ana",
            {.rowId = "agt_ana", .kind = "claude", .lastSeenAt = "2026-03-01T11:59:59.000Z"})},
        read));
}

struct ShowCase
{
    const char *name;
    SetupFacts setup;
    // Whether a team is deployed, given apart from the step because the step alone does not prove
    // it: a reached step is kept even without a team.
    bool hasTeam;
    // Only NotNeeded and Restored count as answered. After Failed or NotAttempted the local state
    // may be incomplete, so the guide stays hidden.
    Hydration hydration;
    // True once the guide has been seen, which keeps it hidden at any step.
    bool seen;
    Step step;
    bool expected;
};

// All five setup facts hold. They are given by position, so a new or moved field in SetupFacts
// changes the meaning of each literal below: the first is the sign-in, the second the workspace,
// the fourth the welcome and the fifth a ready tool.
const SetupFacts complete {true, true, true, true, true};

class GuideShowTest : public testing::TestWithParam<ShowCase>
{
};

TEST_P(GuideShowTest, NeedsSetupATeamAnAnsweredHydrationAndAStepBeforeDone)
{
    const ShowCase &c = GetParam();
    EXPECT_EQ(shouldShow(c.setup, c.hasTeam, c.hydration, c.seen, c.step), c.expected);
}

// Each hidden case breaks one condition that is enough by itself. NoTeam stands at AwaitReply, a
// step the Restored case shows to be acceptable, so the missing team is what hides the guide
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuideShowTest,
    testing::Values(
        ShowCase {"Shows", complete, true, Hydration::NotNeeded, false, Step::BringOnline, true},
        ShowCase {"Restored", complete, true, Hydration::Restored, false, Step::AwaitReply, true},
        ShowCase {"HydrationFailed", complete, true, Hydration::Failed, false, Step::BringOnline,
                  false},
        ShowCase {"NotAttempted", complete, true, Hydration::NotAttempted, false, Step::BringOnline,
                  false},
        ShowCase {"Seen", complete, true, Hydration::NotNeeded, true, Step::BringOnline, false},
        ShowCase {"Done", complete, true, Hydration::NotNeeded, false, Step::Done, false},
        ShowCase {"NoTeam", complete, false, Hydration::NotNeeded, false, Step::AwaitReply, false},
        ShowCase {"WelcomeNotSeen",
                  {true, true, true, false, true},
                  true,
                  Hydration::NotNeeded,
                  false,
                  Step::BringOnline,
                  false},
        ShowCase {"NoReadyTool",
                  {true, true, true, true, false},
                  true,
                  Hydration::NotNeeded,
                  false,
                  Step::BringOnline,
                  false},
        ShowCase {"SignedOut",
                  {false, true, true, true, true},
                  true,
                  Hydration::NotNeeded,
                  false,
                  Step::BringOnline,
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

struct NudgeCase
{
    const char *name;
    // Written with named fields, so a case lists only what matters to it. The names have to follow
    // the order in which Facts declares them.
    FirstDeployNudge::Facts facts;
    bool expected;
};

class NudgeShowTest : public testing::TestWithParam<NudgeCase>
{
};

TEST_P(NudgeShowTest, BlockedElseReplayElseNoTeamOnceHydrated)
{
    // Three groups of rules apply in turn. An incomplete setup, a visible finish-setup row or an
    // earlier dismissal hides the nudge. After that a requested replay shows it. Otherwise it
    // needs an answered hydration and no team.
    EXPECT_EQ(FirstDeployNudge::shouldShow(GetParam().facts), GetParam().expected);
}

// ReplayWithTeamsBeforeHydration is shown although a team is deployed and no hydration result is
// given, as a replay skips both conditions. FinishSetupRowEvenWithAReplay stays hidden, because
// the blocking facts are weighed before the replay. A team that was saved but not deployed is
// enough to hide the nudge, so it is meant for users who have no team of either sort.
INSTANTIATE_TEST_SUITE_P(
    Cases, NudgeShowTest,
    testing::Values(
        NudgeCase {"Shows", {.setup = complete, .hydration = Hydration::NotNeeded}, true},
        NudgeCase {
            "NotAttempted", {.setup = complete, .hydration = Hydration::NotAttempted}, false},
        NudgeCase {"Failed", {.setup = complete, .hydration = Hydration::Failed}, false},
        NudgeCase {"ATeamIsDeployed",
                   {.setup = complete, .hydration = Hydration::Restored, .hasDeployedTeam = true},
                   false},
        NudgeCase {"ATeamIsMadeNotDeployed",
                   {.setup = complete, .hydration = Hydration::Restored, .hasSavedTeam = true},
                   false},
        NudgeCase {"ReplayWithTeamsBeforeHydration",
                   {.setup = complete, .replayRequested = true, .hasDeployedTeam = true},
                   true},
        NudgeCase {"FinishSetupRowEvenWithAReplay",
                   {.setup = complete,
                    .finishSetupRowVisible = true,
                    .replayRequested = true,
                    .hydration = Hydration::NotNeeded},
                   false},
        NudgeCase {"Dismissed",
                   {.setup = complete, .nudgeSeen = true, .hydration = Hydration::NotNeeded},
                   false},
        NudgeCase {"NoWorkspace",
                   {.setup = {true, false, true, true, true}, .hydration = Hydration::NotNeeded},
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace first_conversation_guide_test
