// Working state from the title and the screen, the background-task wait and the stall reading.
#include "agents/terminal/terminal_runtime.h"

#include "agents/ports/delivery_receipts.h"

#include <utility>

void TerminalRuntime::sampleScreenWork(Milliseconds t)
{
    if (!m_dialect->readsScreenWork())
        return;
    const auto screen = m_reading.screenText();
    if (!screen)
        return;
    m_work.sample(t, *screen);
    refreshWorking(t);
}

WorkOpinion TerminalRuntime::freshScreenOpinion(Milliseconds t) const
{
    return m_work.opinion(t);
}

bool TerminalRuntime::cliShowsWork() const
{
    return m_dialect->titleWork(m_title) == WorkOpinion::Working
        || freshScreenOpinion(now()) == WorkOpinion::Working;
}

bool TerminalRuntime::awaitingBackgroundTask(Milliseconds t)
{
    return m_work.awaitingBackgroundTask(t);
}

void TerminalRuntime::refreshWorking(Milliseconds t)
{
    const WorkOpinion title = m_dialect->titleWork(m_title);
    const bool awaiting = awaitingBackgroundTask(t);
    const WorkOpinion screen = freshScreenOpinion(t);
    // What the CLI still shows of a stopped turn before it shows it took the stop starts no
    // new one.
    const bool shown = (title == WorkOpinion::Working || screen == WorkOpinion::Working)
        && !m_work.stopUntaken(t);
    const bool working = m_dispatchInFlight || shown || awaiting;
    if (working != m_isWorking) {
        std::optional<WorkEndReason> reason;
        if (!working) {
            if (endedByConsoleStop(t))
                reason = WorkEndReason::StoppedByHuman;
            else if (title == WorkOpinion::Idle)
                reason = WorkEndReason::ObservedIdle;
            else
                reason = screen == WorkOpinion::None ? WorkEndReason::LostSight
                                                     : WorkEndReason::ObservedIdle;
        }
        setWorking(working, reason);
    }
    if (awaiting != m_publishedAwaitingBackgroundTask) {
        m_publishedAwaitingBackgroundTask = awaiting;
        Q_EMIT backgroundTaskChanged(awaiting);
    }
}

void TerminalRuntime::setTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    const WorkOpinion before = m_dialect->titleWork(m_title);
    const WorkOpinion after = m_dialect->titleWork(trimmed);
    if (m_title != trimmed) {
        m_title = trimmed;
        Q_EMIT titleChanged(trimmed);
    }
    if (after == WorkOpinion::Idle)
        m_work.stopTaken();
    m_reading.titleTaken(after != before);
    if (const auto label = m_dialect->activityLabel(trimmed))
        Q_EMIT activityDescribed(*label);
    // A title that says the turn ended lets the next dispatch go at once.
    if (before != WorkOpinion::Idle && after == WorkOpinion::Idle)
        tick();
}

TerminalStallReading TerminalRuntime::stallReading() const
{
    if (m_profile == TerminalProfile::Shell)
        return {};
    return TerminalStallDiagnosis::classify(*m_dialect, m_reading.screenText(),
                                            m_lastOutputAt > m_lastDispatchAt);
}

void TerminalRuntime::titleRead()
{
    sampleScreenWork(now());
    refreshWorking(now());
}

void TerminalRuntime::takePersonInput(const QByteArray &written)
{
    m_lastActivity = m_lastUserActivity = now();
    // The stop key alone (an arrow key starts with the same escape), while a turn of ours works.
    if (written == m_dialect->interruptKey() && m_activeDispatchId
        && (m_dispatchInFlight || m_isWorking))
        m_consoleStop = ConsoleStop {now(), *m_activeDispatchId};
}

bool TerminalRuntime::endedByConsoleStop(Milliseconds t)
{
    const std::optional<ConsoleStop> stop = std::exchange(m_consoleStop, std::nullopt);
    if (!stop || t - stop->at > consoleStopWithin || m_activeDispatchId != stop->dispatchId)
        return false;
    diag(QStringLiteral(" turn ended by the stop key pressed in its console"));
    if (const auto agent = agentID())
        m_services.receipts.markStopped(stop->dispatchId, *agent, true);
    // What the screen still shows of the turn is the stopped turn's.
    m_work.stop(t);
    return true;
}
