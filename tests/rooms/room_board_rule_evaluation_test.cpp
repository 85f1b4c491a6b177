// Lane-rule evaluation over a board: the card snapshot and its changes, filters on every edge,
// agent references, the four kinds of firings, the stop rule and the call a firing becomes.
#include "rooms/board/room_board_rule_evaluation.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

namespace room_board_rule_evaluation_test {

namespace {

using namespace RoomBoardRules;
using M = RuleMoment;
using V = RuleAction::Verb;
using K = RuleFilter::Kind;
using F = FilterOutcome;

// A fixed time in UTC, so that durations can be computed to the millisecond and do not depend on
// the clock or the time zone of the machine.
const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The title and the creation time are the same ones that lite() gives, so a snapshot of such a
// card can be compared with a CardLite whole. Change them in both places or in neither.
RoomBoardTask task(const QString &id, std::optional<QString> agent = std::nullopt)
{
    return RoomBoardTask::Fields {.taskObjectId = id,
                                  .title = "Card " + id,
                                  .agentID = std::move(agent),
                                  .createdAt = "2026-03-01T09:00:00Z"};
}

// Builds the four standard lanes with blocked left empty and without a failed lane. The tick test
// needs both: one rule watches the empty lane and another a lane the board does not have.
QList<RoomBoardColumn> board(QList<RoomBoardTask> ready, QList<RoomBoardTask> progress = {},
                             QList<RoomBoardTask> done = {})
{
    return {{"ready", "To Do", std::move(ready)},
            {"progress", "In Progress", std::move(progress)},
            {"blocked", "Blocked", {}},
            {"done", "Done", std::move(done)}};
}

// The default cast holds two online agents, so tests about filters or lanes need not set up a
// roster. Coordinator, seats and working agents stay at their defaults until a test fills them in.
Context contextOf(QList<RoomBoardColumn> columns = board({}),
                  QList<DiscussionAgent> cast
                  = {rosterAgent("claude-code", "Claude", {.kind = "claude", .status = "online"}),
                     rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})})
{
    Context context;
    context.columns = std::move(columns);
    context.cast = std::move(cast);
    context.now = noon;
    return context;
}

// The rule is left enabled, as the default of RoomRule has it; tests that need a disabled rule
// switch it off on their own copy. The filter and the words come last because most rules here do
// without them.
RoomRule rule(const QString &id, M moment, const QString &lane, RuleAction action,
              std::optional<RuleFilter> filter = std::nullopt, QString words = {})
{
    return RoomRule {.id = id,
                     .moment = moment,
                     .lane = lane,
                     .filter = std::move(filter),
                     .action = std::move(action),
                     .words = std::move(words)};
}

RuleAction say(const QString &text)
{
    return {.verb = V::PostInChat, .text = text};
}

RuleAction dispatchTo(RuleAgentRef agent)
{
    return {.verb = V::DispatchAgent, .agent = std::move(agent)};
}

// A stop has neither agent nor text of its own; what the user reads comes from the words of the
// rule.
const RuleAction stopAction {.verb = V::Stop};

// The values are given by position, and the title, lane and id are all strings, so their order
// must follow the struct. An empty title becomes "Card " and the id, as in task().
CardLite lite(const QString &id, const QString &lane, std::optional<QString> agent = std::nullopt,
              bool files = false, QString title = {})
{
    return {id,    title.isEmpty() ? "Card " + id : title,
            lane,  std::move(agent),
            files, "2026-03-01T09:00:00Z"};
}

TEST(RoomRuleSnapshot, LeavesHeldCardsOutOfTheCardsButNotOutOfTheSignature)
{
    // fields() gives a copy that can be changed before it is turned into a card again, which is
    // how these tests set single properties without a helper for each.
    RoomBoardTask::Fields held = task("h").fields();
    held.held = true;
    RoomBoardTask::Fields withFile = task("b").fields();
    withFile.files = {{"f1", "notes.md", {}, std::nullopt}};
    const QList<RoomBoardColumn> columns = board({task("a"), withFile, held}, {task("c", "codex")});
    EXPECT_EQ(cards(columns),
              (QList<CardLite> {lite("a", "ready"), lite("b", "ready", std::nullopt, true),
                                lite("c", "progress", "codex")}));
    // The signature takes one "lane:id|" piece per card, in board order, and nothing for an empty
    // lane. Because h is in it, a held card that comes, goes or changes lane alters the signature
    // although the card list leaves it out.
    EXPECT_EQ(boardSignature(columns), "ready:a|ready:b|ready:h|progress:c|");
    EXPECT_EQ(boardSignature(board({})), "");
}

