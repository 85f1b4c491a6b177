// Staffing plans: the candidates of a plan, the names of recipe ids and the card's choices.
#include "coordination/ports/room_board_index.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "teams/recipe_store.h"
#include "ui/discussion/models/staffing_models.h"
#include "ui/discussion/staffing_views.h"

#include <QCoroTimer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace staffing_views_test {

using TestSupport::waitUntil;

namespace {

// Tests how a staffing plan gets its candidates, how recipe ids become names, and how the plan
// card behaves while its answers are pending. The two doubles supply the lookups: this one gives
// teams and the persona bound to an agent, the other a board's parent room. Candidates are the
// team's agents that have a persona, and the persona serves as the recipe id. The card starts from
// the plan's recipes, lets pickers override them, and passes the choices to a coroutine whose
// result decides whether it shows a failure.
struct TeamStore final : PersonaReading
{
    QSet<QString> team;
    // No value leaves the choice to the plain team set; a value takes its place.
    std::optional<QSet<QString>> current;
    std::optional<QString> currentRoomAsked;
    QHash<QString, QString> personas;

    QSet<QString> roomTeamAgentIds(const std::optional<QString> &) const override { return team; }
    std::optional<QSet<QString>>
    currentTeamAgentIds(const std::optional<QString> &room) const override
    {
        // The interface method is const, yet the test needs to record the room asked for. The cast
        // is valid because the tests declare their stores non-const.
        const_cast<TeamStore *>(this)->currentRoomAsked = room;
        return current;
    }
    QHash<QString, QString> personaByAgent() const override { return personas; }
};

// Knows a single parent, room_1 for board_7, so a test can tell whether the room was asked about
// instead of the board.
struct Boards final : RoomBoardIndex
{
    std::optional<QString> parentBoard(const QString &boardId) const override
    {
        if (boardId == "board_7")
            return QString("room_1");
        return std::nullopt;
    }
};

// The agent with id cursor is called Beta, so sorting by name gives a different order from sorting
// by id.
const QList<DiscussionAgent> roster {rosterAgent("claude", "Claude"), rosterAgent("codex", "codex"),
                                     rosterAgent("cursor", "Beta")};

QStringList names(const QList<StaffingCandidate> &candidates)
{
    QStringList list;
    // The star marks the coordinator, so one string list checks both order and role.
    for (const StaffingCandidate &c : candidates)
        list << c.displayName + (c.isCoordinator ? "*" : "");
    return list;
}

} // namespace

TEST(StaffingCandidates, OnePerPersonaCoordinatorFirstThenByName)
{
    TeamStore store;
    store.team = {"claude", "codex", "cursor", "ghost", "blank", "twin"};
    store.personas = {{"claude", "lead"},
                      {"codex", "backend"},
                      {"cursor", " ui \n"},
                      {"blank", "  "},
                      {"twin", "ui"}};
    // Which of two agents bound to one persona is met first is not defined: both are "Beta".
    const QList<DiscussionAgent> withTwin
        = roster + QList<DiscussionAgent> {rosterAgent("twin", "Beta")};
    // The coordinator is given as "claude-mcp" but matches the agent "claude". By name alone the
    // order would be Beta, Claude, codex; the coordinator's place at the front changes it. The
    // persona " ui \n" is trimmed, which is why it collides with the twin's "ui".
    const QList<StaffingCandidate> candidates
        = staffingCandidates(" board_7 ", withTwin, QString("claude-mcp"), store, nullptr);
    // "ghost" has no persona, "blank" a blank one, "twin" repeats "ui": three candidates.
    EXPECT_EQ(names(candidates), (QStringList {"Claude*", "Beta", "codex"}));
    // With no coordinator id given, the first candidate is simply the first by name.
    EXPECT_EQ(staffingCandidates("", roster, std::nullopt, store, nullptr).first().isCoordinator,
              false);
}

TEST(StaffingCandidates, TheCurrentTeamOfTheBoardsParentRoomWins)
{
    TeamStore store;
    store.team = {"claude"};
    store.current = QSet<QString> {"codex"};
    store.personas = {{"claude", "lead"}, {"codex", "backend"}};
    Boards boards;
    // The current team replaces the other set instead of being merged with it: claude has a
    // persona and is in the roster, yet only codex remains.
    const QList<StaffingCandidate> candidates
        = staffingCandidates("board_7", roster, std::nullopt, store, &boards);
    EXPECT_EQ(store.currentRoomAsked, QString("room_1"));
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.first().recipeId, QString("backend"));
}

