// The tick: readiness, the end of a dispatch in flight, attention retraction and the pump.
#include "agents/terminal/terminal_runtime.h"

#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"

#include <algorithm>

void TerminalRuntime::tick()
{
    const Milliseconds t = now();
    if (m_cli.outputConsumer)
        handleOutputEffects(m_cli.outputConsumer->idleTick(t, m_lastActivity));

    const bool settled = m_hasProducedOutput && t - m_launchedAt >= m_cli.readiness.minBoot
        && t - m_lastActivity >= m_cli.readiness.settleIdle;
    // A screen that asks the person something (a trust question, a sign-in, any menu) is not
    // ready, and no key of ours may answer it: the pane asks for attention and holds its queue.
    // So is a CLI that says nobody is signed in to it, whatever it draws.
    const bool asks = m_profile != TerminalProfile::Shell && m_reading.asksHuman();
    m_reading.recheckSignInAtPrompt(t, m_lastOutputAt);
    m_reading.markIfAsked(asks && settled);
    if (m_profile != TerminalProfile::Shell) {
        // A CLI that ended while starting is never ready; its exit says why.
        if (m_isExited && !m_readyFired)
            return;
        m_askedBeforeReady = m_askedBeforeReady || (asks && !m_readyFired);
        // Ready at its prompt once settled, or as soon as a question the person answered gave
        // way to the prompt; a CLI that settles but never shows one, from the cap on.
        const bool prompt = !asks && m_reading.promptShown();
        // A CLI that is never quiet (a first turn redrawing its timer every second) is served
        // from the cap on, and one that shows a turn at work is up: either counts as ready, so
        // the agent reads as running, not as still being woken.
        const bool served = t - m_launchedAt >= readyWaitCap || cliShowsWork();
        if (!m_readyFired && !asks && ((prompt && (settled || m_askedBeforeReady)) || served)) {
            if (!settled)
                diag(QStringLiteral(" served before its start went quiet — counted ready"));
            m_readyFired = true;
            if (const auto agent = agentID())
                m_services.onReady(*agent);
        }
        if (!m_readyFired && (t - m_launchedAt < readyWaitCap || asks))
            return;
    }
    if (t - m_launchedAt < m_cli.readiness.dispatchGrace)
        return;

    sampleScreenWork(t);

    if (m_dispatchInFlight && !isInjecting() && turnEnded(t)) {
        m_dispatchInFlight = false;
        refreshWorking(now());
        readTurnError();
    }

    m_reading.retractIfStale();

    // The person is typing in the pane: the typing would empty their line first.
    const bool personTyping = t - m_lastUserActivity < personTypingHold;
    // Read now, not when the text was queued: a stop, a pause or a failed turn since then
    // keeps it out.
    const bool gateOpen = headPassesTheGate();
    if (!gateOpen || m_dispatchInFlight || m_reading.needsAttention() || isInjecting() || asks
        || personTyping || holdsForWorkingScreen(t)) {
        if (personTyping && !m_queue.isEmpty())
            retickOncePersonPauses(t);
        if (m_dispatchInFlight && !m_queue.isEmpty() && t - m_lastDispatchAt < dispatchTurnIdle)
            retickOnceTheTurnSettles(t);
        tellWaitingForTurn(t);
        reportGateHold(t);
        return;
    }
    if (!m_session && m_profile != TerminalProfile::Shell) {
        // The queue waits for a session; showing the console re-hosts one, at most every 30 s.
        const auto agent = agentID();
        if (m_readyFired && agent
            && (!m_reattachAttemptedAt || t - *m_reattachAttemptedAt > reattachRevealEvery)) {
            m_reattachAttemptedAt = t;
            diag(QStringLiteral(" surface detached post-boot \u2014 forcing a window reveal to "
                                "reattach"));
            m_services.revealConsoleToReattach(*agent);
        }
        return;
    }

    QueuedDispatch head = m_queue.takeFirst();
    if (head.id)
        m_toldWaiting.remove(*head.id);
    // Someone's message, typed: what follows it up is for it, not for the stop or the failure.
    if (PaneTyping::typesAMessage(head.typer))
        m_stoppedOrFailed = false;
    m_activeDispatchId = head.id;
    m_dispatchInFlight = true;
    // A new turn begins: what the CLI shows from now on is its work.
    m_work.turnGiven();
    refreshWorking(now());
    m_lastDispatchAt = t;
    if (m_profile == TerminalProfile::Shell) {
        sendLine(head.text);
        return;
    }
    if (const auto agent = agentID(); agent && head.id) {
        m_services.onDispatch(*agent, *head.id);
        report(head.id, DispatchPhase::DeliveredToTransport, QStringLiteral("pane=") + m_id);
    }
    submit(head.text, head.id);
}

bool TerminalRuntime::holdsForWorkingScreen(Milliseconds t) const
{
    return m_dialect->queuesTextTypedWhileWorking()
        && (m_dialect->titleWork(m_title) == WorkOpinion::Working
            || freshScreenOpinion(t) == WorkOpinion::Working);
}

