// The persona and team library in the running program against the stand-in: a library seeded
// in the recipes folder seats a persona on a signed-out Claude, which raises the dashboard's
// sign-in offer, and a persona the person saves reaches the client state the stand-in keeps.
// "/" in the Lobby's composer offers the built-in Steps lists and opens the editor sheet for a
// new one. With TALLOWIN_SCREENSHOT_DIR set, it saves the dashboard with the offer, and the
// Lobby with its Steps card and with the editor over it, in both schemes.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "client_state_copies.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/discussion_view.h"
#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/recipe_editor_sheet.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace teams_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// SetUp prepares the cloud, the fake tools and the recipes folder but does not start the program.
// Each test calls startProgram itself, so the program finds all of it in place at launch.
class TeamsProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // Past the welcome pages, with the fake CLIs on the login shell's PATH.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // Has to come before startProgram, so that the first probe already finds Claude signed
        // out.
        cli.setScenario("claude", "auth = signed-out");
        // The reviewer (a Claude persona) holds a seat in a room.
        const QString folder = TestSupport::testHome() + "/.local/share/Tallowin/recipes";
        // QFile::open creates a missing file but not a missing folder, so the path is made first.
        QDir().mkpath(folder);
        QFile seats(folder + "/seats.json");
        ASSERT_TRUE(seats.open(QIODevice::WriteOnly));
        // The key joins "reviewer", the id of a bundled persona, and "room-1" with the control
        // character U+001F. The file is flushed and closed when seats goes out of scope at the end
        // of SetUp, before a test body can start the program.
        seats.write(
            QJsonDocument(QJsonObject {{"schemaVersion", 1},
                                       {"bindings",
                                        QJsonObject {{QString("reviewer") + QChar(0x1F) + "room-1",
                                                      "verity"}}}})
                .toJson());
    }

    TestSupport::FakeCliFolder cli;
};

TEST_F(TeamsProgram, ASeatedPersonaOnASignedOutToolRaisesTheSignInOffer)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    window->resize(1180, 800);
    // Shows that the seeded file was read as one seat; without it the wait for the offer further
    // down would fail with no hint of the cause.
    ASSERT_EQ(app->context().teams().recipes.seatedPersonas().size(), 1);

    CLISignInOffer *offer = app->signInOffer();
    ASSERT_TRUE(offer);
    const CLIReadinessStore &readiness = app->context().terminals().cliReadiness;
    // Until the first probe is done, the readiness table says nothing about Claude, so the test
    // waits before reading it. The offer follows in its own time and gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return readiness.hasProbed(); }, 60s));
    EXPECT_EQ(readiness.readiness().value("claude"), CLIReadiness::SignedOut);
    ASSERT_TRUE(waitUntil([&] { return offer->offer() == QStringLiteral("claude"); }, 60s));
    ASSERT_TRUE(offer->sheet());
    // The predicate accepts the offer's sheet alone among the top-level widgets.
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), "persona-sign-in-offer", window,
        [offer](const QWidget *top) { return top == offer->sheet(); });
}

TEST_F(TeamsProgram, ASavedPersonaReachesTheClientState)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ClientStateSync &state = app->context().shell().clientState;
    // Waits until the client state may push before the persona is saved, so that the flush below
    // has something it is allowed to send.
    ASSERT_TRUE(waitUntil([&] { return state.mayPush(); }, TestSupport::programBound));

    // Copies a bundled persona and gives it a new id, which makes it a separate custom entry. The
    // lookup is dereferenced directly, so the bundled personas must contain "reviewer".
    AgentRecipe mine = *findRecipe("reviewer", bundledPersonas());
    mine.id = "my-reviewer";
    mine.name = "Rhea";
    app->context().teams().recipes.saveCustom(mine);
    bool flushed = false;
    // The lambda is kept in a named variable because the coroutine reaches its captures through
    // the lambda object after co_await resumes; a temporary would be gone by then. The flush has
    // 30 s of its own, inside the 40 s the test waits for the flag.
    auto flush = [&]() -> QCoro::Task<> {
        co_await state.flushPush(30s);
        flushed = true;
    };
    auto running = flush();
    ASSERT_TRUE(waitUntil([&] { return flushed; }, 40s));

    const auto &byUser = cloud->state().area<LocalCloud::ClientStateCopies>().stateByUser;
    ASSERT_FALSE(byUser.isEmpty());
    // Takes the first entry of the first user. The check looks for the library file's path in the
    // pushed bytes, and a failure prints their first 400.
    const QByteArray pushed = byUser.cbegin()->cbegin().value();
    EXPECT_TRUE(pushed.contains("recipes/custom.json")) << pushed.left(400).toStdString();
}

TEST_F(TeamsProgram, TheLobbyComposerOffersTheBuiltInStepsAndOpensTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    window->resize(760, 720);
    auto *screen = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(screen);
    ComposerWidget *composer = screen->composer();
    ComposerTextEdit *input = composer->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("/"));
    // Hidden rows stay among the children, so only visible ones count. The prefix ends in a dot,
    // which leaves out the "composer.recipeCreate" button. Sorting makes the result independent of
    // the order of the children.
    const auto offered = [&] {
        QStringList names;
        for (QWidget *row : composer->findChildren<QWidget *>()) {
            if (row->objectName().startsWith("composer.recipe.") && row->isVisible())
                names << row->objectName();
        }
        names.sort();
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return offered().size() == 2; }));
    EXPECT_EQ(offered(),
              (QStringList {"composer.recipe.bugfix-fast", "composer.recipe.standard-ticket"}));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "lobby-composer-steps", window,
                                         [](const QWidget *) { return false; });

    auto *create = composer->findChild<QAbstractButton *>("composer.recipeCreate");
    ASSERT_TRUE(create);
    QTest::mouseClick(create, Qt::LeftButton);
    // A QPointer turns null when the sheet is deleted; the wait after the cancel click depends on
    // that.
    QPointer<RecipeEditorSheet> sheet;
    ASSERT_TRUE(waitUntil([&] {
        // The sheet is a window of its own, so it is looked for among the application's top-level
        // widgets.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *open = qobject_cast<RecipeEditorSheet *>(top); open && open->isVisible())
                sheet = open;
        }
        return !sheet.isNull();
    }));
    EXPECT_TRUE(sheet->windowModality() == Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), window);
    auto *name = sheet->findChild<QLineEdit *>("recipes.editor.name");
    name->setFocus();
    // Selects whatever the field holds, so that typing replaces it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Caf"));
    // A letter outside ASCII comes as the key's text.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(name, &accented);
    // "Café" breaks the rule with both its capital and its accented letter, and the message
    // appears without any attempt to save.
    EXPECT_EQ(sheet->findChild<QLabel *>("recipes.editor.message")->text(),
              "The slash name must be lowercase letters, numbers, or dashes.");
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), "lobby-steps-editor", window,
        [&sheet](const QWidget *top) { return top == sheet.data(); });
    QTest::mouseClick(sheet->findChild<QAbstractButton *>("recipes.editor.cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    // Cancelling must also end the composer's own creating state, not just close the sheet.
    EXPECT_FALSE(composer->model().creatingRecipe());
}

} // namespace teams_program_test
