// The Settings "Agents" pane in the running program against the stand-in, as a person meets it:
// Settings → Agents lists the workspace's agents (online first) and the library's personas once
// each with the status counts; provider tabs show with two providers and filter; the search
// narrows and says when no one matches; "Restore default agents" creates only the missing ones
// and stops at a failed create; "Delete agent" deletes by agent_id at once (percent-encoded), a
// default agent after its dialog, and a reply of {"deleted": false} keeps the row and shows the
// error; saving an edited built-in persona stores a numbered copy, and a custom persona with two
// online seats asks to restart them. With TALLOWIN_SCREENSHOT_DIR set it saves the pane, its
// dialogs and its empty texts in both schemes.
#include "agents/admin/manage_agents_view_model.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "fake_cli_folder.h"
#include "fault_script.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "roster.h"
#include "screenshots.h"
#include "started_program.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/agents/agent_editor.h"
#include "ui/agents/agent_inspector_view.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/persona_detail_sheet.h"
#include "ui/teams/persona_library/models/persona_library_controller.h"
#include "ui/teams/persona_library/persona_library_view.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace persona_library_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

namespace {

QJsonObject agentRow(const QString &agentId, const QString &name, const QString &kind)
{
    return {{"id", "agt_" + QString(agentId).replace(' ', '_')},
            {"agent_id", agentId},
            {"display_name", name},
            {"kind", kind},
            {"avatar_color", "#3B82F6"},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

// Made as a bundled persona. Tests that need one of the person's own set `origin` to User before
// saving it.
AgentRecipe persona(const QString &id, const QString &name, const QString &role)
{
    AgentRecipe recipe {.id = id, .name = name, .role = role, .avatar = 2, .colorHex = "#0A84FF"};
    recipe.model.prefers = QStringLiteral("claude-sonnet-5");
    recipe.kind = QStringLiteral("claude");
    recipe.origin = AgentRecipe::Origin::Bundled;
    return recipe;
}

} // namespace

class PersonaLibraryProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents = {agentRow("zed", "Zed", "claude"), agentRow("amy", "Amy", "codex"),
                        agentRow("cursor", "Cursor", "cursor"), agentRow("ana ü", "Ana", "claude")},
             .welcome = Welcome::PastWithTools}));
        goOnline({"zed"});
    }

    void goOnline(const QStringList &agentIds)
    {
        auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[ws];
        roster.hosts.append({"host-1",
                             "s1",
                             "Studio",
                             "linux",
                             "tallowin",
                             {},
                             agentIds,
                             QDateTime::currentDateTimeUtc()});
    }

    // Starts the program and opens Settings → Agents with a click on its row.
    void openPane()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true, .size = QSize(1180, 800)}));
        app->router().select(AppDestination::Settings);
        // The settings view appears some time after the router's selection changes, so it is
        // waited for before its row is clicked.
        ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }, TestSupport::programBound));
        QTest::mouseClick(settings()->row(SettingsSection::Agents), Qt::LeftButton);
        ASSERT_TRUE(
            waitUntil([&] { return view() && view()->isVisible(); }, TestSupport::programBound));
        // The agents come from the cloud after the pane is already visible. Without this wait a
        // test could read a list that has no agents yet.
        ASSERT_TRUE(waitUntil([&] { return loaded(); }, TestSupport::programBound));
    }

    // Null until the window is there and the pane has been built in it.
    PersonaLibraryView *view() const
    {
        return window() ? window()->findChild<PersonaLibraryView *>() : nullptr;
    }
    // Needs the pane: view() is used unchecked here, so this and loaded() may be called only once
    // view() has given a result.
    PersonaLibraryController &controller() const { return view()->controller(); }
    bool loaded() const
    {
        return controller().agentsModel().phase() == ManageAgentsViewModel::Phase::Ready;
    }
    // The names on screen in their order, after the tabs and the search have been applied.
    QStringList rowNames() const
    {
        QStringList names;
        for (PersonaLibraryRow *row : view()->rows())
            names << row->entry().name;
        return names;
    }
    // Looks among the shown rows by key, which is the agent_id for an agent and the recipe id for
    // a persona. Null means the row is filtered out or gone, and the tests wait on that to see a
    // deletion take effect.
    PersonaLibraryRow *row(const QString &key) const
    {
        for (PersonaLibraryRow *row : view()->rows())
            if (row->entry().key == key)
                return row;
        return nullptr;
    }
    // Returns a copy of the spec, so its texts and its action can be used without holding on to
    // the request. Empty when no dialog is asked for.
    std::optional<TWDialogSpec> dialog() const
    {
        const auto &request = app->ui().dialogs().request();
        return request ? std::optional(request->spec) : std::nullopt;
    }
    QStringList storedAgentIds() const
    {
        QStringList ids;
        for (const QJsonObject &agent :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).agents)
            ids << agent.value("agent_id").toString();
        return ids;
    }
    QString agentsPath() const { return "/api/workspaces/" + ws + "/agents"; }

    // Opens `button`'s menu with a click and picks the item titled `title`.
    void choose(QToolButton *button, const QString &title)
    {
        ASSERT_TRUE(button);
        // A row that has just appeared may not be laid out yet, and a click outside a button's
        // rectangle opens nothing.
        const QPointer<QToolButton> shown(button);
        ASSERT_TRUE(
            waitUntil([&] { return !shown || (shown->isVisible() && !shown->rect().isEmpty()); }));
        ASSERT_TRUE(shown);
        bool picked = false;
        // Set up before the click below, because opening a menu can hold up the click until the
        // menu closes. The timer still fires in the meantime and picks the item from inside.
        QTimer::singleShot(200, window(), [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            EXPECT_TRUE(menu);
            // The expectation above does not stop the function, so this return keeps a null menu
            // from being used. `picked` stays false and the wait at the end reports the failure.
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->text() == title) {
                    // The item is clicked at the centre of its rectangle, so the menu handles it
                    // as it would a person's click.
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    picked = true;
                    return;
                }
            }
            ADD_FAILURE() << "no item " << title.toStdString();
            // Without a match the menu has to be closed here, or it would stay open over the
            // window and could keep the click from returning.
            menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return picked; }, 5s));
    }
    void shoot(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), "88/c-" + name, window(),
                                             [](const QWidget *) { return false; });
    }
};

