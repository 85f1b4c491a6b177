#include "agents/terminal/terminal_runtime.h"
#include "foundation/text_trimming.h"

#include "agents/adapters/startup_refusals.h"
#include "usage/agent_usage_recording.h"

#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"
#include "diagnostics/terminal_recorders.h"
#include "discussion/delivery_receipts.h"

namespace {

constexpr Milliseconds distantPast {-(Milliseconds::rep(1) << 50)};

DispatchTelemetrySink quietTelemetry;
DeliveryReceipts quietReceipts;
BugReportRecording quietBugReports;
AgentUsageRecording quietUsage;
DebugMirrorRecording quietMirror;

} // namespace

TerminalRuntimeServices TerminalRuntimeServices::quiet(TallowinKit::Clock &clock,
                                                       TallowinKit::Sleeper &sleeper)
{
    return {clock, sleeper, quietTelemetry, quietReceipts, quietBugReports, quietMirror, quietUsage,
            {},    {}};
}

TerminalCliBehaviour TerminalCliBehaviour::forProfile(TerminalProfile profile)
{
    std::shared_ptr<const CLIAgentAdapter> adapter = cliAgentAdapter(profile);
    const AgentReadinessPolicy readiness = adapter ? adapter->readiness() : AgentReadinessPolicy {};
    return forAdapter(std::move(adapter), readiness);
}

TerminalCliBehaviour
TerminalCliBehaviour::forAdapter(std::shared_ptr<const CLIAgentAdapter> adapter,
                                 const AgentReadinessPolicy &readiness)
{
    TerminalCliBehaviour behaviour;
    behaviour.readiness = readiness;
    if (!adapter)
        return behaviour;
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
    , m_lastActivity(m_services.clock.monotonicNow())
    , m_lastOutputAt(distantPast)
    , m_lastUserActivity(distantPast)
    , m_launchedAt(m_services.clock.monotonicNow())
    , m_lastReadingAt(distantPast)
    , m_work(m_dialect)
    , m_lastDispatchAt(m_services.clock.monotonicNow())
    , m_gateHoldNotedAt(distantPast)
{ }

TerminalRuntime::~TerminalRuntime()
{
    // Wakes every pending delay; each then finds the runtime gone and does nothing.
    m_lifetime->cancel();
}

std::optional<QString> TerminalRuntime::agentID() const
{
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
    if (!agent || !dispatchId)
        return;
    m_services.telemetry.logTransition(*dispatchId, phase, transport(), *agent, std::nullopt,
                                       detail, 0);
    if (confirmsDelivery(phase))
        m_services.receipts.markReceived(*dispatchId, *agent);
    m_services.telemetry.transition(*dispatchId, phase, transport(), *agent, std::nullopt, detail,
                                    m_services.clock.now());
}

void TerminalRuntime::after(Milliseconds delay, std::function<void()> step)
{
    runAfter(delay, std::move(step));
}

QCoro::Task<> TerminalRuntime::runAfter(Milliseconds delay, std::function<void()> step)
{
    QPointer<TerminalRuntime> self(this);
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    co_await sleeper.sleep(delay, lifetime);
    if (!self || lifetime->isCancelled())
        co_return;
    step();
}

void TerminalRuntime::appendCapped(QString &buffer, const QString &text)
{
    // Trimmed only once it holds twice the limit, so a stream of reads is not copied each time.
    if (text.size() >= tailLimit) {
        buffer = text.right(tailLimit);
        return;
    }
    buffer += text;
    if (buffer.size() > 2 * tailLimit)
        buffer.remove(0, buffer.size() - tailLimit);
}

QString TerminalRuntime::capped(const QString &buffer)
{
    return buffer.size() > tailLimit ? buffer.right(tailLimit) : buffer;
}

QString TerminalRuntime::hooked(const QString &text) const
{
    return m_cli.prepareInput ? m_cli.prepareInput(text) : text;
}

void TerminalRuntime::enqueueDispatch(const QString &text, bool pumpNow, std::optional<QString> id,
                                      std::optional<QString> threadRoot, QSet<QString> covers)
{
    if (threadRoot) {
        QList<QueuedDispatch> kept;
        for (QueuedDispatch &entry : m_dispatchQueue) {
            const bool folded = entry.id && entry.threadRoot == threadRoot
                && covers.contains(*entry.id) && covers.contains(entry.covers);
            if (folded)
                report(entry.id, DispatchPhase::Coalesced,
                       QStringLiteral("folded into a newer recap of the same thread"));
            else
                kept.append(std::move(entry));
        }
        m_dispatchQueue = std::move(kept);
    }
    m_dispatchQueue.append({std::move(id), text, std::move(threadRoot), std::move(covers), now()});
    if (pumpNow) {
        tick();
        scheduleIdleRepump();
    }
}

void TerminalRuntime::requeueFront(std::optional<QString> dispatchId, const QString &text)
{
    m_dispatchQueue.prepend(
        {std::move(dispatchId), text, std::nullopt, {}, m_dequeuedQueuedAt.value_or(now())});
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
        m_pending.append(hookedText + QStringLiteral("\r\n"));
        return;
    }
    const QString body = withoutTrailingLineBreaks(hookedText);
    if (m_injectBody && *m_injectBody != body) {
        diag(QStringLiteral(" injection already in flight \u2014 re-queued the newer dispatch "
                            "instead of overwriting it"));
        requeueFront(std::move(dispatchId), text);
        return;
    }
    // The app typing is no input of the person's: only the view's key and paste input is.
    m_lastActivity = now();
    m_injectBody = body;
    m_injectStartedAt = now();
    m_injectDispatchId = std::move(dispatchId);
    m_injectSends = 0;
    m_injectRetypeHeld = false;
    m_injectEcho = QString();
    injectNext(body);
}

