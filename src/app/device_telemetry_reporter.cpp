#include "device_telemetry_reporter.h"

#include "agents/adapters/cli_readiness_store.h"
#include "api/api_client.h"
#include "foundation/system_name.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

Q_LOGGING_CATEGORY(lcTelemetry, "com.tallowin.desktop.telemetry")

DeviceTelemetryReporter::DeviceTelemetryReporter(APIClient &api, CLIReadinessStore &readiness,
                                                 std::function<QString()> deviceId,
                                                 QString appVersion, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_readiness(readiness)
    , m_deviceId(std::move(deviceId))
    , m_appVersion(appVersion.isEmpty() ? QStringLiteral("?") : std::move(appVersion))
{ }

QJsonObject DeviceTelemetryReporter::body() const
{
    QStringList models;
    const CLIReadinessMap readiness = m_readiness.readiness();
    for (auto it = readiness.cbegin(); it != readiness.cend(); ++it) {
        if (it.value() != CLIReadiness::Missing)
            models.append(it.key());
    }
    models.sort();
    return QJsonObject {{QStringLiteral("os_version"), operatingSystemName()},
                        {QStringLiteral("app_version"), m_appVersion},
                        {QStringLiteral("models"), QJsonArray::fromStringList(models)}};
}

QCoro::Task<> DeviceTelemetryReporter::reportIfNeeded()
{
    // Set before the first suspension: overlapping calls send one report.
    if (m_reported)
        co_return;
    m_reported = true;
    QPointer<DeviceTelemetryReporter> self = this;
    if (!m_readiness.hasProbed())
        co_await m_readiness.refresh();
    if (!self)
        co_return;
    APIRequest request;
    request.method = HTTPMethod::Post;
    // The id goes in encoded, as every id does.
    request.path = QStringLiteral("/api/device-telemetry/") + TallowinKit::pathSegment(m_deviceId())
        + QStringLiteral("?client=dizuri");
    request.body = QJsonDocument(body()).toJson(QJsonDocument::Compact);
    const APIResult<QByteArray> reply = co_await m_api.send(std::move(request));
    if (reply)
        qCInfo(lcTelemetry) << "device telemetry reported";
    else
        qCCritical(lcTelemetry).noquote()
            << "device telemetry report failed:" << reply.error().errorDescription();
}