TEST_F(PersonaLibraryProgram, ListsTheAgentsOnlineFirstThenThePersonasOnceEachWithCounts)
{
    openPane();
    const QList<AgentRosterEntry> entries = controller().entries();
    QStringList agentKeys;
    QSet<QString> keys;
    for (const AgentRosterEntry &entry : entries) {
        // A persona and an agent share one key space, so a second entry under the same key would
        // show up here as a duplicate.
        EXPECT_FALSE(keys.contains(entry.key)) << entry.key.toStdString();
        keys.insert(entry.key);
        if (entry.agent)
            agentKeys << entry.key;
    }
    EXPECT_EQ(agentKeys, (QStringList {"zed", "amy", "ana ü", "cursor"}));
    // Every persona of the library is listed.
    for (const AgentRecipe &recipe : app->context().teams().recipes.allRecipes())
        if (!recipe.isRetired())
            EXPECT_TRUE(keys.contains(recipe.id)) << recipe.id.toStdString();
    ASSERT_FALSE(view()->rows().isEmpty());
    EXPECT_EQ(view()->rows().first()->entry().key, "zed");
    // goOnline() puts the agent on a host but in no room, and the row words that as the Lobby.
    EXPECT_EQ(view()->rows().first()->whereText()->text(), "In the Lobby");

    TWPillTabs *status = view()->statusTabs();
    ASSERT_TRUE(status);
    // The counts are read from the accessible names. "Working" counts the one online agent, and
    // the bench count is the whole list less the four agents, so an offline agent such as "amy" is
    // on neither of those two tabs.
    EXPECT_EQ(status->tab(0)->accessibleName(), QString("All, %1").arg(entries.size()));
    EXPECT_EQ(status->tab(1)->accessibleName(), "Working, 1");
    EXPECT_EQ(status->tab(2)->accessibleName(),
              QString("On the bench, %1").arg(entries.size() - 4));
    // The inspector shows the first row until another is clicked.
    EXPECT_TRUE(view()->inspector()->isVisible());
    EXPECT_EQ(view()->inspector()->entry().key, "zed");
    QTest::mouseClick(row("amy"), Qt::LeftButton);
    EXPECT_EQ(view()->inspector()->entry().key, "amy");
    EXPECT_TRUE(row("amy")->isSelected());
    shoot("pane");
}

