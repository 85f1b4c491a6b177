#pragma once

#include "installers/sources/sources_viewing.h"
#include "onboarding/ports/setup_helper_access.h"
#include "onboarding/ports/setup_notification_access.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace TestSupport {

// A sources view whose rows a test sets; connecting a client marks its row connected unless the
// client is listed as failing. Every call is recorded.
class FakeSourcesViewing final : public SourcesViewing
{
public:
    QList<Row> rowList;
    QSet<ClientID> failing;
    QList<ClientID> connectCalls;
    int refreshCalls = 0;
    // Runs inside refresh, before it returns (a test changes the world mid-scan).
    std::function<void()> duringRefresh;

    QList<Row> rows() const override { return rowList; }
    QCoro::Task<> connect(ClientID client) override
    {
        connectCalls.append(client);
        if (failing.contains(client))
            co_return;
        for (Row &row : rowList) {
            if (row.client == client)
                row.connected = true;
        }
    }
    QCoro::Task<> refresh() override
    {
        ++refreshCalls;
        if (duringRefresh)
            duringRefresh();
        co_return;
    }
};

// The application's notifications as a test sets them: `centre` is what the desktop answers,
// `allowAnswer` what the person says when asked.
class FakeSetupNotifications final : public SetupNotificationAccess
{
public:
    NotifPermission centre = NotifPermission::Authorized;
    bool allowAnswer = true;
    // The centre's status once the person answered (none: unchanged).
    std::optional<NotifPermission> centreAfterAnswer;
    QList<NotifPermission> stored;
    int requests = 0;

    QCoro::Task<NotifPermission> currentSettings() override { co_return centre; }
    QCoro::Task<bool> requestAuthorization() override
    {
        ++requests;
        if (centreAfterAnswer)
            centre = *centreAfterAnswer;
        co_return allowAnswer;
    }
    void storePermission(NotifPermission permission) override { stored.append(permission); }
};

// A helper deployment as a test sets it.
class FakeSetupHelper final : public SetupHelperAccess
{
public:
    std::optional<QString> deployFailure;
    std::pair<bool, bool> status {true, true};
    bool launchResult = true;
    QString helperPath = QStringLiteral("/opt/tallowin/tallowin-mcp-helper");
    int deployCalls = 0;
    QStringList launched;
    // Runs inside deploy (the degraded note a deployment writes).
    std::function<void()> duringDeploy;

    QCoro::Task<std::optional<QString>> deploy() override
    {
        ++deployCalls;
        if (duringDeploy)
            duringDeploy();
        co_return deployFailure;
    }
    QCoro::Task<std::pair<bool, bool>> installStatus() override { co_return status; }
    QString currentHelperURL() const override { return helperPath; }
    QCoro::Task<bool> launches(QString executable, std::chrono::milliseconds) override
    {
        launched.append(executable);
        co_return launchResult;
    }
};

} // namespace TestSupport
