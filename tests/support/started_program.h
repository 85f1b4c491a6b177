#pragma once

#include "api/workspace_session.h"
#include "app/app_context.h"
#include "application_info_keys.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/kit/theme.h"
#include "ui/shell/tallowin_app.h"

#include <QDir>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

// The program over the stand-in at `baseUrl` with the test home's stored defaults, its
// dashboard open and its first start-up run finished (a test failure when it does not finish).
inline std::unique_ptr<TallowinApp> startProgram(const QUrl &baseUrl,
                                                 const QString &keyringSchema = {})
{
    AppContext::Environment environment {
        applicationInfoWith({{ApplicationInfo::apiBaseURLKey, baseUrl.toString()}}),
        testHome() + QStringLiteral("/defaults.conf"), keyringSchema};
    auto app = std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)),
                                             nullptr, QStringList {QStringLiteral("tallowin")});
    int finished = 0;
    const QMetaObject::Connection counting = QObject::connect(
        app.get(), &TallowinApp::bootstrapFinished, app.get(), [&finished] { ++finished; });
    app->openDashboard();
    EXPECT_TRUE(waitUntil([&] { return finished == 1; }, std::chrono::seconds(30)));
    QObject::disconnect(counting);
    return app;
}

// The stand-in's workspace "Harbour" of the development user with `agents` (stored roster rows)
// on its roster, stored as the selected workspace in the test home's defaults; its id. Its users
// link the stand-in.
inline QString seedSelectedWorkspace(LocalCloud::LocalCloudServer &cloud,
                                     const QList<QJsonObject> &agents)
{
    const QString workspace = cloud.state()
                                  .createWorkspace("Harbour", "harbour",
                                                   LocalCloud::LocalCloudServer::developmentUser.id)
                                  .id;
    cloud.state().area<LocalCloud::Roster>().workspaces[workspace].agents << agents;
    UserDefaults stored(testHome() + QStringLiteral("/defaults.conf"));
    stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, workspace);
    stored.sync();
    return workspace;
}

// With TALLOWIN_SCREENSHOT_DIR set, saves `widget` of the running program in both schemes as
// "<name>-light.png" and "<name>-dark.png"; nothing without it. The program ends in light.
inline void saveSchemePictures(TallowinApp &app, const QString &name, QWidget *widget)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app.ui().theme().setSchemeOverride(scheme);
        processEventsFor(std::chrono::milliseconds(400));
        const QString suffix = scheme == ColorScheme::Light ? "-light.png" : "-dark.png";
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(name + suffix)));
    }
    app.ui().theme().setSchemeOverride(ColorScheme::Light);
}

} // namespace TestSupport