TEST_F(PersonaLibraryProgram, ProviderTabsShowWithTwoProvidersAndFilterTheList)
{
    openPane();
    TWPillTabs *providers = view()->providerTabs();
    ASSERT_TRUE(providers);
    EXPECT_TRUE(providers->isVisible());
    EXPECT_EQ(providers->tab(0)->text(), "All providers");
    // Found by object name, whose last part is the provider's key.
    auto *codex = view()->findChild<QAbstractButton *>("settings.agents.provider.codex");
    ASSERT_TRUE(codex);
    QTest::mouseClick(codex, Qt::LeftButton);
    EXPECT_EQ(controller().providerKey(), "codex");
    // Personas made for this provider may stay in the list beside "amy", so the check is on the
    // kind of each row and not on the number of rows.
    for (PersonaLibraryRow *row : view()->rows())
        EXPECT_EQ(row->entry().kind, "codex") << row->entry().key.toStdString();
    EXPECT_TRUE(row("amy"));
    EXPECT_FALSE(row("zed"));
}

TEST_F(PersonaLibraryProgram, TheSearchNarrowsAndSaysWhenNoOneMatches)
{
    openPane();
    QLineEdit *field = view()->searchField()->field();
    QTest::mouseClick(field, Qt::LeftButton);
    // Spaces around the words and the case of the letters must not matter: this finds "Zed" alone.
    // The rows are read straight after typing, so the filter has to follow the keys without delay.
    QTest::keyClicks(field, "  ZE  ");
    EXPECT_EQ(rowNames(), (QStringList {"Zed"}));
    // Emptied first, since typed keys are added to what the field already holds.
    field->clear();
    QTest::keyClicks(field, "qqzz");
    EXPECT_TRUE(view()->rows().isEmpty());
    EXPECT_TRUE(view()->emptyText()->isVisible());
    EXPECT_EQ(view()->emptyText()->text(), "No one matches “qqzz”.");
    // With no rows there is nobody to show, so the inspector goes away too.
    EXPECT_FALSE(view()->inspector()->isVisible());
    shoot("no-match");
}

TEST_F(PersonaLibraryProgram, RestoreCreatesOnlyTheMissingDefaultsAndStopsAtAFailedCreate)
{
    openPane();
    // "cursor" exists; "claude" and "codex" are missing. No model generates on this computer,
    // so no local coordinator is offered.
    QStringList more;
    QString help;
    for (const LibraryMenuItem &item : controller().moreMenuItems()) {
        more << item.title;
        if (item.action == LibraryMenuItem::Action::RestoreDefaults)
            help = item.help;
    }
    // The empty title in the middle is the divider between the two items.
    EXPECT_EQ(more, (QStringList {"Browse the community", "", "Restore default agents"}));
    EXPECT_EQ(help, "Re-create the removed default agent(s): Claude, Codex");
    // The second create fails.
    cloud->faults().add(Fault::status(500, "down", "Down.").on("POST", agentsPath()).nth(2));
    choose(view()->moreButton(), "Restore default agents");
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }, 15s));
    EXPECT_EQ(dialog()->key, "personaError");
    EXPECT_EQ(dialog()->title, "Something went wrong");
    EXPECT_EQ(dialog()->body, "That didn't work. Check your connection and try again.");
    // Two requests in all: the failed one is not sent again. What was created before the failure
    // stays, as the next two checks show.
    EXPECT_EQ(cloud->countReceived("POST", agentsPath()), 2);
    EXPECT_TRUE(storedAgentIds().contains("claude"));
    EXPECT_FALSE(storedAgentIds().contains("codex"));
    shoot("error-dialog");
}

TEST_F(PersonaLibraryProgram, DeleteAgentDeletesByAgentIdAtOncePercentEncoded)
{
    openPane();
    ASSERT_TRUE(row("ana ü"));
    // Drops the requests made while the pane was loading, so the list gathered below starts from
    // the menu choice.
    cloud->clearReceived();
    choose(row("ana ü")->optionsButton(), "Delete agent");
    ASSERT_TRUE(waitUntil([&] { return !row("ana ü"); }, 15s));
    QList<QByteArray> deletes;
    for (const LocalCloud::HttpRequest &request : cloud->received())
        if (request.method == "DELETE")
            deletes << request.target;
    // The path carries the agent_id, encoded from its UTF-8 bytes: the space becomes %20 and "ü"
    // becomes %C3%BC. Comparing whole lists also proves that exactly one DELETE was sent.
    EXPECT_EQ(deletes, (QList<QByteArray> {(agentsPath() + "/ana%20%C3%BC").toUtf8()}));
    EXPECT_FALSE(storedAgentIds().contains("ana ü"));
    // "ana ü" is not a default agent, so it goes without a question.
    EXPECT_FALSE(dialog());
}