TEST(StaffingNames, ResolveInOrder)
{
    TeamStore store;
    store.personas = {{"cursor", "designer"}, {"gone", "tester"}};
    // The steps run from specific to general. "lead" is found among the candidates, "designer"
    // through cursor's persona, and "tester" belongs to an agent absent from the roster, hence
    // "Unknown agent". An id found nowhere is turned into words, so "senior-backend-dev" becomes
    // "Senior Backend Dev".
    const auto nameOf = staffingNameResolver({{"lead", "claude", "Claude", true}}, roster, store);
    EXPECT_EQ(nameOf(""), QString("unassigned"));
    EXPECT_EQ(nameOf("lead"), QString("Claude"));
    EXPECT_EQ(nameOf("designer"), QString("Beta"));
    EXPECT_EQ(nameOf("tester"), QString("Unknown agent"));
    EXPECT_EQ(nameOf("senior-backend-dev"), QString("Senior Backend Dev"));
}

TEST(StaffingCard, AFailedConfirmationKeepsTheChoicesAndADismissalKeepsThePickers)
{
    TeamStore store;
    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterStoreParts {clock};
    WorkspaceRosterStore rosterStore(clock, clock, rosterStoreParts.collaborators());
    // The id holds a dot and a space on purpose: both become hyphens in object names, giving
    // "plan-1-a".
    const ParsedStaffingPlan plan {"plan.1 a",
                                   "room_1",
                                   {{"api", "API", std::nullopt, "backend", std::nullopt},
                                    {"ui", "Screens", std::nullopt, "designer", std::nullopt}},
                                   "claude"};
    QList<QList<StaffingAssignment>> sent;
    // Both flags are captured by reference, so the test can change the outcome between clicks on
    // the same card.
    bool answer = false;
    bool dismissAnswer = false;
    StaffingPlanCard card(
        plan, {{"backend", "codex", "codex", false}}, roster,
        [&](QList<StaffingAssignment> assignments) -> QCoro::Task<bool> {
            sent.append(assignments);
            co_return answer;
        },
        [&]() -> QCoro::Task<bool> {
            // Answers a moment later, so the card is seen while it waits.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return dismissAnswer;
        },
        rosterStore, store);
    card.show();
    EXPECT_EQ(card.objectName(), QString("staffing.plan-1-a"));
    EXPECT_EQ(card.accessibleName(), QString("Staffing plan from Unknown agent"));
    ASSERT_NE(card.picker("ui"), nullptr);
    EXPECT_EQ(card.picker("ui")->objectName(), QString("staffing.plan-1-a.row.ui"));
    // "designer" is neither a candidate nor a persona in this store, so the picker shows the id
    // itself turned into words.
    EXPECT_EQ(card.picker("ui")->text(), QString("Designer"));
    // An empty recipe id is a real choice, meaning unassigned, and is sent as such.
    card.choose("ui", QString());
    EXPECT_EQ(card.picker("ui")->text(), QString("unassigned"));
    card.confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card.failed(); }));
    EXPECT_EQ(card.choice("ui"), QString());
    answer = true;
    card.confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; }));
    // The api row was never touched and still sends the plan's own "backend"; the ui row sends the
    // empty choice that survived the failure.
    EXPECT_EQ(sent.at(1), (QList<StaffingAssignment> {{"api", "backend"}, {"ui", ""}}));
    // The list grows before the coroutine returns its answer, so two entries do not yet mean that
    // the card has finished.
    ASSERT_TRUE(waitUntil([&] { return !card.busy(); }));
    EXPECT_FALSE(card.failed());
    card.dismiss();
    EXPECT_TRUE(card.busy());
    // While a dismissal is pending the pickers stay usable, but confirming is blocked so that two
    // answers cannot overlap.
    EXPECT_TRUE(card.picker("api")->isEnabled());
    EXPECT_FALSE(card.confirmButton()->isEnabled());
    EXPECT_EQ(card.dismissButton()->text(), QString("Dismissing…"));
    // The dismissal answers false and so ends as a failure. Waiting for it also keeps the sleeping
    // coroutine from outliving the locals it refers to.
    ASSERT_TRUE(waitUntil([&] { return card.failed(); }));
}

} // namespace staffing_views_test
