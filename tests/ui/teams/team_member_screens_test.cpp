// A saved team's member rows in the running program against the stand-in: a member's "…" menu
// opened with a click, and "Make … the lead" on a persona whose model is two steps behind, which
// asks first: "Cancel" keeps the lead, the confirming button changes it. With
// TALLOWIN_SCREENSHOT_DIR set it saves the open menu and the lead confirmation in both schemes.
#include "app/app_context.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/page/team_detail_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace team_member_screens_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// Builds a Claude persona whose model family decides its version: with a family the version is
// "latest", without one it stays empty. So Bo ("sonnet") follows the latest of a family, while Ada
// (std::nullopt) is tied to "claude-opus-5" alone.
AgentRecipe persona(const QString &id, const QString &name, const QString &role,
                    const QString &model, std::optional<QString> family, int avatar,
                    const QString &colour)
{
    AgentRecipe recipe {.id = id, .name = name, .role = role, .avatar = avatar, .colorHex = colour};
    recipe.model.prefers = model;
    recipe.model.family = family;
    recipe.model.version = family ? std::optional<QString>("latest") : std::nullopt;
    recipe.reasoningEffort = QStringLiteral("high");
    recipe.kind = QStringLiteral("claude");
    return recipe;
}

} // namespace

// Each test starts on the detail page of a fresh Night Shift, led by Cy with Ada and Bo as
// members. The tests act through real clicks, then read the outcome back from the recipe store.
class TeamMemberScreens : public TestSupport::ProgramTest
{
protected:
    // The steps depend on each other: cloud, program, personas, teams, then navigation.
    // ASSERT_NO_FATAL_FAILURE wraps the helpers because a fatal failure inside one returns only
    // from that helper, and SetUp would otherwise carry on without a running program.
    void SetUp() override
    {
        // Fake coding tools on the login shell's PATH: the program goes past its setup.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        window = app->dashboardIfOpen();
        ASSERT_TRUE(window);
        window->resize(1180, 820);
        RecipeStore &recipes = app->context().teams().recipes;
        // The personas are saved before createTeam, which refers to them by id.
        recipes.saveCustom(
            persona("cy", "Cy", "Coordinator", "claude-fable-5-1", "fable", 1, "#7C3AED"));
        recipes.saveCustom(
            persona("ada", "Ada", "Code reviewer", "claude-opus-5", std::nullopt, 2, "#0A84FF"));
        recipes.saveCustom(
            persona("bo", "Bo", "Release notes", "claude-sonnet-5", "sonnet", 3, "#30D158"));
        // The store picks the team's id, so it is kept for building the widget names and for
        // finding the team again.
        const std::optional<QString> made = recipes.createTeam("Night Shift", "cy", {"ada", "bo"});
        ASSERT_TRUE(made);
        teamId = *made;
        // A second team exists so that Night Shift is not the only one when the menu entry "Copy
        // to another team" is looked for.
        ASSERT_TRUE(recipes.createTeam("Day Shift", "cy", {}));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The sidebar's "Teams", then the team's card on the teams home.
        for (const QString &name :
             {QStringLiteral("nav.teams"), "teamsHome.team." + accessibilitySlug(teamId)}) {
            // Reset for each name and looked up again on every poll, since the team's card may
            // only come into being after the click on "Teams".
            QAbstractButton *button = nullptr;
            ASSERT_TRUE(waitUntil(
                [&] {
                    button = window->findChild<QAbstractButton *>(name);
                    return button && button->isVisible();
                },
                60s))
                << name.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return view() && view()->isVisible(); }, 30s));
    }

    TeamDetailView *view() const { return window->findChild<TeamDetailView *>(); }
    // Reads the lead from the store rather than from the page, so a check on it proves that the
    // change was saved. It is empty when the team is not found.
    QString lead() const
    {
        for (const SavedTeam &team : app->context().teams().recipes.savedTeams())
            if (team.id == teamId)
                return team.leadRecipeId;
        return {};
    }
    template<typename T> T *child(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    void shoot(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window,
                                             [](const QWidget *) { return false; });
    }
    // Opens the member's menu with a click and hands it to `inside` while it is open.
    void withMenu(const QString &memberId, const std::function<void(QMenu *)> &inside)
    {
        QToolButton *button = child<QToolButton>(teamMemberMenuID(teamId, memberId));
        ASSERT_TRUE(button);
        bool ran = false;
        // The timer is armed before the click because an open menu can hold the click in its own
        // event loop; code after the click would then run only once the menu had closed. For the
        // same reason `inside` has to choose an entry or close the menu.
        QTimer::singleShot(200, window, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Set before the menu is checked, so a menu that did not open fails on that check
            // alone and not on the wait below as well.
            ran = true;
            EXPECT_TRUE(menu);
            if (menu)
                inside(menu);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // When the click returns at once, this wait is what keeps events running until the timer
        // has fired.
        EXPECT_TRUE(waitUntil([&] { return ran; }, 5s));
    }
    // Matches the whole text exactly and gives null when no action has it.
    static QAction *actionNamed(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    static void choose(QMenu *menu, const QString &text)
    {
        QAction *action = actionNamed(menu, text);
        ASSERT_TRUE(action) << text.toStdString();
        // Clicks the middle of the entry's rectangle instead of triggering the action, so the menu
        // handles the choice and closes as it does for a person.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Constructed with the fixture, so the fake tools are in place before SetUp starts the
    // program.
    TestSupport::FakeCliFolder cli;
    QPointer<DashboardWindow> window;
    QString teamId;
};

TEST_F(TeamMemberScreens, AMembersMenuOffersWhatTheMemberMayDo)
{
    QStringList shown;
    withMenu("bo", [&](QMenu *menu) {
        // Separators are left out so that last() below is the last real entry.
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                shown << action->text();
        shoot("b-member-menu");
        // Nothing is chosen here, so the menu has to be closed by hand to let the click that
        // opened it finish.
        menu->close();
    });
    EXPECT_TRUE(shown.contains("Edit…"));
    EXPECT_TRUE(shown.contains("Make Bo the lead"));
    EXPECT_TRUE(shown.contains("Copy to another team"));
    EXPECT_EQ(shown.last(), "Remove from team");
}

TEST_F(TeamMemberScreens, AWeakLeadAsksFirstAndOnlyTheConfirmingButtonChangesTheLead)
{
    withMenu("bo", [&](QMenu *menu) { choose(menu, "Make Bo the lead"); });
    const QString card = dialogID("leadBelowFrontier", "card");
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget *shown = child<QWidget>(card);
            return shown && shown->isVisible();
        },
        5s));
    // Still Cy while the question is open: choosing the entry alone must not save anything.
    EXPECT_EQ(lead(), "cy");
    shoot("b-lead-confirmation");

    QTest::mouseClick(child<QAbstractButton>(dialogID("leadBelowFrontier", "cancel")),
                      Qt::LeftButton);
    EXPECT_TRUE(waitUntil(
        [&] {
            // The dialog may be hidden or destroyed when it closes; either counts as gone.
            QWidget *shown = child<QWidget>(card);
            return !shown || !shown->isVisible();
        },
        5s));
    EXPECT_EQ(lead(), "cy") << "cancelling keeps the lead";

    // The same choice is made again from a newly opened menu, which also shows that cancelling
    // does not stop the question from being asked a second time.
    withMenu("bo", [&](QMenu *menu) { choose(menu, "Make Bo the lead"); });
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget *shown = child<QWidget>(card);
            return shown && shown->isVisible();
        },
        5s));
    QTest::mouseClick(child<QAbstractButton>(dialogID("leadBelowFrontier", "primary")),
                      Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return lead() == "bo"; }, 5s));
}

// Ada's model is "claude-opus-5" with no family, and her choice takes effect directly. The lead is
// awaited first, so by the time the card is looked for the choice has been carried out; a card
// that was never built or is hidden both pass.
TEST_F(TeamMemberScreens, AStrongLeadIsMadeWithoutAQuestion)
{
    withMenu("ada", [&](QMenu *menu) { choose(menu, "Make Ada the lead"); });
    EXPECT_TRUE(waitUntil([&] { return lead() == "ada"; }, 5s));
    QWidget *card = child<QWidget>(dialogID("leadBelowFrontier", "card"));
    EXPECT_TRUE(!card || !card->isVisible());
}

} // namespace team_member_screens_test