TEST(RoomRuleSnapshot, ChangesAreAppearancesAndMovesNeverDisappearances)
{
    const QList<CardLite> current {lite("a", "ready"), lite("b", "progress"), lite("c", "done")};
    // Against an empty snapshot each card counts as appeared. A caller without an earlier snapshot
    // would therefore see the whole board as new cards.
    EXPECT_EQ(laneChanges({}, current),
              (QList<LaneChange> {LaneChange::appeared(current.at(0)),
                                  LaneChange::appeared(current.at(1)),
                                  LaneChange::appeared(current.at(2))}));
    // Card b is listed twice, first in done and then in ready, and the later entry decides, so its
    // move starts in ready. Card c has not changed lanes and gone has left the board; neither
    // gives a change.
    const QList<CardLite> previous {lite("b", "done"), lite("b", "ready"), lite("c", "done"),
                                    lite("gone", "ready")};
    EXPECT_EQ(laneChanges(previous, current),
              (QList<LaneChange> {LaneChange::appeared(current.at(0)),
                                  LaneChange::moved(current.at(1), "ready", "progress")}))
        << "the later of two previous cards with one id counts";
}

// One row of the filter table. Card and title are separate because a card about to be added has a
// title but is not on the board yet. The name becomes part of the test name, so it may hold no
// spaces or punctuation.
struct FilterCase
{
    const char *name;
    RuleFilter filter;
    std::optional<CardLite> card;
    std::optional<QString> title;
    F outcome;
};

class Filters : public testing::TestWithParam<FilterCase>
{
};

TEST_P(Filters, MatchOrCannotTell)
{
    Context context = contextOf();
    // The working agents are given in their short form. A card held by "Claude-Code" has to be
    // brought to "claude" before the lookup, or its agent would seem idle.
    context.workingAgentIDs = {"claude"};
    EXPECT_EQ(filterMatches(GetParam().filter, GetParam().card, GetParam().title, context),
              GetParam().outcome);
}

// Nine and ten characters long, to sit on either side of the limit of 10: shorter-than excludes
// the limit itself and at-least includes it.
const QString nine = QStringLiteral("ninechars");
const QString ten = QStringLiteral("tenletters");

