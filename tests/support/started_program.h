#pragma once

#include "app/app_context.h"
#include "application_info_keys.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/shell/tallowin_app.h"

#include <QUrl>

#include <memory>

namespace TestSupport {

// The program over the stand-in at `baseUrl` with the test home's stored defaults, its
// dashboard open and its first start-up run finished (a test failure when it does not finish).
inline std::unique_ptr<TallowinApp> startProgram(const QUrl &baseUrl)
{
    AppContext::Environment environment {
        applicationInfoWith({{ApplicationInfo::apiBaseURLKey, baseUrl.toString()}}),
        testHome() + QStringLiteral("/defaults.conf")};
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

} // namespace TestSupport
