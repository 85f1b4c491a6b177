/*
 * Turns logind's single bool signal into a sleep or a wake notice, then into a gap length passed
 * to a callback. The source emits the notice; the observer stamps the clock on sleep and measures
 * against that stamp on wake.
 */
#include "system_sleep_observer.h"

#include "shell_logging.h"

#include <QDBusConnection>

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

LogindSleepNoticeSource::LogindSleepNoticeSource(QObject *parent)
    : SleepNoticeSource(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const bool connected = bus.isConnected()
        && bus.connect(QStringLiteral("org.freedesktop.login1"),
                       QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!connected)
        qCInfo(lcShell) << "[sleep] no logind on the system bus; sleep and wake go unnoticed";
}

void LogindSleepNoticeSource::prepareForSleep(bool start)
{
    if (start)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

SystemSleepObserver::SystemSleepObserver(std::unique_ptr<SleepNoticeSource> source,
                                         TallowinKit::Clock &clock, WakeCallback onWake,
                                         QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_onWake(std::move(onWake))
{
    // Connected through the member, because the source parameter is already null after the move.
    connect(m_source.get(), &SleepNoticeSource::willSleep, this, &SystemSleepObserver::willSleep);
    connect(m_source.get(), &SleepNoticeSource::didWake, this, &SystemSleepObserver::didWake);
}

void SystemSleepObserver::willSleep()
{
    m_sleptAt = m_clock.now();
}

void SystemSleepObserver::didWake()
{
    TallowinKit::Milliseconds gap {0};
    // Asleep at 10:00:00 and awake at 10:05:00 gives 300000 ms; a clock set back gives a negative
    // difference, raised to 0.
    if (m_sleptAt)
        gap = std::max(TallowinKit::Milliseconds(m_sleptAt->msecsTo(m_clock.now())),
                       TallowinKit::Milliseconds(0));
    // Cleared before the callback, so a second wake without a new sleep reports 0.
    m_sleptAt.reset();
    m_onWake(gap);
}
