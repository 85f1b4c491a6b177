// The attached session, output intake and the end of the pane process.
#include "agents/terminal/terminal_runtime.h"

#include "foundation/text_trimming.h"

#include "agents/ports/agent_usage_recording.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"

#include <QLocale>

void TerminalRuntime::attach(TerminalSession *session)
{
    if (!session)
        return;
    if (session == m_session) {
        if (!m_typing.submitInProgress())
            session->applyPendingResize();
        return;
    }
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_writtenLines.reset();
    m_reading.sessionChanged();
    session->setResizeGate([self = QPointer<TerminalRuntime>(this)] {
        return !self || !self->m_typing.submitInProgress();
    });
    // A hidden pane's output may wait a beat once its CLI is up, but not while a dispatch is
    // typed into it (the typing waits on each echo), waits for it (on the turn's end), or was
    // sent and the CLI does not show itself at work yet (a CLI starting its turn asks the
    // terminal where its cursor is and waits for the answer).
    session->setReadPacing([self = QPointer<TerminalRuntime>(this)] {
        return self && self->m_readyFired && !self->isInjecting() && self->m_queue.isEmpty()
            && (!self->m_dispatchInFlight || self->cliShowsWork());
    });
    connect(session, &TerminalSession::outputReceived, this, &TerminalRuntime::receiveOutput);
    connect(session, &TerminalSession::titleChanged, this, &TerminalRuntime::setTitle);
    connect(session, &TerminalSession::processEnded, this,
            [this, session](int status) { processTerminated(status, session); });
    connect(session, &TerminalSession::humanInput, this, &TerminalRuntime::takePersonInput);
    connect(session, &TerminalSession::inputLost, this, [this](qint64 bytes, const QString &why) {
        setLaunchNotice(inputLostNotice(bytes, why));
    });

    const QStringList texts = std::exchange(m_pending, {});
    for (const QString &text : texts) {
        if (m_profile == TerminalProfile::Shell)
            session->sendText(text);
        else
            submit(withoutTrailingLineBreaks(text), std::nullopt);
    }
    after(Milliseconds(0), [this] { tick(); });
}

void TerminalRuntime::receiveOutput(const QByteArray &chunk)
{
    m_lastActivity = m_lastOutputAt = now();
    m_hasProducedOutput = true;
    // One decoder per pane: a character cut by a read boundary is completed by the next read.
    const QString text = m_decoder.decode(chunk);
    scheduleIdleRepump();
    if (const auto agent = agentID()) {
        recordWrittenLines(*agent);
        m_services.bugReports.recordPTY(*agent, text);
    }
    if (m_cli.outputConsumer)
        handleOutputEffects(m_cli.outputConsumer->consume(text));
    if (const std::optional<QString> tailText = m_reading.keepTail(text))
        m_typing.takeOutput(*tailText);
    m_reading.outputTaken();
}

void TerminalRuntime::recordWrittenLines(const QString &agent)
{
    // Read only while recording; the first reading after a pause gives the whole screen.
    if (!m_services.mirror.isRecording() || !m_session) {
        m_writtenLines.reset();
        return;
    }
    const QString lines = m_writtenLines.take(m_session->surface());
    if (!lines.isEmpty())
        m_services.mirror.recordPTY(agent, lines);
}

void TerminalRuntime::handleOutputEffects(const QList<AgentOutputEffect> &effects)
{
    const auto agent = agentID();
    if (effects.isEmpty() || m_profile == TerminalProfile::Shell || !agent)
        return;
    for (const AgentOutputEffect &effect : effects) {
        if (const auto *reply = std::get_if<OllamaEnvelope>(&effect)) {
            m_services.onEgress(*agent, *reply);
        } else if (const auto *request = std::get_if<AgentFileRequest>(&effect)) {
            m_services.onFileRequest(*agent, request->name);
        } else if (const auto *usage = std::get_if<AgentUsageReading>(&effect)) {
            m_services.usage.record({{*agent, *usage}}, m_services.clock.now());
        }
    }
}

void TerminalRuntime::processTerminated(std::optional<int> waitStatus,
                                        TerminalSession *reportingSession)
{
    if (m_session && reportingSession && reportingSession != m_session)
        return;
    if (m_isExited)
        return;
    const ExitStatusReading status = exitStatusText(waitStatus);
    const std::optional<int> code = status.code;
    m_isExited = true;
    m_exitCode = code;
    if (code && *code != 0)
        m_launchRejection = m_cli.startupRefusal(m_reading.outputTail());
    // A CLI that failed before it was ever ready says why on its last screen.
    if (code && *code != 0 && !m_launchRejection && !m_readyFired
        && m_profile != TerminalProfile::Shell && !launchFailureMessage(code))
        m_launchRejection = startupExitText(*code, m_reading.screenOrTail());
    if (m_services.mirror.isRecording()) {
        QString record = status.text;
        std::optional<QString> reason = launchFailureMessage(code);
        if (!reason)
            reason = m_launchRejection;
        if (reason)
            record += QStringLiteral(" \u2014 ") + *reason;
        if (m_terminationCause)
            record += QStringLiteral(" \u2014 ") + *m_terminationCause;
        m_services.mirror.recordTerminal(agentID().value_or(QString()), QStringLiteral("exit"),
                                         record);
    }
    Q_EMIT isExitedChanged(true);
    m_endedOnRequest = m_terminationCause.has_value();
    m_terminationCause.reset();
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = nullptr;
    Q_EMIT exited(code);
}

QString TerminalRuntime::inputLostNotice(qint64 bytes, const QString &reason)
{
    return QStringLiteral("%1 of what was pasted or typed into this pane did not reach its "
                          "program: %2.")
        .arg(QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat),
             reason);
}

void TerminalRuntime::setLaunchNotice(std::optional<QString> notice)
{
    if (m_launchNotice == notice)
        return;
    m_launchNotice = std::move(notice);
    Q_EMIT launchNoticeChanged();
}

void TerminalRuntime::markLaunchFailed()
{
    if (m_isExited)
        return;
    m_isExited = true;
    m_exitCode = launchFailedExitCode;
    m_terminationCause.reset();
    Q_EMIT isExitedChanged(true);
    Q_EMIT exited(launchFailedExitCode);
}

TerminalSession *TerminalRuntime::liveAgentSession() const
{
    if (m_profile == TerminalProfile::Shell || !m_session || !m_session->isRunning() || m_isExited)
        return nullptr;
    return m_session;
}
