#pragma once

#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_dispatch_queue.h"
#include "agents/terminal/terminal_pane_hosts.h"
#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_screen_reader.h"
#include "agents/terminal/terminal_text.h"
#include "agents/terminal/terminal_typing.h"
#include "agents/terminal/terminal_work_reading.h"
#include "agents/terminal/terminal_written_lines.h"
#include "agents/terminal/work_end_reason.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>

#include <functional>
#include <optional>

class AgentUsageRecording;
class BugReportRecording;
class DebugMirrorRecording;
class DeliveryReceipts;
class TerminalSession;

using TallowinKit::Milliseconds;

// What the runtime reports to and records in other subsystems, each given when it is made. The
// composition root hands out the real ones; `quiet` ones record nothing.
struct TerminalRuntimeServices
{
    TallowinKit::Clock &clock;
    TallowinKit::Sleeper &sleeper;
    DispatchTelemetrySink &telemetry;
    DeliveryReceipts &receipts;
    BugReportRecording &bugReports;
    DebugMirrorRecording &mirror;
    AgentUsageRecording &usage;
    // To the delivery service: the agent's CLI became ready; a dispatch was taken.
    Required<void(const QString &agentId)> onReady;
    Required<void(const QString &agentId, const QString &dispatchId)> onDispatch;
    // Shows the agent's console so a pane that lost its session after boot gets one again.
    Required<void(const QString &agentId)> revealConsoleToReattach;
    // To the delivery service: a local model's reply block; a shared file it asked for.
    Required<void(const QString &agentId, const OllamaEnvelope &reply)> onEgress;
    Required<void(const QString &agentId, const QString &fileName)> onFileRequest;
    // Read by the typing gate at the moment of typing: the person paused the agent; the message
    // a text types for was stopped, ended in a failed turn or was answered.
    Required<bool(const QString &agentId)> paused;
    Required<bool(const QString &messageId)> messageEnded;

    // The clock and sleeper with sinks that record nothing.
    static TerminalRuntimeServices quiet(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper);
};

// What the runtime takes from the pane's CLI adapter.
struct TerminalCliBehaviour
{
    // The adapter's text hook (identity for every CLI today).
    Hook<QString(const QString &)> prepareInput {[](const QString &text) { return text; }};
    // Names why the CLI refused to start, from its output.
    Hook<std::optional<QString>(const QString &)> startupRefusal {
        [](const QString &) { return std::optional<QString>(); }};
    // When the CLI may be called ready and sent its first dispatch.
    AgentReadinessPolicy readiness;
    // Reads the pane's output for replies, file requests and usage (none: nothing is read).
    std::shared_ptr<AgentOutputConsuming> outputConsumer;
    // How the CLI shows itself on screen and takes typed text (none: its profile's).
    std::shared_ptr<const TerminalScreenDialect> dialect;
    // Whether the CLI's own status command says nobody is signed in to it: its pane then waits
    // for the person as at a sign-in screen, whatever its screen shows. Nobody is known signed
    // out until the owner installs it.
    Hook<bool()> signedOut {[] { return false; }};
    // Asks the CLI's status command again whether someone is signed in to it; what it finds
    // shows in `signedOut` later.
    Hook<void()> recheckSignIn {[] {}};

    // The profile's adapter with its default readiness.
    static TerminalCliBehaviour forProfile(TerminalProfile profile);
    // An adapter's text hook, refusal reading and output consumer, with a launch plan's
    // readiness policy.
    static TerminalCliBehaviour forAdapter(std::shared_ptr<const CLIAgentAdapter> adapter,
                                           const AgentReadinessPolicy &readiness);
};

