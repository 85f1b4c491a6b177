// The roster's inspector card: which slots it offers per kind of entry, its seat rows and their
// buttons, each button's click reaching its action with the entry or the seat's agent id, and
// the avatar it shows. In the running program, "Show console" on a live agent's seat brings the
// agent's console forward and the power button asks the shell to stop it. With
// TALLOWIN_SCREENSHOT_DIR set, saves the card for a persona and for an agent in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "rooms/room_services.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/agent_inspector_view.h"
#include "ui/agents/agent_roster_avatar.h"
#include "ui/agents/agent_roster_seat_actions.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/theme.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/persona_library/models/persona_library_inputs.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_with_claude.h"
#include "roster.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace agent_inspector_view_test {

using Seat = AgentRosterEntry::Seat;
using Slots = AgentInspectorView::Slots;

namespace {

// Fills each callback with a lambda that does nothing, so a test can replace only the ones it
// watches, and a card built from the rest still has something to call. The power button tests
// overwrite stop, and showTerminal where they need it, on the returned value.
AgentRosterActions noActions()
{
    const auto entry = [](const AgentRosterEntry &) {};
    const auto seat = [](const QString &) {};
    return {.edit = entry,
            .duplicate = entry,
            .share = entry,
            .sendToRoom = entry,
            .remove = entry,
            .showTerminal = seat,
            .stop = seat};
}

// Only the origin varies. The avatar number 3 is what the card test later expects back from
// personaAvatar(), so the two have to change together.
AgentRecipe persona(AgentRecipe::Origin origin)
{
    AgentRecipe recipe;
    recipe.id = QStringLiteral("code-reviewer");
    recipe.name = QStringLiteral("Code Reviewer");
    recipe.role = QStringLiteral("Reviewer");
    recipe.avatar = 3;
    recipe.colorHex = QStringLiteral("#F97316");
    recipe.origin = origin;
    return recipe;
}

// The custom flag sets both the recipe's origin and isCustom, so an entry never says one thing in
// the recipe and another beside it. Leaving the seats out gives a persona on the bench.
AgentRosterEntry personaEntry(bool custom, QList<Seat> seats = {})
{
    return AgentRosterEntry {
        .key = QStringLiteral("code-reviewer"),
        .persona = persona(custom ? AgentRecipe::Origin::User : AgentRecipe::Origin::Bundled),
        .name = QStringLiteral("Code Reviewer"),
        .subtitle = QStringLiteral("Reviewer · Claude · Core"),
        .seats = std::move(seats),
        .kind = QStringLiteral("claude"),
        .runsOn = QStringLiteral("Claude · Sonnet 4.5 · High effort"),
        .isCustom = custom};
}

// The kind argument goes only into the agent; the entry's own kind stays "codex". A managed entry
// built with "tallowin" therefore shows that the slots are decided by the agent's kind. The key
// repeats agentId, not id, and holds a dot and a blank on purpose, to exercise the button
// identifiers.
AgentRosterEntry agentEntry(const QString &kind, QList<Seat> seats = {})
{
    return AgentRosterEntry {.key = QStringLiteral("my.agent one"),
                             .agent = DiscussionAgent {.id = QStringLiteral("agt_9"),
                                                       .agentId = QStringLiteral("my.agent one"),
                                                       .displayName = QStringLiteral("Marlo"),
                                                       .effectiveStatus = QStringLiteral("online"),
                                                       .kind = kind,
                                                       .avatarColor = QStringLiteral("#14B8A6")},
                             .name = QStringLiteral("Marlo"),
                             .subtitle = QStringLiteral("Codex"),
                             .seats = std::move(seats),
                             .kind = QStringLiteral("codex"),
                             .runsOn = QStringLiteral("Codex · gpt-5-codex")};
}

// One row of the table below. The name becomes the last part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct SlotCase
{
    const char *name;
    AgentRosterEntry entry;
    // In order: the edit button's label, whether sending to a room is offered, and the remove
    // button's label. An empty label means that the button is not offered.
    Slots shown;
};

class InspectorSlots : public testing::TestWithParam<SlotCase>
{
};

// The slots are worked out from the entry alone through a static call, so these cases need no card
// on screen. Comparing the whole struct catches an extra slot as well as a missing one.
TEST_P(InspectorSlots, FitTheKindOfEntry)
{
    EXPECT_EQ(AgentInspectorView::slotsFor(GetParam().entry), GetParam().shown);
}

// The rows are built while googletest registers the tests, before a test body runs, so they hold
// plain values and no widgets. The capitals and blanks row expects the same empty slots as
// "tallowin", so the kind has to be compared trimmed and without regard to case. An entry with
// neither a persona nor an agent can still be edited but not removed.
INSTANTIATE_TEST_SUITE_P(
    Rows, InspectorSlots,
    testing::Values(
        SlotCase {"shippedPersona", personaEntry(false), Slots {"Edit persona", true, {}}},
        SlotCase {"ownPersona", personaEntry(true),
                  Slots {"Edit persona", true, "Remove from library"}},
        SlotCase {"workspaceAgent", agentEntry("codex"),
                  Slots {"Edit agent", false, "Delete agent"}},
        SlotCase {"managedAgent", agentEntry("tallowin"), Slots {{}, false, {}}},
        SlotCase {"managedWithCapitalsAndBlanks", agentEntry(" Tallowin\n"), Slots {{}, false, {}}},
        SlotCase {"neitherPersonaNorAgent", AgentRosterEntry {.key = "x"},
                  Slots {"Edit agent", false, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

// What the card's buttons asked for, in order.
struct Calls
{
    QStringList log;
    // The lambdas keep a pointer to this object, so it has to stay in place and outlive the card
    // that holds them. The tests declare it before the card for that reason.
    AgentRosterActions actions()
    {
        // Builds a logger for one action: "edit" on the persona entry appends
        // "edit:code-reviewer". The name is captured as a bare pointer, which holds because string
        // literals live as long as the program.
        auto entryCall = [this](const char *name) {
            return [this, name](const AgentRosterEntry &entry) {
                log.append(QString::fromLatin1(name) + ':' + entry.key);
            };
        };
        // Duplicate and share are logged too, so a button wired to the wrong action would show up
        // in the log. The two seat actions get an agent id instead of an entry and log it
        // unchanged.
        return {.edit = entryCall("edit"),
                .duplicate = entryCall("duplicate"),
                .share = entryCall("share"),
                .sendToRoom = entryCall("sendToRoom"),
                .remove = entryCall("remove"),
                .showTerminal = [this](const QString &id) { log.append("showTerminal:" + id); },
                .stop = [this](const QString &id) { log.append("stop:" + id); }};
    }
};

// Searches all descendants by object name, hidden ones included, and gives nullptr when there is
// none. The tests use that nullptr to tell a button that does not exist from one that is merely
// hidden. The card keeps ownership of what is returned.
template<typename T> T *child(const QWidget &card, const QString &name)
{
    return card.findChild<T *>(name);
}

// Asks whether the widget would be seen once its window is, so it does not depend on the window
// being on screen. A missing widget counts as not shown.
bool shown(const QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

// Needs a card that is really on screen, because isVisible() is false until the window is shown. A
// failed assertion leaves only this helper; the calling test carries on, and its later check of
// the log fails as well.
void click(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Joins the visible labels with "|", so a test can check that two texts stand next to each other
// and in which order, as with the name and subtitle. Button texts are not part of it, and neither
// are hidden labels.
QString labelTexts(const QWidget &card)
{
    QStringList texts;
    for (const QLabel *label : card.findChildren<QLabel *>())
        if (shown(label))
            texts.append(label->text());
    return texts.join('|');
}

} // namespace

TEST(AgentInspectorView, APersonaCardCallsItsActionsWithTheEntryAndTheSeats)
{
    Calls calls;
    AgentInspectorView card(calls.actions());
    // One seat for each case: online with a console, online without one, and offline. The third
    // claims a console while offline, so its missing button shows that being offline wins.
    card.setEntry(
        personaEntry(true,
                     {Seat {"rev-1", "Atlas", true, true}, Seat {"rev-2", "Lobby", true, false},
                      Seat {"rev-3", "Room no longer listed", false, true}}));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.width(), AgentInspectorView::cardWidth);

    const QString texts = labelTexts(card);
    EXPECT_TRUE(texts.contains("Code Reviewer|Reviewer · Claude · Core")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Atlas|")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Claude · Sonnet 4.5 · High effort"));
    EXPECT_FALSE(texts.contains("Not in a room"));
    EXPECT_FALSE(texts.contains("Included with your workspace"));

    // An online seat with a console has both buttons, one without only the power button, an
    // offline seat none.
    auto *console = child<QToolButton>(card, "settings.agent.rev-1.showTerminal");
    ASSERT_TRUE(shown(console));
    EXPECT_EQ(console->toolTip(), "Show console");
    auto *power = child<QToolButton>(card, "settings.agent.rev-1.turnOff");
    EXPECT_EQ(power->toolTip(), "Turn off in Atlas");
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.rev-2.showTerminal"), nullptr);
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.rev-2.turnOff")->toolTip(),
              "Turn off in Lobby");
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.rev-3.showTerminal"), nullptr);
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.rev-3.turnOff"), nullptr);

    // These three are looked up once and used again after the next setEntry, so the card has to
    // keep the same buttons and hide them rather than build new ones. Seat rows, by contrast, are
    // replaced.
    auto *edit = child<QPushButton>(card, "settings.agents.inspector.edit");
    auto *send = child<QPushButton>(card, "settings.agents.inspector.sendToRoom");
    auto *remove = child<QPushButton>(card, "settings.agents.inspector.remove");
    EXPECT_EQ(edit->text(), "Edit persona");
    EXPECT_EQ(send->text(), "Send to a room…");
    EXPECT_TRUE(send->toolTip().startsWith("Puts this persona in a room you pick"));
    EXPECT_EQ(remove->text(), "Remove from library");

    click(console);
    click(power);
    click(child<QToolButton>(card, "settings.agent.rev-2.turnOff"));
    click(edit);
    click(send);
    click(remove);
    // The exact list also catches a click that fires twice or reaches a second action. Seat
    // buttons pass the seat's agent id, the others pass the entry.
    EXPECT_EQ(calls.log,
              (QStringList {"showTerminal:rev-1", "stop:rev-1", "stop:rev-2", "edit:code-reviewer",
                            "sendToRoom:code-reviewer", "remove:code-reviewer"}));

    // The card follows a new entry: a shipped persona on the bench.
    card.setEntry(personaEntry(false));
    EXPECT_TRUE(labelTexts(card).contains("Not in a room"));
    // A shipped persona has an empty remove label, so the button that was just clicked is now
    // hidden, while sending to a room stays.
    EXPECT_FALSE(shown(remove));
    EXPECT_TRUE(shown(send));
    // No events are processed between setEntry and this search, so the old row has to be out of
    // the card by the time setEntry returns. A row only marked for later deletion would still be
    // found here.
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.rev-1.turnOff"), nullptr);
    auto *avatar = card.findChild<AgentRosterAvatar *>();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->side(), 44);
    EXPECT_EQ(avatar->personaAvatar(), 3);
    EXPECT_FALSE(shown(avatar->agentAvatar()));

    // An entry with neither a persona nor an agent shows an empty avatar.
    card.setEntry(AgentRosterEntry {.key = "x"});
    // The same avatar widget is checked again, so it has to drop the previous persona's number
    // instead of keeping 3.
    EXPECT_EQ(avatar->personaAvatar(), std::nullopt);
    EXPECT_FALSE(shown(avatar->agentAvatar()));
}

TEST(AgentInspectorView, AnAgentCardDeletesAndAManagedOneOnlyNotes)
{
    Calls calls;
    AgentInspectorView card(calls.actions());
    card.setEntry(agentEntry("codex", {Seat {"my.agent one", "Lobby", true, true}}));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    // Runs of dots and blanks in the agent id become one "-" in the identifiers.
    auto *console = child<QToolButton>(card, "settings.agent.my-agent-one.showTerminal");
    auto *edit = child<QPushButton>(card, "settings.agents.inspector.edit");
    auto *remove = child<QPushButton>(card, "settings.agents.inspector.remove");
    EXPECT_EQ(edit->text(), "Edit agent");
    EXPECT_EQ(remove->text(), "Delete agent");
    EXPECT_FALSE(shown(child<QPushButton>(card, "settings.agents.inspector.sendToRoom")));
    click(console);
    click(edit);
    click(remove);
    // The log has the agent id as it was given, with its dot and blank. Only the object names use
    // the "my-agent-one" form, and it must not leak into the actions.
    EXPECT_EQ(
        calls.log,
        (QStringList {"showTerminal:my.agent one", "edit:my.agent one", "remove:my.agent one"}));

    auto *avatar = card.findChild<AgentRosterAvatar *>();
    // An agent entry swaps the persona picture for the agent's own avatar, whose online state
    // comes from the effectiveStatus "online" in agentEntry().
    ASSERT_TRUE(shown(avatar->agentAvatar()));
    EXPECT_TRUE(avatar->agentAvatar()->online());
    EXPECT_EQ(avatar->personaAvatar(), std::nullopt);

    // With both labels empty the edit button goes as well, and the note is what remains.
    card.setEntry(agentEntry("tallowin"));
    EXPECT_TRUE(labelTexts(card).contains("Included with your workspace. Always available."));
    EXPECT_FALSE(shown(edit));
    EXPECT_FALSE(shown(remove));
}

TEST(AgentInspectorView, ASeatButtonWhoseActionRedrawsTheCardLeavesItWhole)
{
    // The pane answers a stop by drawing the card again, here without the stopped seat.
    AgentInspectorView *shownCard = nullptr;
    AgentRosterActions actions = noActions();
    // Runs while the clicked button is still handling its mouse release. If setEntry destroyed the
    // old row on the spot, control would return into a deleted button.
    actions.stop = [&](const QString &) { shownCard->setEntry(agentEntry("codex")); };
    AgentInspectorView card(actions);
    shownCard = &card;
    card.setEntry(agentEntry("codex", {Seat {"my.agent one", "Atlas", true, false}}));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    click(child<QToolButton>(card, "settings.agent.my-agent-one.turnOff"));
    // Gives deferred deletions time to run, so that a row torn down wrongly fails inside this test
    // and not in a later one.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(child<QToolButton>(card, "settings.agent.my-agent-one.turnOff"), nullptr);
    EXPECT_TRUE(labelTexts(card).contains("Not in a room"));
}

TEST(AgentInspectorView, ScreenshotsOfAPersonaAndAnAgent)
{
    Theme theme {*qApp};
    Calls calls;
    AgentInspectorView card(calls.actions());
    card.show();
    const auto save = [&](const QString &name, const AgentRosterEntry &entry) {
        card.setEntry(entry);
        // One card serves all three pictures, and their contents differ in height, so it is
        // resized for each entry before it is grabbed.
        card.adjustSize();
        TestSupport::saveInBothSchemes(theme, name, [&](ColorScheme) { return card.grab(); });
    };
    // The second seat is offline, so the picture has a row with buttons and one without.
    save("b-inspector-persona",
         personaEntry(true, {Seat {"rev-1", "Atlas", true, true}, Seat {"rev-2", "Lobby", false}}));
    save("b-inspector-agent", agentEntry("codex", {Seat {"my.agent one", "Lobby", true, true}}));
    save("b-inspector-managed", agentEntry("tallowin"));
}

class InspectorInTheProgram : public TestSupport::ProgramWithClaude
{
};

TEST_F(InspectorInTheProgram, ShowConsoleRevealsTheLiveAgentsConsoleAndPowerAsksToStopIt)
{
    ShellNotificationHub &hub = app->context().notificationHub();
    // Starts the agent through the notification hub, with no room to wake it for. The start is not
    // finished when post returns, hence the wait for the window below.
    hub.post(
        ShellNotification::remoteAgentAction,
        RemoteAgentAction {claude(), RemoteAgentAction::Action::Start, std::nullopt}.toPayload());
    AgentTerminalWindows &windows = app->agentWindows();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windows.hasWindow("claude"); }));
    // The console has to be hidden at this point, or its being visible after the click would prove
    // nothing.
    ASSERT_FALSE(windows.isVisible("claude")) << "the console comes up hidden";

    QList<RemoteAgentAction> stops;
    // The payload is decoded first and anything but a stop is ignored, so other agent actions on
    // the same channel cannot satisfy the wait below.
    hub.observe(ShellNotification::remoteAgentAction, &windows, [&](const QVariant &payload) {
        if (std::optional<RemoteAgentAction> action = RemoteAgentAction::fromPayload(payload))
            if (action->action == RemoteAgentAction::Action::Stop)
                stops.append(*action);
    });
    DiscussionAgent listed = claude();
    // The status is set by hand on a copy, so the card offers the seat's buttons without waiting
    // for the program to report the agent online.
    listed.effectiveStatus = QStringLiteral("online");
    AgentRosterActions actions = noActions();
    // These two are the real actions, unlike the loggers above: one works on the program's console
    // windows, the other posts to its hub. The stop action gets its agents from a callback, which
    // here returns the one copy.
    actions.showTerminal = showSeatConsole(windows);
    actions.stop = stopListedAgent(hub, [listed] { return QList<DiscussionAgent> {listed}; });
    AgentInspectorView card(actions);
    // The seat's console flag comes from the live window list, so the console button exists only
    // because the start above opened a window.
    card.setEntry(
        AgentRosterEntry {.key = "claude",
                          .agent = listed,
                          .name = "Claude",
                          .subtitle = "Claude · Default",
                          .seats = {Seat {"claude", "Lobby", true, windows.hasWindow("claude")}},
                          .kind = "claude",
                          .runsOn = "Claude · claude-haiku-4-5-20251001"});
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    TestSupport::saveInBothSchemes(app->ui().theme(), "b-program-inspector-agent",
                                   [&](ColorScheme) { return card.grab(); });

    click(child<QToolButton>(card, "settings.agent.claude.showTerminal"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windows.isVisible("claude"); }));

    click(child<QToolButton>(card, "settings.agent.claude.turnOff"));
    // Has to be an ASSERT, since first() on an empty list is invalid.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !stops.isEmpty(); }));
    EXPECT_EQ(stops.first().agent.agentId, "claude");
    EXPECT_EQ(stops.first().wakeRoomID, std::nullopt);
}