TEST_F(PersonaLibraryProgram, ADefaultAgentIsDeletedByAgentIdAfterItsDialog)
{
    openPane();
    choose(row("cursor")->optionsButton(), "Delete agent");
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }));
    EXPECT_EQ(dialog()->key, "deleteDefaultAgent");
    EXPECT_EQ(dialog()->title, "Delete “Cursor”?");
    // Nothing may reach the server while the question is still open.
    EXPECT_EQ(cloud->countReceived("DELETE", agentsPath() + "/cursor"), 0);
    shoot("delete-default-dialog");
    // Stands in for pressing the dialog's main button: the action is run first, then the request
    // is ended. The other dialog tests here follow the same two steps.
    dialog()->primary.perform(QString());
    app->ui().dialogs().endRequest();
    ASSERT_TRUE(waitUntil([&] { return !row("cursor"); }, 15s));
    EXPECT_EQ(cloud->countReceived("DELETE", agentsPath() + "/cursor"), 1);
    // The agent waiting for an answer must be forgotten, or the question would still count as
    // open.
    EXPECT_FALSE(controller().pendingDefaultDelete());
}

TEST_F(PersonaLibraryProgram, ADeleteAnsweredFalseKeepsTheRowAndShowsTheError)
{
    openPane();
    // The reply has status 200 and still says that nothing was deleted, so the program has to read
    // the body and not rely on the status.
    cloud->faults().add(
        Fault::reply(200, R"({"data":{"deleted":false}})").on("DELETE", agentsPath() + "/amy"));
    choose(row("amy")->optionsButton(), "Delete agent");
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }, 15s));
    EXPECT_EQ(dialog()->key, "personaError");
    // The list may be loading again after the error, so the row is looked for once the model is
    // ready.
    ASSERT_TRUE(waitUntil([&] { return loaded(); }, 15s));
    EXPECT_TRUE(row("amy"));
    // "Done" clears the model's error.
    app->ui().dialogs().endRequest();
    EXPECT_FALSE(controller().agentsModel().errorMessage());
}

TEST_F(PersonaLibraryProgram, SavingAnEditedBuiltInPersonaStoresANumberedCopy)
{
    RecipeStore *recipes = nullptr;
    openPane();
    recipes = &app->context().teams().recipes;
    // Replaces the bundled personas with a single known one, so the numbering does not depend on
    // what the library ships.
    recipes->replaceBundled({persona("code-reviewer", "Code Reviewer", "Reviewer")});
    ASSERT_TRUE(waitUntil([&] { return row("code-reviewer") != nullptr; }));
    choose(row("code-reviewer")->optionsButton(), "Edit persona");
    PersonaDetailSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The open sheet can be of more than one type, or none. The cast gives null until a
        // persona sheet is there, and the wait goes on until it is also visible.
        sheet = qobject_cast<PersonaDetailSheet *>(view()->openSheet().data());
        return sheet && sheet->isVisible();
    }));
    // Saved without any change to its fields; that is already enough to store a copy.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view()->openSheet(); }));
    const QList<AgentRecipe> own = recipes->customPersonas();
    ASSERT_EQ(own.size(), 1);
    // "code-reviewer" belongs to the bundled persona, so the copy takes the next number, 2, and
    // remembers the original in sourceTemplateId.
    EXPECT_EQ(own.first().id, "code-reviewer-2");
    EXPECT_EQ(own.first().sourceTemplateId, "code-reviewer");
    EXPECT_EQ(own.first().origin, AgentRecipe::Origin::User);
    // The built-in persona itself is unchanged and nobody runs as the copy: no restart prompt.
    EXPECT_FALSE(controller().restartPrompt());
}