// One pane: pumps its dispatch queue into its CLI through the typing, ticks it (readiness, the
// end of a turn, the queue's gate), reads its work from the title and the screen, takes in its
// output and records the end of its process. Its other roles are objects of their own it owns:
// `reading()` (the tail and screen, the attention mark, the reading window, the sign-in re-ask)
// and `hosts()` (which window's host shows its session). Lives on the main thread; every delay
// holds it weakly.
class TerminalRuntime
    : public QObject
    , private TerminalTyping::Pane
    , private TerminalScreenReader::Pane
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool isExited READ isExited NOTIFY isExitedChanged)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY needsAttentionChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
public:
    TerminalRuntime(QString id, TerminalProfile profile, std::optional<QString> agentIDOverride,
                    TerminalCliBehaviour cli, TerminalRuntimeServices services,
                    QObject *parent = nullptr);
    ~TerminalRuntime() override;

    // The detail a dispatch the person's stop dropped is reported failed with.
    static inline const QString stopDropDetail
        = QStringLiteral("dropped \u2014 the human stopped this agent");
    // The start of the detail a dispatch whose turn ended in an error is reported failed with.
    static inline const QString turnErrorDetail = QStringLiteral("the turn ended in an error");

    // Fixed tuning (seconds, as the CLIs' timings are written).
    static constexpr Milliseconds dispatchTurnIdle {4000};
    static constexpr Milliseconds dispatchMaxInFlight {90000};
    static constexpr Milliseconds titleSettleGrace {2500};
    static constexpr Milliseconds readyWaitCap {30000};
    static constexpr Milliseconds screenTurnPollInterval {750};
    static constexpr Milliseconds reattachRevealEvery {30000};
    // A dispatch waits this long after the person's last key in the pane: its typing would
    // clear the line they are writing in.
    static constexpr Milliseconds personTypingHold {5000};
    // A turn of ours that ends this soon after the person pressed the CLI's stop key in its
    // console was ended by them: its message reads as stopped, as after the program's Stop.
    static constexpr Milliseconds consoleStopWithin {10000};
    // Dispatches handed back in a row because the input line kept its text before the person
    // is asked to empty it.
    static constexpr int keptLineHandBackLimit = 3;
    // The messages remembered as stopped or failed here, emptied whole past this.
    static constexpr int endedMessagesKept = 500;
    // The prompt wait and echo window.
    Milliseconds injectWindow() const;
    QList<Milliseconds> submitLadder() const;

    QString id() const { return m_id; }
    TerminalProfile profile() const { return m_profile; }
    TallowinKit::Sleeper &sleeper() const { return m_services.sleeper; }
    std::optional<QString> agentID() const;
    std::optional<QString> cwd() const { return m_cwd; }
    void setCwd(std::optional<QString> cwd) { m_cwd = std::move(cwd); }
    std::optional<QString> execCommand() const { return m_execCommand; }
    void setExecCommand(std::optional<QString> command) { m_execCommand = std::move(command); }

    QString title() const override { return m_title; }
    bool isExited() const { return m_isExited; }
    std::optional<int> exitCode() const { return m_exitCode; }
    bool needsAttention() const { return m_reading.needsAttention(); }
    // Its input line kept its text through the last few typings: no work can be typed until the
    // person empties it. Ends with the next typing that finds the line empty.
    bool inputLineStuck() const { return m_inputLineStuck; }
    bool isWorking() const { return m_isWorking; }
    std::optional<QString> launchRejection() const { return m_launchRejection; }
    // What the person is told on the pane about how it was launched (extra flags that were left
    // out) and about input its program never got (inputLostNotice); none once there is nothing
    // to say or they dismissed it.
    std::optional<QString> launchNotice() const { return m_launchNotice; }
    void setLaunchNotice(std::optional<QString> notice);
    // The notice for `bytes` of input that never reached the program, and why.
    static QString inputLostNotice(qint64 bytes, const QString &reason);
    std::optional<QString> terminationCause() const { return m_terminationCause; }
    // The pane ended because it was asked to (a termination cause was set), not by itself.
    bool endedOnRequest() const { return m_endedOnRequest; }
    void setTerminationCause(std::optional<QString> cause)
    {
        m_terminationCause = std::move(cause);
    }
    Milliseconds lastActivity() const { return m_lastActivity; }
    Milliseconds lastUserActivity() const { return m_lastUserActivity; }
    Milliseconds launchedAt() const { return m_launchedAt; }
    bool readyFired() const { return m_readyFired; }
    const QList<QueuedDispatch> &dispatchQueue() const { return m_queue.entries(); }
    // The dispatch waits in the queue for the turn the CLI works on to end (the pane holds it
    // while a turn of ours is in flight or the CLI shows one at work): nothing of it was typed.
    bool waitsForTurn(const QString &dispatchId) const;
    bool dispatchInFlight() const { return m_dispatchInFlight; }
    std::optional<QString> activeDispatchId() const { return m_activeDispatchId; }
    bool submitInProgress() const { return m_typing.submitInProgress(); }
    QStringList pending() const { return m_pending; }
    TerminalSession *session() const override;
    const TerminalScreenDialect &dialect() const { return *m_dialect; }
    // The pane's output and screen as read for the person: the tail, the screen's text, the
    // attention mark and the sign-in re-ask.
    TerminalScreenReader &reading() { return m_reading; }
    const TerminalScreenReader &reading() const { return m_reading; }
    // Which host of which window shows the pane's session.
    TerminalPaneHosts &hosts() { return m_hosts; }
    const TerminalPaneHosts &hosts() const { return m_hosts; }

    // --- dispatch queue and injection ---
    // Every text goes in through these two and out through the typing gate at its tick.
    void enqueueDispatch(const QString &text, bool pumpNow, std::optional<QString> id = {},
                         std::optional<QString> threadRoot = {}, QSet<QString> covers = {},
                         PaneTyper typer = PaneTyper::Mention);
    // Appended without folding (nudges, file replies); the caller ticks.
    void appendDispatch(QueuedDispatch dispatch);
    // The person stopped the agent's turn, or its last turn ended in an error, and nothing
    // someone sent it has been typed since: nothing of ours follows up on it.
    bool stoppedOrFailed() const { return m_stoppedOrFailed; }
    void submit(const QString &text, std::optional<QString> dispatchId);
    bool isInjecting() const;
    // Types a line at once, without queue or echo check.
    void sendLine(const QString &text);
    // The human's stop: ends the turn, drops the queue and any injection under way, and the
    // reply timer of the message in the turn; nothing follows up on what it stopped.
    bool interrupt();

    // --- tick and readiness ---
    void tick();
    void scheduleIdleRepump();

    // --- working state ---
    void sampleScreenWork(Milliseconds now);
    // Whether the CLI's own title or screen says it is at work (not only that a dispatch went).
    bool cliShowsWork() const;
    bool awaitingBackgroundTask(Milliseconds now);
    void setTitle(const QString &title);
    TerminalStallReading stallReading() const;

    // --- surface, output intake and exit ---
    void attach(TerminalSession *session);
    void receiveOutput(const QByteArray &chunk);
    void processTerminated(std::optional<int> waitStatus, TerminalSession *reportingSession);
    void markLaunchFailed();
    // The running session of an agent pane, shown again instead of starting a second child.
    TerminalSession *liveAgentSession() const;

