#pragma once

#include "manual_clock.h"

#include <QObject>
#include <QTimer>

namespace TestSupport {

// Lets every wait before a write's resend (TallowinKit::WriteRetry) pass as soon as it begins,
// while each attempt's own time limit waits for the test: a write that finds no server fails at
// once as its resend window ends, and one that finds it later goes on its next resend. Other waits
// on the clock move with the resends.
class ResendWaitsPass
{
public:
    ResendWaitsPass(ManualClock &clock, Milliseconds attemptLimit)
    {
        QObject::connect(&clock, &ManualClock::sleepRequested, &m_context,
                         [&clock, attemptLimit](Milliseconds wait) {
                             if (wait != attemptLimit)
                                 QTimer::singleShot(0, &clock,
                                                    [&clock, wait] { clock.advance(wait); });
                         });
    }

private:
    QObject m_context;
};

} // namespace TestSupport
