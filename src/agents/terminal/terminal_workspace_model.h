#pragma once

#include "agents/adapters/cli_agent_adapter.h"
#include "agents/ports/terminal_screen_looks.h"
#include "agents/terminal/terminal_dock_layout.h"
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "foundation/hook.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class AppPreferences;
class CLICatalogSource;
class TerminalAttentionCenter;

// What a workspace model hands the application-wide registries about its panes. The
// composition root implements it over the registries; the default records nothing. Main thread.
class TerminalPaneEvents
{
public:
    virtual ~TerminalPaneEvents() = default;
    // An agent pane failed to start; the model has recorded the failure.
    virtual void launchFailed(const QString &agentId, const QString &message)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(message)
    }
    // The attention mark of an agent's pane was raised or cleared; `need`, what a raised mark
    // waits for (told again when it changes while raised).
    virtual void attentionChanged(const QString &agentId, const QString &paneId, bool on,
                                  TerminalAttention::Need need)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(paneId)
        Q_UNUSED(on)
        Q_UNUSED(need)
    }
    // An agent pane's process ended. `folder`: where it ran; `stillLive`: an agent pane still
    // runs in a console with that folder (the history clean-up waits for it).
    virtual void agentPaneExited(const QString &agentId, TerminalProfile profile,
                                 const std::optional<QString> &folder, bool stillLive)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(profile)
        Q_UNUSED(folder)
        Q_UNUSED(stillLive)
    }
    // An agent's CLI was launched in a pane of this computer.
    virtual void agentLaunched(const QString &agentId) { Q_UNUSED(agentId) }
    // An agent pane's CLI ended by itself (no termination was asked for), told after
    // `agentPaneExited`.
    virtual void agentEnded(const QString &agentId, const PaneEnd &end)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(end)
    }
    // The agent's last pane of a model ended: its session, working and activity entries go.
    virtual void agentLeft(const QString &agentId) { Q_UNUSED(agentId) }
    // A pane started or stopped working. `dispatchId`: the dispatch in flight, if any;
    // `queuedAt`: when the head of the pane's queue was queued (none: the queue is empty).
    virtual void workingChanged(const QString &agentId, const QString &paneId, bool working,
                                WorkEndReason reason, const std::optional<QString> &dispatchId,
                                std::optional<Milliseconds> queuedAt)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(paneId)
        Q_UNUSED(working)
        Q_UNUSED(reason)
        Q_UNUSED(dispatchId)
        Q_UNUSED(queuedAt)
    }
    virtual void backgroundTaskChanged(const QString &agentId, const QString &paneId, bool waiting)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(paneId)
        Q_UNUSED(waiting)
    }
    // A short status note of a working agent (its terminal title or its status line).
    enum class NoteSource { CliTitle, StatusLine };
    virtual void activityNoted(const QString &agentId, const QString &text, NoteSource source)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(text)
        Q_UNUSED(source)
    }
    // A working agent made visible progress at `at` (monotonic).
    virtual void progressNoted(const QString &agentId, Milliseconds at)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(at)
    }
    // Whether the agent's turn waits on a background task (the keep-alive then reads nothing).
    virtual bool isAwaitingBackgroundTask(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return false;
    }
    // The start of the agent's current turn, none when it is not working at `now`.
    virtual std::optional<QDateTime> workingSince(const QString &agentId,
                                                  const QDateTime &now) const
    {
        Q_UNUSED(agentId)
        Q_UNUSED(now)
        return std::nullopt;
    }
};

// The console windows the keep-alive pass hides again once their agent settled, keyed by
// canonical agent id. The console windows implement it; the default has none.
class TerminalConsoleVisibility
{
public:
    enum class RevealReason { Caution, Reattach };
    struct Reveal
    {
        RevealReason reason = RevealReason::Caution;
        Milliseconds at {0}; // monotonic
    };
    virtual ~TerminalConsoleVisibility() = default;
    // The application's last reveal of the agent's window, while that window is on screen.
    virtual std::optional<Reveal> visibleReveal(const QString &canonicalId) const
    {
        Q_UNUSED(canonicalId)
        return std::nullopt;
    }
    // Hides the window and forgets its reveal.
    virtual void autoHide(const QString &canonicalId) { Q_UNUSED(canonicalId) }

    static TerminalConsoleVisibility &none()
    {
        static TerminalConsoleVisibility windowless;
        return windowless;
    }
};

// What a workspace model takes from the composition root.
struct TerminalWorkspaceServices
{
    TerminalRegistry &registry;
    TerminalRuntimeServices runtime;
    // Read at each launch: the extra flags and provider memory switches.
    const AppPreferences &preferences;
    AdapterDependencies adapters = AdapterDependencies::defaults();
    // A kind the catalog does not list launches with its built-in settings.
    const CLICatalogSource &catalog;
    TerminalAttentionCenter &attention;
    TerminalPaneEvents &events;
    TerminalConsoleVisibility &consoles;
    // Offered each agent pane's screen on the keep-alive pass when it wants a look
    // (`TerminalScreenLooks::none()` wants none).
    TerminalScreenLooks &looks;
    // Whether a coding tool's own status command says nobody is signed in to it (by kind).
    Required<bool(const QString &kind)> toolSignedOut;
    // Asks the tool's sign-in again (a pane of it said signed out shows its prompt).
    Hook<void(const QString &kind)> recheckToolSignIn {[](const QString &) {}};
};

