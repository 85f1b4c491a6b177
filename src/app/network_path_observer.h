#pragma once

#include "network_path_debouncer.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

// Where path updates come from. It reports the current path once after start() and again on
// every change; `satisfied` means some usable network path exists.
class NetworkPathSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;

Q_SIGNALS:
    void pathUpdated(bool satisfied);
};

// The system's view through QNetworkInformation. Only "disconnected" counts as unsatisfied; a
// local-only link is still a path. Without a usable backend the network counts as up.
class SystemNetworkPathSource final : public NetworkPathSource
{
    Q_OBJECT
public:
    using NetworkPathSource::NetworkPathSource;
    void start() override;
};

// Tells its owner when the machine has been without a network path for 2 s and when the path
// comes back after such an outage. A drop that heals within 2 s is never reported. Every path
// update and every hold check delivers a verdict, `None` included, on the main thread.
class NetworkPathObserver final : public QObject
{
    Q_OBJECT
public:
    using VerdictCallback = std::function<void(NetworkPathDebouncer::Verdict)>;

    static constexpr TallowinKit::Milliseconds holdDuration {2000};

    // Starts watching at once; `clock` and `sleeper` must outlive the observer, and `onVerdict`
    // is required.
    NetworkPathObserver(std::unique_ptr<NetworkPathSource> source, TallowinKit::Clock &clock,
                        TallowinKit::Sleeper &sleeper, VerdictCallback onVerdict,
                        QObject *parent = nullptr);
    ~NetworkPathObserver() override;

    const NetworkPathDebouncer &debouncer() const { return m_debouncer; }

private:
    void apply(bool satisfied);
    void holdElapsed();
    void cancelHold();
    QCoro::Task<> runHold(TallowinKit::CancellationToken cancellation);

    std::unique_ptr<NetworkPathSource> m_source;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    VerdictCallback m_onVerdict;
    NetworkPathDebouncer m_debouncer;
    TallowinKit::CancellationToken m_hold;
};
