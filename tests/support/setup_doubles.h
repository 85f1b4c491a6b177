#pragma once

#include "installers/sources/sources_viewing.h"
#include "onboarding/ports/setup_helper_access.h"
#include "onboarding/ports/setup_notification_access.h"
#include "signal_gate.h"
#include "tallowin_kit/clock.h"

#include <QCoroSignal>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace TestSupport {

// A sources view whose rows a test sets; connecting a client marks its row connected unless the
// client is listed as failing, or while its plan waits for the person (`undecided`, until
// `decide`). Every call is recorded.
class FakeSourcesViewing final : public SourcesViewing
{
public:
    QList<Row> rowList;
    QSet<ClientID> failing;
    QSet<ClientID> undecided;
    QList<ClientID> connectCalls;
    QList<ClientID> decidedCalls;
    SignalGate decisions;
    int refreshCalls = 0;
    // Runs inside refresh, before it returns (a test changes the world mid-scan).
    std::function<void()> duringRefresh;
    // With a sleeper, refresh first waits this long on it (a scan held at its last step).
    TallowinKit::Sleeper *holdOn = nullptr;
    TallowinKit::Milliseconds hold {0};

    // What a failing client's row then says.
    QString failureText = QStringLiteral("the workspace refused its key.");

    QList<Row> rows() const override { return rowList; }
    QCoro::Task<> connect(ClientID client) override
    {
        connectCalls.append(client);
        if (failing.contains(client)) {
            for (Row &row : rowList) {
                if (row.client == client)
                    row.problem = failureText;
            }
        }
        if (failing.contains(client) || undecided.contains(client))
            co_return;
        markConnected(client);
    }
    QCoro::Task<> decided(ClientID client) override
    {
        decidedCalls.append(client);
        while (undecided.contains(client))
            co_await qCoro(&decisions, &SignalGate::opened);
    }
    // The person approves the client's plan: it connects, and a wait for it ends.
    void decide(ClientID client)
    {
        undecided.remove(client);
        if (!failing.contains(client))
            markConnected(client);
        decisions.open();
    }
    void markConnected(ClientID client)
    {
        for (Row &row : rowList) {
            if (row.client == client) {
                row.connected = true;
                row.problem.clear();
            }
        }
    }
    QCoro::Task<> refresh() override
    {
        ++refreshCalls;
        if (holdOn)
            co_await holdOn->sleep(hold);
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

    QCoro::Task<NotifPermission> currentSettings() override
    {
        const NotifPermission answer = centre;
        co_return answer;
    }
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
    // Answers the launch probe in place of `launchResult` (a real probe, or one that hangs).
    std::function<QCoro::Task<bool>(QString, std::chrono::milliseconds)> launchWith;

    QCoro::Task<std::optional<QString>> deploy() override
    {
        ++deployCalls;
        if (duringDeploy)
            duringDeploy();
        std::optional<QString> failure = deployFailure;
        co_return failure;
    }
    QCoro::Task<std::pair<bool, bool>> installStatus() override
    {
        const std::pair<bool, bool> answer = status;
        co_return answer;
    }
    QCoro::Task<QString> currentHelperURL() override
    {
        QString path = helperPath; // a copy: the member is not the task's to give away
        co_return path;
    }
    QCoro::Task<bool> launches(QString executable, std::chrono::milliseconds limit) override
    {
        launched.append(executable);
        if (launchWith)
            co_return co_await launchWith(executable, limit);
        co_return launchResult;
    }
};

} // namespace TestSupport
