#pragma once

#include "tallowin_kit/clock.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Where sleep and wake notices come from.
class SleepNoticeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void willSleep();
    void didWake();
};

// logind's PrepareForSleep signal on the system bus: true before sleeping, false after waking.
// Without a system bus nothing is ever reported.
class LogindSleepNoticeSource final : public SleepNoticeSource
{
    Q_OBJECT
public:
    explicit LogindSleepNoticeSource(QObject *parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool start);
};

// Tells its owner each time the machine wakes and how long it slept, in seconds (0 when no
// sleep was recorded, or when the wall clock went back across the sleep).
class SystemSleepObserver final : public QObject
{
    Q_OBJECT
public:
    using WakeCallback = std::function<void(TallowinKit::Milliseconds gap)>;

    SystemSleepObserver(std::unique_ptr<SleepNoticeSource> source, TallowinKit::Clock &clock,
                        WakeCallback onWake, QObject *parent = nullptr);

    void willSleep();
    void didWake();

private:
    std::unique_ptr<SleepNoticeSource> m_source;
    TallowinKit::Clock &m_clock;
    WakeCallback m_onWake;
    std::optional<QDateTime> m_sleptAt;
};
