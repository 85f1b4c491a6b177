#pragma once

#include "cloudflare_status_adapter.h"
#include "coordination/ports/service_status_reading.h"

#include "tallowin_kit/cancellation.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

class ApplicationActivity;

// The latest reading of the platform's status page for the whole application. It reads every
// five minutes while the application is active, again whenever it becomes active, and when
// asked; of readings in flight together only the last begun publishes. It also keeps which
// status the person dismissed (in memory only), so the banner stays away for that situation;
// a major outage cannot be dismissed. Main thread.
class CloudflareStatusStore final
    : public QObject
    , public ServiceStatusReading
{
    Q_OBJECT
public:
    static constexpr double defaultPollSeconds = 300;

    // Reads `baseURL` through a client of its own (no cookies kept, no cache, the time-out on
    // `sleeper`); polls `pollSeconds` apart on `sleeper` while `activity` says active.
    CloudflareStatusStore(QUrl baseURL, ApplicationActivity &activity,
                          TallowinKit::Sleeper &sleeper, double pollSeconds = defaultPollSeconds,
                          QObject *parent = nullptr);
    ~CloudflareStatusStore() override;

    const CloudflarePlatformStatus &status() const { return m_status; }
    const std::optional<QString> &dismissedSignature() const { return m_dismissedSignature; }
    const CloudflareStatusAdapter &adapter() const { return m_adapter; }
    TallowinKit::Milliseconds pollInterval() const { return m_pollInterval; }
    bool isStarted() const { return m_started; }

    // The poll loop and the became-active reading; once, later calls do nothing.
    void start();
    // One reading now; it ends when the result has been applied or dropped.
    QCoro::Task<> refresh() override;
    Severity severity() const override;

    bool isBannerVisible() const;
    // Remembers the current status as seen, unless it is a major outage.
    void dismiss();

    // Severity, incident name and the affected components sorted: "minor|Name|API,D1".
    static QString signature(const CloudflarePlatformStatus &status);

Q_SIGNALS:
    void statusChanged();
    void dismissedSignatureChanged();

private:
    static QCoro::Task<> pollLoop(QPointer<CloudflareStatusStore> self,
                                  TallowinKit::CancellationToken stop);
    static QCoro::Task<> read(QPointer<CloudflareStatusStore> self);

    QNetworkAccessManager m_session;
    CloudflareStatusAdapter m_adapter;
    ApplicationActivity &m_activity;
    TallowinKit::Sleeper &m_sleeper;
    TallowinKit::Milliseconds m_pollInterval;
    TallowinKit::CancellationToken m_stop = TallowinKit::Cancellation::create();
    CloudflarePlatformStatus m_status = CloudflarePlatformStatus::unknown();
    std::optional<QString> m_dismissedSignature;
    qint64 m_generation = 0;
    bool m_started = false;
};