TEST_F(PersonaLibraryProgram, SavingAPersonaWithTwoOnlineSeatsAsksToRestartThem)
{
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents
        << agentRow("rev-1", "Rev One", "claude") << agentRow("rev-2", "Rev Two", "claude");
    goOnline({"zed", "rev-1", "rev-2"});
    openPane();
    RecipeStore &recipes = app->context().teams().recipes;
    AgentRecipe mine = persona("reviewer", "Reviewer", "Reviewer");
    mine.origin = AgentRecipe::Origin::User;
    // The persona is saved before its seats are set. Each seat ties the persona to an agent_id in
    // one room, and the two rooms here give two seats.
    recipes.saveCustom(mine);
    recipes.setSeat("reviewer", "room-a", "rev-1");
    recipes.setSeat("reviewer", "room-b", "rev-2");
    // The row shows up before its seats need be joined to it, and the restart question depends on
    // them, so both are waited for.
    ASSERT_TRUE(waitUntil([&] {
        PersonaLibraryRow *r = row("reviewer");
        return r && r->entry().seats.size() == 2;
    }));
    QList<RemoteAgentAction> posted;
    // Observing starts before the sheet is opened, so no posted action can be missed. The callback
    // is tied to the pane and collects into a local list.
    app->context().notificationHub().observe(
        ShellNotification::remoteAgentAction, view(), [&](const QVariant &payload) {
            if (const auto action = RemoteAgentAction::fromPayload(payload))
                posted << *action;
        });
    choose(row("reviewer")->optionsButton(), "Edit persona");
    PersonaDetailSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<PersonaDetailSheet *>(view()->openSheet().data());
        return sheet && sheet->isVisible();
    }));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }));
    EXPECT_EQ(dialog()->key, "restartPersonaSeats");
    EXPECT_EQ(dialog()->primary.title, "Restart 2 agents");
    shoot("restart-dialog");
    dialog()->primary.perform(QString());
    app->ui().dialogs().endRequest();
    // Checked without waiting: the actions must have been posted by the time perform() returns.
    // The check stops the test if the count is wrong, because at(1) below needs two elements.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.at(0).agent.agentId, "rev-1");
    EXPECT_EQ(posted.at(1).agent.agentId, "rev-2");
    EXPECT_EQ(posted.at(0).action, RemoteAgentAction::Action::Restart);
    EXPECT_FALSE(controller().restartPrompt());
}

TEST_F(PersonaLibraryProgram, RemovingACustomPersonaAsksWithItsSentence)
{
    openPane();
    RecipeStore &recipes = app->context().teams().recipes;
    AgentRecipe mine = persona("scribe", "Scribe", "Notes");
    mine.origin = AgentRecipe::Origin::User;
    recipes.saveCustom(mine);
    ASSERT_TRUE(waitUntil([&] { return row("scribe") != nullptr; }));
    choose(row("scribe")->optionsButton(), "Remove from library");
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }));
    EXPECT_EQ(dialog()->key, "removePersona");
    EXPECT_EQ(dialog()->title, "Remove “Scribe”?");
    // The first sentence depends on the seats. This persona has none, so the text says that no
    // agent runs as it.
    EXPECT_EQ(dialog()->body,
              "No agent is running as “Scribe”. It stops being offered when you "
              "cast a team.");
    shoot("remove-dialog");
    dialog()->primary.perform(QString());
    app->ui().dialogs().endRequest();
    // Saving and removing both reach the list through the store's changes, so the row's
    // disappearance is waited for like its arrival.
    ASSERT_TRUE(waitUntil([&] { return row("scribe") == nullptr; }));
}

TEST_F(PersonaLibraryProgram, AnEmptyListWithoutASearchSaysNobodyHereYet)
{
    // Done before the pane opens, so the first load brings no agents. The host still lists "zed",
    // but without an agent row it counts for nothing, and the tab reads "Working, 0".
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents.clear();
    openPane();
    // Nobody works: the Working tab lists no one.
    QTest::mouseClick(view()->findChild<QAbstractButton *>("settings.agents.filter.working"),
                      Qt::LeftButton);
    // The library's personas are still listed under "All"; the list becomes empty because of the
    // tab, not for want of entries.
    ASSERT_TRUE(waitUntil([&] { return view()->rows().isEmpty(); }));
    EXPECT_TRUE(view()->emptyText()->isVisible());
    // No search text is set, so the wording differs from the one that quotes what was typed.
    EXPECT_EQ(view()->emptyText()->text(), "Nobody here yet.");
    EXPECT_EQ(view()->statusTabs()->tab(1)->accessibleName(), "Working, 0");
    EXPECT_FALSE(view()->inspector()->isVisible());
    shoot("empty");
}

