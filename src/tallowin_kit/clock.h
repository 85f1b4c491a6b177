#pragma once

#include "cancellation.h"
#include "duration.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>

namespace TallowinKit {

// Time as production code reads it. Injected everywhere time is read, so tests control it.
class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock time, UTC.
    virtual QDateTime now() const = 0;
    // Time since an arbitrary fixed point; never goes backwards.
    virtual Milliseconds monotonicNow() const = 0;
    // Like monotonicNow, but it keeps running while the computer is suspended. Clocks that do
    // not know of suspends answer monotonicNow.
    virtual Milliseconds suspendAwareNow() const { return monotonicNow(); }
};

// Waiting as production code does it. Every loop that sleeps between turns goes through one.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    // Resumes after `duration`, or earlier once `cancellation` is cancelled.
    // Returns true when the whole duration passed, false when cut short.
    virtual QCoro::Task<bool> sleep(Milliseconds duration, CancellationToken cancellation = {}) = 0;
};

// The real clock and sleeper (QTimer based, on the calling thread's event loop). A cancelled
// sleep resumes from the event loop; the clock keeps its sleeps, so at its destruction every
// cancelled one still waiting for that turn is resumed as cut short and its timer freed: no
// cancelled waiter is left suspended once no event loop runs. A sleep begun while the clock
// goes ends at once.
class SystemClock final
    : public Clock
    , public Sleeper
{
public:
    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock &) = delete;
    SystemClock &operator=(const SystemClock &) = delete;

    QDateTime now() const override;
    Milliseconds monotonicNow() const override;
    // CLOCK_BOOTTIME.
    Milliseconds suspendAwareNow() const override;
    QCoro::Task<bool> sleep(Milliseconds duration, CancellationToken cancellation = {}) override;

    struct PendingSleeps;

private:
    std::shared_ptr<PendingSleeps> m_pending;
};

} // namespace TallowinKit
