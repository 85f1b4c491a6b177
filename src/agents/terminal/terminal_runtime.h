#pragma once

#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_dispatch_queue.h"
#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_screen_rows.h"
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
class TerminalSurfaceHost;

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

// One pane: pumps its dispatch queue into its CLI through the typing, reads the screen for
// readiness, work, attention and stalls, and records the end of its process. Lives on the main
// thread; every delay holds it weakly.
class TerminalRuntime
    : public QObject
    , private TerminalTyping::Pane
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

    // Fixed tuning (seconds, as the CLIs' timings are written).
    static constexpr Milliseconds dispatchTurnIdle {4000};
    static constexpr Milliseconds dispatchMaxInFlight {90000};
    static constexpr Milliseconds titleSettleGrace {2500};
    static constexpr Milliseconds readyWaitCap {30000};
    static constexpr Milliseconds screenTurnPollInterval {750};
    static constexpr Milliseconds screenWorkEvidenceTTL = TerminalWorkReading::evidenceTTL;
    static constexpr Milliseconds screenIdleDebounce = TerminalWorkReading::idleDebounce;
    static constexpr Milliseconds backgroundWaitCap = TerminalWorkReading::backgroundWaitCap;
    static constexpr Milliseconds reattachRevealEvery {30000};
    // A dispatch waits this long after the person's last key in the pane: its typing would
    // clear the line they are writing in.
    static constexpr Milliseconds personTypingHold {5000};
    // Dispatches handed back in a row because the input line kept its text before the person
    // is asked to empty it.
    static constexpr int keptLineHandBackLimit = 3;
    // A pane said to be signed out that draws its prompt anew has its sign-in asked again, at
    // most this often.
    static constexpr Milliseconds signInRecheckEvery {15000};
    static constexpr int retypeLimit = TerminalTyping::retypeLimit;
    static constexpr qsizetype tailLimit = TerminalText::outputTailLimit;
    // Output and titles are read (the attention test over the tail, the screen's work) at most
    // once per this window, on the pane's clock, and once more after the last output of a burst
    // that changed a row beyond the status line or a title's work reading: a question waits at
    // most this long for its mark. A CLI that redraws its spinner ten times a second is read at
    // its first frame past each window, with no timer.
    static constexpr Milliseconds outputReadingInterval {250};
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
    bool needsAttention() const { return m_needsAttention; }
    // What the pane waits for while it needs attention.
    TerminalAttention::Need attentionNeed() const { return m_attentionNeed; }
    // Its input line kept its text through the last few typings: no work can be typed until the
    // person empties it. Ends with the next typing that finds the line empty.
    bool inputLineStuck() const { return m_inputLineStuck; }
    bool isWorking() const { return m_isWorking; }
    std::optional<QString> launchRejection() const { return m_launchRejection; }
    // What the person is told on the pane about how it was launched (extra flags that were left
    // out); none once there is nothing to say or they dismissed it.
    std::optional<QString> launchNotice() const { return m_launchNotice; }
    void setLaunchNotice(std::optional<QString> notice);
    std::optional<QString> terminationCause() const { return m_terminationCause; }
    // The pane ended because it was asked to (a termination cause was set), not by itself.
    bool endedOnRequest() const { return m_endedOnRequest; }
    void setTerminationCause(std::optional<QString> cause)
    {
        m_terminationCause = std::move(cause);
    }
    QString outputTail() const override { return capped(m_outputTail); }
    Milliseconds lastActivity() const { return m_lastActivity; }
    Milliseconds lastUserActivity() const { return m_lastUserActivity; }
    Milliseconds lastOutputAt() const { return m_lastOutputAt; }
    Milliseconds launchedAt() const { return m_launchedAt; }
    bool readyFired() const { return m_readyFired; }
    const QList<QueuedDispatch> &dispatchQueue() const { return m_queue.entries(); }
    bool dispatchInFlight() const { return m_dispatchInFlight; }
    std::optional<QString> activeDispatchId() const { return m_activeDispatchId; }
    bool submitInProgress() const { return m_typing.submitInProgress(); }
    QStringList pending() const { return m_pending; }
    TerminalSession *session() const override;
    const TerminalScreenDialect &dialect() const { return *m_dialect; }
    TerminalAttention::AttentionSource attentionSource() const { return m_attentionSource; }

    // --- dispatch queue and injection ---
    void enqueueDispatch(const QString &text, bool pumpNow, std::optional<QString> id = {},
                         std::optional<QString> threadRoot = {}, QSet<QString> covers = {});
    // Appended without folding (nudges, file replies); the caller ticks.
    void appendDispatch(QueuedDispatch dispatch);
    void submit(const QString &text, std::optional<QString> dispatchId);
    bool isInjecting() const;
    // Types a line at once, without queue or echo check.
    void sendLine(const QString &text);
    // The human's stop: ends the turn, drops the queue and any injection under way.
    bool interrupt();

    // --- tick, readiness, attention ---
    void tick();
    void scheduleIdleRepump();
    void setNeedsAttention(bool on, TerminalAttention::AttentionSource source);
    const std::optional<QString> &launchedApprovalMode() const { return m_launchedApprovalMode; }
    void setLaunchedApprovalMode(std::optional<QString> mode)
    {
        m_launchedApprovalMode = std::move(mode);
    }

    // --- working state and screen readings ---
    std::optional<QString> screenText() const;
    void sampleScreenWork(Milliseconds now);
    WorkOpinion freshScreenOpinion(Milliseconds now) const;
    // Whether the CLI's own title or screen says it is at work (not only that a dispatch went).
    bool cliShowsWork() const;
    bool awaitingBackgroundTask(Milliseconds now);
    void refreshWorking(Milliseconds now);
    void setTitle(const QString &title);
    TerminalStallReading stallReading() const;

    // --- surface, output intake and exit ---
    void attach(TerminalSession *session);
    void receiveOutput(const QByteArray &chunk);
    void processTerminated(std::optional<int> waitStatus, TerminalSession *reportingSession);
    void markLaunchFailed();
    // The running session of an agent pane, shown again instead of starting a second child.
    TerminalSession *liveAgentSession() const;
    // A session made for a surface whose child starts on the next turn; at most one.
    TerminalSession *pendingSurface() const;
    void setPendingSurface(TerminalSession *session);

    // --- pane hosts ---
    // A host asks to show this pane (it entered a window, or its window became key or changed
    // visibility). It takes the live session when its window deserves it; nothing is started.
    void adoptSurface(TerminalSurfaceHost &claimant);
    // The host a freshly started session was placed in.
    void setHostPane(TerminalSurfaceHost *host);
    // The host that shows the session now, if it still exists.
    TerminalSurfaceHost *hostPane() const;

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
    QString screenOrTail() const override;
    bool promptShown() const override;
    QString inputScreenOrTail() const override;
    QCoro::Task<> runAfter(Milliseconds delay, std::function<void()> step);
    QCoro::Task<> idleRepump();

    QString hooked(const QString &text) const;
    void readPromptly();
    void reportGateHold(Milliseconds now);
    // Asks again whether the CLI is signed in when it draws its prompt after new output (the
    // person may have signed in inside the pane).
    void recheckSignInAtPrompt(Milliseconds now);
    // Ticks again once the person has not typed in the pane for `personTypingHold`.
    void retickOncePersonPauses(Milliseconds now);
    bool turnEnded(Milliseconds now) const;
    // A CLI that queues what is typed into a working turn shows one on its title or screen: the
    // queue waits, so a stop finds nothing of ours waiting inside the CLI.
    bool holdsForWorkingScreen(Milliseconds now) const;
    // The visible screen shows a question, a blocking prompt or a menu, or the CLI says nobody
    // is signed in to it.
    bool asksHuman() const;
    // The attention test over the visible screen (its input box left out), run again only once
    // a row beyond the CLI's status line changed.
    bool screenAsks(const QString &screen) const;
    // How the rows changed since the tail's test last looked at them (beyond the CLI's status
    // line when no screen shows them); the mark moves to the rows now.
    TerminalAttention::ScreenMark::Change rowsChangedSinceTailMark();
    // Whether a reading is due for the output just taken in, and for a title that came with it.
    void markOutputUnread();
    bool isStatusRow(const QString &row) const;
    TerminalAttention::Need readNeed() const;
    void retractAttentionIfStale();
    void setWorking(bool working, std::optional<WorkEndReason> reason);
    static QString capped(const QString &buffer) { return TerminalText::capped(buffer); }
    void requestReading();
    void readOutput();
    void handleOutputEffects(const QList<AgentOutputEffect> &effects);

    const QString m_id;
    const TerminalProfile m_profile;
    const std::optional<QString> m_agentIDOverride;
    TerminalCliBehaviour m_cli;
    TerminalRuntimeServices m_services;
    TallowinKit::CancellationToken m_lifetime;

    std::optional<QString> m_cwd;
    std::optional<QString> m_execCommand;
    std::optional<QString> m_launchedApprovalMode;
    QString m_title;
    bool m_isExited = false;
    std::optional<int> m_exitCode;
    bool m_needsAttention = false;
    bool m_isWorking = false;
    std::shared_ptr<const TerminalScreenDialect> m_dialect;
    QPointer<TerminalSession> m_session;
    QPointer<TerminalSession> m_pendingSurface;
    TerminalSurfaceHost *m_hostPane = nullptr; // valid while m_hostObject lives
    QPointer<QObject> m_hostObject;
    QStringList m_pending;
    QString m_outputTail;
    // The screen's rows as text, read again only where they changed, and what the attention
    // tests of the screen and of the tail last read of it.
    mutable TerminalScreenRows m_screenRows;
    mutable TerminalAttention::ScreenReading m_screenAttention;
    TerminalAttention::ScreenMark m_tailMark;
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
    // Output and titles not read yet, and when they were last read. The tail is unread once its
    // output changed a row beyond the status line. A title is read at the next reading; it asks
    // for one of its own (a timer, when the interval has not passed) unless it came with a
    // redraw of the status line alone and kept its work reading, as a spinner's frames do.
    bool m_tailUnread = false;
    bool m_titleUnread = false;
    bool m_titleDue = false;
    bool m_readingScheduled = false;
    Milliseconds m_lastReadingAt;

    bool m_hasProducedOutput = false;
    bool m_readyFired = false;
    // The screen asked the person something before the CLI became ready (a trust screen).
    bool m_askedBeforeReady = false;

    // Screen readings.
    TerminalAttention::AttentionSource m_attentionSource
        = TerminalAttention::AttentionSource::Heuristic;
    TerminalAttention::Need m_attentionNeed = TerminalAttention::Need::Answer;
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
    int m_keptLineHandBacks = 0;
    std::optional<Milliseconds> m_signInRecheckedAt;
    bool m_inputLineStuck = false;
    std::optional<Milliseconds> m_reattachAttemptedAt;
};