// The panes behind one console: its tab layout, the focused pane, the panes that need the
// human, the last launch failure and one runtime per live pane, keyed by pane id. Registers
// itself with the terminal registry, which holds it weakly. A keep-alive pass ticks every pane
// every 5 s. Main thread.
class TerminalWorkspaceModel final
    : public QObject
    , public TerminalWorkspace
{
    Q_OBJECT
public:
    static constexpr Milliseconds keepAliveInterval {5000};
    static constexpr Milliseconds retireTimeout {60000};
    // A console the application revealed hides once its pane was quiet this long.
    static constexpr Milliseconds autoHideQuiet {4000};

    // `cwd`: the folder of every pane it launches; none means the person's home folder.
    TerminalWorkspaceModel(std::optional<QString> cwd, TerminalWorkspaceServices services,
                           QObject *parent = nullptr);
    ~TerminalWorkspaceModel() override;

    const TerminalDockLayout &dock() const { return m_dock; }
    std::optional<QString> cwd() const { return m_cwd; }
    QSet<QString> attentionPaneIDs() const { return m_attentionPaneIDs; }
    // Called with the new layout after every layout change the model makes.
    Hook<void(const TerminalDockLayout &)> onChange;

    // Starts one pane (not placed in a tab: the caller does). `model`, `reasoningEffort` and
    // `objective` are empty for none. A kind whose launch plan cannot be made still gets a pane
    // running the login shell.
    TerminalPane launch(TerminalProfile profile, const QString &model,
                        const QString &reasoningEffort, const QString &objective,
                        const std::optional<QString> &agentID,
                        const std::optional<QString> &identity);
    // Gives a model without tabs one plain shell tab named "Shell", selected and focused.
    void openShellTabIfEmpty();
    // Appends a tab holding `pane`, selects it and focuses the pane.
    void addTab(const QString &name, const TerminalPane &pane);
    TerminalRuntime *runtime(const QString &paneId) const { return m_runtimes.value(paneId); }
    // The runtime of a pane restored from a stored layout, made as a shell pane when missing.
    TerminalRuntime *runtime(const QString &paneId, const QString &title);
    void selectTab(const QString &tabId);
    // Agent ids of the agent panes as they name themselves.
    QSet<QString> agentIDs() const;
    bool hasLiveAgentRuntime() const;
    bool anyNeedsAttention(const QList<TerminalPane> &panes) const;
    void clearLaunchFailure();

    // Ends every pane of an agent with `reason` as its termination cause; returns how many.
    int terminate(const QString &agentId, const QString &reason) override;
    void tickAll();
    void keepAlivePass();
    int retiringCount() const { return int(m_retiring.size()); }

    QObject *asObject() override { return this; }
    QList<TerminalRuntime *> runtimes() const override { return m_runtimes.values(); }
    QList<TerminalRuntime *> runtimesForAgent(const QString &agentId) const override;
    std::optional<QString> focusedPaneID() const override { return m_focusedPaneID; }
    std::optional<LaunchFailure> lastLaunchFailure() const override { return m_lastLaunchFailure; }
    int clearAttention(const QString &agentId) override;

Q_SIGNALS:
    void dockChanged();
    void attentionChanged();
    void lastLaunchFailureChanged();

private:
    TerminalRuntime *makeRuntime(const QString &paneId, TerminalProfile profile,
                                 const std::optional<QString> &agentID, TerminalCliBehaviour cli,
                                 const QString &title);
    AgentLaunchRequest launchRequest(TerminalProfile profile, const QString &model,
                                     const QString &reasoningEffort, const QString &objective,
                                     const std::optional<QString> &agentID,
                                     const std::optional<QString> &identity) const;
    void wireCallbacks(TerminalRuntime *runtime);
    void handleExit(TerminalRuntime *runtime, std::optional<int> exitCode);
    void handleWorkingChange(TerminalRuntime *runtime, bool working,
                             std::optional<WorkEndReason> reason);
    void setAttention(const QString &paneId, bool on);
    // The agent needs the person to empty the pane's input line (see `inputLineStuck`), or no
    // longer.
    void setInputLineAttention(const TerminalRuntime &runtime, bool on);
    void clearAttentionInTab(const QString &tabId);
    // Whether the person looking at the pane clears its attention mark.
    static bool seenAnswersAttention(const TerminalRuntime &runtime);
    void retire(const QString &paneId);
    void retireTimedOut(const QString &paneId);
    void autoHideIfSettled(TerminalRuntime *runtime, const QString &canonicalId, Milliseconds now);
    void readStatusLine(TerminalRuntime *runtime, const QString &agentId, Milliseconds now);
    // Gives the pane's screen to whoever wants a look at the agent's work now.
    void offerLook(TerminalRuntime *runtime, const QString &agentId);
    void focusSelectedTab();
    void layoutChanged();
    void notifyRegistry();
    QCoro::Task<> keepAlive();
    QCoro::Task<> retireAfterTimeout(QString paneId);
    Milliseconds now() const { return m_services.runtime.clock.monotonicNow(); }

    std::optional<QString> m_cwd;
    TerminalWorkspaceServices m_services;
    TallowinKit::CancellationToken m_lifetime;
    TerminalDockLayout m_dock;
    std::optional<QString> m_focusedPaneID;
    QSet<QString> m_attentionPaneIDs;
    std::optional<LaunchFailure> m_lastLaunchFailure;
    QMap<QString, TerminalRuntime *> m_runtimes;
    QMap<QString, TerminalRuntime *> m_retiring;
    QHash<QString, qint64> m_lastTokenReadingByAgent;
};
