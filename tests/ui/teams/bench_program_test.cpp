// The bench over the running program's stores against the stand-in: the program's library fills
// it, its roster's managed coordinator is offered as lead, its CLI readiness grades the
// rows, and the grouping is kept in the program's settings. With TALLOWIN_SCREENSHOT_DIR set it
// saves the bench in the program's theme.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screen_cuts.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/bench/bench_compare_view.h"
#include "ui/teams/bench/managed_seat_row.h"
#include "ui/teams/bench/team_bench_strip.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace bench_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

class BenchInProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = {{{"id", "agt_tallowin"},
                                                        {"agent_id", "tallowin"},
                                                        {"display_name", "Tallowin"},
                                                        {"kind", "tallowin"},
                                                        {"avatar_color", "#3B82F6"},
                                                        {"created_at", "2026-03-01T12:00:00Z"}}}}));
        startProgram();
    }

    void TearDown() override
    {
        // The strip holds on to the program's recipes, roster and settings, so it has to go before
        // the base class takes the program down.
        strip.reset();
        ProgramTest::TearDown();
    }

    RecipeStore &recipes() { return app->context().teams().recipes; }
    WorkspaceRosterStore &roster() { return app->context().realtime().roster(); }

    // It has no parent widget, so the fixture owns it.
    std::unique_ptr<TeamBenchStrip> strip;
};

TEST_F(BenchInProgram, RanksByTheProgramsTeamsAndOffersItsManagedCoordinator)
{
    const QList<AgentRecipe> bundled = bundledPersonas();
    // One persona leads and another is the member, so both indexes below must exist.
    ASSERT_GE(bundled.size(), 2);
    // The team holds its own copies of its personas; the bench draws on the library.
    const std::optional<QString> made
        = recipes().createTeam("Night Shift", bundled.at(0).id, {bundled.at(1).id});
    ASSERT_TRUE(made);
    // Finds the team again among the saved ones, since createTeam gives back only its id. The ids
    // of its lead and member are then read from this saved form and not assumed to be the bundled
    // ones.
    const std::optional<SavedTeam> team = [&]() -> std::optional<SavedTeam> {
        for (const SavedTeam &saved : recipes().savedTeams()) {
            if (saved.id == *made)
                return saved;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(team);
    const QList<AgentRecipe> library
        = recipes().benchBuiltInPersonas() + recipes().unusedPersonas();
    // With an empty library the checks on the ranked candidates would pass without testing
    // anything.
    ASSERT_FALSE(library.isEmpty());

    strip = std::make_unique<TeamBenchStrip>(team->id, recipes(), roster(),
                                             app->context().defaults());
    strip->setTeam(*team);
    strip->setLibrary(library);
    const CLIReadinessStore &readiness = app->context().terminals().cliReadiness;
    strip->setReadiness(readiness.readiness(), readiness.models());
    strip->setLeadWithManagedOffered(true);
    strip->resize(980, 760);
    strip->show();

    // The whole library stays on the bench: the team's copies have ids of their own, so no library
    // persona counts as already seated. The loop below confirms this for each candidate.
    EXPECT_EQ(strip->rankedCandidates().size(), library.size());
    for (const AgentRecipe &candidate : strip->rankedCandidates()) {
        EXPECT_NE(candidate.id, team->leadRecipeId);
        EXPECT_FALSE(team->memberRecipeIds.contains(candidate.id));
    }
    // The row depends on the coordinator being in the roster, which the program loads from the
    // cloud in its own time.
    ASSERT_TRUE(waitUntil([&] { return strip->managedSeatRow() != nullptr; }, 20s));
    QSignalSpy asked(strip.get(), &TeamBenchStrip::leadWithManagedRequested);
    QTest::mouseClick(strip->managedSeatRow()->makeLeadButton(), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1);

    // The grouping is the program's setting.
    QTest::mouseClick(strip->findChild<QAbstractButton *>("team." + accessibilitySlug(team->id)
                                                          + ".bench.groupBy.readyHere"),
                      Qt::LeftButton);
    // Read from the program's settings and not from the strip, which proves that the click was
    // stored there.
    EXPECT_EQ(app->context().defaults().stringValue(TeamBenchStrip::schemeKey), "readyHere");

    // Opens the contract of the first row so that the picture shows one.
    strip->compareView()->toggleExpanded(strip->compareView()->shownOrder().value(0));
    TestSupport::saveInBothSchemes(app->ui().theme(), "c-program-bench", [&](ColorScheme) {
        TestSupport::processEventsFor(100ms);
        // The size hint is right only once the new colours and the layout have settled, and the
        // resize then needs a pause of its own before the grab.
        strip->resize(980, strip->sizeHint().height());
        TestSupport::processEventsFor(100ms);
        return strip->grab();
    });
}

// A team's page at the window's default size and at 1280x720 with its starters open: nothing
// runs under the About panel or past the window, and each of the starters' text columns shown
// gets room to be read (the others wait for a wider window).
using TeamPageInProgram = TestSupport::ProgramTest;

TEST_F(TeamPageInProgram, ItsStartersShowWholeAtTheDefaultSize)
{
    ASSERT_NO_FATAL_FAILURE(startCloud());
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                          .lookAroundDismissed = true,
                                          .awaitSidebar = true,
                                          .size = DashboardWindow::defaultSize}));
    // The team below takes the first three of these: one lead and two members.
    const QList<AgentRecipe> bundled = bundledPersonas();
    const std::optional<QString> made = app->context().teams().recipes.createTeam(
        "Night Shift", bundled.at(0).id, {bundled.at(1).id, bundled.at(2).id});
    ASSERT_TRUE(made);
    app->router().manageTeam(*made);
    QAbstractButton *starters = nullptr;
    // The button is looked up again on each try, because the page may not be built yet when the
    // router returns.
    ASSERT_TRUE(waitUntil([&] {
        starters = window()->findChild<QAbstractButton *>("team.starters");
        return starters && starters->isVisible();
    }));
    // The button toggles, so clicking it while the starters are already open would close them.
    if (!starters->isChecked())
        QTest::mouseClick(starters, Qt::LeftButton);
    BenchCompareView *compare = nullptr;
    // Waiting for rows as well as for the view matters: with no rows the width check below would
    // find no starters' texts to measure.
    ASSERT_TRUE(waitUntil([&] {
        compare = window()->findChild<BenchCompareView *>();
        return compare && compare->isVisible() && !compare->shownOrder().isEmpty();
    }));
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1280, 720)}) {
        window()->resize(size);
        // A resize request need not take effect at once, so the size itself is part of what is
        // waited for before anything is measured.
        ASSERT_TRUE(
            TestSupport::waitForSettledLayout(window(), [&] { return window()->size() == size; }));
        const QStringList cuts = TestSupport::screenCuts(window());
        EXPECT_TRUE(cuts.isEmpty()) << size.width() << "x" << size.height() << ":\n"
                                    << cuts.join(QStringLiteral("\n")).toStdString();
        // Only visible texts that wrap are measured. Columns that a narrow window hides are
        // skipped, and texts on a single line have no reading width to keep.
        for (TWText *text : compare->findChildren<TWText *>())
            if (text->isVisible() && text->wordWrap())
                EXPECT_GE(text->width(), BenchCompareView::textColumnWidth)
                    << size.width() << "x" << size.height() << ": \"" << text->text().toStdString()
                    << "\" in a column " << text->width() << " wide";
    }
}

} // namespace bench_program_test
