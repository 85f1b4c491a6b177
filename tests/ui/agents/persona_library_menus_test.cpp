// The options menu of each kind of roster entry, the restore help text and a persona's copy.
#include "ui/teams/persona_library/models/persona_library_controller.h"

#include <gtest/gtest.h>

namespace persona_library_menus_test {

namespace {

using Action = RosterMenuItem::Action;

// A roster entry for a persona: `persona` is set and `agent` stays empty. `custom` goes into the
// entry's own flag and leaves the recipe's origin as it was.
AgentRosterEntry personaEntry(bool custom, QList<AgentRosterEntry::Seat> seats = {})
{
    AgentRosterEntry entry;
    entry.key = QStringLiteral("scribe");
    entry.persona = AgentRecipe {.id = "scribe", .name = "Scribe"};
    entry.name = QStringLiteral("Scribe");
    entry.isCustom = custom;
    entry.seats = std::move(seats);
    return entry;
}

// The counterpart for a workspace agent: `agent` is set, `persona` stays empty, and the id serves
// as key and name too. The kind is passed on as written, so a case can try odd spacing and
// capitals.
AgentRosterEntry agentEntry(const QString &agentId, const QString &kind,
                            QList<AgentRosterEntry::Seat> seats = {})
{
    AgentRosterEntry entry;
    entry.key = agentId;
    entry.agent = DiscussionAgent {.agentId = agentId, .displayName = agentId, .kind = kind};
    entry.name = agentId;
    entry.seats = std::move(seats);
    return entry;
}

// Dividers become a dash, so one list comparison checks the items, their order and where the
// groups are split.
QStringList titles(const QList<RosterMenuItem> &items)
{
    QStringList out;
    for (const RosterMenuItem &item : items)
        out << (item.action == Action::Divider ? QStringLiteral("—") : item.title);
    return out;
}

} // namespace

struct MenuCase
{
    const char *name;
    AgentRosterEntry entry;
    QStringList titles;
};

class RosterMenus : public testing::TestWithParam<MenuCase>
{
};

TEST_P(RosterMenus, HoldTheItemsOfTheirKind)
{
    EXPECT_EQ(titles(rosterMenuItems(GetParam().entry)), GetParam().titles);
}

// The first flag says whether the seat is online, the second whether it has a console. The offline
// seat has a console on purpose, to show that this alone brings no menu items.
const AgentRosterEntry::Seat withConsole {"rev-1", "Night Shift", true, true};
const AgentRosterEntry::Seat withoutConsole {"rev-2", "Lobby", true, false};
const AgentRosterEntry::Seat offline {"rev-3", "Lobby", false, true};

// With three seats the menu gets two groups: console and turn-off for Night Shift, turn-off alone
// for Lobby, and nothing for the offline seat. A built-in persona has neither sharing nor removal.
// The kind " Tallowin " is still recognised as server-hosted in spite of its spaces and capital,
// which leaves that agent without edit and delete.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RosterMenus,
    testing::Values(MenuCase {"CustomPersona",
                              personaEntry(true),
                              {"Edit persona", "Duplicate", "Share with the community",
                               "Send to a room…", "—", "Remove from library"}},
                    MenuCase {"BuiltInPersona",
                              personaEntry(false),
                              {"Edit persona", "Duplicate", "Send to a room…"}},
                    MenuCase {"CustomPersonaWithTwoOnlineSeats",
                              personaEntry(true, {withConsole, withoutConsole, offline}),
                              {"Edit persona", "Duplicate", "Share with the community",
                               "Send to a room…", "—", "Show console · Night Shift",
                               "Turn off · Night Shift", "—", "Turn off · Lobby", "—",
                               "Remove from library"}},
                    MenuCase {"DefaultAgent",
                              agentEntry("codex", "codex"),
                              {"Edit agent", "—", "Delete agent"}},
                    MenuCase {"ServerHostedWrittenWithCapitals",
                              agentEntry("host", " Tallowin ", {withoutConsole}),
                              {"—", "Turn off · Lobby"}}),
    [](const testing::TestParamInfo<MenuCase> &info) { return info.param.name; });

TEST(RosterMenuItems, OnlyTheDestructiveItemIsMarked)
{
    // Compared in both directions: the delete item must be marked, and the edit item and the
    // divider must not be.
    for (const RosterMenuItem &item : rosterMenuItems(agentEntry("amy", "codex")))
        EXPECT_EQ(item.destructive, item.action == Action::Remove);
}

TEST(RosterMenuItems, DefaultAgentsAreKnownInAnyCase)
{
    EXPECT_TRUE(isDefaultAgent(DiscussionAgent {.agentId = "Claude"}));
    // The whole id has to match, so a name that merely begins like a default agent's is an
    // ordinary agent.
    EXPECT_FALSE(isDefaultAgent(DiscussionAgent {.agentId = "claude-2"}));
    EXPECT_FALSE(isServerHostedAgent(DiscussionAgent {.agentId = "x"}));
}

TEST(RestoreDefaultsHelp, NamesTheMissingAgentsInTableOrder)
{
    EXPECT_EQ(restoreDefaultsHelp({"Claude", "Codex"}),
              "Re-create the removed default agent(s): Claude, Codex");
}

TEST(UserCopy, TakesTheFirstFreeIdAndName)
{
    const AgentRecipe scribe {.id = "scribe", .name = "Scribe"};
    const QList<AgentRecipe> among {
        scribe, {.id = "scribe-2", .name = "Scribe 2"}, {.id = "other", .name = "Other"}};
    // Both "scribe" and "scribe-2" are taken, so the copy gets number 3 in its id and in its name.
    // The unrelated "other" has no effect on the count.
    const AgentRecipe copy = userCopy(scribe, among);
    EXPECT_EQ(copy.id, "scribe-3");
    EXPECT_EQ(copy.name, "Scribe 3");
    EXPECT_EQ(copy.origin, AgentRecipe::Origin::User);
}

} // namespace persona_library_menus_test
