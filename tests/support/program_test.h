#pragma once

#include "app/app_context.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "recipe_records.h"
#include "task_runner.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace TestSupport {

// The running program against a fresh stand-in, started as `scripts/run` starts it from the
// build tree, in the set-up most program tests share: the stand-in with the development user's
// workspace "Harbour" selected in the test home, the welcome past, then the program and its
// window. A test with an unusual set-up takes the options; what it seeds between the stand-in
// and the program goes between `startCloud` and `startProgram`, and a second `startProgram`
// runs the program again on the same test home. Wrap both in ASSERT_NO_FATAL_FAILURE: a stand-in
// or program that does not come up ends the test there.
class ProgramTest : public testing::Test
{
public:
    // How far the test home is past the welcome pages.
    enum class Welcome {
        // Nothing stored: the program opens on the welcome.
        Ahead,
        // Nothing stored, with bash whose profile leaves no coding tool on its PATH.
        AheadWithoutTools,
        // Only marked seen: the login shell and its PATH are the test's.
        Seen,
        // Seen, with bash as the login shell, which finds the coding tools on the test's PATH
        // (a `FakeCliFolder` puts the fake ones there).
        PastWithTools,
        // Seen, with bash whose profile leaves no coding tool on its PATH.
        PastWithoutTools,
    };

    struct Cloud
    {
        // The workspace "Harbour" made and selected (false: the development user has no
        // workspace, nothing is selected, and `ws` is empty).
        bool seeded = true;
        // The rows on the workspace's roster.
        QList<QJsonObject> agents;
        // The stand-in's time (none: the wall clock).
        ManualClock *clock = nullptr;
        Welcome welcome = Welcome::PastWithoutTools;
        // The stand-in keeps its state in a file of the test home, as the program
        // tallowin-local-cloud does, so that `restartCloud` opens it again on that state.
        bool kept = false;
    };

    struct Start
    {
        // The development user's role in the workspace (empty: as seeded, its owner).
        QString role;
        // The program's keyring items under this test's own schema, so that a sign-out or purge
        // leaves those of the tests running beside it alone (false: the program's own).
        bool ownKeyring = false;
        // The program's time (none: the wall clock); keep it moving while the program starts.
        ManualClock *clock = nullptr;
        // Makes the persona and team store (empty: the program's own).
        std::optional<RecipeRecords> recipes;
        std::optional<AppContext::Environment::LoopbackPorts> loopbackPorts;
        // The desktop notification service's name on the test bus (empty: the standard one).
        QString notificationService;
        // The single running copy's socket the program answers on (none: it keeps none).
        SingleInstance *instance = nullptr;
        // Done to the made program before its dashboard opens (a chrome of the test's, say).
        std::function<void(TallowinApp &)> beforeDashboard = [](TallowinApp &) {};
        // Launched as main() launches it (its tray, its launch check, its single copy's quit and
        // links) before its dashboard opens, after `beforeDashboard`.
        bool launched = false;
        // Application keys besides the stand-in's address (a publishable key, a website host).
        QHash<QString, QString> keys;
        // The first start-up run waited for (false: the dashboard opened, and the test waits for
        // what it looks at).
        bool awaitBootstrap = true;
        // What the test waits for once the program runs, each in the order given here: the
        // seeded workspace selected, the Steps lists the program publishes into it taken out
        // again (for screens that show the seeded objects alone), the "look around" card put
        // away, the sidebar on screen, the window at `size`, the window active.
        bool awaitWorkspace = false;
        bool stepsTakenOut = false;
        bool lookAroundDismissed = false;
        bool awaitSidebar = false;
        std::optional<QSize> size;
        bool active = false;
    };

protected:
    // The program first, then the stand-in, before the test's own members go (its clocks, its
    // fake tools, a store the program was handed). A test's own TearDown lets go of what it made
    // over the program, then ends with this one.
    void TearDown() override
    {
        app.reset();
        cloud.reset();
    }

    // A fresh stand-in with the selected workspace, the test home as `options` says.
    void startCloud(const Cloud &options);
    void startCloud() { startCloud(Cloud {}); }
    // The kept stand-in stopped and opened again on its state file, at the same address.
    void restartCloud();
    // The program over the stand-in; its dashboard is open and its first start-up run finished.
    // A program still running quits first.
    void startProgram(const Start &options);
    void startProgram() { startProgram(Start {}); }

    DashboardWindow *window() const { return app ? app->dashboardIfOpen() : nullptr; }

    // The settings on screen, or null.
    SettingsView *settings() const;

    // Settings (Ctrl+, unless they are open), then the section's row, as a person clicks them:
    // the section's pane once it is on screen.
    template<typename Pane> Pane *openSection(SettingsSection section)
    {
        if (!settings())
            QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return settings() != nullptr; }));
        if (!settings())
            return nullptr;
        QTest::mouseClick(settings()->row(section), Qt::LeftButton);
        Pane *pane = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            pane = settings()->findChild<Pane *>();
            return pane && pane->isVisible();
        }));
        return pane;
    }

    // The schema of this test's own keyring items (`Start::ownKeyring`).
    const QString keyringSchema = ownKeyringSchema();
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString ws;
    std::unique_ptr<TallowinApp> app;

private:
    static QString ownKeyringSchema();
    // The stand-in on the test home's state file, listening where it listened last (if it did).
    void openKeptCloud(ManualClock *clock);

    ManualClock *m_cloudClock = nullptr;
};

} // namespace TestSupport
