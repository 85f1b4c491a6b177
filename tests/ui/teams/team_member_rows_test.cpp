// The member rows of a team's page and their menu: the rows' labels, badge, model line, click,
// hover and drag text; the menu's items for each kind of member as a table, and the QMenu built
// from them, opened from the row's "…" button and chosen with real clicks; the restart question
// after a persona edit and the restart actions it posts on the shell's bus.
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "roster_agents.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/persona_readiness.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/teams/members/team_member_menu.h"
#include "ui/teams/members/team_roster_row.h"
#include "ui/teams/page/team_page_parts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace team_member_rows_test {

namespace {

using Action = MemberMenuItem::Action;

// With no kind given, the menu treats the persona as running on Claude Code, as the "instead of
// Claude Code" labels show. Each persona gets effort "high", which the model line tests rely on.
AgentRecipe persona(const QString &id, const QString &name, const QString &role = {},
                    std::optional<QString> kind = std::nullopt,
                    const QString &model = QStringLiteral("claude-opus-5"))
{
    AgentRecipe recipe {.id = id, .name = name, .role = role, .avatar = 2, .colorHex = "#3B82F6"};
    recipe.kind = std::move(kind);
    recipe.model.prefers = model;
    recipe.reasoningEffort = QStringLiteral("high");
    return recipe;
}

// One line per item: its label, and its children's labels after a ">".
QStringList labels(const QList<MemberMenuItem> &items)
{
    QStringList out;
    for (const MemberMenuItem &item : items) {
        out << item.label;
        // Goes one level down only; children of children would not show up in the comparison.
        for (const MemberMenuItem &child : item.children)
            out << QStringLiteral("> ") + child.label;
    }
    return out;
}

// One row of the menu table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct MenuCase
{
    const char *name;
    AgentRecipe persona;
    bool isLead;
    CLIReadinessMap readiness;
    QList<SavedTeam> otherTeams;
    QStringList expected;
};

class MemberMenuItemsTest : public testing::TestWithParam<MenuCase>
{
};

TEST_P(MemberMenuItemsTest, ListsWhatTheMemberMayDo)
{
    const MenuCase &c = GetParam();
    // The fields go in order: team id, persona, whether it leads, the managed coordinator's name,
    // tool readiness, and the other teams.
    const MemberMenuFacts facts {"my.team", c.persona,   c.isLead,
                                 "Ondrel",  c.readiness, c.otherTeams};
    // Compares the whole list, so an extra item, a missing one or a changed order fails the case.
    EXPECT_EQ(labels(memberMenuItems(facts)), c.expected);
}

// With an empty map instead of this one, the menu has no "Change connection…" item at all. The
// member's own tool is listed here as ready too, yet it is not offered as a change.
const CLIReadinessMap allReady {{"claude", CLIReadiness::Ready},
                                {"codex", CLIReadiness::Ready},
                                {"ollama", CLIReadiness::Ready}};
// Bravo stands before Alpha on purpose: a menu that sorted teams by name would fail the case that
// expects store order.
const QList<SavedTeam> twoTeams {SavedTeam {.id = "b", .name = "Bravo"},
                                 SavedTeam {.id = "a", .name = "Alpha"}};

// The cases differ by one or two facts each. Of three ready tools a Claude member is offered Codex
// and Ollama, while a lead is offered Codex only. The "tallowin" kind gives an empty menu for the
// managed lead, but as an ordinary member it may still be made lead or removed. No other teams
// means no copy item.
INSTANTIATE_TEST_SUITE_P(
    Members, MemberMenuItemsTest,
    testing::Values(MenuCase {"MemberOnClaude",
                              persona("ada", "Ada"),
                              false,
                              allReady,
                              {},
                              {"Edit…", "Make Ada the lead", "Change connection…",
                               "> Codex instead of Claude Code", "> Ollama instead of Claude Code",
                               "Remove from team"}},
                    MenuCase {"LeadIsNeverOfferedALocalTool",
                              persona("ada", "Ada"),
                              true,
                              allReady,
                              {},
                              {"Edit…", "Lead with Ondrel instead", "Change connection…",
                               "> Codex instead of Claude Code"}},
                    MenuCase {
                        "ManagedLead",
                        persona("ondrel-managed", "Ondrel", "Coordinator", QString("tallowin")),
                        true,
                        {},
                        twoTeams,
                        {}},
                    MenuCase {"OllamaMemberMayNotLead",
                              persona("llama", "Lla", {}, QString("ollama")),
                              false,
                              {},
                              {},
                              {"Edit…", "Remove from team"}},
                    MenuCase {"OtherTeamsInStoreOrder",
                              persona("ada", "Ada"),
                              false,
                              {},
                              twoTeams,
                              {"Edit…", "Make Ada the lead", "Copy to another team", "> Bravo",
                               "> Alpha", "Remove from team"}},
                    MenuCase {"ServerHostedMemberIsNotEditedOrCopied",
                              persona("host", "Host", {}, QString("tallowin")),
                              false,
                              {},
                              twoTeams,
                              {"Make Host the lead", "Remove from team"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain test beside the table, for the parts of an item that the label comparison cannot see:
// action, argument, id, separator and symbol.
TEST(MemberMenuItemsTest, CarriesTheIdsAndArgumentsTheActionsNeed)
{
    const QList<MemberMenuItem> lead
        = memberMenuItems({"my.team", persona("ada", "Ada"), true, "Ondrel", allReady, {}});
    ASSERT_EQ(lead.size(), 3);
    EXPECT_EQ(lead.at(1).action, Action::LeadWithManaged);
    // The dot in "my.team" becomes a dash in the accessibility id.
    EXPECT_EQ(lead.at(1).accessibilityId, "team.leadWithManaged.my-team");
    // Index 2 is "Change connection…", after "Edit…" and "Lead with Ondrel instead". Its children
    // carry the kind to change to as their argument, here "codex".
    EXPECT_EQ(lead.at(2).children.at(0).action, Action::Recast);
    EXPECT_EQ(lead.at(2).children.at(0).argument, "codex");

    // Readiness is empty, so there is no connection item and the copy item moves up to index 2.
    const QList<MemberMenuItem> member
        = memberMenuItems({"my.team", persona("a.b", "Ada"), false, "Ondrel", {}, twoTeams});
    const MemberMenuItem &copy = member.at(2);
    EXPECT_EQ(copy.children.at(0).action, Action::CopyTo);
    EXPECT_EQ(copy.children.at(0).argument, "b");
    // Both the team id and the persona id are rewritten for the accessibility id, so "a.b" appears
    // as "a-b". The argument above keeps the team id that the action needs.
    EXPECT_EQ(copy.children.at(0).accessibilityId, "team.my-team.member.a-b.copyTo.b");
    // Removal is the last item, marked destructive and set apart by a separator.
    EXPECT_TRUE(member.last().destructive);
    EXPECT_TRUE(member.last().separatorBefore);
    EXPECT_EQ(member.last().symbol, "xmark");
}

struct RoleCase
{
    const char *name;
    QString role;
    bool isLead;
    QString expected;
};

class RoleLabelTest : public testing::TestWithParam<RoleCase>
{
};

TEST_P(RoleLabelTest, NamesTheMembersPart)
{
    EXPECT_EQ(TeamRosterRow::roleLabel(persona("p", "P", GetParam().role), GetParam().isLead),
              GetParam().expected);
}

// Roles are trimmed before use, so " \n" counts as blank. A lead with a blank role or the role
// "Coordinator" is named just once, as "Coordinator"; any other role follows it, as " Reviewer "
// gives "Coordinator · Reviewer". A member with a blank role is called "Specialist".
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleLabelTest,
    testing::Values(RoleCase {"LeadCoordinator", "Coordinator", true, "Coordinator"},
                    RoleCase {"LeadBlank", " \n", true, "Coordinator"},
                    RoleCase {"LeadOtherRole", " Reviewer ", true, "Coordinator · Reviewer"},
                    RoleCase {"MemberBlank", "", false, "Specialist"},
                    RoleCase {"MemberRole", "Code reviewer\n", false, "Code reviewer"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TeamRosterRowTest, TheModelLineNamesModelAndEffortOrTheManagedSeat)
{
    const CLICatalog &catalog = CLICatalog::builtIn();
    const AgentRecipe ada = persona("ada", "Ada");
    // The model's name comes from modelLabel, so only the separator and the effort are fixed here,
    // and a new label in the catalog does not break the test.
    EXPECT_EQ(TeamRosterRow::modelLine(ada, catalog), modelLabel(ada, catalog) + " · High");
    // The helper gives this persona a model and an effort as well, but the managed kind replaces
    // both with one fixed text.
    EXPECT_EQ(TeamRosterRow::modelLine(persona("m", "M", {}, QString("tallowin")), catalog),
              "Managed by Tallowin");
    // A kind the catalog does not know has no efforts to match "high" against, so the line ends in
    // the default text instead of an effort the tool may not have.
    AgentRecipe unknownKind = persona("x", "X", {}, QString("mystery"));
    unknownKind.reasoningEffort = "high";
    EXPECT_TRUE(TeamRosterRow::modelLine(unknownKind, catalog).endsWith(" · Model default"))
        << "no catalog entry, no efforts";
}

class TeamRosterRowWidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The row is shown and exposed first, because the tests send it real clicks and read which
        // texts are visible.
        row.resize(420, 64);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    }
    QAbstractButton *card() const
    {
        // Found by an id made from the team and the persona, so each test here has to use
        // "my.team" and "ada", even for the managed member. With other ids the lookup gives null.
        return row.findChild<QAbstractButton *>(teamMemberRowID("my.team", "ada"));
    }
    QToolButton *menuButton() const
    {
        return row.findChild<QToolButton *>(teamMemberMenuID("my.team", "ada"));
    }
    // Collects only labels that would show with the row, so a hidden badge does not count as text.
    QStringList texts() const
    {
        QStringList shown;
        for (const TWText *text : row.findChildren<TWText *>())
            if (text->isVisibleTo(&row))
                shown << text->text();
        return shown;
    }

    TeamRosterRow row;
};

TEST_F(TeamRosterRowWidgetTest, ShowsTheMemberAsPlainTextAndAClickOpensIt)
{
    // The markup in the name is deliberate: as rich text it would turn bold and lose its tags, and
    // a name is text somebody typed.
    row.setMember("my.team", persona("ada", "<b>Ada</b>", "Reviewer"), false,
                  QString("Sign-in needed"), "Opus 5 · High");
    ASSERT_TRUE(card());
    // The badge comes right after the name here, but last in the accessible name below, after the
    // role.
    EXPECT_EQ(texts(), (QStringList {"<b>Ada</b>", "Sign-in needed", "Reviewer", "Opus 5 · High"}));
    for (const TWText *text : row.findChildren<TWText *>())
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(card()->accessibleName(), "<b>Ada</b>, Reviewer, Sign-in needed");
    EXPECT_EQ(card()->toolTip(), "Opens this agent's settings");
    ASSERT_TRUE(menuButton());
    EXPECT_FALSE(menuButton()->toolTip().isEmpty());

    QSignalSpy opened(&row, &TeamRosterRow::opened);
    QTest::mouseClick(card(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    // The payload is a fixed prefix and the persona's id, not its name.
    EXPECT_EQ(row.dragPayload(), "tallowin.member:ada");

    // Fills the same row a second time. What the first member left behind, such as the badge and
    // the drag payload, must not survive.
    row.setMember("my.team", persona("ada", "Ada"), true, std::nullopt, "Opus 5 · High");
    EXPECT_FALSE(texts().contains("Sign-in needed")) << "no warning, no badge";
    EXPECT_EQ(card()->accessibleName(), "Ada, Coordinator");
    EXPECT_FALSE(row.dragPayload()) << "the lead's row is not dragged";
}

TEST_F(TeamRosterRowWidgetTest, TheManagedMemberCannotBeOpened)
{
    // Keeps the id "ada" so that card() still finds the button; the kind is what makes this the
    // managed member.
    row.setMember("my.team", persona("ada", "Ondrel", {}, QString("tallowin")), true, std::nullopt,
                  "Managed by Tallowin");
    QSignalSpy opened(&row, &TeamRosterRow::opened);
    QTest::mouseClick(card(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 0);
    // The card is disabled, so the click above emits nothing. It also drops the tooltip and
    // description, which would promise an action that is not there.
    EXPECT_FALSE(card()->isEnabled());
    EXPECT_TRUE(card()->toolTip().isEmpty());
    EXPECT_TRUE(card()->accessibleDescription().isEmpty());
}

TEST_F(TeamRosterRowWidgetTest, HoverFollowsThePointer)
{
    row.setMember("my.team", persona("ada", "Ada"), false, std::nullopt, "line");
    const QPointF inside(10, 10);
    // The events are sent straight to the row, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(inside, inside, row.mapToGlobal(inside));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.hovered());
}

TEST_F(TeamRosterRowWidgetTest, TheMenuOpensFromTheButtonAndAChoiceReachesThePage)
{
    row.setMember("my.team", persona("ada", "Ada & Bo"), false, std::nullopt, "line");
    QList<MemberMenuItem> chosen;
    const QList<MemberMenuItem> items
        = memberMenuItems({"my.team", row.recipe(), false, "Ondrel", allReady, twoTeams});
    // The callback only records the chosen item; nothing is carried out on a team.
    row.setMenu(buildMemberMenu(
        items, [&chosen](const MemberMenuItem &item) { chosen << item; }, nullptr));
    QMenu *menu = row.menu();
    ASSERT_TRUE(menu);
    QStringList shown;
    // Lists the top level only, so the tools and teams stay hidden in their submenus. A separator
    // has no text and is shown as a dash.
    for (QAction *action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
    // Qt takes a single ampersand in an action's text as the mark of a shortcut key. It is
    // therefore doubled, "Ada & Bo" becoming "Ada && Bo", and drawn as one.
    EXPECT_EQ(shown,
              (QStringList {"Edit…", "Make Ada && Bo the lead", "Change connection…",
                            "Copy to another team", "—", "Remove from team"}))
        << "an ampersand in a name is shown, not taken as a shortcut";

    QAction *remove = menu->actions().last();
    // Queued before the click below, because a tool button's menu runs its own event loop while
    // open and the click may not return until the menu closes. The timer fires inside that loop
    // and picks the item.
    QTimer::singleShot(0, menu, [menu, remove] {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    });
    QTest::mouseClick(menuButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(chosen.first().action, Action::Remove);

    // A new menu replaces the old one, which goes.
    QPointer<QMenu> before = menu;
    // The old menu may be deleted a little later, from the event loop, so the test waits for its
    // QPointer to turn null. After setMenu a plain pointer to the earlier menu must not be used.
    row.setMenu(buildMemberMenu(
        {}, [](const MemberMenuItem &) {}, nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }));
}

class RestartPromptTest : public testing::Test
{
protected:
    // Makes up to three seats, in the order of the two lists; a larger number would read past
    // their end. The third seat, "ada-gone", has no agent in the fixture's roster.
    static PersonaRestartPrompt prompt(int seats)
    {
        PersonaRestartPrompt made {persona("ada", "Ada"), {}};
        const QStringList ids {"ada-1", "ada-2", "ada-gone"};
        const QStringList rooms {"Lobby", "Docs", "Room no longer listed"};
        for (int i = 0; i < seats; ++i)
            made.seats << AgentRosterEntry::Seat {ids.at(i), rooms.at(i), true, false};
        return made;
    }
    // Payloads that do not parse as an agent action are left out. Tests that expect silence
    // therefore check the raw payloads, where nothing is filtered.
    QList<RemoteAgentAction> posted() const
    {
        QList<RemoteAgentAction> actions;
        for (const QVariant &payload : payloads)
            if (const std::optional<RemoteAgentAction> action
                = RemoteAgentAction::fromPayload(payload))
                actions << *action;
        return actions;
    }
    void SetUp() override
    {
        // Observing starts before each test body, so anything posted while a question is merely
        // being built is caught too.
        hub.observe(ShellNotification::remoteAgentAction, &hub,
                    [this](const QVariant &payload) { payloads << payload; });
    }

    ShellNotificationHub hub;
    QVariantList payloads;
    // The first agent's display name is only spaces and the second has a real one, which covers
    // both ways a seat gets its name.
    const QList<DiscussionAgent> agents {
        rosterAgent("ada-1", "  ", {.rowId = "agt_ada-1", .status = "online"}),
        rosterAgent("ada-2", "Ada · docs", {.rowId = "agt_ada-2", .status = "online"})};
};

TEST_F(RestartPromptTest, OneSeatSpeaksInTheSingular)
{
    const TWDialogSpec spec = PersonaRestartPrompt::confirmation(prompt(1), agents, hub);
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Confirm);
    EXPECT_EQ(spec.key, "restartPersonaSeats");
    EXPECT_EQ(spec.symbol, "arrow.clockwise");
    EXPECT_EQ(spec.scope, "Ada");
    EXPECT_EQ(spec.title, "Restart 1 agent running “Ada”?");
    EXPECT_EQ(spec.body,
              "The changes take effect when an agent starts. The agent below is "
              "running now and will keep the old settings until restarted. "
              "Restarting drops any work in progress in that session.");
    EXPECT_EQ(spec.primary.title, "Restart 1 agent");
    EXPECT_EQ(spec.cancelTitle, "Later");
    // The size is asserted first because the next check reads the first entry.
    ASSERT_EQ(spec.who.size(), 1);
    EXPECT_EQ(spec.who.first().name, "Ada · Lobby") << "a blank display name gives the persona's";
    EXPECT_TRUE(payloads.isEmpty()) << "asking posts nothing";
}

TEST_F(RestartPromptTest, ConfirmingRestartsEachSeatWhoseAgentIsListed)
{
    const TWDialogSpec spec = PersonaRestartPrompt::confirmation(prompt(3), agents, hub);
    EXPECT_EQ(spec.title, "Restart 3 agents running “Ada”?");
    EXPECT_TRUE(spec.body.contains("The agents below are running now"));
    EXPECT_EQ(spec.primary.title, "Restart 3 agents");
    QStringList who;
    for (const TWDialogSpec::Person &person : spec.who)
        who << person.name + "|" + person.agentId.value_or("");
    // Each name is the agent's display name, or the persona's when that is blank or the agent is
    // not listed, followed by the room. The second seat thus reads "Ada · docs" and then "Docs". A
    // seat without an agent is still named in the question.
    EXPECT_EQ(who,
              (QStringList {"Ada · Lobby|ada-1", "Ada · docs · Docs|ada-2",
                            "Ada · Room no longer listed|ada-gone"}));

    spec.primary.perform(QString());
    const QList<RemoteAgentAction> actions = posted();
    // The question counts three agents, but only two restarts are posted: "ada-gone" matches
    // nothing in the roster, and that does not stop the others.
    ASSERT_EQ(actions.size(), 2) << "the seat whose agent left is skipped";
    EXPECT_EQ(actions.at(0).agent.agentId, "ada-1");
    EXPECT_EQ(actions.at(1).agent.agentId, "ada-2");
    for (const RemoteAgentAction &action : actions) {
        EXPECT_EQ(action.action, RemoteAgentAction::Action::Restart);
        // These actions carry no room to wake, which keeps a restart from being tied to one.
        EXPECT_FALSE(action.wakeRoomID);
    }
}

TEST_F(RestartPromptTest, RestartMatchesAgentIdsExactlyAndAnEmptyRosterDoesNothing)
{
    PersonaRestartPrompt upper = prompt(1);
    // Differs from the listed "ada-1" only in case, so a lookup that ignored case would post a
    // restart here.
    upper.seats.first().agentId = "ADA-1";
    PersonaRestartPrompt::restartSeats(upper, agents, hub);
    // Both seats are valid, but with no agents to match them against neither can be restarted.
    PersonaRestartPrompt::restartSeats(prompt(2), {}, hub);
    EXPECT_TRUE(payloads.isEmpty());
}

} // namespace

} // namespace team_member_rows_test
