#pragma once

#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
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
#include <QHash>
#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>

class SingleInstance;

namespace TestSupport {

// How a program test makes the program and opens its dashboard, beyond the stand-in, keyring
// and clock.
struct ProgramSetUp
{
    // Application keys besides the stand-in's address (a publishable key, a website host).
    QHash<QString, QString> keys;
    // The single running copy's socket the program answers on (none: it keeps none).
    SingleInstance *instance = nullptr;
    // Done to the made program first: a chrome of the test's, its launch as main() launches it.
    std::function<void(TallowinApp &)> prepare = [](TallowinApp &) {};
    // The first start-up run waited for (false: the dashboard opened, and the test waits for
    // what it looks at).
    bool awaitBootstrap = true;
};

// The program over the stand-in at `baseUrl` with the test home's stored defaults, its
// dashboard open and its first start-up run finished (a test failure when it does not finish),
// unless `setUp` says not to wait.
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
             const QString &notificationService = {}, const ProgramSetUp &setUp = {})
{
    // The platform status page is the test's (a closed port unless it sets one).
    QHash<QString, QString> keys = setUp.keys;
    keys.insert(ApplicationInfo::apiBaseURLKey, baseUrl.toString());
    keys.insert(ApplicationInfo::platformStatusURLKey,
                qEnvironmentVariable("TallowinPlatformStatusURL"));
    AppContext::Environment environment {
        applicationInfoWith(keys), testHome() + QStringLiteral("/defaults.conf"), keyringSchema};
    if (recipes)
        recipes->writeTo(RecipeRecords::programFolder());
    environment.clock = clock;
    environment.sleeper = clock;
    environment.loopbackPorts = loopbackPorts;
    environment.notificationService = notificationService;
    auto app
        = std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)),
                                        setUp.instance, QStringList {QStringLiteral("tallowin")});
    // The program's own keyring is the one every test of a suite run shares (one Secret Service
    // for the run), and its agents' helpers read their keys there: a purge (a sign-out) would
    // delete the keys of the tests running beside this one, as their helpers start.
    if (keyringSchema.isEmpty())
        app->context().useCases().purge.setObserver([](const QString &step) {
            if (step == QLatin1String("delete the workspace credentials"))
                ADD_FAILURE() << "the identity purge ran on the keyring the tests share: start "
                                 "the program on keyring items of the test's own";
        });
    int finished = 0;
    const QMetaObject::Connection counting = QObject::connect(
        app.get(), &TallowinApp::bootstrapFinished, app.get(), [&finished] { ++finished; });
    setUp.prepare(*app);
    app->openDashboard();
    if (setUp.awaitBootstrap)
        EXPECT_TRUE(waitUntil([&] { return finished == 1; }, programBound));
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

// The test home's login shell bash, whose profile leaves no coding tool on its PATH; false when
// the profile cannot be written.
inline bool prepareShellWithoutTools()
{
    QFile profile(testHome() + QStringLiteral("/.profile"));
    if (!profile.open(QIODevice::WriteOnly))
        return false;
    profile.write("PATH=/usr/bin:/bin; export PATH\n");
    setTestEnv("SHELL", "/bin/bash");
    return true;
}

// The test home of a person past the welcome pages, with no coding tool on the login shell's
// PATH; false when its profile cannot be written.
inline bool preparePastWelcome()
{
    if (!prepareShellWithoutTools())
        return false;
    passWelcome();
    return true;
}

} // namespace TestSupport
