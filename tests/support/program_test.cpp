#include "program_test.h"

#include "cloud_state.h"
#include "foundation/user_defaults.h"
#include "published_steps.h"
#include "started_program.h"
#include "state_file.h"
#include "test_environment.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/first_run_gate.h"

#include <QUuid>

#include <chrono>

namespace TestSupport {

using namespace std::chrono_literals;

void ProgramTest::openKeptCloud(ManualClock *clock)
{
    auto server = std::make_unique<LocalCloud::LocalCloudServer>(clock);
    server->recordRequests();
    LocalCloud::StateFile::Opened opened
        = LocalCloud::StateFile::open(testHome() + QStringLiteral("/local-cloud/state.sqlite"));
    ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
    server->state().keepIn(std::move(opened.file));
    // Read after keepIn, so the port is that of the state now in use; a base URL without a port
    // gives 0.
    ASSERT_TRUE(server->listen(quint16(server->state().baseUrl.port(0))));
    // Handed over only once it listens: a failed assertion above leaves `cloud` as it was.
    cloud = std::move(server);
}

void ProgramTest::restartCloud()
{
    // The old server goes first, so that two never hold the state file at once.
    cloud.reset();
    ASSERT_NO_FATAL_FAILURE(openKeptCloud(m_cloudClock));
}

void ProgramTest::startCloud(const Cloud &options)
{
    m_cloudClock = options.clock;
    if (options.kept)
        ASSERT_NO_FATAL_FAILURE(openKeptCloud(options.clock));
    else
        cloud = LocalCloud::LocalCloudServer::start(options.clock);
    ASSERT_TRUE(cloud);
    // Without seeding, `ws` is emptied so that no id from an earlier start lingers.
    if (options.seeded)
        ws = seedSelectedWorkspace(*cloud, options.agents);
    else
        ws.clear();
    switch (options.welcome) {
    case Welcome::Ahead:
        break;
    case Welcome::AheadWithoutTools:
        ASSERT_TRUE(prepareShellWithoutTools());
        break;
    case Welcome::Seen: {
        // Written and synced to disk here, before the program is made.
        UserDefaults stored(testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(FirstRunGate::welcomeSeenKey, true);
        stored.sync();
        break;
    }
    case Welcome::PastWithTools:
        passWelcome();
        break;
    case Welcome::PastWithoutTools:
        ASSERT_TRUE(preparePastWelcome());
        break;
    }
}

void ProgramTest::startProgram(const Start &options)
{
    ASSERT_TRUE(cloud);
    if (!options.role.isEmpty())
        cloud->state().workspace(ws)->roles.insert(LocalCloud::LocalCloudServer::developmentUser.id,
                                                   options.role);
    // One program at a time on the test home: the one running goes before the next is made.
    app.reset();
    const auto prepare = [&options](TallowinApp &made) {
        options.beforeDashboard(made);
        if (options.launched)
            made.launch();
    };
    // Qualified because the member of the same name hides the free function.
    app = TestSupport::startProgram(
        cloud->baseUrl(), options.ownKeyring ? keyringSchema : QString(), options.clock,
        options.recipes, options.loopbackPorts, options.notificationService,
        {.keys = options.keys,
         .instance = options.instance,
         .prepare = prepare,
         .awaitBootstrap = options.awaitBootstrap});
    ASSERT_TRUE(app);
    // Waited for before the published steps are taken out of that workspace.
    if (options.awaitWorkspace)
        ASSERT_TRUE(
            waitUntil([&] { return app->context().selectedWorkspaceId() == ws; }, programBound));
    if (options.stepsTakenOut)
        ASSERT_TRUE(takeOutPublishedSteps(app->context(), *cloud, ws));
    if (options.lookAroundDismissed)
        app->finishSetupEnvironment()->setLookAroundDismissed();
    ASSERT_TRUE(window());
    if (options.awaitSidebar)
        ASSERT_TRUE(
            waitUntil([&] { return window()->findChild<TWDizuriSidebar *>(); }, programBound));
    if (options.size)
        window()->resize(*options.size);
    if (options.active) {
        window()->activateWindow();
        // The bare count is passed as milliseconds, so `programBound` must be in that unit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), int(programBound.count())));
    }
}

SettingsView *ProgramTest::settings() const
{
    // Null without a window, on another kind of detail, or while no settings view is inside it.
    auto *detail
        = window() ? qobject_cast<FeatureDashboardDetail *>(window()->currentDetail()) : nullptr;
    return detail ? detail->findChild<SettingsView *>() : nullptr;
}

QString ProgramTest::ownKeyringSchema()
{
    // Id128 gives 32 hex digits without braces or dashes, new on each call, so tests share no
    // secrets.
    return QStringLiteral("com.tallowin.Test.program.")
        + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace TestSupport