void TerminalRuntime::clearInjection()
{
    m_injectBody.reset();
    m_injectStartedAt.reset();
    m_injectDispatchId.reset();
    m_injectEcho.reset();
}

void TerminalRuntime::injectNext(const QString &body)
{
    if (!m_injectBody || *m_injectBody != body)
        return;
    if (!m_session) {
        const auto dispatchId = m_injectDispatchId;
        clearInjection();
        m_injectSends = 0;
        m_injectRetypeHeld = false;
        diag(QStringLiteral(" surface detached mid-injection \u2014 re-queued, not dropped"));
        report(dispatchId, DispatchPhase::Failed,
               QStringLiteral("surface detached mid-injection \u2014 re-queued"));
        requeueFront(dispatchId, body);
        return;
    }
    const Milliseconds elapsed = m_injectStartedAt ? now() - *m_injectStartedAt : Milliseconds(0);
    if (!m_dialect->promptVisible(capped(m_outputTail)) && elapsed < injectWindow()) {
        after(injectRetryDelay, [this, body] { injectNext(body); });
        return;
    }
    const QString output = capped(m_injectEcho.value_or(m_outputTail));
    bool type = false;
    bool hold = false;
    if (m_injectSends == 0)
        type = true;
    else if (m_injectRetypeHeld)
        ;
    else if (m_injectSends >= retypeLimit)
        hold = true;
    else if (TerminalText::inputLanded(body, output))
        hold = true;
    else
        type = true;
    if (type) {
        m_session->sendText(m_dialect->textForTyping(body));
        ++m_injectSends;
    } else if (hold && !m_injectRetypeHeld) {
        m_injectRetypeHeld = true;
        diag(QStringLiteral(
                 " input landed but echo unrecognised \u2014 holding, not re-typing (sent ")
             + QString::number(m_injectSends) + QStringLiteral("\u00D7)"));
    }
    after(injectRetryDelay, [this, body] { checkEcho(body); });
}

void TerminalRuntime::checkEcho(const QString &body)
{
    if (!m_injectBody || *m_injectBody != body)
        return;
    const Milliseconds elapsed = m_injectStartedAt ? now() - *m_injectStartedAt : Milliseconds(0);
    const QString output = capped(m_injectEcho.value_or(m_outputTail));
    const bool echoed = TerminalText::echoVisible(body, output);
    if (!echoed && elapsed < injectWindow()) {
        injectNext(body);
        return;
    }
    if (echoed)
        report(m_injectDispatchId, DispatchPhase::InputVerified, QStringLiteral("prompt echo"));
    else
        report(m_injectDispatchId, DispatchPhase::SubmittedUnverified,
               QStringLiteral("echo give-up after %1s").arg(injectWindow().count() / 1000));
    clearInjection();
    pressSubmitKeys(body, echoed);
}

void TerminalRuntime::pressSubmitKeys(const QString &body, bool echoSeen)
{
    m_submitInProgress = true;
    m_submitStartedAt = now();
    const quint64 generation = ++m_ladderGeneration;
    const QList<Milliseconds> ladder = submitLadder();
    for (int i = 0; i < ladder.size(); ++i)
        after(ladder.at(i),
              [this, generation, i, body, echoSeen] { ladderStep(generation, i, body, echoSeen); });
}