// Numbers may have spaces and tabs around them and a plus sign, but not a line break, and they
// must be positive and fit a signed 64-bit integer: 9223372036854775807 reads, one more cannot
// tell. Titles are counted in visible characters, so the family and the thumb with its skin tone
// make 2, less than 3, though they consist of seven code points. Cannot tell is kept apart from no
// match because stop rules treat the two differently.
INSTANTIATE_TEST_SUITE_P(
    Table, Filters,
    testing::Values(
        FilterCase {
            "ShorterThanTenWithSpaces", {K::TitleShorterThan, "  10 \t"}, {}, nine, F::Matches},
        FilterCase {
            "TenIsNotShorterThanTen", {K::TitleShorterThan, "10"}, {}, ten, F::DoesNotMatch},
        FilterCase {"TheTitleIsTrimmedFirst",
                    {K::TitleShorterThan, "10"},
                    {},
                    " \n" + nine + " ",
                    F::Matches},
        FilterCase {"EmojiCountOnce",
                    {K::TitleShorterThan, "3"},
                    {},
                    "👩‍👩‍👧👍🏽",
                    F::Matches},
        FilterCase {"ZeroCannotTell", {K::TitleShorterThan, "0"}, {}, nine, F::CannotTell},
        FilterCase {"NegativeCannotTell", {K::TitleShorterThan, "-4"}, {}, nine, F::CannotTell},
        FilterCase {"AWordCannotTell", {K::TitleShorterThan, "ten"}, {}, nine, F::CannotTell},
        FilterCase {"APlusSignReads", {K::TitleAtLeast, "+9"}, {}, nine, F::Matches},
        FilterCase {"Beyond64BitsCannotTell",
                    {K::TitleAtLeast, "9223372036854775808"},
                    {},
                    nine,
                    F::CannotTell},
        FilterCase {"The64BitMaximumReads",
                    {K::TitleShorterThan, "9223372036854775807"},
                    {},
                    nine,
                    F::Matches},
        FilterCase {
            "ALineBreakInTheNumberCannotTell", {K::TitleAtLeast, "5\n"}, {}, nine, F::CannotTell},
        FilterCase {"AtLeastTen", {K::TitleAtLeast, "10"}, {}, ten, F::Matches},
        FilterCase {"NoTitleCannotTell", {K::TitleAtLeast, "10"}, {}, {}, F::CannotTell},
        FilterCase {"TheCardsTitleComesFirst",
                    {K::TitleAtLeast, "10"},
                    lite("a", "ready", std::nullopt, false, ten),
                    "x",
                    F::Matches},
        FilterCase {"ContainsIgnoresCase",
                    {K::TitleContains, " LOGIN\n"},
                    {},
                    "fix the login page",
                    F::Matches},
        FilterCase {
            "ContainsNot", {K::TitleContains, "signup"}, {}, "fix the login page", F::DoesNotMatch},
        FilterCase {
            "ContainsOnlySpacesCannotTell", {K::TitleContains, "   "}, {}, "fix", F::CannotTell},
        FilterCase {
            "ContainsWithoutTitleCannotTell", {K::TitleContains, "fix"}, {}, {}, F::CannotTell},
        FilterCase {"AFile", {K::HasWorkProduct, {}}, lite("a", "ready", {}, true), {}, F::Matches},
        FilterCase {"NoFile", {K::HasWorkProduct, {}}, lite("a", "ready"), {}, F::DoesNotMatch},
        FilterCase {"NoCardNoFileToTell", {K::HasWorkProduct, {}}, {}, "title", F::CannotTell},
        FilterCase {"AHolderOfSpacesIsNobody",
                    {K::IsUnassigned, {}},
                    lite("a", "ready", "  "),
                    {},
                    F::Matches},
        FilterCase {
            "AHolder", {K::IsUnassigned, {}}, lite("a", "ready", "codex"), {}, F::DoesNotMatch},
        FilterCase {"UnassignedWithoutCard", {K::IsUnassigned, {}}, {}, {}, F::CannotTell},
        FilterCase {"WorkedByACanonicalHolder",
                    {K::SomeoneIsWorkingIt, {}},
                    lite("a", "progress", "Claude-Code"),
                    {},
                    F::Matches},
        FilterCase {"HeldButIdle",
                    {K::SomeoneIsWorkingIt, {}},
                    lite("a", "progress", "codex"),
                    {},
                    F::DoesNotMatch},
        FilterCase {"WorkedWithoutHolderCannotTell",
                    {K::SomeoneIsWorkingIt, {}},
                    lite("a", "progress"),
                    {},
                    F::CannotTell},
        FilterCase {"WorkedWithEmptyHolderCannotTell",
                    {K::SomeoneIsWorkingIt, {}},
                    lite("a", "progress", ""),
                    {},
                    F::CannotTell}),
    [](const testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST(RoomRuleFilters, NoFilterMatches)
{
    // A missing filter matches even without a card or a title, so a rule without a condition is
    // not held back by cannot tell.
    EXPECT_EQ(filterMatches(std::nullopt, std::nullopt, std::nullopt, contextOf()), F::Matches);
}

// One row of the agent table: an action, the card of the moment if there is one, and the agent or
// the reason expected. The cast and the seats are the same for all rows and are set up in the test
// body.
struct ReferentCase
{
    const char *name;
    RuleAction action;
    std::optional<CardLite> card;
    Referent referent;
};

class Referents : public testing::TestWithParam<ReferentCase>
{
};

TEST_P(Referents, ResolveInTheCast)
{
    // The order of the cast matters for the free agent. Ghost has no kind, Cursor is not online
    // and Codex holds a card in progress, so Claude is the first that fits. The last entry shares
    // its canonical id, and the expected name "Claude" shows that the earlier one wins.
    Context context
        = contextOf(board({}, {task("busy", "codex")}),
                    {rosterAgent("ghost", "Ghost", "online"),
                     rosterAgent("cursor-mcp", "Cursor", {.kind = "claude"}),
                     rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"}),
                     rosterAgent("claude-code", "Claude", {.kind = "claude", .status = "online"}),
                     rosterAgent("claude", "Claude 2", {.kind = "claude", .status = "online"})});
    // The coordinator id has whitespace around it, capitals and a different suffix from the one in
    // the cast. Trimming and the canonical form bring both to claude.
    context.coordinatorID = " \nCLAUDE-MCP\t";
    // Persona reviewer is seated with an agent of the cast, lost with one that is not in it, and
    // qa has no seat at all. The last two are both broken references; the names in the next map
    // decide whether the reason shows a name or the bare key.
    context.seatByPersona = {{"reviewer", "Claude-Code"}, {"lost", "nobody"}};
    context.personaNames = {{"reviewer", "Reviewer"}, {"lost", "Lost Soul"}};
    EXPECT_EQ(resolveAgent(GetParam().action, context, GetParam().card), GetParam().referent);
}

// Unavailable and broken are different answers: the first depends on the card or on who is free at
// the moment, the second on how the room is set up, and a rule with a broken reference is paused.
// A dispatch without an agent counts as not needed here, and the missing agent is reported only
// when the rule is turned into a call.
INSTANTIATE_TEST_SUITE_P(
    Table, Referents,
    testing::Values(
        ReferentCase {"ChatNeedsNobody",
                      {.verb = V::PostInChat, .agent = RuleAgentRef::anyFree(), .text = "x"},
                      {},
                      Referent::notNeeded()},
        ReferentCase {
            "DispatchWithoutAgent", {.verb = V::DispatchAgent}, {}, Referent::notNeeded()},
        ReferentCase {"AnyFreeSkipsKindlessOfflineAndBusy",
                      dispatchTo(RuleAgentRef::anyFree()),
                      {},
                      Referent::resolved("claude", "Claude")},
        ReferentCase {"TheCoordinatorTrimmedAndCanonical",
                      dispatchTo(RuleAgentRef::coordinator()),
                      {},
                      Referent::resolved("claude", "Claude")},
        ReferentCase {"TheClaimantWithoutCard",
                      dispatchTo(RuleAgentRef::claimant()),
                      {},
                      Referent::unavailable("this moment has no card to read a holder from")},
        ReferentCase {"TheClaimantOfAnUnheldCard", dispatchTo(RuleAgentRef::claimant()),
                      lite("a", "ready", " "),
                      Referent::unavailable("nobody is holding this card")},
        ReferentCase {"TheClaimantOutsideTheRoom", dispatchTo(RuleAgentRef::claimant()),
                      lite("a", "ready", "gemini"),
                      Referent::unavailable("whoever's holding this card isn't in this room")},
        ReferentCase {"TheClaimant", dispatchTo(RuleAgentRef::claimant()),
                      lite("a", "ready", " Codex "), Referent::resolved("codex", "Codex")},
        ReferentCase {"ASeatedPersona",
                      dispatchTo(RuleAgentRef::persona("reviewer")),
                      {},
                      Referent::resolved("claude", "Claude")},
        ReferentCase {"APersonaSeatedOutsideTheCast",
                      dispatchTo(RuleAgentRef::persona("lost")),
                      {},
                      Referent::broken("Lost Soul")},
        ReferentCase {"AnUnseatedPersonaByItsKey",
                      dispatchTo(RuleAgentRef::persona("qa")),
                      {},
                      Referent::broken("qa")}),
    [](const testing::TestParamInfo<ReferentCase> &info) { return std::string(info.param.name); });

// What the agent menu of a rule offers: the personas seated in the room whose agent is in its
// cast, in the library's order, once per agent.
struct OfferCase
{
    const char *name;
    QList<PersonaLabel> library;
    // Leads from a persona key to the id of the agent seated there. The id may be written
    // differently from the one in the cast.
    QHash<QString, QString> seats;
    QList<OfferedAgent> offered;
};

// GoogleTest finds this by the type of its argument and prints the row's name; without it a
// failing row would be shown as raw bytes.
void PrintTo(const OfferCase &row, std::ostream *out)
{
    *out << row.name;
}

} // namespace
} // namespace room_board_rule_evaluation_test

