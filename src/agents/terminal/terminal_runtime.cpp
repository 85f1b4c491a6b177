/*
 * Drives one pane. Text comes in as queued dispatches or through submit, which applies the CLI's
 * prepareInput and hands the result to m_typing, or keeps it in m_pending while there is no
 * session. headPassesTheGate decides whether the queue's head may be typed, and report passes
 * phase changes to telemetry and receipts. interrupt and readTurnError close a turn early; both
 * set m_stoppedOrFailed and call endMessage, which the gate reads afterwards. Reading, typing and
 * work tracking share one dialect.
 */
#include "agents/terminal/terminal_runtime.h"
#include "foundation/text_trimming.h"

#include "agents/adapters/startup_refusals.h"
#include "agents/ports/agent_usage_recording.h"

#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"

namespace {

// Stands for "it has not happened yet" in the output and user-activity times. It is 2^50 ms, some
// 35,000 years, before the clock's zero, yet far enough from the 64-bit limit that subtracting it
// from a real time does not overflow.
constexpr Milliseconds distantPast {-(Milliseconds::rep(1) << 50)};

// These live as long as the program, so services made by quiet can refer to them however long they
// are kept.
DispatchTelemetrySink quietTelemetry;
DeliveryReceipts quietReceipts;
BugReportRecording quietBugReports;
AgentUsageRecording quietUsage;
DebugMirrorRecording quietMirror;

} // namespace

// The hooks here do nothing, and no agent is paused and no message ended, so the typing gate
// depends on the pane's own state alone. Time still comes from the caller's clock and sleeper.
TerminalRuntimeServices TerminalRuntimeServices::quiet(TallowinKit::Clock &clock,
                                                       TallowinKit::Sleeper &sleeper)
{
    return {.clock = clock,
            .sleeper = sleeper,
            .telemetry = quietTelemetry,
            .receipts = quietReceipts,
            .bugReports = quietBugReports,
            .mirror = quietMirror,
            .usage = quietUsage,
            .onReady = [](const QString &) {},
            .onDispatch = [](const QString &, const QString &) {},
            .revealConsoleToReattach = [](const QString &) {},
            .onEgress = [](const QString &, const OllamaEnvelope &) {},
            .onFileRequest = [](const QString &, const QString &) {},
            .paused = [](const QString &) { return false; },
            .messageEnded = [](const QString &) { return false; }};
}

TerminalCliBehaviour TerminalCliBehaviour::forProfile(TerminalProfile profile)
{
    std::shared_ptr<const CLIAgentAdapter> adapter = cliAgentAdapter(profile);
    // Read before the adapter is moved into forAdapter below; after the move the local pointer is
    // empty.
    const AgentReadinessPolicy readiness = adapter ? adapter->readiness() : AgentReadinessPolicy {};
    return forAdapter(std::move(adapter), readiness);
}

TerminalCliBehaviour
TerminalCliBehaviour::forAdapter(std::shared_ptr<const CLIAgentAdapter> adapter,
                                 const AgentReadinessPolicy &readiness)
{
    TerminalCliBehaviour behaviour;
    behaviour.readiness = readiness;
    // Without an adapter the dialect stays unset, and the runtime's constructor then takes the one
    // for its profile.
    if (!adapter)
        return behaviour;
    // The callbacks hold the adapter by shared pointer, so it lives as long as any copy of this
    // behaviour does.
    behaviour.prepareInput = [adapter](const QString &text) { return adapter->prepareInput(text); };
    // A CLI that stopped at start is named by its adapter, else by Codex's refusal lines.
    behaviour.startupRefusal = [adapter](const QString &tail) -> std::optional<QString> {
        if (auto named = adapter->startupRefusal(tail))
            return named;
        return codexStartupRefusal(tail);
    };
    behaviour.outputConsumer = adapter->makeOutputConsumer();
    behaviour.dialect = adapter->screenDialect();
    return behaviour;
}

