#pragma once

#include "app/app_context.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "started_program.h"
#include "task_runner.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QSize>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace TestSupport {

// The running program against the stand-in, signed in with the development user's selected
// workspace and its window active, as the settings' program tests open the settings in it.
class SettingsProgramFixture : public testing::Test
{
protected:
    // A fresh stand-in with the selected workspace, the welcome already past.
    void startCloud()
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        ws = seedSelectedWorkspace(*cloud, {});
        ASSERT_TRUE(preparePastWelcome());
    }

    // The program over the stand-in, the user holding `role` in the workspace (as seeded when
    // empty), its window active at `size`.
    void startProgram(const QString &role = {}, QSize size = QSize(1180, 800))
    {
        using namespace std::chrono_literals;
        if (!role.isEmpty())
            cloud->state().workspace(ws)->roles.insert(
                LocalCloud::LocalCloudServer::developmentUser.id, role);
        app = TestSupport::startProgram(cloud->baseUrl(), keyringSchema);
        ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; }, 60s));
        window()->resize(size);
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    DashboardWindow *window() const { return app->dashboardIfOpen(); }

    SettingsView *settings() const
    {
        auto *detail = qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
        return detail ? detail->findChild<SettingsView *>() : nullptr;
    }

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

    // The program's keyring items under a schema of the test's own: a sign-out or purge here
    // leaves the items of tests running beside it alone.
    const QString keyringSchema = QStringLiteral("com.tallowin.Test.settings.")
        + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString ws;
    std::unique_ptr<TallowinApp> app;
};

} // namespace TestSupport
