#include "single_flight.h"

#include <QCoroSignal>
#include <QPointer>

QCoro::Task<> SingleFlight::run(QString key, Body body)
{
    if (const auto running = m_inFlight.value(key)) {
        if (!running->done)
            co_await qCoro(running.get(), &SingleFlightRun::finished);
        co_return;
    }
    QPointer<SingleFlight> self = this;
    auto run = std::make_shared<SingleFlightRun>();
    m_inFlight.insert(key, run);
    co_await body();
    run->done = true;
    // A newer run stored under the same key in the meantime stays.
    if (self && self->m_inFlight.value(key) == run)
        self->m_inFlight.remove(key);
    Q_EMIT run->finished();
}
