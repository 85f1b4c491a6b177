// The agents roster's value rules: room names and the location label, the status filters,
// groups of agents by persona, the provider choices and the search; and the Settings "Agents"
// pane's entries built from plain inputs: names, subtitles, runs-on lines, seats, the provider
// options, visible rows, status counts and the selection fallback.
#include "agents/live_state/agent_live_state.h"
#include "ui/agents/models/agent_roster.h"
#include "ui/teams/persona_library/models/persona_library_entries.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

namespace agent_roster_test {

using Seat = AgentRosterEntry::Seat;
using AgentRoster::Filter;

namespace {

// Builds a seat from the three values the roster rules look at here; the fields left out keep
// their defaults, so no seat made this way carries an ended label unless a test sets one itself.
Seat seat(const QString &id, const QString &room, bool online = false)
{
    return Seat {.agentId = id, .roomName = room, .online = online};
}

// The key is a fixed dummy, because the rules tested through this helper read the seats alone.
AgentRosterEntry entryWith(QList<Seat> seats)
{
    return AgentRosterEntry {.key = QStringLiteral("k"), .seats = std::move(seats)};
}

// One row of the label table: the seats go in, and the room names and the label text are both
// expected back, so a fault in collecting rooms shows apart from a fault in wording them.
struct LabelCase
{
    const char *name;
    QList<Seat> seats;
    QStringList rooms;
    QString label;
};

class LocationLabel : public testing::TestWithParam<LabelCase>
{
};

TEST_P(LocationLabel, NamesWhereTheEntryWorks)
{
    const AgentRosterEntry entry = entryWith(GetParam().seats);
    EXPECT_EQ(entry.roomNames(), GetParam().rooms);
    EXPECT_EQ(entry.locationLabel(), GetParam().label);
    // The free function gets the seat count besides the rooms, because an empty room list is
    // ambiguous: with 0 seats it reads "On the bench", while with 2 seats in the Lobby or in an
    // unlisted room it reads "In the Lobby".
    EXPECT_EQ(AgentRoster::locationLabel(entry.roomNames(), int(entry.seats.size())),
              GetParam().label);
}

// The Lobby and the unlisted placeholder count as no room, and repeated rooms collapse in order of
// first appearance: A, B, A gives {A, B} and "In 2 rooms". A single remaining room is shown by its
// own name. The Lobby is recognised by exact spelling, so "lobby" is treated as an ordinary room.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocationLabel,
    testing::Values(
        LabelCase {"noSeats", {}, {}, "On the bench"},
        LabelCase {"lobbyAndUnlisted",
                   {seat("a", "Lobby"), seat("b", "Room no longer listed")},
                   {},
                   "In the Lobby"},
        LabelCase {"sameRoomTwice", {seat("a", "Atlas"), seat("b", "Atlas")}, {"Atlas"}, "Atlas"},
        LabelCase {
            "roomsABA", {seat("a", "A"), seat("b", "B"), seat("c", "A")}, {"A", "B"}, "In 2 rooms"},
        LabelCase {"threeRoomsAndLobby",
                   {seat("a", "A"), seat("b", "Lobby"), seat("c", "B"), seat("d", "C")},
                   {"A", "B", "C"},
                   "In 3 rooms"},
        LabelCase {"lobbyCaseMatters", {seat("a", "lobby")}, {"lobby"}, "lobby"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AgentRosterFilter, AdmitsByTheSeats)
{
    const AgentRosterEntry bench = entryWith({});
    const AgentRosterEntry offline = entryWith({seat("a", "Lobby"), seat("b", "Atlas")});
    // One online seat is enough to make the entry count as working, even though its first seat is
    // offline.
    const AgentRosterEntry working = entryWith({seat("a", "Lobby"), seat("b", "Atlas", true)});
    struct Row
    {
        // A reference is enough here, since the three entries are named locals that outlive the
        // loop.
        const AgentRosterEntry &entry;
        bool all, working, bench;
    };
    // The middle row is the one to keep in mind: an entry that has seats but none online passes
    // neither Working nor Bench, so those two filters do not add up to All.
    for (const Row &row : {Row {bench, true, false, true}, Row {offline, true, false, false},
                           Row {working, true, true, false}}) {
        EXPECT_EQ(AgentRoster::matches(Filter::All, row.entry), row.all);
        EXPECT_EQ(AgentRoster::matches(Filter::Working, row.entry), row.working);
        EXPECT_EQ(AgentRoster::matches(Filter::Bench, row.entry), row.bench);
    }
}

TEST(AgentRosterFilter, IsMadeFromItsRawValueOnly)
{
    // The order is part of the contract, not just the membership.
    EXPECT_EQ(AgentRoster::filters(),
              (QList<Filter> {Filter::All, Filter::Working, Filter::Bench}));
    // Round trip: the raw value of each listed filter must parse back to that same filter, so a
    // filter added to the list without a parse branch fails here.
    for (Filter filter : AgentRoster::filters())
        EXPECT_EQ(AgentRoster::filterFromRawValue(AgentRoster::rawValue(filter)), filter);
    EXPECT_EQ(AgentRoster::rawValue(Filter::Bench), QStringLiteral("bench"));
    // Parsing is case sensitive and has no default: "Working" and a null string both give nullopt,
    // which leaves the choice of a fallback to the caller.
    EXPECT_EQ(AgentRoster::filterFromRawValue(QStringLiteral("Working")), std::nullopt);
    EXPECT_EQ(AgentRoster::filterFromRawValue(QString()), std::nullopt);
}

using Group = AgentRoster::Group;

// One row of the grouping table. The agent ids and persona ids are ordered lists and their order
// decides the order of the groups; personaByAgent is a lookup from agent id to persona id.
struct GroupCase
{
    const char *name;
    QStringList agentIds;
    QStringList personaIds;
    QHash<QString, QString> personaByAgent;
    // Each expected group holds its key, the persona id if there is one, and its agent ids. An
    // agent without a persona forms a group keyed by its own id, and a persona without agents
    // forms one with an empty agent list.
    QList<Group> groups;
};

class RosterGroups : public testing::TestWithParam<GroupCase>
{
};

TEST_P(RosterGroups, FollowTheAgentListThenTheBench)
{
    EXPECT_EQ(
        AgentRoster::groups(GetParam().agentIds, GetParam().personaIds, GetParam().personaByAgent),
        GetParam().groups);
}

// In twoAgentsOnePersona the reviewer group takes the place of its first agent, rev-a, and gathers
// rev-b from behind "other". The bench then adds p0 but not reviewer again, because reviewer
// already has agents. Agent ids keep the spelling they came with, even when the lookup uses the
// canonical form.
INSTANTIATE_TEST_SUITE_P(
    Rows, RosterGroups,
    testing::Values(
        GroupCase {"empty", {}, {}, {}, {}},
        GroupCase {
            "benchOnly", {}, {"p1", "p2"}, {}, {Group {"p1", "p1", {}}, Group {"p2", "p2", {}}}},
        GroupCase {"unboundAgent", {"Zed"}, {}, {}, {Group {"Zed", std::nullopt, {"Zed"}}}},
        GroupCase {"twoAgentsOnePersona",
                   {"rev-a", "other", "rev-b"},
                   {"p0", "reviewer"},
                   {{"rev-a", "reviewer"}, {"rev-b", "reviewer"}},
                   {Group {"reviewer", "reviewer", {"rev-a", "rev-b"}},
                    Group {"other", std::nullopt, {"other"}}, Group {"p0", "p0", {}}}},
        // The map is keyed by canonical ids: "Claude-Code" reads as "claude".
        GroupCase {"canonicalLookup",
                   {"Claude-Code"},
                   {"lead"},
                   {{"claude", "lead"}},
                   {Group {"lead", "lead", {"Claude-Code"}}}},
        // A bound persona missing from the library still keys its agents' group.
        GroupCase {"personaNotInLibrary",
                   {"a"},
                   {"p"},
                   {{"a", "gone"}},
                   {Group {"gone", "gone", {"a"}}, Group {"p", "p", {}}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The result starts with nullopt, the choice that stands for no provider filter, whether or not
// the entries contain a nullopt of their own.
TEST(AgentRosterKindChoices, PreferredFirstThenTheRestInTextOrder)
{
    const QStringList preferred {"claude", "cursor", "codex", "antigravity", "ollama", "openai"};
    // Entries without a kind add no choice of their own: two of them still give the single leading
    // nullopt, and preferred kinds that do not occur are not offered.
    EXPECT_EQ(AgentRoster::kindChoices({std::nullopt, std::nullopt}, preferred),
              (QList<std::optional<QString>> {std::nullopt}));
    // Of the preferred kinds just claude and codex occur, so they come first in the preferred
    // order, with the repeated codex offered once. The rest follow in case-sensitive order, where
    // capitals sort before small letters: Beta, alpha, zeta.
    EXPECT_EQ(
        AgentRoster::kindChoices({QStringLiteral("zeta"), QStringLiteral("codex"), std::nullopt,
                                  QStringLiteral("alpha"), QStringLiteral("claude"),
                                  QStringLiteral("codex"), QStringLiteral("Beta")},
                                 preferred),
        (QList<std::optional<QString>> {std::nullopt, QStringLiteral("claude"),
                                        QStringLiteral("codex"), QStringLiteral("Beta"),
                                        QStringLiteral("alpha"), QStringLiteral("zeta")}));
    // A kind listed twice among the preferred is offered twice.
    EXPECT_EQ(AgentRoster::kindChoices({QStringLiteral("claude")},
                                       {QStringLiteral("claude"), QStringLiteral("claude")}),
              (QList<std::optional<QString>> {std::nullopt, QStringLiteral("claude"),
                                              QStringLiteral("claude")}));
}

struct SearchCase
{
    const char *name;
    QString query;
    QStringList fields;
    bool matches;
};

class RosterSearch : public testing::TestWithParam<SearchCase>
{
};

// The query is split into words and each word must be found in at least one field, but different
// words may be found in different fields.
TEST_P(RosterSearch, EveryWordInSomeField)
{
    EXPECT_EQ(AgentRoster::matches(GetParam().query, GetParam().fields), GetParam().matches);
}

// A query without words matches even an empty field list, while a query with a word cannot match
// when there are no fields. Matching ignores case and accepts a part of a word, so "view" finds
// "Reviewer"; "claude lobby" fails because one of its two words is found nowhere. A non-breaking
// space separates words like an ordinary one.
INSTANTIATE_TEST_SUITE_P(
    Rows, RosterSearch,
    testing::Values(SearchCase {"empty", "", {}, true},
                    SearchCase {"blanksOnly", "  \t ", {"x"}, true},
                    SearchCase {"noFields", "a", {}, false},
                    SearchCase {"caseFolded", "REVIEW", {"Code Reviewer"}, true},
                    SearchCase {"wordsInDifferentFields",
                                "  claude   atlas ",
                                {"Ana", "Reviewer · Claude", "Atlas", ""},
                                true},
                    SearchCase {"oneWordMissing", "claude lobby", {"Claude", "Atlas"}, false},
                    SearchCase {"substring", "view", {"Reviewer"}, true},
                    SearchCase {
                        "nonBreakingSpaceSplits", "ana\u00A0atlas", {"Ana", "Atlas"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The pane's entries over plain inputs.

AgentRecipe persona(const QString &id, const QString &name, const QString &role)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.role = role;
    // The expected texts do not depend on this id, since the personaModelName stub in inputs()
    // answers "Sonnet 4" for any recipe.
    recipe.model.prefers = QStringLiteral("claude-sonnet-4");
    recipe.reasoningEffort = QStringLiteral("high");
    // A bundled origin does not decide whether a row counts as custom: the "mine" persona below is
    // also built here, yet its row is custom because its id is in customIds.
    recipe.origin = AgentRecipe::Origin::Bundled;
    return recipe;
}

// A baseline with the agents loaded but no agents, personas or rooms, so each test adds just what
// it is about. The callbacks capture nothing and can therefore be returned with the struct.
PersonaLibraryEntries::Inputs inputs()
{
    PersonaLibraryEntries::Inputs in;
    in.agentsReady = true;
    in.defaultAgentIds = {"claude", "cursor", "codex"};
    // Upper-cases the first letter, so "codex" becomes "Codex". "openai" needs its own branch
    // because the general rule would give "Openai".
    in.kindLabel = [](const QString &kind) {
        return kind == "openai" ? QStringLiteral("OpenAI") : kind.left(1).toUpper() + kind.mid(1);
    };
    // The coding tool's kind wins; "openai" is the one other kind recognised as a provider.
    // Anything else, such as the "embedded" agent below, has no provider and its row shows a dash.
    in.agentKind = [](const DiscussionAgent &a) -> std::optional<QString> {
        if (std::optional<QString> cli = a.cliKind())
            return cli;
        if (a.kind == QStringLiteral("openai"))
            return QStringLiteral("openai");
        return std::nullopt;
    };
    in.personaModelName
        = [](const AgentRecipe &, const QString &) { return QStringLiteral("Sonnet 4"); };
    return in;
}

// An agent whose coding tool ended reads as the dock reads it, "Couldn’t start" before it was
// ready and "Exited" after, never as present in its room; the server's last word does not
// count.
struct EndedCase
{
    const char *name;
    PaneEnd end;
    // The expected label, which takes the place of the room name.
    const char *where;
};

class PersonaLibraryEnded : public testing::TestWithParam<EndedCase>
{
};

TEST_P(PersonaLibraryEnded, ASeatWhoseCodingToolEndedSaysSoAsTheDockDoes)
{
    PersonaLibraryEntries::Inputs in = inputs();
    // The status is "online" on purpose: without the endedAgents entry set below this seat would
    // count as present, so the test shows that the end overrides the status.
    in.agents
        = {rosterAgent("milo", "Milo", {.rowId = "row-milo", .kind = "codex", .status = "online"})};
    in.personas = {persona("reviewer", "Milo", "Reviewer")};
    in.personaByAgent = {{"milo", "reviewer"}};
    in.endedAgents = {{"milo", GetParam().end}};
    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(in);
    // The size checks are fatal assertions because first() on an empty list is not allowed; a
    // failure must stop the test before the lines that follow.
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries.first().seats.size(), 1);
    EXPECT_FALSE(entries.first().seats.first().online);
    EXPECT_EQ(entries.first().locationLabel(), GetParam().where);
    // The label is compared twice: with the literal text above, and here with the function that
    // words an ended pane, so the two cannot drift apart unnoticed.
    EXPECT_EQ(entries.first().locationLabel(), endedLabel(GetParam().end) + QString())
        << "the dock's own words";
    EXPECT_EQ(entries.first().dot(), AgentRosterEntry::Dot::Muted)
        << "the dock's muted dot, not the warning of an agent on its way";
}

// The dot beside each entry: online with a seat online, muted without a seat or when the seat's
// coding tool ended, a warning for a seat on its way.
TEST(AgentRosterEntryDot, FollowsTheSeats)
{
    using Seat = AgentRosterEntry::Seat;
    using Dot = AgentRosterEntry::Dot;
    // Sets the seats and nothing else, so the dot has to come from them and not from the persona,
    // the agent or the name.
    const auto dotOf = [](QList<Seat> seats) {
        AgentRosterEntry entry;
        entry.seats = std::move(seats);
        return entry.dot();
    };
    // The positional values are agent id, room, online, whether there is a terminal, and the ended
    // label. The first and last two seats differ just in the online flag and that label, which are
    // what the dot goes by.
    const Seat online {"a", "Lobby", true, true, std::nullopt};
    const Seat waiting {"b", "Lobby", false, true, std::nullopt};
    const Seat ended {"c", "Lobby", false, true, QStringLiteral("Couldn\u2019t start")};
    EXPECT_EQ(dotOf({}), Dot::Muted);
    EXPECT_EQ(dotOf({waiting}), Dot::Warning);
    EXPECT_EQ(dotOf({ended}), Dot::Muted);
    // Precedence for mixed seats: an ended seat outranks one on its way, and an online seat
    // outranks an ended one. A plain "any seat waiting" check would wrongly give a warning here.
    EXPECT_EQ(dotOf({ended, waiting}), Dot::Muted);
    EXPECT_EQ(dotOf({ended, online}), Dot::Online);
}

// The flag in PaneEnd selects the label: true, ended before it was ready, gives "Couldn’t start",
// and false gives "Exited". The message text beside it does not appear in the label.
INSTANTIATE_TEST_SUITE_P(
    Ends, PersonaLibraryEnded,
    testing::Values(EndedCase {"AtStart", PaneEnd {true, "It ended while starting."},
                               "Couldn\u2019t start"},
                    EndedCase {"AfterItWasReady", PaneEnd {false, "It ended."}, "Exited"}),
    [](const testing::TestParamInfo<EndedCase> &info) { return std::string(info.param.name); });

TEST(PersonaLibraryEntries, BuildsPersonaAndAgentLines)
{
    PersonaLibraryEntries::Inputs in = inputs();
    // The agents cover two that share a persona, one whose model is only blanks, one whose model
    // has blanks around it, and one whose kind has no provider.
    in.agents = {
        rosterAgent("rev-1", " Ana ",
                    {.rowId = "row-rev-1", .kind = "claude", .status = "offline"}),
        rosterAgent("rev-2", "Bo", {.rowId = "row-rev-2", .kind = "claude", .status = "online"}),
        rosterAgent("Claude", "Claude",
                    {.rowId = "row-Claude", .kind = "claude", .status = "offline", .model = "  "}),
        rosterAgent("gpt", "GPT helper",
                    {.rowId = "row-gpt", .kind = "openai", .status = "online", .model = " gpt-5 "}),
        rosterAgent("local", "Local",
                    {.rowId = "row-local", .kind = "embedded", .status = "offline"})};
    AgentRecipe reviewer = persona("reviewer", "Code Reviewer", "Reviewer");
    reviewer.ownerTeamId = QStringLiteral("team-1");
    // The empty role and the persona's own kind matter below: the bench row has no agent to take a
    // provider from, so "Codex" must come from the recipe.
    AgentRecipe mine = persona("mine", "Mine", QString());
    mine.kind = QStringLiteral("codex");
    mine.reasoningEffort = QStringLiteral("xHIGH");
    AgentRecipe retired = persona("old", "Old", "Gone");
    retired.retired = true;
    in.personas = {mine, reviewer, retired};
    in.customIds = {"mine"};
    in.newIds = {"mine"};
    // "mine" is listed as both new and updated to test which tag wins; "reviewer" is updated only.
    in.updatedIds = {"mine", "reviewer"};
    in.personaByAgent = {{"rev-1", "reviewer"}, {"rev-2", "reviewer"}};
    // room-gone has no title in the next map, which is how a seat ends up in "Room no longer
    // listed".
    in.roomByAgent = {{"rev-1", "room-a"}, {"rev-2", "room-gone"}};
    in.roomTitles = {{"room-a", "Atlas"}};
    in.teamNames = {{"team-1", "Core"}};
    in.agentsWithTerminal = {"rev-2"};

    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(in);
    // Five rows: the reviewer persona with its two agents, three agents without a persona, and
    // "mine" on the bench.
    ASSERT_EQ(entries.size(), 5);

    // The reviewer row comes first although the library lists "mine" first, because agents are
    // walked before the bench.
    const AgentRosterEntry &rev = entries.at(0);
    EXPECT_EQ(rev.key, "reviewer");
    // A row stands for either a persona or a single agent; exactly one of the two is set.
    EXPECT_TRUE(rev.persona && !rev.agent);
    // The first online seat names the row.
    EXPECT_EQ(rev.name, "Bo");
    // Role, provider and owning team, the last looked up from ownerTeamId through teamNames.
    EXPECT_EQ(rev.subtitle, "Reviewer · Claude · Core");
    EXPECT_EQ(rev.runsOn, "Claude · Sonnet 4 · High effort");
    // Seats keep the order of the agent list even though the second one, being online, names the
    // row. The last value is true for rev-2 alone, which is in agentsWithTerminal.
    EXPECT_EQ(rev.seats,
              (QList<Seat> {Seat {"rev-1", "Atlas", false, false},
                            Seat {"rev-2", "Room no longer listed", true, true}}));
    // The unlisted room is not counted, so two seats still leave one room and its name is shown.
    EXPECT_EQ(rev.locationLabel(), "Atlas");
    EXPECT_EQ(rev.kind, "claude");
    EXPECT_FALSE(rev.isCustom);
    EXPECT_EQ(rev.catalogTag, "UPDATED");

    const AgentRosterEntry &claude = entries.at(1);
    // The key keeps the agent id as spelled; its canonical form "claude" is among the default
    // agent ids, which is what the "Default" in the subtitle reflects.
    EXPECT_EQ(claude.key, "Claude");
    EXPECT_TRUE(claude.agent && !claude.persona);
    EXPECT_EQ(claude.subtitle, "Claude · Default");
    // The blank model adds nothing, not even a separator.
    EXPECT_EQ(claude.runsOn, "Claude");
    // An agent without an entry in roomByAgent sits in the Lobby.
    EXPECT_EQ(claude.seats, (QList<Seat> {Seat {"Claude", "Lobby", false, false}}));
    EXPECT_EQ(claude.locationLabel(), "In the Lobby");

    const AgentRosterEntry &gpt = entries.at(2);
    EXPECT_EQ(gpt.subtitle, "OpenAI");
    // The model name is trimmed before it is joined to the provider.
    EXPECT_EQ(gpt.runsOn, "OpenAI · gpt-5");
    EXPECT_EQ(gpt.kind, "openai");

    const AgentRosterEntry &local = entries.at(3);
    EXPECT_EQ(local.subtitle, "—");
    EXPECT_EQ(local.runsOn, "—");
    EXPECT_EQ(local.kind, std::nullopt);

    // The bench: the user's own persona; the retired one without seats is left out.
    const AgentRosterEntry &own = entries.at(4);
    EXPECT_EQ(own.key, "mine");
    EXPECT_EQ(own.name, "Mine");
    // An empty role still leaves its separator in front of the provider, so the leading blank and
    // dot are expected.
    EXPECT_EQ(own.subtitle, " · Codex");
    EXPECT_EQ(own.runsOn, "Codex · Sonnet 4 · Xhigh effort");
    EXPECT_TRUE(own.isCustom);
    // NEW wins over UPDATED when an id is in both sets.
    EXPECT_EQ(own.catalogTag, "NEW");
    EXPECT_EQ(own.locationLabel(), "On the bench");
}

// Namesakes told apart: a persona by the team that owns it, else the one deployed team listing
// it; an agent without a persona by the deployed team listing it; the bench's by nothing.
TEST(PersonaLibraryEntries, EachEntryCarriesTheTeamItBelongsTo)
{
    PersonaLibraryEntries::Inputs in = inputs();
    in.agents = {
        rosterAgent("milo", "Milo", {.rowId = "row-milo", .kind = "claude", .status = "offline"}),
        rosterAgent("milo-9", "Milo",
                    {.rowId = "row-milo-9", .kind = "claude", .status = "offline"})};
    AgentRecipe draft = persona("milo-docs", "Milo", "Quick Coder");
    draft.ownerTeamId = QStringLiteral("docs");
    in.personas = {persona("quick-coder", "Milo", "Quick Coder"), draft,
                   persona("milo-web", "Milo", "Quick Coder")};
    in.personaByAgent = {{"milo", "milo-web"}};
    in.teamNames = {{"docs", "Docs Crew"}};
    // Membership is worked out from the deployed teams before the entries are built. Agent ids are
    // keyed in canonical form: the team lists "Milo" and the map holds "milo".
    const PersonaLibraryEntries::DeployedMembership membership
        = PersonaLibraryEntries::deployedMembership(
            {DeployedTeam {.id = "web",
                           .name = "Web Crew",
                           .agentIds = {"Milo", "milo-9"},
                           .memberRecipeIds = QStringList {"milo-web"}},
             DeployedTeam {.id = "docs",
                           .name = "Docs Crew",
                           .agentIds = {"milo-9"},
                           .memberRecipeIds = QStringList {"milo-docs"}}});
    EXPECT_EQ(membership.byPersona,
              (QHash<QString, QString> {{"milo-web", "Web Crew"}, {"milo-docs", "Docs Crew"}}));
    // Two teams list milo-9: neither tells it apart.
    EXPECT_EQ(membership.byAgent, (QHash<QString, QString> {{"milo", "Web Crew"}}));
    in.deployedTeamByPersona = membership.byPersona;
    in.deployedTeamByAgent = membership.byAgent;

    // Collected by key because the rows share the name Milo and could not be told apart by it. A
    // nullopt value records that the row exists but carries no team.
    QHash<QString, std::optional<QString>> teams;
    for (const AgentRosterEntry &entry : PersonaLibraryEntries::rosterEntries(in))
        teams.insert(entry.key, entry.team);
    // milo-web gets its team from the deployed map, since it has no owner; milo-9 is listed by two
    // teams and quick-coder by none, so both stay without one.
    EXPECT_EQ(
        teams,
        (QHash<QString, std::optional<QString>> {{"milo-web", QStringLiteral("Web Crew")},
                                                 {"milo-9", std::nullopt},
                                                 {"quick-coder", std::nullopt},
                                                 {"milo-docs", QStringLiteral("Docs Crew")}}));
}

TEST(PersonaLibraryEntries, ARetiredPersonaWithASeatIsListed)
{
    PersonaLibraryEntries::Inputs in = inputs();
    AgentRecipe retired = persona("old", "Old", "Gone");
    retired.retired = true;
    in.personas = {retired};
    in.agents = {rosterAgent("old-1", "Old one",
                             {.rowId = "row-old-1", .kind = "claude", .status = "offline"})};
    // This binding is what keeps the retired persona in the list; on the bench, without a seat, it
    // would be left out.
    in.personaByAgent = {{"old-1", "old"}};
    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(in);
    ASSERT_EQ(entries.size(), 1);
    // The offline seat still names the row, ahead of the persona's own name "Old".
    EXPECT_EQ(entries.first().name, "Old one");
}

TEST(PersonaLibraryEntries, UntilTheAgentsLoadOnlyPersonasShowOnTheBench)
{
    PersonaLibraryEntries::Inputs in = inputs();
    // With this flag off the agents below are ignored even though they are filled in: zed gets no
    // row and rev-1 gives its persona no seat.
    in.agentsReady = false;
    in.agents = {
        rosterAgent("rev-1", "Ana", {.rowId = "row-rev-1", .kind = "claude", .status = "online"}),
        rosterAgent("zed", "Zed", {.rowId = "row-zed", .kind = "claude", .status = "offline"})};
    in.personas = {persona("reviewer", "Code Reviewer", "Reviewer")};
    in.personaByAgent = {{"rev-1", "reviewer"}};
    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(in);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().key, "reviewer");
    EXPECT_TRUE(entries.first().seats.isEmpty());
    // Without a seat to name it, the row falls back to the persona's name.
    EXPECT_EQ(entries.first().name, "Code Reviewer");
}

TEST(PersonaLibraryEntries, AnEmptyWorkspaceAndLibraryShowNothing)
{
    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(inputs());
    EXPECT_TRUE(entries.isEmpty());
    // Even with no entries the unfiltered option remains, so the option list is not empty.
    EXPECT_EQ(PersonaLibraryEntries::providerOptions(entries, {}),
              (QList<std::optional<QString>> {std::nullopt}));
    EXPECT_EQ(PersonaLibraryEntries::statusCounts(entries, std::nullopt),
              (PersonaLibraryEntries::StatusCounts {0, 0, 0}));
    // Nothing to fall back to: a wanted key on an empty list gives nullopt, so callers must check
    // before using the result.
    EXPECT_EQ(PersonaLibraryEntries::selectedEntry({}, QStringLiteral("x")), std::nullopt);
}

// Builds a row with just the fields that filtering, counting and searching need; an empty name
// falls back to the key.
AgentRosterEntry line(const QString &key, const std::optional<QString> &kind, QList<Seat> seats,
                      const QString &name = {})
{
    return AgentRosterEntry {
        .key = key, .name = name.isEmpty() ? key : name, .seats = std::move(seats), .kind = kind};
}

TEST(PersonaLibraryEntries, ProviderTabsFilterAndCount)
{
    // The row without a provider adds no option, and naming "openai" in the second argument does
    // not offer it while no row has it, leaving the unfiltered option and claude.
    const QList<AgentRosterEntry> one {line("a", "claude", {}), line("b", std::nullopt, {})};
    // One provider gives two options: the pane shows no provider tabs.
    EXPECT_EQ(PersonaLibraryEntries::providerOptions(one, {"openai"}).size(), 2);

    // The four rows cover one working, two on the bench and one, c, seated but offline.
    const QList<AgentRosterEntry> entries {
        line("a", "claude", {seat("a1", "Atlas", true)}), line("b", "openai", {}),
        line("c", "claude", {seat("c1", "Lobby")}), line("d", std::nullopt, {})};
    const QList<std::optional<QString>> options
        = PersonaLibraryEntries::providerOptions(entries, {"openai"});
    // Claude comes before openai although openai is the kind passed in, so that argument does not
    // move a kind to the front.
    EXPECT_EQ(options,
              (QList<std::optional<QString>> {std::nullopt, QStringLiteral("claude"),
                                              QStringLiteral("openai")}));

    EXPECT_EQ(PersonaLibraryEntries::effectiveProvider(options, QStringLiteral("claude")),
              "claude");
    // A provider that no longer occurs is ignored.
    EXPECT_EQ(PersonaLibraryEntries::effectiveProvider(options, QStringLiteral("codex")),
              std::nullopt);

    // The counts are all, working and bench. Row c is in neither of the last two, so 1 and 2 do
    // not add up to 4.
    EXPECT_EQ(PersonaLibraryEntries::statusCounts(entries, std::nullopt),
              (PersonaLibraryEntries::StatusCounts {4, 1, 2}));
    // With a provider chosen the counts cover its rows alone: a and c, of which a is working and
    // neither is on the bench.
    EXPECT_EQ(PersonaLibraryEntries::statusCounts(entries, QStringLiteral("claude")),
              (PersonaLibraryEntries::StatusCounts {2, 1, 0}));

    // Reduces the rows to their keys in order, so the checks below cover the sorting as well as
    // the choice of rows.
    auto keys = [](const QList<AgentRosterEntry> &rows) {
        QStringList found;
        for (const AgentRosterEntry &row : rows)
            found.append(row.key);
        return found;
    };
    EXPECT_EQ(keys(PersonaLibraryEntries::visibleRows(entries, std::nullopt, Filter::All, {})),
              (QStringList {"a", "b", "c", "d"}));
    EXPECT_EQ(keys(PersonaLibraryEntries::visibleRows(entries, QStringLiteral("claude"),
                                                      Filter::All, {})),
              (QStringList {"a", "c"}));
    EXPECT_EQ(keys(PersonaLibraryEntries::visibleRows(entries, std::nullopt, Filter::Working, {})),
              (QStringList {"a"}));
    EXPECT_EQ(keys(PersonaLibraryEntries::visibleRows(entries, std::nullopt, Filter::Bench, {})),
              (QStringList {"b", "d"}));
    // The search reads the location label too; it does not change the counts.
    EXPECT_EQ(keys(PersonaLibraryEntries::visibleRows(entries, std::nullopt, Filter::All,
                                                      QStringLiteral("LOBBY"))),
              (QStringList {"c"}));
}

TEST(PersonaLibraryEntries, SelectionFallsBackToTheFirstVisibleRow)
{
    const QList<AgentRosterEntry> entries {line("a", "claude", {}), line("b", "openai", {})};
    // The arrow dereferences an optional, which holds a value here because the list is not empty.
    EXPECT_EQ(PersonaLibraryEntries::selectedEntry(entries, QStringLiteral("b"))->key, "b");
    EXPECT_EQ(PersonaLibraryEntries::selectedEntry(entries, std::nullopt)->key, "a");
    const QList<AgentRosterEntry> claudeOnly
        = PersonaLibraryEntries::visibleRows(entries, QStringLiteral("claude"), Filter::All, {});
    // Row b is filtered out, so the first visible row, a, is chosen instead. The wanted key is
    // passed in on each call and is not changed by the fallback.
    EXPECT_EQ(PersonaLibraryEntries::selectedEntry(claudeOnly, QStringLiteral("b"))->key, "a");
    // Clearing the filter brings the kept selection back.
    EXPECT_EQ(PersonaLibraryEntries::selectedEntry(entries, QStringLiteral("b"))->key, "b");
}

TEST(PersonaLibraryEntries, EffortWordsAreCapitalised)
{
    EXPECT_EQ(PersonaLibraryEntries::effortLabel(QStringLiteral("high")), "High");
    EXPECT_EQ(PersonaLibraryEntries::effortLabel(QStringLiteral("xhigh")), "Xhigh");
    // Each word gets a capital first letter and the rest in small letters, so "HIGH" becomes
    // "High" and not just the first word is touched.
    EXPECT_EQ(PersonaLibraryEntries::effortLabel(QStringLiteral("very HIGH")), "Very High");
}

} // namespace

} // namespace agent_roster_test