namespace RoomBoardRules {
// The lookup by argument type searches the namespace of OfferedAgent, so the function has to stand
// in RoomBoardRules. That is why the test's own namespaces are closed before it and opened again
// after it.
void PrintTo(const OfferedAgent &agent, std::ostream *out)
{
    *out << agent.personaKey.toStdString() << " \"" << agent.label.toStdString() << "\""
         << (agent.offline ? " offline" : "");
}
} // namespace RoomBoardRules

namespace room_board_rule_evaluation_test {
namespace {

class Offers : public testing::TestWithParam<OfferCase>
{
};

TEST_P(Offers, AreTheRoomsAgentsOnce)
{
    // The cast has two agents online and one offline. The offline one is still offered, with a
    // mark, so being offline must not remove an agent from the menu as it does from the search for
    // a free one.
    Context context
        = contextOf(board({}),
                    {rosterAgent("claude-code", "Claude", {.kind = "claude", .status = "online"}),
                     rosterAgent("codex", "Codex", {.kind = "codex", .status = "offline"}),
                     rosterAgent("milo", "Milo", {.kind = "claude", .status = "online"})});
    context.seatByPersona = GetParam().seats;
    EXPECT_EQ(offeredAgents(context, GetParam().library), GetParam().offered);
}

// A label is a key, a name and a role, and the menu joins the last two as "Writer · Docs".
const PersonaLabel writer {"writer", "Writer", "Docs"};
const PersonaLabel reviewer {"reviewer", "Reviewer", "QA"};
const PersonaLabel deployedMilo {"milo-deployed", "Milo", "Quick Coder"};
// Same name and role as deployedMilo, with only the key to tell them apart. When both are seated
// their menu texts would be identical, which is the case where the agent id is added.
const PersonaLabel benchMilo {"milo-bench", "Milo", "Quick Coder"};

// A persona without a seat, or seated with an agent outside the cast, is left out. Two personas on
// one agent give one entry, the first in library order, even when the ids differ in case. Where
// two entries would read alike, both get the agent id in brackets, not just the second. A blank
// name falls back to the name of the agent, without a separator for the empty role.
INSTANTIATE_TEST_SUITE_P(
    Table, Offers,
    testing::Values(OfferCase {"NoSeatsNoAgents", {writer, reviewer}, {}, {}},
                    OfferCase {"TheBenchIsLeftOut",
                               {writer, benchMilo, deployedMilo},
                               {{"writer", "claude-code"}, {"milo-deployed", "milo"}},
                               {{"writer", "Writer · Docs", false},
                                {"milo-deployed", "Milo · Quick Coder", false}}},
                    OfferCase {
                        "ASeatWhoseAgentLeftTheRoom", {writer}, {{"writer", "gone-agent"}}, {}},
                    OfferCase {"AnOfflineAgentSaysSo",
                               {reviewer},
                               {{"reviewer", "codex"}},
                               {{"reviewer", "Reviewer · QA", true}}},
                    OfferCase {"OneAgentUnderTwoPersonasOnce",
                               {writer, reviewer},
                               {{"writer", "claude-code"}, {"reviewer", "Claude-Code"}},
                               {{"writer", "Writer · Docs", false}}},
                    OfferCase {"TwoThatReadAlikeAreToldApart",
                               {benchMilo, deployedMilo},
                               {{"milo-bench", "claude-code"}, {"milo-deployed", "milo"}},
                               {{"milo-bench", "Milo · Quick Coder (claude-code)", false},
                                {"milo-deployed", "Milo · Quick Coder (milo)", false}}},
                    OfferCase {"ANamelessPersonaReadsAsItsAgent",
                               {{"blank", " ", ""}},
                               {{"blank", "codex"}},
                               {{"blank", "Codex", true}}}),
    [](const testing::TestParamInfo<OfferCase> &info) { return std::string(info.param.name); });

TEST(RoomRuleReferents, NobodyFreeAndNoCoordinator)
{
    // The one agent has a kind but no status, so it does not count as free. The coordinator id is
    // not set, which makes that reference broken and not merely unavailable for now.
    const Context context
        = contextOf(board({}), {rosterAgent("codex", "Codex", {.kind = "claude"})});
    EXPECT_EQ(resolveAgent(dispatchTo(RuleAgentRef::anyFree()), context, std::nullopt),
              Referent::unavailable("nobody is free right now"));
    EXPECT_EQ(resolveAgent(dispatchTo(RuleAgentRef::coordinator()), context, std::nullopt),
              Referent::broken("this room has no coordinator"));
}

TEST(RoomRuleFirings, ChangesFireEnterExitAndAddOnlyWhereTheyBelong)
{
    // The last two rules are alike in not firing but differ in why: the moved card has no file, so
    // the first filter does not match, and the second filter has no text to look for, so it cannot
    // tell.
    const QList<RoomRule> rules {
        rule("enter", M::OnEnterLane, "progress", say("in")),
        rule("exit", M::OnExitLane, "ready", say("out")),
        rule("add", M::OnAdd, "ready", say("new")),
        rule("addProgress", M::OnAdd, "progress", say("new")),
        rule("filtered", M::OnEnterLane, "progress", say("in"), RuleFilter {K::HasWorkProduct}),
        rule("undecided", M::OnEnterLane, "progress", say("in"), RuleFilter {K::TitleContains}),
    };
    const CardLite moved = lite("m", "progress");
    const CardLite created = lite("n", "progress");
    const CardLite filed = lite("r", "ready");
    // The firings follow the order of the rules, not of the changes: r comes before n in the
    // result because the rule add stands before addProgress, although the change of n was given
    // first.
    const QList<Firing> firings
        = changeFirings(rules,
                        {LaneChange::moved(moved, "ready", "progress"),
                         LaneChange::appeared(created), LaneChange::appeared(filed)},
                        contextOf());
    EXPECT_EQ(firings,
              (QList<Firing> {{"enter", "m", "Card m"},
                              {"exit", "m", "Card m"},
                              {"add", "r", "Card r"},
                              {"addProgress", "n", "Card n"}}))
        << "a card created in progress is no entry; cannot tell does not fire";
}

TEST(RoomRuleFirings, AnUnavailableAgentStillFiresAndABrokenOneIsPaused)
{
    // The agent in the cast is not online, so nobody is free, and the persona qa has no seat. One
    // rule therefore has an unavailable agent and the other a broken one.
    const Context context
        = contextOf(board({}), {rosterAgent("codex", "Codex", {.kind = "claude"})});
    const QList<RoomRule> rules {
        rule("anyone", M::OnEnterLane, "progress", dispatchTo(RuleAgentRef::anyFree())),
        rule("persona", M::OnEnterLane, "progress", dispatchTo(RuleAgentRef::persona("qa"))),
    };
    const QList<Firing> firings = changeFirings(
        rules, {LaneChange::moved(lite("m", "progress"), "ready", "progress")}, context);
    ASSERT_EQ(firings, (QList<Firing> {{"anyone", "m", "Card m"}}));
    // The rule fired, but turning the firing into a call asks for the agent again and gives the
    // reason as a result, so it can be shown instead of the rule failing silently.
    EXPECT_EQ(call(rules.at(0), firings.at(0).cardID, firings.at(0).cardTitle, context),
              Call::cannot("nobody is free right now"));
    // The first number counts the enabled rules of the lane and the second those among them that
    // are paused by a broken reference. Disabling the persona rule lowers both, from 2 and 1 to 1
    // and 0.
    EXPECT_EQ(laneStatus(rules, Scope::forLane("progress"), context), (LaneRuleStatus {2, 1}));
    RoomRule disabled = rules.at(1);
    disabled.enabled = false;
    EXPECT_EQ(laneStatus({rules.at(0), disabled}, Scope::forLane("progress"), context),
              (LaneRuleStatus {1, 0}));
}

TEST(RoomRuleFirings, ADeletedCardFiresItsLanesDeleteRules)
{
    const QList<RoomRule> rules {
        rule("trace", M::OnDelete, "done", say("gone")),
        rule("other", M::OnDelete, "ready", say("gone")),
        rule("withFile", M::OnDelete, "done", say("gone"), RuleFilter {K::HasWorkProduct})};
    // The card is passed in by value and the board in the context is empty: a deleted card can no
    // longer be looked up, so its lane and its files must come from the copy the caller kept. It
    // has no file, so withFile does not fire.
    EXPECT_EQ(deleteFirings(rules, lite("d", "done"), contextOf()),
              (QList<Firing> {{"trace", "d", "Card d"}}));
}

TEST(RoomRuleFirings, TicksFireStaleCardsAtTheirDurationAndEmptyLanesOnce)
{
    RoomRule stale = rule("stale", M::OnLaneStale, "ready", say("nudge"));
    stale.durationSeconds = 600;
    // The held card is alone in done. It still occupies its lane, so the rule heldOnly, which
    // waits for done to be empty, does not fire.
    RoomBoardTask::Fields held = task("held").fields();
    held.held = true;
    const QList<RoomBoardColumn> columns
        = board({task("old"), task("young"), task("fired"), task("undated")}, {}, {held});
    // With a duration of 600 seconds, old is due at exactly 600 and young is not at 599.5, so the
    // comparison includes the limit and must not round to whole seconds. The card undated has no
    // entry and is not treated as stale.
    const QHash<QString, QDateTime> since {{"old", noon.addSecs(-600)},
                                           {"young", noon.addMSecs(-599500)},
                                           {"fired", noon.addSecs(-900)}};
    // Three of the lane-empty rules stay quiet for different reasons: latched has fired already,
    // heldOnly watches a lane with a held card, and noColumn names a lane the board does not have,
    // which is not the same as an empty one.
    const QList<RoomRule> rules {
        stale,
        rule("empty", M::OnLaneEmpty, "progress", say("plan")),
        rule("latched", M::OnLaneEmpty, "blocked", say("plan")),
        rule("heldOnly", M::OnLaneEmpty, "done", say("plan")),
        rule("noColumn", M::OnLaneEmpty, "failed", say("plan")),
    };
    // The card fired has waited 900 seconds and would be due, but its key is among those that have
    // fired already. That latch is per rule and card, while the one for empty lanes is per rule.
    EXPECT_EQ(tickFirings(rules, columns, since, {staleKey("stale", "fired")}, {"latched"},
                          contextOf(columns)),
              (QList<Firing> {{"stale", "old", "Card old"}, {"empty", std::nullopt, ""}}));
    // The literal is split in two because a hex escape takes all the hex digits that follow it.
    // Written together, the c would be read as part of the escape and not as the card id.
    EXPECT_EQ(staleKey("r", "c"),
              QStringLiteral("r\x1F"
                             "c"));
}

TEST(RoomRuleFirings, CompletionFiresOnlyOnceCompleteAndNotLatched)
{
    const QList<RoomRule> rules {rule("a", M::OnBoardComplete, "", say("done")),
                                 rule("b", M::OnBoardComplete, "", say("done"))};
    // Completion is decided by the caller and passed in as a flag; the rules are not consulted
    // while it is false. After that, the latched ids keep a rule from firing a second time.
    EXPECT_TRUE(completionFirings(rules, false, {}, contextOf()).isEmpty());
    EXPECT_EQ(completionFirings(rules, true, {"a"}, contextOf()),
              (QList<Firing> {{"b", std::nullopt, ""}}));
}

TEST(RoomRuleStops, DeleteMoveAndAddRefuseUnlessTheCardMeetsTheFilter)
{
    RoomBoardTask::Fields withFile = task("filed").fields();
    withFile.files = {{"f1", "notes.md", {}, std::nullopt}};
    // Card r is in ready, p in progress, d and filed in done, and only filed has a file. The
    // checks below refer to these places.
    const Context context = contextOf(board({task("r")}, {task("p")}, {task("d"), withFile}));
    const QList<RoomRule> protect {rule("keep", M::BeforeDelete, "done", stopAction, std::nullopt,
                                        "\n Finished work stays. ")};
    // The words are shown to the user, so the line break and the spaces around them are trimmed
    // before they are returned.
    EXPECT_EQ(stopRule(protect, BeforeChange::remove("d"), context),
              (Stop {"keep", "Finished work stays."}));
    EXPECT_FALSE(stopRule(protect, BeforeChange::remove("r"), context)) << "another lane";
    // The lane of a deletion is read from the board. A card that is not there has no lane, so no
    // rule can stop its removal.
    EXPECT_FALSE(stopRule(protect, BeforeChange::remove("missing"), context));

    // For a stop rule the filter is a requirement: a card that meets it may pass and one that does
    // not is refused. For firings it works the other way round, where a match is what lets the
    // rule act.
    const QList<RoomRule> needsFile {rule("file", M::BeforeDelete, "done", stopAction,
                                          RuleFilter {K::HasWorkProduct}, "Attach it")};
    EXPECT_TRUE(stopRule(needsFile, BeforeChange::remove("d"), context));
    EXPECT_FALSE(stopRule(needsFile, BeforeChange::remove("filed"), context));

    const QList<RoomRule> intoDone {
        rule("done", M::BeforeMove, "done", stopAction, std::nullopt, "Review first")};
    // Card p is in progress while the change says ready. The rule watches the lane the card is
    // going to, so the stated start does not matter.
    EXPECT_TRUE(stopRule(intoDone, BeforeChange::move("p", "ready", "done"), context))
        << "the move's from lane is not looked at";
    EXPECT_FALSE(stopRule(intoDone, BeforeChange::move("p", "progress", "blocked"), context));
    // The target lane fits the rule, but the card is not on the board, and a move of an unknown
    // card is not stopped.
    EXPECT_FALSE(stopRule(intoDone, BeforeChange::move("ghost", "progress", "done"), context));

    const QList<RoomRule> longTitles {rule("long", M::BeforeAdd, "ready", stopAction,
                                           RuleFilter {K::TitleAtLeast, "10"}, "Say more")};
    // "Short" has 5 characters and the rule asks for at least 10, so adding it is refused. The
    // card does not exist yet, and the filter is judged by the title alone.
    EXPECT_EQ(stopRule(longTitles, BeforeChange::add("Short"), context),
              (Stop {"long", "Say more"}));
    EXPECT_FALSE(stopRule(longTitles, BeforeChange::add("A long enough title"), context));
    const QList<RoomRule> addNeedsFile {
        rule("f", M::BeforeAdd, "ready", stopAction, RuleFilter {K::HasWorkProduct}, "No")};
    EXPECT_FALSE(stopRule(addNeedsFile, BeforeChange::add("Short"), context))
        << "cannot tell lets the card be added";
    // An added card is taken to enter ready, so a rule on adding to done does not apply to it even
    // though it has no filter.
    const QList<RoomRule> addOnDone {rule("x", M::BeforeAdd, "done", stopAction, {}, "No")};
    EXPECT_FALSE(stopRule(addOnDone, BeforeChange::add("Short"), context));
}

TEST(RoomRuleStops, TheFirstRefusingRuleGivesTheWordsAndOnlyLiveStopsCount)
{
    const Context context = contextOf(board({}, {}, {task("d")}));
    RoomRule disabled = rule("off", M::BeforeDelete, "done", stopAction, {}, "Disabled");
    disabled.enabled = false;
    // The first three rules are skipped: one is disabled, one has only spaces for words and so no
    // reason to give, and one posts a message instead of stopping. Of the two that remain, the
    // earlier one speaks.
    const QList<RoomRule> rules {disabled,
                                 rule("blank", M::BeforeDelete, "done", stopAction, {}, "  "),
                                 rule("chat", M::BeforeDelete, "done", say("hi")),
                                 rule("first", M::BeforeDelete, "done", stopAction, {}, "First"),
                                 rule("second", M::BeforeDelete, "done", stopAction, {}, "Second")};
    EXPECT_EQ(stopRule(rules, BeforeChange::remove("d"), context), (Stop {"first", "First"}));
}

TEST(RoomRuleCalls, EachVerbBecomesItsCallOrAReason)
{
    // Card p is held by codex and d by nobody, so the same action on the claimant gives a call for
    // one and a reason for the other.
    Context context = contextOf(board({}, {task("p", "codex")}, {task("d")}));
    context.coordinatorID = "claude";
    // Each action is wrapped in a rule for leaving progress. The lane matters in the move cases
    // below, where it becomes the start of the move.
    const auto callOf = [&](const RuleAction &action, std::optional<QString> card,
                            const QString &title = "Card") {
        return call(rule("r", M::OnExitLane, "progress", action), card, title, context);
    };
    // Line breaks and tabs become single spaces and the end is trimmed, so the message is one
    // line. The check for nothing to say comes after this, which is why a text of spaces and a
    // line break counts as empty.
    EXPECT_EQ(callOf(say("First line\nsecond\tline  "), std::nullopt),
              Call::postInChat("First line second line"));
    EXPECT_EQ(callOf(say(" \n "), std::nullopt), Call::cannot("the rule has nothing to say"));
    EXPECT_EQ(callOf(dispatchTo(RuleAgentRef::claimant()), "p", "Fix\nthe bug"),
              Call::dispatch("codex", "p", "Fix the bug"));
    // The coordinator can be resolved, so what is missing here is the card. With the claimant, in
    // the next check, the agent itself depends on the card, and the reason for the agent is given
    // first.
    EXPECT_EQ(callOf(dispatchTo(RuleAgentRef::coordinator()), std::nullopt),
              Call::cannot("this moment has no card to hand over"));
    EXPECT_EQ(callOf(dispatchTo(RuleAgentRef::claimant()), std::nullopt),
              Call::cannot("this moment has no card to read a holder from"));
    EXPECT_EQ(callOf({.verb = V::DispatchAgent}, "p"), Call::cannot("no agent chosen"));
    EXPECT_EQ(callOf(dispatchTo(RuleAgentRef::claimant()), "d"),
              Call::cannot("nobody is holding this card"));
    // The id is passed on without a search of the board, unlike for the claimant, whose holder has
    // to be read from the card.
    EXPECT_EQ(callOf(dispatchTo(RuleAgentRef::coordinator()), "gone"),
              Call::dispatch("claude", "gone", "Card"))
        << "only the firing's card id is needed";
    EXPECT_EQ(callOf({.verb = V::AskAgent, .agent = RuleAgentRef::coordinator(), .text = " "},
                     std::nullopt),
              Call::cannot("the rule has nothing to ask for"));
    // For a broken reference the reason is the bare name or key of what is missing, here qa. A
    // caller that shows it has to be ready for a text that is not a sentence.
    EXPECT_EQ(callOf({.verb = V::AskAgent, .agent = RuleAgentRef::persona("qa"), .text = "Look"},
                     std::nullopt),
              Call::cannot("qa"));
    EXPECT_EQ(callOf({.verb = V::AskAgent, .text = "Look"}, std::nullopt),
              Call::cannot("no agent chosen"));
    EXPECT_EQ(callOf({.verb = V::AskAgent, .agent = RuleAgentRef::coordinator(), .text = "Look"},
                     std::nullopt),
              Call::ask("claude", "Look"));
    EXPECT_EQ(callOf({.verb = V::CreateFollowUp, .text = "Write\ndocs"}, std::nullopt),
              Call::createFollowUp("Write docs"));
    EXPECT_EQ(callOf({.verb = V::CreateFollowUp}, std::nullopt),
              Call::cannot("the rule has no title for the card"));
    // Card d is in done, yet the move starts in progress, the lane of the rule. If the start were
    // read from the board, the result would depend on what happened after the rule fired.
    EXPECT_EQ(callOf({.verb = V::MoveCard, .lane = "ready"}, "d"),
              Call::move("d", "progress", "ready"))
        << "the rule's lane is the move's start, wherever the card is now";
    EXPECT_EQ(callOf({.verb = V::MoveCard, .lane = "ready"}, std::nullopt),
              Call::cannot("this moment has no card to move"));
    // A stop makes sense only before a change. If such an action reaches this point it gives a
    // reason, so the switch over the verbs has an answer for it too.
    EXPECT_EQ(callOf(stopAction, "d"), Call::cannot("a stop rule cannot run after the fact"));
}

} // namespace

} // namespace room_board_rule_evaluation_test