TEST_F(PersonaLibraryProgram, SharingACustomPersonaTellsItWasSubmitted)
{
    openPane();
    AgentRecipe mine = persona("scribe", "Scribe", "Notes");
    mine.origin = AgentRecipe::Origin::User;
    app->context().teams().recipes.saveCustom(mine);
    ASSERT_TRUE(waitUntil([&] { return row("scribe") != nullptr; }));
    choose(row("scribe")->optionsButton(), "Share with the community");
    ASSERT_TRUE(waitUntil([&] { return dialog().has_value(); }, 15s));
    EXPECT_EQ(dialog()->key, "communityShare");
    EXPECT_EQ(dialog()->title, "Shared with the community");
    EXPECT_EQ(dialog()->body, "“Scribe” was submitted for review.");
    // A single submission, counted at the server. The dialog comes up after the reply, so the
    // request is already recorded here.
    EXPECT_EQ(cloud->countReceived("POST", "/api/community/personas"), 1);
    app->ui().dialogs().endRequest();
    // Ending the request must also clear the controller's notice, which is what brought the dialog
    // up.
    EXPECT_FALSE(controller().shareNotice());
}

TEST_F(PersonaLibraryProgram, AgentOnATeamOpensTheTeams)
{
    openPane();
    choose(view()->addButton(), "Agent on a team…");
    // The pane only hands over to the Teams destination here; no sheet is opened in Settings.
    EXPECT_EQ(app->router().selection(), AppDestination::Team);
}

TEST_F(PersonaLibraryProgram, EditAgentAndPlainAgentOpenTheAgentEditor)
{
    openPane();
    choose(row("amy")->optionsButton(), "Edit agent");
    AgentEditor *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = qobject_cast<AgentEditor *>(view()->openSheet().data());
        return editor && editor->isVisible();
    }));
    // The value is an optional inside an optional. The outer one says whether the editor is open,
    // the inner one which agent it edits; here both are filled, with the row's agent.
    EXPECT_EQ(controller().agentEditor(),
              std::optional(std::optional(row("amy")->entry().agent.value())));
    editor->reject();
    // The sheet and the controller's state must both be cleared before the editor is opened again,
    // or the wait below could find the first editor.
    ASSERT_TRUE(waitUntil([&] { return !controller().agentEditor() && !view()->openSheet(); }));
    choose(view()->addButton(), "Plain agent");
    ASSERT_TRUE(waitUntil([&] {
        editor = qobject_cast<AgentEditor *>(view()->openSheet().data());
        return editor && editor->isVisible();
    }));
    // A new agent: the editor open on no row.
    ASSERT_TRUE(controller().agentEditor());
    EXPECT_FALSE(controller().agentEditor()->has_value());
    editor->reject();
}

TEST_F(PersonaLibraryProgram, APlainAgentOnOllamaListsWhatTheOllamaProgramFindsAtThePersonsAddress)
{
    // The runtime answers only at the address the person chose in the settings.
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    TestSupport::FakeCliFolder fake;
    // The scripted answers of the `ollama` program: the address it responds at, a table with a
    // heading and two models, and the abilities of each model. The doubled backslashes keep an
    // answer on one line of the script, while the plain \n ends an entry.
    fake.setScenario("ollama",
                     "ollama.host = http://127.0.0.1:18434\n"
                     "ollama.list = NAME  ID\\nqwen3:8b  a1\\nllava:7b  b2\\n\n"
                     "ollama.show.qwen3:8b = Capabilities\\n  tools\\n\n"
                     "ollama.show.llava:7b = Capabilities\\n  vision\\n\n");
    {
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::ollamaBaseURLKey, "http://127.0.0.1:18434");
        stored.sync();
    }
    openPane();
    choose(view()->addButton(), "Plain agent");
    AgentEditor *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = qobject_cast<AgentEditor *>(view()->openSheet().data());
        return editor && editor->isVisible();
    }));
    editor->backendMenu()->setFocus();
    // Typing selects the entry by its text, as on a focused combo box. The next check is on the
    // entry's data, which the editor works with, and stops the test if another backend was chosen.
    QTest::keyClicks(editor->backendMenu(), "Ollama");
    ASSERT_EQ(editor->backendMenu()->currentData().toString(), "ollama");
    ASSERT_TRUE(waitUntil([&] { return !editor->ollamaLoading(); }, TestSupport::programBound));
    // Only the model that can use tools or reason, from the runtime at that address.
    EXPECT_EQ(editor->ollamaModels(), QStringList {"qwen3:8b"});
    editor->reject();

    // No on-device model can run here: the local coordinator is not offered.
    bool listed = true;
    // Armed before the click for the same reason as in choose(), though here the menu is only read
    // and then closed.
    QTimer::singleShot(200, window(), [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        listed = false;
        for (QAction *action : menu->actions())
            listed |= action->text() == "Create Local Coordinator…";
        menu->close();
    });
    QTest::mouseClick(view()->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget(); }));
    EXPECT_FALSE(listed);
}

} // namespace persona_library_program_test