Q_SIGNALS:
    void titleChanged(const QString &title);
    void isExitedChanged(bool exited);
    void launchNoticeChanged();
    void needsAttentionChanged(bool needsAttention);
    void inputLineStuckChanged(bool stuck);
    void isWorkingChanged(bool working);
    // The turn began or ended, and why it ended.
    void workingStateChanged(bool working, std::optional<WorkEndReason> reason);
    // The CLI waits on a background task (its turn stays open), or no longer.
    void backgroundTaskChanged(bool awaiting);
    // What the CLI says it is doing, from its title.
    void activityDescribed(const QString &description);
    // The pane's process ended, with its exit code when it exited.
    void exited(std::optional<int> code);

private:
    Milliseconds now() const { return m_services.clock.monotonicNow(); }
    // The lines the output wrote, to the debug mirror while it records.
    void recordWrittenLines(const QString &agent);
    DispatchTransport transport() const;
    void diag(const QString &text) const override;
    void report(const std::optional<QString> &dispatchId, DispatchPhase phase,
                const QString &detail) override;
    void after(Milliseconds delay, std::function<void()> step) override;
    void requeueFront(std::optional<QString> dispatchId, const QString &text) override;
    void inputLineCleared(bool cleared) override;
    void attentionChanged(bool needsAttention) override;
    void titleRead() override;
    QCoro::Task<> runAfter(Milliseconds delay, std::function<void()> step);
    QCoro::Task<> idleRepump();

    QString hooked(const QString &text) const;
    void readPromptly();
    // The typing gate over the queue's head: drops each head that may not be typed; false while
    // the head must wait (the agent is paused) or nothing is left.
    bool headPassesTheGate();
    // The message is stopped or failed here: nothing types for it any more.
    void endMessage(const QString &messageId);
    // A turn of ours that just ended in the CLI's error line: its message is told what
    // happened, and nothing of ours follows up on it.
    void readTurnError();
    void reportGateHold(Milliseconds now);
    // Tells the receipts of the queued dispatches that wait for the turn to end, once each.
    void tellWaitingForTurn(Milliseconds now);
    // Ticks again once the person has not typed in the pane for `personTypingHold`.
    void retickOncePersonPauses(Milliseconds now);
    // A queue waiting on a dispatch just typed is looked at again once its title could have
    // settled, then as often as the screen is read: the next dispatch goes as soon as the turn
    // its title or screen ends is over and the typing is done.
    void retickOnceTheTurnSettles(Milliseconds now);
    bool turnEnded(Milliseconds now) const;
    // A CLI that queues what is typed into a working turn shows one on its title or screen: the
    // queue waits, so a stop finds nothing of ours waiting inside the CLI.
    bool holdsForWorkingScreen(Milliseconds now) const;
    WorkOpinion freshScreenOpinion(Milliseconds now) const;
    void refreshWorking(Milliseconds now);
    void setWorking(bool working, std::optional<WorkEndReason> reason);
    // What the person typed, pasted or clicked in the pane went to the CLI.
    void takePersonInput(const QByteArray &written);
    // The turn that just ended was ended by the person's stop key in the console: its message
    // is told so. True when it was.
    bool endedByConsoleStop(Milliseconds now);
    void handleOutputEffects(const QList<AgentOutputEffect> &effects);

    const QString m_id;
    const TerminalProfile m_profile;
    const std::optional<QString> m_agentIDOverride;
    TerminalCliBehaviour m_cli;
    TerminalRuntimeServices m_services;
    TallowinKit::CancellationToken m_lifetime;

    std::optional<QString> m_cwd;
    std::optional<QString> m_execCommand;
    QString m_title;
    bool m_isExited = false;
    std::optional<int> m_exitCode;
    bool m_isWorking = false;
    std::shared_ptr<const TerminalScreenDialect> m_dialect;
    QPointer<TerminalSession> m_session;
    TerminalScreenReader m_reading;
    TerminalPaneHosts m_hosts;
    QStringList m_pending;
    QStringDecoder m_decoder {QStringDecoder::Utf8};
    // What the debug mirror is shown of the output: the screen's text, not its bytes.
    TerminalWrittenLines m_writtenLines;
    Milliseconds m_lastActivity;
    Milliseconds m_lastOutputAt;
    Milliseconds m_lastUserActivity;
    Milliseconds m_launchedAt;
    std::optional<QString> m_terminationCause;
    bool m_endedOnRequest = false;
    std::optional<QString> m_launchRejection;
    std::optional<QString> m_launchNotice;

    bool m_hasProducedOutput = false;
    bool m_readyFired = false;
    // The screen asked the person something before the CLI became ready (a trust screen).
    bool m_askedBeforeReady = false;

    // The screen's opinion of the turn.
    TerminalWorkReading m_work;
    bool m_publishedAwaitingBackgroundTask = false;

    // Typing and the queue.
    TerminalTyping m_typing;
    TerminalDispatchQueue m_queue;
    bool m_dispatchInFlight = false;
    std::optional<QString> m_activeDispatchId;
    Milliseconds m_lastDispatchAt;
    bool m_idleRepumpRunning = false;
    bool m_personHoldRetick = false;
    bool m_settleRetick = false;
    int m_keptLineHandBacks = 0;
    // The queued dispatches whose receipts were told they wait for the turn to end.
    QSet<QString> m_toldWaiting;
    bool m_inputLineStuck = false;
    bool m_stoppedOrFailed = false;
    QSet<QString> m_endedMessages;
    // The dispatch whose turn's error was read, so each failed turn is told once.
    std::optional<QString> m_turnErrorReadFor;
    std::optional<Milliseconds> m_reattachAttemptedAt;
    // The person pressed the CLI's stop key in the console while the dispatch's turn worked.
    struct ConsoleStop
    {
        Milliseconds at;
        QString dispatchId;
    };
    std::optional<ConsoleStop> m_consoleStop;
};