// agentID() is called while the members are being set up, so m_profile and m_agentIDOverride must
// be initialised before m_hosts. The session and sizeHeld callbacks run later and read the pane's
// state at that moment, whereas the agent given to m_hosts is fixed here.
TerminalRuntime::TerminalRuntime(QString id, TerminalProfile profile,
                                 std::optional<QString> agentIDOverride, TerminalCliBehaviour cli,
                                 TerminalRuntimeServices services, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_profile(profile)
    , m_agentIDOverride(std::move(agentIDOverride))
    , m_cli(std::move(cli))
    , m_services(std::move(services))
    , m_lifetime(TallowinKit::Cancellation::create())
    , m_dialect(m_cli.dialect ? m_cli.dialect : screenDialect(m_profile))
    , m_reading(*this, *m_dialect, m_services.clock,
                {.signedOut = m_cli.signedOut, .recheck = m_cli.recheckSignIn},
                m_profile != TerminalProfile::Shell)
    , m_hosts({.mirror = m_services.mirror,
               .agent = agentID(),
               .session = [this] { return session(); },
               .sizeHeld = [this] { return m_typing.submitInProgress(); }})
    , m_lastActivity(m_services.clock.monotonicNow())
    , m_lastOutputAt(distantPast)
    , m_lastUserActivity(distantPast)
    , m_launchedAt(m_services.clock.monotonicNow())
    , m_work(m_dialect)
    , m_typing(*this, m_reading, *m_dialect, m_services.clock)
    , m_queue([this](const std::optional<QString> &dispatchId, DispatchPhase phase,
                     const QString &detail) { report(dispatchId, phase, detail); })
    , m_lastDispatchAt(m_services.clock.monotonicNow())
{ }

TerminalSession *TerminalRuntime::session() const
{
    return m_session;
}

TerminalRuntime::~TerminalRuntime()
{
    // Wakes every pending delay; each then finds the runtime gone and does nothing.
    m_lifetime->cancel();
}

std::optional<QString> TerminalRuntime::agentID() const
{
    // The shell test comes first, so a shell has no agent id even when an override was given.
    if (m_profile == TerminalProfile::Shell)
        return std::nullopt;
    if (m_agentIDOverride)
        return m_agentIDOverride;
    return TerminalProfiles::agentID(m_profile);
}

Milliseconds TerminalRuntime::injectWindow() const
{
    return m_dialect->injectWindow();
}

QList<Milliseconds> TerminalRuntime::submitLadder() const
{
    return m_dialect->submitLadder();
}

DispatchTransport TerminalRuntime::transport() const
{
    return m_dialect->transport();
}

void TerminalRuntime::diag(const QString &text) const
{
    if (const auto agent = agentID())
        m_services.telemetry.diag(QStringLiteral("[terminal] ") + *agent + text);
}

void TerminalRuntime::report(const std::optional<QString> &dispatchId, DispatchPhase phase,
                             const QString &detail)
{
    const auto agent = agentID();
    // Telemetry and receipts are keyed by dispatch and agent, so a shell's text, or text typed
    // without an id, is not reported.
    if (!agent || !dispatchId)
        return;
    m_services.telemetry.logTransition(*dispatchId, phase, transport(), *agent, std::nullopt,
                                       detail, 0);
    // Only phases that confirm delivery mark the receipt, and they do so before the transition
    // goes out, so whoever reacts to the transition finds the receipt already marked.
    if (confirmsDelivery(phase))
        m_services.receipts.markReceived(*dispatchId, *agent);
    m_services.telemetry.transition(*dispatchId, phase, transport(), *agent, std::nullopt, detail,
                                    0, m_services.clock.now());
}

void TerminalRuntime::after(Milliseconds delay, std::function<void()> step)
{
    // QCoro starts the coroutine at once and lets it run on after its task is dropped, so nobody
    // has to hold the wait.
    runAfter(delay, std::move(step));
}

QCoro::Task<> TerminalRuntime::runAfter(Milliseconds delay, std::function<void()> step)
{
    // The guard, the sleeper and the token are copied to locals because this object may be
    // destroyed during the sleep. After the wait no member may be touched until self has been
    // checked.
    QPointer<TerminalRuntime> self(this);
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    co_await sleeper.sleep(delay, lifetime);
    if (!self || lifetime->isCancelled())
        co_return;
    step();
}

QString TerminalRuntime::hooked(const QString &text) const
{
    return m_cli.prepareInput(text);
}

// The dispatch is stamped with the current time and queued. With pumpNow false it stays there
// until something else runs a tick; with true it is tried at once and a later retry is scheduled
// in case the pane cannot take it yet.
void TerminalRuntime::enqueueDispatch(const QString &text, bool pumpNow, std::optional<QString> id,
                                      std::optional<QString> threadRoot, QSet<QString> covers,
                                      PaneTyper typer)
{
    m_queue.enqueue(
        {std::move(id), text, std::move(threadRoot), std::move(covers), now(), typer, {}});
    readPromptly();
    if (pumpNow) {
        tick();
        scheduleIdleRepump();
    }
}

void TerminalRuntime::appendDispatch(QueuedDispatch dispatch)
{
    m_queue.append(std::move(dispatch));
    readPromptly();
}

void TerminalRuntime::requeueFront(std::optional<QString> dispatchId, const QString &text)
{
    m_queue.requeueFront(std::move(dispatchId), text, now());
    readPromptly();
}

void TerminalRuntime::readPromptly()
{
    // A dispatch waits on the screen: what the CLI printed meanwhile is read now, not at the beat.
    if (m_session)
        m_session->readPromptly();
}

void TerminalRuntime::inputLineCleared(bool cleared)
{
    // Counts hand-backs in a row, and one cleared line resets the count. With a limit of 3, the
    // third kept line would turn stuck on, a fourth would change nothing, and the next cleared
    // line would turn it off; the signal goes out only on those two changes.
    m_keptLineHandBacks = cleared ? 0 : m_keptLineHandBacks + 1;
    const bool stuck = m_keptLineHandBacks >= keptLineHandBackLimit;
    if (stuck == m_inputLineStuck)
        return;
    m_inputLineStuck = stuck;
    diag(stuck ? QStringLiteral(" input line kept its text through %1 typings \u2014 asking the "
                                "person to empty it")
                     .arg(m_keptLineHandBacks)
               : QStringLiteral(" input line empty again \u2014 typing resumed"));
    Q_EMIT inputLineStuckChanged(stuck);
}

void TerminalRuntime::submit(const QString &text, std::optional<QString> dispatchId)
{
    if (const auto agent = agentID()) {
        if (m_services.mirror.isRecording())
            m_services.mirror.recordInput(*agent, text, dispatchId);
        m_services.bugReports.recordInput(*agent, text, dispatchId);
    }
    const QString hookedText = hooked(text);
    if (!m_session) {
        // There is no session to type into yet, so the line ending that the submit keys would
        // supply is stored with the text.
        m_pending.append(hookedText + QStringLiteral("\r\n"));
        return;
    }
    const QString body = withoutTrailingLineBreaks(hookedText);
    if (m_typing.busyWithOther(body)) {
        diag(QStringLiteral(" injection already in flight \u2014 re-queued the newer dispatch "
                            "instead of overwriting it"));
        // The text goes back as it came, not as hookedText, because the next submit runs
        // prepareInput again and would otherwise apply it twice.
        requeueFront(std::move(dispatchId), text);
        return;
    }
    // The app typing is no input of the person's: only the view's key and paste input is.
    m_lastActivity = now();
    m_typing.start(body, std::move(dispatchId));
}

bool TerminalRuntime::isInjecting() const
{
    return m_typing.isInjecting();
}

// Writes the line straight to the session, without the queue, a dispatch id or the check for a
// text already being typed that submit makes.
void TerminalRuntime::sendLine(const QString &text)
{
    m_lastActivity = now();
    const QString line = withoutTrailingLineBreaks(hooked(text));
    if (!m_session) {
        m_pending.append(line + QStringLiteral("\r\n"));
        return;
    }
    m_session->sendText(line);
    m_typing.pressSubmitKeys(line, true);
}

bool TerminalRuntime::interrupt()
{
    if (m_profile == TerminalProfile::Shell)
        return false;
    const QString &dropped = stopDropDetail;
    // The turn the stop ends had the last dispatch taken, while it was still seen in flight or
    // at work; what waited behind it, or was being typed, the stop drops. Each receipt says so.
    const bool turnCaught = m_dispatchInFlight || m_isWorking;
    m_stoppedOrFailed = true;
    QStringList droppedIds = m_queue.dropAll(dropped);
    m_toldWaiting.clear();
    // A text being typed is dropped too: pressing on would submit it after the stop.
    std::optional<QString> typedId;
    // The outer optional says whether a text was being typed, the inner one whether it had an id.
    // Text typed without an id is still cancelled, but adds nothing to droppedIds.
    if (const auto typed = m_typing.cancel()) {
        report(*typed, DispatchPhase::Failed, dropped);
        typedId = *typed;
        if (*typed)
            droppedIds.prepend(**typed);
    }
    if (const auto agent = agentID()) {
        // The active dispatch may be the very one being typed. It is then already reported as
        // failed and listed in droppedIds, so it is skipped here. With a at work, b being typed
        // and c queued, a is marked stopped with true, and b and c with false.
        if (turnCaught && m_activeDispatchId && m_activeDispatchId != typedId) {
            // Its reply timer ends with the turn: no reply is due from a turn the person ended.
            report(m_activeDispatchId, DispatchPhase::Suppressed, dropped);
            endMessage(*m_activeDispatchId);
            m_services.receipts.markStopped(*m_activeDispatchId, *agent, true);
        }
        for (const QString &id : std::as_const(droppedIds)) {
            endMessage(id);
            m_services.receipts.markStopped(id, *agent, false);
        }
    }
    // The records above are settled even when there is no session; only the key press needs one.
    if (m_session)
        m_session->send(m_dialect->interruptKey());
    m_dispatchInFlight = false;
    // What the screen and title still show of the turn is the stopped turn's.
    m_work.stop(now());
    // Ended here so that the change carries the StoppedByHuman reason. setWorking ignores an
    // unchanged state, so if refreshWorking also finds the pane idle, no second change goes out.
    if (m_isWorking)
        setWorking(false, WorkEndReason::StoppedByHuman);
    refreshWorking(now());
    if (m_services.mirror.isRecording())
        m_services.mirror.recordTerminal(agentID(), QStringLiteral("interrupt"),
                                         QStringLiteral("human stop \u2014 ")
                                             + TerminalProfiles::rawValue(m_profile));
    return true;
}

void TerminalRuntime::setWorking(bool working, std::optional<WorkEndReason> reason)
{
    if (m_isWorking == working)
        return;
    // Set before the signals, so a slot that asks the pane sees the new state.
    m_isWorking = working;
    Q_EMIT isWorkingChanged(working);
    Q_EMIT workingStateChanged(working, reason);
}

void TerminalRuntime::attentionChanged(bool needsAttention)
{
    Q_EMIT needsAttentionChanged(needsAttention);
}

void TerminalRuntime::endMessage(const QString &messageId)
{
    // Keeps the set bounded: once it is full it is emptied whole, so older ids are forgotten, and
    // the newest is then added.
    if (m_endedMessages.size() >= endedMessagesKept)
        m_endedMessages.clear();
    m_endedMessages.insert(messageId);
}

// Drops heads that may no longer be typed until one may be, and returns true for that one, still
// in the queue. A held head gives false and stays in place, so everything behind it waits too; an
// empty queue also gives false.
bool TerminalRuntime::headPassesTheGate()
{
    const auto agent = agentID();
    while (!m_queue.isEmpty()) {
        // A shell has no agent to be paused or stopped, so its text passes ungated.
        if (!agent)
            return true;
        const QueuedDispatch &head = m_queue.entries().constFirst();
        const std::optional<QString> message = head.message();
        // A message this pane stopped or failed; for a nudge, a message stopped, failed or left
        // anywhere (a message for several agents that one of them failed is still the others').
        const bool ended = message
            && (m_endedMessages.contains(*message)
                || (!PaneTyping::typesAMessage(head.typer) && m_services.messageEnded(*message)));
        const PaneTyping::Verdict verdict = PaneTyping::decide(
            head.typer, {.paused = m_services.paused(*agent), .stoppedOrFailed = m_stoppedOrFailed},
            ended);
        if (verdict == PaneTyping::Verdict::Type)
            return true;
        if (verdict == PaneTyping::Verdict::Hold)
            return false;
        // head refers into the queue and must not be used past this point; the log and the report
        // read the copy.
        const QueuedDispatch dropped = m_queue.dropFirst();
        // The first cause that holds is the one named: for an ended message of a paused agent, the
        // text speaks of the message, not of the pause.
        const QString why = ended ? QStringLiteral("its message was stopped, failed or answered")
            : m_services.paused(*agent) ? QStringLiteral("the person paused the agent")
                                        : QStringLiteral("the person stopped the agent, or its "
                                                         "last turn failed");
        diag(QStringLiteral(" %1 not typed \u2014 %2").arg(PaneTyping::name(dropped.typer), why));
        if (dropped.id)
            report(dropped.id, DispatchPhase::Suppressed, QStringLiteral("not typed: ") + why);
    }
    return false;
}

void TerminalRuntime::readTurnError()
{
    const auto agent = agentID();
    // A dispatch's error is handled once, because the same text can stay on screen across many
    // reads. The mark is set only after an error is found, so a missing or error-free screen is
    // looked at again on the next call.
    if (!agent || !m_activeDispatchId || m_turnErrorReadFor == m_activeDispatchId)
        return;
    const auto screen = m_reading.screenText();
    if (!screen)
        return;
    const std::optional<QString> error = m_dialect->turnError(*screen);
    if (!error)
        return;
    const QString id = *m_activeDispatchId;
    m_turnErrorReadFor = id;
    // From here the gate sees the pane as failed, and endMessage makes it treat queued entries for
    // this same message as ended.
    m_stoppedOrFailed = true;
    endMessage(id);
    diag(QStringLiteral(" turn ended in an error: ") + *error);
    // No reply is due from a turn that failed: its timer ends, and recovery nudges nobody.
    report(id, DispatchPhase::Failed, turnErrorDetail + QStringLiteral(": ") + *error);
    m_services.receipts.markTurnFailed(id, *agent, *error);
}
