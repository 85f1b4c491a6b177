#include "network_path_observer.h"

#include "shell_logging.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void SystemNetworkPathSource::start()
{
    QNetworkInformation *info = nullptr;
    if (QNetworkInformation::loadDefaultBackend())
        info = QNetworkInformation::instance();
    if (!info) {
        qCInfo(lcShell) << "[network] no reachability backend; treating the network as up";
        QTimer::singleShot(0, this, [this] { Q_EMIT pathUpdated(true); });
        return;
    }
    auto report = [this](QNetworkInformation::Reachability reachability) {
        Q_EMIT pathUpdated(reachability != QNetworkInformation::Reachability::Disconnected);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    QTimer::singleShot(0, this, [info = QPointer(info), report] {
        if (info)
            report(info->reachability());
    });
}

NetworkPathObserver::NetworkPathObserver(std::unique_ptr<NetworkPathSource> source,
                                         TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                         VerdictCallback onVerdict, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_onVerdict(std::move(onVerdict))
{
    // Updates hop through the event loop, as they would from the monitor's own queue.
    connect(m_source.get(), &NetworkPathSource::pathUpdated, this, &NetworkPathObserver::apply,
            Qt::QueuedConnection);
    m_source->start();
}

NetworkPathObserver::~NetworkPathObserver()
{
    m_source->disconnect(this);
    cancelHold();
}

void NetworkPathObserver::cancelHold()
{
    if (m_hold) {
        m_hold->cancel();
        m_hold.reset();
    }
}

void NetworkPathObserver::apply(bool satisfied)
{
    cancelHold();
    const auto verdict = m_debouncer.observe(satisfied, m_clock.now());
    m_onVerdict(verdict);
    if (satisfied || m_debouncer.publishedOffline)
        return;
    m_hold = TallowinKit::Cancellation::create();
    runHold(m_hold);
}

QCoro::Task<> NetworkPathObserver::runHold(TallowinKit::CancellationToken cancellation)
{
    QPointer<NetworkPathObserver> self = this;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    co_await sleeper.sleep(holdDuration, cancellation);
    if (cancellation->isCancelled() || !self)
        co_return;
    self->holdElapsed();
}

void NetworkPathObserver::holdElapsed()
{
    // The finished hold stays registered until the next update replaces it. The re-check is
    // the debouncer's own unsatisfied observation, 2 s on.
    m_onVerdict(m_debouncer.observe(false, m_clock.now()));
}
