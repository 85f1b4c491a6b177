#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class APIClient;
class CLIReadinessStore;

// Sends one small report about this computer per run: the system and application versions and
// the agent tools found here. A failed report is logged and not retried in the run.
class DeviceTelemetryReporter final : public QObject
{
    Q_OBJECT
public:
    DeviceTelemetryReporter(APIClient &api, CLIReadinessStore &readiness,
                            std::function<QString()> deviceId, QString appVersion,
                            QObject *parent = nullptr);

    bool reported() const { return m_reported; }
    // The body: "os_version", "app_version" and the tools not missing, sorted, as "models".
    QJsonObject body() const;
    // Once per run; later calls return at once. Waits for the first readiness probe.
    QCoro::Task<> reportIfNeeded();

private:
    APIClient &m_api;
    CLIReadinessStore &m_readiness;
    std::function<QString()> m_deviceId;
    QString m_appVersion;
    bool m_reported = false;
};
