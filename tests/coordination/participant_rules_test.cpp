// The participant list's ordering and the bulk wake and shut-down rules.
#include "coordination/participants/participant_bulk_action.h"
#include "coordination/participants/participant_ordering.h"
#include "coordination/participants/team_box_groups.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace participant_rules_test {

namespace {

using ParticipantBulkAction::Candidate;

// Reduces agents to their ids, so the order tests compare who is left and in which place, and a
// failure prints short lists.
QStringList ids(const QList<DiscussionAgent> &agents)
{
    QStringList result;
    for (const DiscussionAgent &one : agents)
        result << one.agentId;
    return result;
}

// One call of orderedParticipants: personas maps agent ids to the persona they play, and preferred
// holds the ids that should win within their persona.
struct OrderCase
{
    // Also becomes the last part of the test's name through the lambda at the end of the suite, so
    // it must be unique there and made of letters, digits or underscores; googletest rejects
    // spaces.
    const char *name;
    QList<DiscussionAgent> agents;
    QHash<QString, QString> personas;
    QSet<QString> preferred;
    QStringList expected;
};

// Empty on purpose: TEST_P needs a fixture class to carry the parameter type, and there is no
// shared setup.
class ParticipantOrdering : public testing::TestWithParam<OrderCase>
{
};

TEST_P(ParticipantOrdering, KeepsOneAgentPerPersonaInPlace)
{
    const OrderCase &c = GetParam();
    EXPECT_EQ(ids(orderedParticipants(c.agents, c.personas, c.preferred)), c.expected);
}

// Puts a, b and c on one persona, so at most one of them survives. Agents x and z are left out of
// the map and must pass through unmerged.
const QHash<QString, QString> onePersona {{"a", "p"}, {"b", "p"}, {"c", "p"}};

// The winner takes the slot of the persona's first agent instead of moving to its own: preferred b
// replaces a behind x, giving x, b. In the last case a has been seen and b has not, so a holds the
// slot; c is online and beats it despite having no time, and lands ahead of z. Without times or an
// online agent the first stays, and without personas nothing merges, not even into sorted order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticipantOrdering,
    testing::Values(
        OrderCase {"OnlineExactly",
                   {rosterAgent("a", "a", {.status = "online"}),
                    rosterAgent("b", "b", {.status = "Online"})},
                   onePersona,
                   {},
                   {"a"}},
        OrderCase {"PreferredReplacesInPlace",
                   {rosterAgent("x", "x", {.status = "offline"}),
                    rosterAgent("a", "a", {.status = "online"}),
                    rosterAgent("b", "b", {.status = "online"})},
                   onePersona,
                   {"b"},
                   {"x", "b"}},
        OrderCase {
            "LaterSeenWins",
            {rosterAgent("a", "a", {.status = "offline", .lastSeenAt = "2026-01-01T10:00:00Z"}),
             rosterAgent("b", "b", {.status = "offline", .lastSeenAt = "2026-01-02T10:00:00Z"})},
            onePersona,
            {},
            {"b"}},
        OrderCase {"WithoutTimesTheFirstStays",
                   {rosterAgent("a", "a", {.status = "offline"}),
                    rosterAgent("b", "b", {.status = "offline"})},
                   onePersona,
                   {},
                   {"a"}},
        OrderCase {"NoPersonasNoMerging",
                   {rosterAgent("b", "b", {.status = "offline"}),
                    rosterAgent("a", "a", {.status = "offline"})},
                   {},
                   {},
                   {"b", "a"}},
        OrderCase {
            "ThirdBeatsTheFirst",
            {rosterAgent("a", "a", {.status = "offline", .lastSeenAt = "2026-01-02T10:00:00Z"}),
             rosterAgent("b", "b", {.status = "offline"}),
             rosterAgent("c", "c", {.status = "online"}),
             rosterAgent("z", "z", {.status = "offline"})},
            onePersona,
            {},
            {"c", "z"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RoomMembership, ThroughCanonicalIdsOrAPersona)
{
    // The room lists an alias, "claude-code", so a plain comparison of ids would miss this member.
    EXPECT_TRUE(
        isRoomMember(rosterAgent("claude", "claude", {.status = "offline"}), {"claude-code"}, {}));
    // Both ids play the reviewer, so a room that lists codex also takes in cursor. The two
    // refusals below are an agent with no persona and a room whose one member, bob, has none to
    // share.
    const QHash<QString, QString> personas {{"codex", "reviewer"}, {"cursor", "reviewer"}};
    EXPECT_TRUE(
        isRoomMember(rosterAgent("cursor", "cursor", {.status = "offline"}), {"codex"}, personas));
    EXPECT_FALSE(
        isRoomMember(rosterAgent("ada", "ada", {.status = "offline"}), {"codex"}, personas));
    EXPECT_FALSE(
        isRoomMember(rosterAgent("cursor", "cursor", {.status = "offline"}), {"bob"}, personas));
}

// The defaults describe an agent that can be launched, is settled, has no conflict and isn't
// server-hosted, so a case spells out just what differs. The id is the name in lower case, so
// names within a case should differ by more than case.
Candidate candidate(const QString &name, bool online, bool canLaunch = true,
                    bool transitioning = false, std::optional<QString> conflict = std::nullopt,
                    bool serverHosted = false)
{
    return {name.toLower(), name, online, canLaunch, transitioning, conflict, serverHosted};
}

// Serves both as the conflict that marks a candidate and as the text the notes test expects to see
// quoted, so changing it here means changing that expectation too.
const QString elsewhere = QStringLiteral("Already running on another computer");

struct BulkCase
{
    const char *name;
    QList<Candidate> candidates;
    // std::nullopt means there is nobody to act on and so no title, as opposed to a title that
    // counts zero.
    std::optional<QString> wakeTitle;
    std::optional<QString> shutdownTitle;
    QString dialogTitle;
    // Just the opening of the message, the part that depends on the count; the closing warning is
    // the same for every case and is checked in the test body.
    QString messageStart;
};

class BulkTitles : public testing::TestWithParam<BulkCase>
{
};

TEST_P(BulkTitles, CountTheTargets)
{
    const BulkCase &c = GetParam();
    EXPECT_EQ(ParticipantBulkAction::wakeTitle(c.candidates), c.wakeTitle);
    // The dialog title and message below are built even when this title is absent, and then speak
    // of 0 agents.
    EXPECT_EQ(ParticipantBulkAction::shutdownTitle(c.candidates), c.shutdownTitle);
    EXPECT_EQ(ParticipantBulkAction::shutdownDialogTitle(c.candidates), c.dialogTitle);
    const QString message = ParticipantBulkAction::shutdownMessage(c.candidates);
    EXPECT_TRUE(message.startsWith(c.messageStart)) << message.toStdString();
    EXPECT_TRUE(message.endsWith(" Stopping ends their sessions — agents don't resume where they "
                                 "left off, so anything in progress is lost."));
}

// Waking skips agents with a conflict: four are offline, Di runs elsewhere, so "Wake all 3
// offline". It also skips those that can't launch, like Bo in the second case. Shutting down does
// count a conflicted agent that is online, but not a server-hosted one: Ada and Bo make 2, Host is
// left out. An agent in transition is in neither count, whichever way it is going. A single target
// changes the wording, and the dialog then uses the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkTitles,
    testing::Values(BulkCase {"ThreeOfflineOneElsewhere",
                              {candidate("Ada", false), candidate("Bo", false),
                               candidate("Cy", false),
                               candidate("Di", false, true, false, elsewhere)},
                              "Wake all 3 offline",
                              std::nullopt,
                              "Shut down 0 agents?",
                              "0 agents are running."},
                    BulkCase {"OneRunning",
                              {candidate("Ada", true), candidate("Bo", false, false)},
                              std::nullopt,
                              "Shut down 1 agent…",
                              "Shut down Ada?",
                              "Ada is running."},
                    BulkCase {"ConflictedOnlineCountsServerHostedNever",
                              {candidate("Ada", true, true, false, elsewhere),
                               candidate("Host", true, false, false, std::nullopt, true),
                               candidate("Bo", true)},
                              std::nullopt,
                              "Shut down 2 running…",
                              "Shut down 2 agents?",
                              "2 agents are running."},
                    BulkCase {"TransitioningIsNeither",
                              {candidate("Ada", false, true, true),
                               candidate("Bo", true, true, true), candidate("Cy", false)},
                              "Wake 1 agent",
                              std::nullopt,
                              "Shut down 0 agents?",
                              "0 agents are running."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BulkTargets, KeepTheirOrder)
{
    // Deliberately not alphabetical, so that sorted targets would show up as a failure: Cy must
    // stay ahead of Bo.
    const QList<Candidate> all {candidate("Cy", false), candidate("Ada", true),
                                candidate("Bo", false)};
    const QList<Candidate> wake = ParticipantBulkAction::wakeTargets(all);
    // ASSERT rather than EXPECT, because the reads by index that follow would run past the end of
    // a shorter list.
    ASSERT_EQ(wake.size(), 2);
    EXPECT_EQ(wake.at(0).displayName, "Cy");
    EXPECT_EQ(wake.at(1).displayName, "Bo");
    EXPECT_EQ(ParticipantBulkAction::shutdownTargets(all), QList<Candidate> {all.at(1)});
}

using Emphasis = AgentRowState::Emphasis;
using TeamBoxGroups::Bucket;
using TeamBoxGroups::Member;

// A member is given as its id, its emphasis, whether it is online and whether it stays visible in
// a collapsed offline section. An expected bucket is its group, the ids shown and the ids held
// back.
struct BucketCase
{
    const char *name;
    QList<Member> members;
    // Decides just whether offline members are split: when true they all go to the shown list,
    // when false those without something to explain are held back.
    bool showOffline;
    QList<Bucket> expected;
    bool headings;
};

class TeamBoxBuckets : public testing::TestWithParam<BucketCase>
{
};

TEST_P(TeamBoxBuckets, SortMembersIntoSections)
{
    const BucketCase &c = GetParam();
    const QList<Bucket> got = TeamBoxGroups::buckets(c.members, c.showOffline);
    EXPECT_EQ(got, c.expected);
    // Asked of the buckets just built, not of the members, so headings depend on which sections
    // came out.
    EXPECT_EQ(TeamBoxGroups::showsHeadings(got), c.headings);
}

// Emphasis is looked at before the online flag: waking and busy members land under Online though
// their flag is false, and an unobserved one counts as Working. Presence falls back on the flag.
// Sections come in a fixed order whatever the input order ("off" is first in, last out), members
// keep their input order inside a section, and empty sections are left out. A lone Working section
// needs no heading, while a lone Offline one has it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamBoxBuckets,
    testing::Values(BucketCase {"Empty", {}, false, {}, false},
                    BucketCase {"AllWorking",
                                {{"a", Emphasis::Working, true, false},
                                 {"b", Emphasis::Thinking, true, false}},
                                false,
                                {{TeamBoxGroup::Working, {"a", "b"}, {}}},
                                false},
                    BucketCase {"OnlyOfflineCollapsed",
                                {{"a", Emphasis::Presence, false, false},
                                 {"b", Emphasis::Presence, false, false}},
                                false,
                                {{TeamBoxGroup::Offline, {}, {"a", "b"}}},
                                true},
                    BucketCase {"CollapsedKeepsThoseThatExplainThemselves",
                                {{"a", Emphasis::Presence, false, true},
                                 {"b", Emphasis::Presence, false, false},
                                 {"c", Emphasis::Presence, false, true}},
                                false,
                                {{TeamBoxGroup::Offline, {"a", "c"}, {"b"}}},
                                true},
                    BucketCase {"Expanded",
                                {{"a", Emphasis::Presence, false, true},
                                 {"b", Emphasis::Presence, false, false}},
                                true,
                                {{TeamBoxGroup::Offline, {"a", "b"}, {}}},
                                true},
                    BucketCase {"EveryGroupInOrder",
                                {{"off", Emphasis::Presence, false, false},
                                 {"waking", Emphasis::Waking, false, false},
                                 {"on", Emphasis::Presence, true, false},
                                 {"asks", Emphasis::NeedsYou, true, false},
                                 {"busy", Emphasis::Busy, false, false},
                                 {"quiet", Emphasis::Unobserved, true, false},
                                 {"paused", Emphasis::Paused, true, false}},
                                false,
                                {{TeamBoxGroup::NeedsYou, {"asks"}, {}},
                                 {TeamBoxGroup::Working, {"quiet"}, {}},
                                 {TeamBoxGroup::Online, {"waking", "on", "busy", "paused"}, {}},
                                 {TeamBoxGroup::Offline, {}, {"off"}}},
                                true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamBoxHeadings, TitleAndCount)
{
    EXPECT_EQ(TeamBoxGroups::headingText(TeamBoxGroup::NeedsYou, 2), "Needs you · 2");
    // A count of zero is still written out.
    EXPECT_EQ(TeamBoxGroups::headingText(TeamBoxGroup::Offline, 0), "Offline · 0");
    // Raw numbers are checked, not merely cast: 4 matches no group and gives std::nullopt, while 1
    // is Working.
    EXPECT_EQ(TeamBoxGroups::groupFromRaw(4), std::nullopt);
    EXPECT_EQ(TeamBoxGroups::groupFromRaw(1), TeamBoxGroup::Working);
}

// The expected plan, live count and number of notes for one candidate list, kept together because
// all three must agree on who is left out.
struct PlanCase
{
    const char *name;
    bool hasTeam;
    QList<Candidate> candidates;
    // The kind, then how many would be woken, then how many would be shut down. Empty braces stand
    // for a default-made plan.
    TeamPowerPlan plan;
    // Online members first, then all that are counted. std::nullopt means nobody is counted, which
    // is not the same as a pair of zeros.
    std::optional<std::pair<int, int>> live;
    int notes;
};

class TeamPower : public testing::TestWithParam<PlanCase>
{
};

TEST_P(TeamPower, PlansCountsAndNotes)
{
    const PlanCase &c = GetParam();
    EXPECT_EQ(TeamBoxGroups::powerPlan(c.hasTeam, c.candidates), c.plan);
    // The live count takes no team flag, so it is filled in even in the case without a team, where
    // the plan stays at its default.
    EXPECT_EQ(TeamBoxGroups::liveCount(c.candidates), c.live);
    EXPECT_EQ(TeamBoxGroups::uncountedNotes(c.candidates).size(), c.notes);
}

using Plan = TeamPowerPlan::Kind;

// Agents running elsewhere drop out of everything and leave a note instead: in Mixed, Cy is
// skipped, so one wakes, one shuts down, 1 of 2 is live and there is one note. This differs from
// the bulk titles, which count such an agent for shutdown when it is online. Being counted doesn't
// require being switchable: an agent that can't launch gives 0 of 1 and a server-hosted one 1 of
// 1, both with nothing to change.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamPower,
    testing::Values(PlanCase {"NoTeam", false, {candidate("Ada", false)}, {}, std::pair {0, 1}, 0},
                    PlanCase {"AllOffline",
                              true,
                              {candidate("Ada", false), candidate("Bo", false),
                               candidate("Cy", false), candidate("Di", false),
                               candidate("Ed", false)},
                              {Plan::Wake, 5, 0},
                              std::pair {0, 5},
                              0},
                    PlanCase {"OfflineNoneLaunchable",
                              true,
                              {candidate("Ada", false, false)},
                              {Plan::NothingToChange, 0, 0},
                              std::pair {0, 1},
                              0},
                    PlanCase {"AllOnlineServerHosted",
                              true,
                              {candidate("Host", true, false, false, std::nullopt, true)},
                              {Plan::NothingToChange, 0, 0},
                              std::pair {1, 1},
                              0},
                    PlanCase {"AllOnline",
                              true,
                              {candidate("Ada", true), candidate("Bo", true)},
                              {Plan::ShutDown, 0, 2},
                              std::pair {2, 2},
                              0},
                    PlanCase {"Mixed",
                              true,
                              {candidate("Ada", true), candidate("Bo", false),
                               candidate("Cy", false, true, false, elsewhere)},
                              {Plan::Mixed, 1, 1},
                              std::pair {1, 2},
                              1},
                    PlanCase {"EveryoneElsewhere",
                              true,
                              {candidate("Ada", false, true, false, elsewhere),
                               candidate("Bo", true, true, false, elsewhere)},
                              {},
                              std::nullopt,
                              2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamPowerNotes, SayWhoIsNotCounted)
{
    // The note is put together from the candidate's own conflict text followed by the display
    // name, so a different conflict reason would show through here.
    EXPECT_EQ(TeamBoxGroups::uncountedNotes({candidate("Di", false, true, false, elsewhere)}),
              QStringList {"Already running on another computer, so Di isn't counted"});
}

} // namespace

} // namespace participant_rules_test
