// The guides, labels and counts of the running program's screens read the workspace they are
// over, in a table of workspaces a person meets on their second day: one that runs no managed
// coordinator (its room's coordinator chosen but never on the roster), one whose team is deployed
// with every agent offline after a restart, and one without a Claude agent. No screen says what
// is not so there.
#include "api/api_client.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "board_objects.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "recipe_records.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "roster.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "teams/team_casting.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/memory/memory_home_view.h"
#include "ui/onboarding/first_run/first_run_cards.h"
#include "ui/onboarding/first_run/first_run_cards_overlay.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/home/teams_home_cards.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/usage/usage_view.h"

#include <QAbstractButton>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace workspace_states_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// Declared ahead because the row type and the fixture need each other: a row holds a function
// taking the fixture, and the fixture takes the row as its parameter.
class WorkspaceStates;

// One workspace and what its screens must say over it.
struct WorkspaceCase
{
    // Doubles as the test's name suffix and as part of the screenshot names, so it has to be
    // unique in the table and use only characters GoogleTest accepts in a test name.
    const char *name;
    // Handed to the local cloud before the program starts, so these are the agents the program
    // finds when it loads the workspace.
    QList<QJsonObject> roster;
    // A team deployed on this computer before the restart, its agents the roster's.
    bool deployed = false;
    // The checks themselves, run by the test body once SetUp has finished. A fatal assertion
    // inside returns from this function only.
    std::function<void(WorkspaceStates &)> reads;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages,
// where it would otherwise dump the struct's bytes.
void PrintTo(const WorkspaceCase &row, std::ostream *out)
{
    *out << row.name;
}

class WorkspaceStates
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<WorkspaceCase>
{
public:
    // The order matters: the cloud gets its agents and the room first, then the program starts
    // against it, and last the roster is awaited, so no check reads a screen before the agents are
    // known.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = GetParam().roster}));
        // The new room's id is kept, since the coordinator record written later is keyed to this
        // room.
        room = cloud->state()
                   .area<LocalCloud::BoardObjects>()
                   .addWorkPackage(cloud->state(), ws, "Landing page")
                   .value("id")
                   .toString();
        // Stays empty for a row that is not deployed, so startProgram is then given no team
        // records at all.
        std::optional<TestSupport::RecipeRecords> recipes;
        if (GetParam().deployed) {
            // The three records describe one team and are tied by the id "web-crew": saved,
            // deployed and current. The deployed agents are fixed as "ada-web" and "bo-web", so a
            // row that sets deployed must carry those two ids in its roster.
            TestSupport::RecipeRecords records;
            const CrewPreset crew = CrewPreset::all().first();
            records.saved = {SavedTeam {.id = "web-crew",
                                        .name = "Web Crew",
                                        .leadRecipeId = "ondrel-managed",
                                        .memberRecipeIds = crew.memberRecipeIds}};
            records.deployed = {DeployedTeam {.id = "web-crew",
                                              .name = "Web Crew",
                                              .leadAgentId = "ada-web",
                                              .agentIds = {"ada-web", "bo-web"}}};
            records.current = QStringLiteral("web-crew");
            recipes = records;
        }
        ASSERT_NO_FATAL_FAILURE(startProgram({.recipes = recipes,
                                              .awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .size = QSize(1080, 720),
                                              .active = true}));
        // A started program may not have its roster yet; without this wait a check could pass or
        // fail on a screen drawn for an empty workspace.
        ASSERT_TRUE(waitUntil([&] { return app->context().realtime().roster().hasLoaded(); }, 60s));
    }

    // The table's functions are not members of the fixture, so they reach the program and its
    // window through these public accessors.
    TallowinApp &program() const { return *app; }
    DashboardWindow *shown() const { return window(); }

    // A click on the sidebar's row, as the person gives it.
    void click(const QString &objectName)
    {
        // The lookup is by object name across the whole window. The assertion leaves only this
        // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE before going on.
        auto *row = window()->findChild<QAbstractButton *>(objectName);
        ASSERT_TRUE(row) << objectName.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }

    // Gives the wanted view inside the detail now shown, or null while there is no detail or
    // another screen is up. Callers poll it, so a null means "not yet" and has to be checked each
    // time.
    template<typename Screen> Screen *screen() const
    {
        QWidget *detail = window()->currentDetail();
        return detail ? detail->findChild<Screen *>() : nullptr;
    }

    // Saves the window in both colour schemes under a name built from the row and the screen, for
    // example "workspace-noManagedCoordinator-memory".
    void picture(const QString &screenName)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                             QStringLiteral("workspace-") + GetParam().name
                                                 + QLatin1Char('-') + screenName,
                                             window(), [](const QWidget *) { return false; });
    }

    // The room's coordinator as "Create your first team" leaves it: the managed coordinator.
    void chooseTheManagedCoordinator()
    {
        const RoomCoordinatorRecord record {.room = room,
                                            .coordinator = "ondrel",
                                            .setAt = "2026-12-29T10:00:00Z",
                                            .setBy = "host-1",
                                            .reason = "user"};
        // The record goes through the program's own signed-in API client as a workspace fact. Its
        // key is encoded as a single path segment, and runTask waits for the answer, so the fact
        // has been answered for before the test opens Memory.
        const auto written = TestSupport::runTask(app->context().signIn().api.send(
            APIRequest::withJson(HTTPMethod::Put,
                                 TallowinKit::workspacePath(ws) + "/facts/"
                                     + TallowinKit::pathSegment(record.factKey()),
                                 QJsonObject {{"value", *record.factValue()}})));
        ASSERT_TRUE(written && *written);
    }

    // Filled in SetUp; empty until the cloud has made the room.
    QString room;
};