bool TerminalRuntime::screenBlocksSubmit(const QString &screen) const
{
    // A CR now would answer the CLI's question for the human ("1. Yes").
    return TerminalAttention::detect(screen)
        || TerminalStallDiagnosis::blockingPromptLabel(screen).has_value()
        || TerminalStallDiagnosis::looksLikeChoiceMenu(screen);
}

bool TerminalRuntime::submissionObserved(const QString &body, const QString &screen,
                                         bool echoSeen) const
{
    if (m_dialect->screenWork(screen) == WorkOpinion::Working
        || m_dialect->titleWork(m_title) == WorkOpinion::Working)
        return true;
    // Text that never showed cannot be seen leaving the input line.
    if (!echoSeen)
        return false;
    // The input region: from the last prompt line down. Cleared when the typed text left it.
    QStringList rows = screen.split(QLatin1Char('\n'));
    while (!rows.isEmpty() && rows.last().trimmed().isEmpty())
        rows.removeLast();
    qsizetype start = -1;
    for (qsizetype i = rows.size() - 1; i >= 0 && start < 0; --i) {
        const QString row = rows.at(i).trimmed();
        for (const QString &marker : {QStringLiteral("\u276F"), QStringLiteral("\u203A"),
                                      QStringLiteral(">"), QStringLiteral("\u2192")}) {
            if (row.startsWith(marker) || row.startsWith(QStringLiteral("\u2502 ") + marker))
                start = i;
        }
    }
    if (start < 0)
        start = std::max<qsizetype>(0, rows.size() - 3);
    const QString region = rows.mid(start).join(QLatin1Char('\n'));
    return !TerminalText::inputLanded(body, region) && !TerminalText::echoVisible(body, region);
}

void TerminalRuntime::ladderStep(quint64 generation, int index, const QString &body, bool echoSeen)
{
    if (generation != m_ladderGeneration || !m_submitInProgress)
        return;
    const bool last = index == submitLadder().size() - 1;
    if (m_session) {
        const QString screen = screenText().value_or(capped(m_outputTail));
        if (index > 0 && submissionObserved(body, screen, echoSeen)) {
            endLadder();
            return;
        }
        if (screenBlocksSubmit(screen)) {
            diag(QStringLiteral(" submit held \u2014 the screen asks the human something"));
            endLadder();
            return;
        }
        m_session->send(QByteArrayLiteral("\r"));
    }
    if (last)
        endLadder();
}

void TerminalRuntime::endLadder()
{
    ++m_ladderGeneration;
    m_submitInProgress = false;
    if (m_session)
        m_session->applyPendingResize();
}

bool TerminalRuntime::isInjecting() const
{
    const Milliseconds t = now();
    if (m_injectBody && m_injectStartedAt
        && t - *m_injectStartedAt < injectWindow() + injectLatchGrace)
        return true;
    if (m_submitInProgress && m_submitStartedAt) {
        const QList<Milliseconds> ladder = submitLadder();
        const Milliseconds span
            = ladder.isEmpty() ? Milliseconds(10000) : ladder.last() + injectLatchGrace;
        return t - *m_submitStartedAt < span;
    }
    return false;
}

void TerminalRuntime::sendLine(const QString &text)
{
    m_lastActivity = now();
    const QString line = withoutTrailingLineBreaks(hooked(text));
    if (!m_session) {
        m_pending.append(line + QStringLiteral("\r\n"));
        return;
    }
    m_session->sendText(line);
    pressSubmitKeys(line, true);
}

bool TerminalRuntime::interrupt()
{
    if (m_profile == TerminalProfile::Shell)
        return false;
    const QString dropped = QStringLiteral("dropped \u2014 the human stopped this agent");
    for (const QueuedDispatch &entry : std::as_const(m_dispatchQueue))
        report(entry.id, DispatchPhase::Failed, dropped);
    m_dispatchQueue.clear();
    // A text being typed is dropped too: pressing on would submit it after the stop.
    if (m_injectBody) {
        report(m_injectDispatchId, DispatchPhase::Failed, dropped);
        clearInjection();
    }
    if (m_submitInProgress) {
        ++m_ladderGeneration;
        m_submitInProgress = false;
    }
    if (m_session)
        m_session->send(m_dialect->interruptKey());
    m_dispatchInFlight = false;
    refreshWorking(now());
    if (m_isWorking)
        setWorking(false, WorkEndReason::StoppedByHuman);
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
    m_isWorking = working;
    Q_EMIT isWorkingChanged(working);
    Q_EMIT workingStateChanged(working, reason);
}
