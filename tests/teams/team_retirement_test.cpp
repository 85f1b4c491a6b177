// Who retires when teams are re-deployed or removed, personas are removed or superseded seats
// are swept, and the texts confirming a removal.
#include "teams/retirement/persona_bindings.h"
#include "teams/retirement/retirement_planners.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

namespace team_retirement_test {

namespace {

using TeamRetirement::Plan;
using TeamRetirement::Retiree;

// The separator 0x1F sorts below printable characters, so the keys of "builder" come before those
// of "builder-two". The lists of seat keys expected below are in this order.
QString key(const QString &persona, const QString &scope)
{
    return persona + QChar(0x1F) + scope;
}

// The name equals the id; what these tests match on is the persona text.
AgentRecipe persona(const QString &id, const QString &text)
{
    return AgentRecipe {.id = id, .name = id, .persona = text};
}

const QSet<QString> &guarded()
{
    return TeamRetirement::protectedAgentIds();
}

// Two deployed teams sharing "sam"; every agent's persona text names its persona.
struct Library
{
    // "sam" is in both teams, so removing one team must not retire him. "Claude" differs in case
    // from the protected id "claude", which makes blue also a check that protection ignores case.
    QList<DeployedTeam> deployed {
        {.id = "blue", .name = "Blue", .leadAgentId = "ada", .agentIds = {"ada", "sam", "Claude"}},
        {.id = "green", .name = "Green", .leadAgentId = "sam", .agentIds = {"sam", "milo"}},
    };
    // Agents are tied to personas by text alone. Milo's text ends in a line break that the builder
    // persona lacks, so matching has to trim. Ghost has a text that fits no persona, which is a
    // different case from having none.
    QMap<QString, QString> personaByAgent {
        {"ada", "You lead."},
        {"sam", "You test."},
        {"milo", "You build.\n"},
        {"Claude", "You lead."},
        {"ghost", "Nobody has this text."},
    };
    // "lead" and "second-lead" have the same text once trimmed, so an agent who leads matches both
    // and list order decides.
    QList<AgentRecipe> recipes {persona("lead", " You lead.\n"), persona("tester", "You test."),
                                persona("builder", "You build."),
                                persona("second-lead", "You lead.")};
    // A scope is either a room or a team id. Milo holds a seat under "blue" although blue does not
    // list him as an agent; the removal test depends on that.
    QMap<QString, QString> seats {
        {key("lead", "room-1"), "ada"},     {key("tester", "room-1"), "sam"},
        {key("lead", "blue"), "ada"},       {key("builder", "blue"), "milo"},
        {key("builder", "room-2"), "milo"}, {key("tester", "green"), "sam"},
    };
};

} // namespace

// The set is in lower case; the tests below pass "Claude", "CLAUDE" and "Codex" and expect them to
// be protected as well.
TEST(TeamRetirementPlans, TheProtectedIdsAreTheThreeClientAgents)
{
    EXPECT_EQ(guarded(), (QSet<QString> {"claude", "cursor", "codex"}));
}

// Of the dropped agents, milo is in no team any more and retires once though he is listed twice.
// Sam is still in use, "CLAUDE" is protected, and ghost has no matching persona, so he is reported
// instead of retired.
TEST(TeamRetirementPlans, ARedeployRetiresTheDroppedAgentsNoTeamStillUsesWithTheirSeats)
{
    Library l;
    // The new blue no longer has milo; green still has sam.
    l.deployed[1].agentIds = {"sam"};
    // The teams passed in are those after the redeploy. With the old list milo would still count
    // as used by green.
    const Plan plan
        = TeamRetirement::planForRedeploy({"milo", "sam", "milo", "CLAUDE", "ghost"}, l.deployed,
                                          l.seats, l.personaByAgent, l.recipes, guarded());
    EXPECT_EQ(plan.retirees, (QList<Retiree> {{"milo", "builder"}}));
    EXPECT_EQ(plan.unexplainedAgentIds, QStringList {"ghost"});
    // Both of milo's seats go, the one at team scope and the one in a room, since a seat must not
    // outlive its agent.
    EXPECT_EQ(plan.seatKeys, (QStringList {key("builder", "blue"), key("builder", "room-2")}));
    EXPECT_FALSE(plan.teamFound);
}

// Comparing with a default plan covers all its fields at once, so no seat of sam's may be listed
// either.
TEST(TeamRetirementPlans, ARedeployDroppingAnAgentAnotherTeamUsesRetiresNothing)
{
    Library l;
    const Plan plan = TeamRetirement::planForRedeploy({"sam"}, l.deployed, l.seats,
                                                      l.personaByAgent, l.recipes, guarded());
    EXPECT_EQ(plan, Plan {});
}

// Ada is in no other team and retires; sam stays because green uses him. Two rules add seats to
// the plan: those held by a retiree in any scope, and those whose scope is the removed team,
// whoever holds them.
TEST(TeamRetirementPlans, RemovingATeamKeepsSharedAndProtectedAgentsAndDropsItsTeamScopeSeats)
{
    Library l;
    // A seat of an agent who stays, to show that it goes because of its scope.
    l.seats.insert(key("tester", "blue"), "sam");
    const Plan plan = TeamRetirement::planForTeamRemoval("blue", l.deployed, l.seats,
                                                         l.personaByAgent, l.recipes, guarded());
    // The first persona with the text wins, trimmed on both sides.
    EXPECT_EQ(plan.retirees, (QList<Retiree> {{"ada", "lead"}}));
    EXPECT_TRUE(plan.unexplainedAgentIds.isEmpty()) << "Claude is protected in any case";
    // sam stays but blue's team-scope seat of him goes; milo's blue seat goes with its team.
    EXPECT_EQ(plan.seatKeys,
              (QStringList {key("builder", "blue"), key("lead", "blue"), key("lead", "room-1"),
                            key("tester", "blue")}));
    EXPECT_TRUE(plan.teamFound);
}

// Ghost's text fits no persona and rex has no text at all; both end up unexplained. An agent
// nobody can explain may not be one that a team created, so it is left on the roster.
TEST(TeamRetirementPlans, RemovingATeamWhoseAgentNoPersonaExplainsLeavesItAndItsRoomSeats)
{
    Library l;
    l.deployed.append({.id = "red", .leadAgentId = "ghost", .agentIds = {"ghost", "rex"}});
    // A seat in a room, held by an agent who stays: it must not appear in the plan, unlike rex's
    // seat under "red", which goes with the team.
    l.seats.insert(key("tester", "room-9"), "ghost");
    l.seats.insert(key("tester", "red"), "rex");
    const Plan plan = TeamRetirement::planForTeamRemoval("red", l.deployed, l.seats,
                                                         l.personaByAgent, l.recipes, guarded());
    EXPECT_TRUE(plan.retirees.isEmpty());
    EXPECT_EQ(plan.unexplainedAgentIds, (QStringList {"ghost", "rex"}));
    EXPECT_EQ(plan.seatKeys, QStringList {key("tester", "red")});
    EXPECT_TRUE(plan.teamFound);
}

// An unknown id yields no retirees, seats or unexplained agents.
TEST(TeamRetirementPlans, RemovingATeamNoDeployedTeamHasIsTheEmptyPlan)
{
    Library l;
    EXPECT_EQ(TeamRetirement::planForTeamRemoval("gone", l.deployed, l.seats, l.personaByAgent,
                                                 l.recipes, guarded()),
              Plan {});
}

// Here the seats decide, not persona texts or team use: neither is passed in. Milo therefore
// retires although green lists him. The retirees are ordered by agent id, so bea precedes milo
// even though her seat key comes last.
TEST(TeamRetirementPlans, RemovingAPersonaRetiresEveryAgentSeatedForItWithAllTheirSeats)
{
    Library l;
    l.seats.insert(key("builder", "room-3"), "bea");
    // Codex is protected, so he does not retire and his seat in "room-4" is missing from the
    // expected keys.
    l.seats.insert(key("builder", "room-4"), "Codex");
    // The persona part of a key has to match as a whole; a test for the prefix "builder" would
    // retire zed.
    l.seats.insert(key("builder-two", "room-5"), "zed"); // same letters, another persona
    const Plan plan = TeamRetirement::planForPersonaRemoval("builder", l.seats, guarded());
    // Seated in two rooms by milo: one retiree; in use by green all the same.
    EXPECT_EQ(plan.retirees, (QList<Retiree> {{"bea", "builder"}, {"milo", "builder"}}));
    EXPECT_EQ(
        plan.seatKeys,
        (QStringList {key("builder", "blue"), key("builder", "room-2"), key("builder", "room-3")}));
    EXPECT_TRUE(plan.unexplainedAgentIds.isEmpty());
    EXPECT_FALSE(plan.teamFound);
}

// Sam is a tester who also sits as builder in one room. Removing "builder" retires him, and with
// him go his tester seats, although that persona stays.
TEST(TeamRetirementPlans, RemovingAPersonaAlsoDropsTheOtherSeatsItsAgentsHold)
{
    Library l;
    l.seats.insert(key("builder", "room-7"), "sam");
    const Plan plan = TeamRetirement::planForPersonaRemoval("builder", l.seats, guarded());
    EXPECT_EQ(plan.retirees, (QList<Retiree> {{"milo", "builder"}, {"sam", "builder"}}));
    EXPECT_TRUE(plan.seatKeys.contains(key("tester", "green")));
    EXPECT_TRUE(plan.seatKeys.contains(key("tester", "room-1")));
}

// The agent "nobody" of other tests plays no part here; the argument is a persona id that no seat
// key starts with.
TEST(TeamRetirementPlans, RemovingAPersonaSeatedByNobodyIsTheEmptyPlan)
{
    Library l;
    EXPECT_EQ(TeamRetirement::planForPersonaRemoval("nobody", l.seats, guarded()), Plan {});
}

// Ada is in a team, cursor is protected and "all" has no kind, so these three rows are passed
// over. Old-milo is listed twice and retires once. Zoe stays ahead of him as in the roster, where
// sorting by id would swap them.
TEST(TeamRetirementPlans, TheSweepRetiresRosterAgentsNoTeamUsesInRosterOrder)
{
    Library l;
    const QList<DiscussionAgent> roster {rosterAgent("zoe", {}, {.kind = "claude"}),
                                         rosterAgent("ada", {}, {.kind = "claude"}),
                                         rosterAgent("old-milo", {}, {.kind = "claude"}),
                                         rosterAgent("cursor", {}, {.kind = "claude"}),
                                         rosterAgent("all", {}),
                                         rosterAgent("ghost", {}, {.kind = "claude"}),
                                         rosterAgent("old-milo", {}, {.kind = "claude"})};
    l.personaByAgent.insert("old-milo", "You build.");
    l.personaByAgent.insert("zoe", "You test.");
    // Zoe has no seat, so this is the one key the plan has to drop.
    l.seats.insert(key("builder", "room-8"), "old-milo");
    const Plan plan = TeamRetirement::planForOrphans(roster, l.deployed, l.seats, l.personaByAgent,
                                                     l.recipes, guarded());
    EXPECT_EQ(plan.retirees, (QList<Retiree> {{"zoe", "tester"}, {"old-milo", "builder"}}));
    EXPECT_EQ(plan.unexplainedAgentIds, QStringList {"ghost"});
    EXPECT_EQ(plan.seatKeys, QStringList {key("builder", "room-8")});
}

// Zoe has no persona text, so a sweep that judged her would report her as unexplained, as the last
// case does. The empty plan in the first call shows that it stops earlier: seats and texts exist
// while the team list is empty, and then "used by no team" proves nothing.
TEST(TeamRetirementPlans, TheSweepJudgesNothingWithoutTeamRecordsOrARoster)
{
    Library l;
    EXPECT_EQ(TeamRetirement::planForOrphans({rosterAgent("zoe", {}, {.kind = "claude"})}, {},
                                             l.seats, l.personaByAgent, l.recipes, guarded()),
              Plan {});
    EXPECT_EQ(TeamRetirement::planForOrphans({}, l.deployed, l.seats, l.personaByAgent, l.recipes,
                                             guarded()),
              Plan {});
    // No teams and no texts: every agent is unexplained, none retired.
    const Plan bare = TeamRetirement::planForOrphans({rosterAgent("zoe", {}, {.kind = "claude"})},
                                                     {}, {}, {}, l.recipes, guarded());
    EXPECT_EQ(bare.unexplainedAgentIds, QStringList {"zoe"});
}

// The filter compares values and keeps the keys that lead to them; an empty set of values selects
// nothing.
TEST(TeamRetirementPlans, EntriesWithValuesAndTheStableSortByKey)
{
    const QMap<QString, QString> map {{"a", "x"}, {"b", "y"}, {"c", "x"}};
    EXPECT_EQ(entriesWithValues(map, {"x"}), (QMap<QString, QString> {{"a", "x"}, {"c", "x"}}));
    EXPECT_TRUE(entriesWithValues(map, {}).isEmpty());
    // The two "b" entries are in falling order of value, so a sort that also looked at values, or
    // was not stable, would turn them round. "A" comes before "a" because case counts.
    QList<QPair<QString, QString>> entries {{"b", "1"}, {"a", "2"}, {"b", "0"}, {"A", "3"}};
    sortedByKey(entries);
    EXPECT_EQ(entries,
              (QList<QPair<QString, QString>> {{"A", "3"}, {"a", "2"}, {"b", "1"}, {"b", "0"}}));
}

// `team` selects which of the two messages is built. `name` becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct MessageCase
{
    const char *name;
    bool team;
    int count;
    QString text;
};

class RemovalMessages : public testing::TestWithParam<MessageCase>
{
};

// The name passed in is fixed per kind of message, so the expected texts can spell it out.
TEST_P(RemovalMessages, ReadAsWritten)
{
    const MessageCase &c = GetParam();
    EXPECT_EQ(c.team ? TeamRetirement::teamRemovalMessage("Night Shift", c.count)
                     : TeamRetirement::personaRemovalMessage("Milo", c.count),
              c.text);
}

// Counts 0, 1 and several are separate wordings. A team's name appears only in its text for 0,
// while the persona texts name the persona in each case and end with the same sentence about
// casting. The curly quotes and dashes require this source to stay UTF-8, as QString reads such
// literals that way.
INSTANTIATE_TEST_SUITE_P(
    TeamRetirement, RemovalMessages,
    testing::Values(
        MessageCase {"TeamWithOne", true, 1,
                     "1 of its agent isn't used by any other team or room. They'll be stopped and "
                     "removed from the roster — their past messages stay attributed."},
        MessageCase {"TeamWithSeveral", true, 3,
                     "3 of its agents aren't used by any other team or room. They'll be stopped "
                     "and removed from the roster — their past messages stay attributed."},
        MessageCase {"TeamWithNone", true, 0,
                     "“Night Shift” will be removed. Its agents stay — they're still used "
                     "elsewhere."},
        MessageCase {"PersonaWithOne", false, 1,
                     "1 agent runs as “Milo”. They'll be stopped and removed from the roster — "
                     "their past messages stay attributed. It stops being offered when you cast "
                     "a team."},
        MessageCase {"PersonaWithSeveral", false, 2,
                     "2 agents run as “Milo”. They'll be stopped and removed from the roster — "
                     "their past messages stay attributed. It stops being offered when you cast "
                     "a team."},
        MessageCase {"PersonaWithNone", false, 0,
                     "No agent is running as “Milo”. It stops being offered when you cast a "
                     "team."}),
    [](const testing::TestParamInfo<MessageCase> &info) { return std::string(info.param.name); });

// Blue is bound to two rooms but gets its seats in "room-1" alone, the first by key. Green and red
// have no room, so their own ids serve as scope. Protection plays no part: Claude gets a seat like
// the others.
TEST(PersonaBindings, TextBindingsImplySeatsInTheBoundRoomOrAtTeamScope)
{
    Library l;
    // "nobody" has no text and ghost's fits no persona; both are skipped without a record, which
    // leaves red with ada.
    l.deployed.append({.id = "red", .agentIds = {"ada", "nobody", "ghost"}});
    const QMap<QString, QString> teamByRoom {{"room-1", "blue"}, {"room-2", "blue"}};
    const QList<PersonaBindings::SeatRecord> seats = PersonaBindings::seatsFromPersonaBindings(
        l.deployed, teamByRoom, l.personaByAgent, l.recipes);
    // The order is that of the teams and, within a team, of its agents.
    EXPECT_EQ(seats,
              (QList<PersonaBindings::SeatRecord> {
                  {"lead", "room-1", "ada"},
                  {"tester", "room-1", "sam"},
                  {"lead", "room-1", "Claude"},
                  {"tester", "green", "sam"},
                  {"builder", "green", "milo"},
                  {"lead", "red", "ada"},
              }));
}

// A text of nothing but white space counts as no binding. The lookup by agent id respects case,
// unlike the check for protected ids.
TEST(PersonaBindings, ABlankOrMissingBindingMatchesNoPersona)
{
    Library l;
    l.personaByAgent.insert("blank", " \n");
    EXPECT_EQ(PersonaBindings::recipeIdMatchingPersonaText("blank", l.personaByAgent, l.recipes),
              std::nullopt);
    EXPECT_EQ(PersonaBindings::recipeIdMatchingPersonaText("none", l.personaByAgent, l.recipes),
              std::nullopt);
    EXPECT_EQ(PersonaBindings::recipeIdMatchingPersonaText("ADA", l.personaByAgent, l.recipes),
              std::nullopt)
        << "keys are exact";
}

// What counts is that a kind is present, not what it says: b has an empty one and is an orphan, c
// has none and is not. D is left out because it is in the set of used ids.
TEST(PersonaBindings, OrphansAreRowsWithAKindThatNoTeamUses)
{
    const QList<DiscussionAgent> roster {
        rosterAgent("a", {}, {.kind = "claude"}), rosterAgent("b", {}, {.kind = QString()}),
        rosterAgent("c", {}), rosterAgent("d", {}, {.kind = "claude"})};
    EXPECT_EQ(PersonaBindings::orphanedAgents(roster, {"d"}),
              (QList<DiscussionAgent> {rosterAgent("a", {}, {.kind = "claude"}),
                                       rosterAgent("b", {}, {.kind = QString()})}));
}

} // namespace team_retirement_test
