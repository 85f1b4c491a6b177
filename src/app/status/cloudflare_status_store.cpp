#include "cloudflare_status_store.h"

#include "tallowin_kit/clock.h"
#include "tallowin_kit/network_reply.h"
#include "usage/application_activity.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Seconds as the pause the sleeper takes between polls; a value that is not finite or is not
// above zero (a loop that never pauses) takes the default, a huge one as long as the sleeper
// can count.
TallowinKit::Milliseconds pauseOf(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = CloudflareStatusStore::defaultPollSeconds;
    const double milliseconds = seconds * 1000.0;
    const double most = double(std::numeric_limits<TallowinKit::Milliseconds::rep>::max() / 2);
    return TallowinKit::Milliseconds(TallowinKit::Milliseconds::rep(std::min(milliseconds, most)));
}

} // namespace

CloudflareStatusStore::CloudflareStatusStore(QUrl baseURL, ApplicationActivity &activity,
                                             TallowinKit::Sleeper &sleeper, double pollSeconds,
                                             QObject *parent)
    : QObject(parent)
    , m_adapter(std::move(baseURL), m_session, sleeper)
    , m_activity(activity)
    , m_sleeper(sleeper)
    , m_pollInterval(pauseOf(pollSeconds))
{
    // Nothing is kept between readings: no cache is set, and requests neither send nor keep
    // cookies.
    m_session.setCache(nullptr);
}

CloudflareStatusStore::~CloudflareStatusStore()
{
    m_stop->cancel();
    // Readings still waiting end now, while this store is whole; they then find it gone.
    TallowinKit::endWaitingReplies(m_session);
}

void CloudflareStatusStore::start()
{
    if (m_started)
        return;
    m_started = true;
    pollLoop(this, m_stop);
    connect(&m_activity, &ApplicationActivity::becameActive, this, [this] { refresh(); });
}

QCoro::Task<> CloudflareStatusStore::pollLoop(QPointer<CloudflareStatusStore> self,
                                              TallowinKit::CancellationToken stop)
{
    while (self && !stop->isCancelled()) {
        if (self->m_activity.isActive()) {
            co_await read(self);
            if (!self || stop->isCancelled())
                co_return;
        }
        const bool slept = co_await self->m_sleeper.sleep(self->m_pollInterval, stop);
        if (!slept)
            co_return;
    }
}

QCoro::Task<> CloudflareStatusStore::refresh()
{
    return read(this);
}

QCoro::Task<> CloudflareStatusStore::read(QPointer<CloudflareStatusStore> self)
{
    if (!self)
        co_return;
    const qint64 mine = self->m_generation;
    self->m_generation = mine + 1;
    QCoro::Task<std::optional<CloudflarePlatformStatus>> fetching = self->m_adapter.fetch();
    const std::optional<CloudflarePlatformStatus> result = co_await std::move(fetching);
    if (!self || !result)
        co_return;
    // A reading begun later decides, even if it fails.
    if (self->m_generation != mine + 1)
        co_return;
    if (*result == self->m_status)
        co_return;
    self->m_status = *result;
    Q_EMIT self->statusChanged();
}

ServiceStatusReading::Severity CloudflareStatusStore::severity() const
{
    switch (m_status.severity) {
    case PlatformSeverity::Unknown:
        return Severity::Unknown;
    case PlatformSeverity::Operational:
        return Severity::Operational;
    case PlatformSeverity::Maintenance:
        return Severity::Maintenance;
    case PlatformSeverity::Minor:
        return Severity::Minor;
    case PlatformSeverity::Major:
        return Severity::Major;
    }
    return Severity::Unknown;
}

bool CloudflareStatusStore::isBannerVisible() const
{
    switch (m_status.severity) {
    case PlatformSeverity::Unknown:
    case PlatformSeverity::Operational:
        return false;
    case PlatformSeverity::Major:
        return true;
    case PlatformSeverity::Maintenance:
    case PlatformSeverity::Minor:
        return m_dismissedSignature != signature(m_status);
    }
    return false;
}

void CloudflareStatusStore::dismiss()
{
    if (m_status.severity == PlatformSeverity::Major)
        return;
    const QString current = signature(m_status);
    if (m_dismissedSignature == current)
        return;
    m_dismissedSignature = current;
    Q_EMIT dismissedSignatureChanged();
}

QString CloudflareStatusStore::signature(const CloudflarePlatformStatus &status)
{
    QStringList components = status.affectedComponents;
    std::sort(components.begin(), components.end());
    return PlatformSeverities::name(status.severity) + QLatin1Char('|')
        + status.incidentName.value_or(QString()) + QLatin1Char('|')
        + components.join(QLatin1Char(','));
}
