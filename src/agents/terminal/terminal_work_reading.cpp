/*
 * Turns samples of a CLI's screen into an opinion, working or idle, that expires unless new
 * samples renew it. `sample` records what the screen shows, and the queries compare those times
 * with the caller's `now`, so all calls need the same clock. A stop changes how later samples are
 * read.
 */
#include "agents/terminal/terminal_work_reading.h"

namespace {

// Old enough to read as expired before the first sample, yet far from the type's minimum, where
// `now - longAgo` would overflow.
constexpr TallowinKit::Milliseconds longAgo {-(TallowinKit::Milliseconds::rep(1) << 50)};

} // namespace

TerminalWorkReading::TerminalWorkReading(std::shared_ptr<const TerminalScreenDialect> dialect)
    : m_dialect(dialect ? std::move(dialect) : plainScreenDialect())
    , m_opinionAt(longAgo)
    , m_backgroundTaskSampledAt(longAgo)
{ }

void TerminalWorkReading::sample(Milliseconds now, const QString &screen)
{
    if (!m_dialect->readsScreenWork())
        return;
    m_backgroundTaskSeen = m_dialect->backgroundTaskVisible(screen);
    m_backgroundTaskSampledAt = now;
    switch (m_dialect->screenWork(screen)) {
    case WorkOpinion::Working:
        // Work drawn once the stop was taken is a turn of its own, background tasks and all.
        if (!stopUntaken(now))
            m_stoppedTurnEnded = false;
        // Work seen again breaks the idle run, so the debounce starts over.
        m_pendingIdleSince.reset();
        m_opinion = WorkOpinion::Working;
        m_opinionAt = now;
        break;
    case WorkOpinion::Idle: {
        // Right after a stop no idle moment of a working turn is waited out: the turn is over.
        const bool freshWorking = !stopUntaken(now) && m_opinion == WorkOpinion::Working
            && now - m_opinionAt < evidenceTTL;
        bool turnIdle = !freshWorking;
        if (freshWorking) {
            if (!m_pendingIdleSince)
                m_pendingIdleSince = now;
            else if (now - *m_pendingIdleSince >= idleDebounce)
                turnIdle = true;
        }
        if (turnIdle) {
            // An accepted idle means the stop was taken; work seen from here on is a new turn.
            m_stoppedAt.reset();
            m_pendingIdleSince.reset();
            m_opinion = WorkOpinion::Idle;
            m_opinionAt = now;
        }
        break;
    }
    // An unreadable screen changes no opinion; the last one simply ages out.
    case WorkOpinion::None:
        break;
    }
}

WorkOpinion TerminalWorkReading::opinion(Milliseconds now) const
{
    if (!m_dialect->readsScreenWork())
        return WorkOpinion::None;
    return now - m_opinionAt < evidenceTTL ? m_opinion : WorkOpinion::None;
}

bool TerminalWorkReading::awaitingBackgroundTask(Milliseconds now)
{
    const bool holds = !m_stoppedTurnEnded && m_backgroundTaskSeen
        && now - m_backgroundTaskSampledAt < evidenceTTL && opinion(now) == WorkOpinion::Idle;
    if (!holds) {
        m_backgroundWaitSince.reset();
        return false;
    }
    // The wait counts from the first query that finds it, not from a sample. Past the cap the
    // start is kept, so the answer stays false until the conditions break.
    if (!m_backgroundWaitSince)
        m_backgroundWaitSince = now;
    return now - *m_backgroundWaitSince < backgroundWaitCap;
}

void TerminalWorkReading::stop(Milliseconds now)
{
    m_stoppedAt = now;
    m_stoppedTurnEnded = true;
    m_pendingIdleSince.reset();
}

bool TerminalWorkReading::stopUntaken(Milliseconds now) const
{
    return m_stoppedAt && now - *m_stoppedAt < stopTakenWithin;
}