TEST_F(InspectorInTheProgram, ThePanesLinesReadTheProgramsStores)
{
    AppContext &context = app->context();
    // Filled by position, so the order has to follow the members of Stores.
    const PersonaLibraryEntries::Stores stores {
        context.teams().recipes, context.teams().personaLibrary,
        context.teams().catalog, context.rooms().nav,
        app->agentWindows(),     context.agentControl().providers,
        context.terminals().wake};
    DiscussionAgent listed = claude();
    listed.effectiveStatus = QStringLiteral("online");
    const PersonaLibraryEntries::Inputs in = PersonaLibraryEntries::gather(
        stores,
        {.agents = {listed},
         .ready = true,
         .defaultAgentIds = {"claude", "cursor", "codex"},
         .cloudProviderIds = {},
         .kindLabel = [](const QString &kind) {
             // Turns "claude" into "Claude CLI". The added suffix lets the checks below tell that
             // the subtitle and the runs-on line use this label and not a name of their own.
             return kind.left(1).toUpper() + kind.mid(1) + QStringLiteral(" CLI");
         }});
    const QList<AgentRosterEntry> entries = PersonaLibraryEntries::rosterEntries(in);
    ASSERT_FALSE(entries.isEmpty());
    const AgentRosterEntry &first = entries.first();
    EXPECT_EQ(first.key, "claude");
    EXPECT_EQ(first.subtitle, "Claude CLI · Default");
    EXPECT_EQ(first.runsOn, "Claude CLI · claude-haiku-4-5-20251001");
    // The console flag is false because this test never starts the agent, so there is no window
    // for it.
    EXPECT_EQ(first.seats, (QList<Seat> {Seat {"claude", "Lobby", true, false}}));

    // Every persona of the library that is not retired follows, once, on the bench.
    QStringList personas;
    // Collected in the store's own order. The comparison below is of whole lists, so a persona
    // that is missing, repeated or out of place fails it.
    for (const AgentRecipe &persona : context.teams().recipes.allRecipes())
        if (!persona.isRetired())
            personas.append(persona.id);
    QStringList benched;
    // Skips the first entry, which is the listed agent; the rest must all be personas without
    // seats.
    for (const AgentRosterEntry &entry : entries.mid(1)) {
        EXPECT_TRUE(entry.persona && entry.seats.isEmpty()) << entry.key.toStdString();
        benched.append(entry.key);
    }
    EXPECT_EQ(benched, personas);

    // The card of the first library persona, as the pane would show it.
    if (entries.size() > 1) {
        AgentInspectorView card(noActions());
        card.setRecipes(&context.teams().recipes);
        // Entry 0 is the agent, so index 1 is the first persona. The size check above keeps this
        // in range when the library is empty.
        card.setEntry(entries.at(1));
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        EXPECT_TRUE(labelTexts(card).contains("Not in a room"));
        TestSupport::saveInBothSchemes(app->ui().theme(), "b-program-inspector-persona",
                                       [&](ColorScheme) { return card.grab(); });
    }
}

} // namespace agent_inspector_view_test