bool TerminalRuntime::turnEnded(Milliseconds t) const
{
    const Milliseconds sinceDispatch = t - m_lastDispatchAt;
    const Milliseconds quiet = t - m_lastActivity;
    const WorkOpinion title = m_dialect->titleWork(m_title);
    const WorkOpinion screen = freshScreenOpinion(t);
    const bool sampledAfter = m_work.opinionAt() > m_lastDispatchAt;
    // A CLI that would keep the next text in a queue of its own is held while its title or
    // screen shows the turn; the cap closes only a turn whose end neither ever shows.
    const bool holds = m_dialect->queuesTextTypedWhileWorking();
    if (title == WorkOpinion::Working)
        return !holds && sinceDispatch >= dispatchMaxInFlight;
    if (title == WorkOpinion::Idle)
        return sinceDispatch >= titleSettleGrace;
    if (screen == WorkOpinion::Working)
        return !holds && sinceDispatch >= dispatchMaxInFlight;
    if (screen == WorkOpinion::Idle)
        return (sinceDispatch >= titleSettleGrace && sampledAfter) || quiet >= dispatchTurnIdle
            || sinceDispatch >= dispatchMaxInFlight;
    return quiet >= dispatchTurnIdle || sinceDispatch >= dispatchMaxInFlight;
}

void TerminalRuntime::scheduleIdleRepump()
{
    if (m_queue.isEmpty() || m_idleRepumpRunning)
        return;
    m_idleRepumpRunning = true;
    idleRepump();
}

QCoro::Task<> TerminalRuntime::idleRepump()
{
    QPointer<TerminalRuntime> self(this);
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    const bool pollMode = m_dialect->readsScreenWork();
    while (true) {
        if (!self || lifetime->isCancelled())
            co_return;
        if (m_queue.isEmpty())
            break;
        const Milliseconds quiet = now() - m_lastActivity;
        if (quiet >= dispatchTurnIdle) {
            m_idleRepumpRunning = false;
            tick();
            co_return;
        }
        Milliseconds wait = dispatchTurnIdle - quiet;
        if (pollMode)
            wait = std::min(wait, screenTurnPollInterval);
        co_await sleeper.sleep(wait, lifetime);
        if (!self || lifetime->isCancelled())
            co_return;
        if (pollMode) {
            const Milliseconds t = now();
            sampleScreenWork(t);
            if (freshScreenOpinion(t) == WorkOpinion::Idle) {
                m_idleRepumpRunning = false;
                tick();
                co_return;
            }
        }
    }
    m_idleRepumpRunning = false;
}

void TerminalRuntime::retickOncePersonPauses(Milliseconds t)
{
    if (m_personHoldRetick)
        return;
    m_personHoldRetick = true;
    after(personTypingHold - (t - m_lastUserActivity), [this] {
        m_personHoldRetick = false;
        tick();
    });
}

void TerminalRuntime::retickOnceTheTurnSettles(Milliseconds t)
{
    if (m_settleRetick)
        return;
    m_settleRetick = true;
    // Nothing else would tick the pane until its quiet or its keep-alive: the queue would wait
    // seconds behind a turn that ended long before. First when the title has settled, then as
    // often as the screen is read, until the quiet would end the turn anyway.
    const Milliseconds since = t - m_lastDispatchAt;
    after(since < titleSettleGrace ? titleSettleGrace - since : screenTurnPollInterval, [this] {
        m_settleRetick = false;
        tick();
    });
}

bool TerminalRuntime::waitsForTurn(const QString &dispatchId) const
{
    const QList<QueuedDispatch> &queued = m_queue.entries();
    return (m_dispatchInFlight || holdsForWorkingScreen(now()))
        && std::any_of(queued.cbegin(), queued.cend(), [&dispatchId](const QueuedDispatch &entry) {
               return entry.id == dispatchId;
           });
}

void TerminalRuntime::tellWaitingForTurn(Milliseconds t)
{
    const auto agent = agentID();
    if (!agent || m_queue.isEmpty() || !(m_dispatchInFlight || holdsForWorkingScreen(t)))
        return;
    for (const QueuedDispatch &entry : m_queue.entries()) {
        if (entry.id && !m_toldWaiting.contains(*entry.id)) {
            m_toldWaiting.insert(*entry.id);
            m_services.receipts.markWaitingForTurn(*entry.id, *agent);
        }
    }
}

void TerminalRuntime::reportGateHold(Milliseconds t)
{
    const auto agent = agentID();
    if (!agent)
        return;
    QStringList reasons;
    if (m_dispatchInFlight)
        reasons << QStringLiteral("inFlight");
    if (m_reading.needsAttention())
        reasons << QStringLiteral("needsAttention");
    if (isInjecting())
        reasons << QStringLiteral("injecting");
    if (t - m_lastUserActivity < personTypingHold)
        reasons << QStringLiteral("personTyping");
    if (holdsForWorkingScreen(t))
        reasons << QStringLiteral("cliWorking");
    if (m_services.paused(*agent))
        reasons << QStringLiteral("paused");
    const auto text = m_queue.gateHoldReport(t, reasons, TerminalProfiles::rawValue(m_profile));
    if (!text)
        return;
    m_services.telemetry.diag(QStringLiteral("[gate] ") + *agent + QLatin1Char(' ') + *text);
    if (m_services.mirror.isRecording())
        m_services.mirror.recordTerminal(agent, QStringLiteral("gate-hold"), *text);
}