TEST_P(WorkspaceStates, EachScreenReadsTheWorkspace)
{
    GetParam().reads(*this);
}

// Rows are filled by position: name, roster, deployed, reads. A field added in the middle of the
// struct shifts the later values in every row.
INSTANTIATE_TEST_SUITE_P(
    Workspaces, WorkspaceStates,
    testing::Values(
        WorkspaceCase {
            "noManagedCoordinator",
            {standInAgentRow("coder", "Coder", "codex")},
            false,
            [](WorkspaceStates &t) {
                // The first team's guide names nobody the workspace does not run.
                FirstDeployNudgeCard *nudge
                    = t.program().dashboardShell()->firstRunCards().nudgeCard();
                ASSERT_TRUE(nudge);
                // The label is polled because its text may settle after the start. Only the ending
                // is compared, so the wording before it can change freely.
                EXPECT_TRUE(waitUntil([&] {
                    return nudge->findChild<TWText *>("firstDeploy.body")
                        ->text()
                        .endsWith("The team’s lead hands out the cards.");
                })) << nudge->findChild<TWText *>("firstDeploy.body")->text().toStdString();
                // Memory: the room's chosen coordinator as not in the workspace, never its id.
                ASSERT_NO_FATAL_FAILURE(t.chooseTheManagedCoordinator());
                // A keyboard shortcut fires only in the active window, so activation is awaited
                // before the keys are sent.
                t.shown()->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(t.shown()));
                QTest::keyClick(t.shown(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
                // The whole row must equal this text, typographic apostrophes included.
                const QString sentence
                    = "Landing page’s coordinator, Ondrel, isn’t in this workspace";
                // Kept outside the polling function so that the failure message and the loop below
                // see the rows of the last poll.
                QStringList shown;
                EXPECT_TRUE(waitUntil(
                    [&] {
                        MemoryHomeView *home = t.screen<MemoryHomeView>();
                        QListView *list = home && home->inspectorView()
                            ? home->inspectorView()->list()
                            : nullptr;
                        // Each poll starts afresh; otherwise rows from earlier polls would pile up
                        // and a sentence since gone would still count.
                        shown.clear();
                        for (int row = 0; list && row < list->model()->rowCount(); ++row)
                            shown << list->model()->index(row, 0).data().toString();
                        return shown.contains(sentence);
                    },
                    TestSupport::programBound))
                    << shown.join(" | ").toStdString();
                // The comparison is case-sensitive, so it catches the lower-case id and not the
                // display name "Ondrel".
                for (const QString &line : shown)
                    EXPECT_FALSE(line.contains("ondrel coordinates")) << line.toStdString();
                t.picture("memory");
            }},
        WorkspaceCase {
            "agentsOfflineAfterARestart",
            {standInAgentRow("ada-web", "Ada", "codex"), standInAgentRow("bo-web", "Bo", "codex")},
            true,
            [](WorkspaceStates &t) {
                // Teams: deployed, not running, beside "0 of 2 online".
                ASSERT_NO_FATAL_FAILURE(t.click("nav.teams"));
                TeamsHomeView *home = nullptr;
                ASSERT_TRUE(waitUntil(
                    [&] {
                        // Searched from the window, not the current detail, so visibility is
                        // checked too: a view can exist before it is shown. The cards are awaited
                        // as well, because the first one is read below.
                        home = t.shown()->findChild<TeamsHomeView *>();
                        return home && home->isVisible() && home->runningCard()->isVisible()
                            && !home->teamCards().isEmpty();
                    },
                    TestSupport::programBound));
                EXPECT_EQ(home->findChild<TWText *>("teamsHome.running.online")->text(),
                          "0 of 2 online");
                EXPECT_EQ(home->findChild<TWText *>("teamsHome.running.badge")->text(),
                          "DEPLOYED · OFFLINE");
                EXPECT_EQ(home->teamCards().first()->content().badgeText(), QString("OFFLINE"));
                // Hidden labels may hold this text; only a visible one would tell the person
                // something untrue.
                for (const TWText *text : home->findChildren<TWText *>())
                    EXPECT_FALSE(text->isVisible() && text->text() == "DEPLOYED & RUNNING");
                t.picture("teams");
            }},
        WorkspaceCase {"noClaudeAgent",
                       {standInAgentRow("human", "You", "human"),
                        standInAgentRow("all", "Everyone", "all"),
                        standInAgentRow("coder", "Coder", "codex")},
                       false,
                       [](WorkspaceStates &t) {
                           // Usage waits for the workspace's own tool, and for no Claude reading.
                           ASSERT_NO_FATAL_FAILURE(t.click("nav.dest.usage"));
                           UsageView *usage = nullptr;
                           ASSERT_TRUE(waitUntil(
                               [&] {
                                   usage = t.screen<UsageView>();
                                   return usage && usage->emptyState()->isVisible();
                               },
                               TestSupport::programBound));
                           // The whole list is compared: of the three roster rows only the "codex"
                           // one yields a provider, while "human" and "all" add none.
                           EXPECT_EQ(usage->placeholderProviders(), QStringList {"OpenAI Codex"});
                           t.picture("usage");
                       }}),
    [](const testing::TestParamInfo<WorkspaceCase> &info) { return std::string(info.param.name); });

} // namespace workspace_states_program_test
