#pragma once

#include "api/workspace_session.h"
#include "app/app_context.h"
#include "application_info_keys.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "recipe_records.h"
#include "roster.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"

#include <QFile>
#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>

class SingleInstance;

namespace TestSupport {

// What a program test does to the program between its making and its dashboard.
struct BeforeDashboard
{
    // The single running copy's socket the program answers on (none: it keeps none).
    SingleInstance *instance = nullptr;
    // Done to the made program first: a chrome of the test's, its launch as main() launches it.
    std::function<void(TallowinApp &)> prepare = [](TallowinApp &) {};
};

// The program over the stand-in at `baseUrl` with the test home's stored defaults, its
// dashboard open and its first start-up run finished (a test failure when it does not finish).
// On `clock`, when given, the program's time is the test's: keep it moving (`ClockPacer`)
// while the program starts. `recipes`, when given, are written to the program's recipes folder
// before it starts (none: the folder as it is).
// `loopbackPorts` gives the loopback server a range of the test's own (none: the program's).
// `notificationService` names the desktop notification service on the test bus (empty: the
// standard name).
inline std::unique_ptr<TallowinApp>
startProgram(const QUrl &baseUrl, const QString &keyringSchema = {}, ManualClock *clock = nullptr,
             const std::optional<RecipeRecords> &recipes = std::nullopt,
             std::optional<AppContext::Environment::LoopbackPorts> loopbackPorts = std::nullopt,
             const QString &notificationService = {}, const BeforeDashboard &before = {})
{
    // The platform status page is the test's (a closed port unless it sets one).
    AppContext::Environment environment {
        applicationInfoWith({{ApplicationInfo::apiBaseURLKey, baseUrl.toString()},
                             {ApplicationInfo::platformStatusURLKey,
                              qEnvironmentVariable("TallowinPlatformStatusURL")}}),
        testHome() + QStringLiteral("/defaults.conf"), keyringSchema};
    if (recipes)
        recipes->writeTo(RecipeRecords::programFolder());
    environment.clock = clock;
    environment.sleeper = clock;
    environment.loopbackPorts = loopbackPorts;
    environment.notificationService = notificationService;
    auto app
        = std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)),
                                        before.instance, QStringList {QStringLiteral("tallowin")});
    int finished = 0;
    const QMetaObject::Connection counting = QObject::connect(
        app.get(), &TallowinApp::bootstrapFinished, app.get(), [&finished] { ++finished; });
    before.prepare(*app);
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

// The test home of a person past the welcome pages whose login shell is bash (it finds the
// coding tools on the test's PATH).
inline void passWelcome()
{
    setTestEnv("SHELL", "/bin/bash");
    UserDefaults stored(testHome() + QStringLiteral("/defaults.conf"));
    stored.setValue(FirstRunGate::welcomeSeenKey, true);
    stored.sync();
}

// The test home of a person past the welcome pages, with no coding tool on the login shell's
// PATH; false when its profile cannot be written.
inline bool preparePastWelcome()
{
    QFile profile(testHome() + QStringLiteral("/.profile"));
    if (!profile.open(QIODevice::WriteOnly))
        return false;
    profile.write("PATH=/usr/bin:/bin; export PATH\n");
    passWelcome();
    return true;
}

} // namespace TestSupport
