#include "single_flight.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>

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

QCoro::Task<> SingleFlight::settled()
{
    QPointer<SingleFlight> self = this;
    while (self) {
        const auto running = std::find_if(self->m_inFlight.cbegin(), self->m_inFlight.cend(),
                                          [](const auto &run) { return !run->done; });
        if (running == self->m_inFlight.cend())
            co_return;
        // Held here: the run leaves the table before it says it finished.
        const std::shared_ptr<SingleFlightRun> run = *running;
        co_await qCoro(run.get(), &SingleFlightRun::finished);
    }
}
