/*
 * Turns the settings in force and a runtime's own command and folder into a running child process,
 * and decides what becomes of that child when its view closes. Control runs from ensurePaneSession
 * through newPaneSession and paneLaunch to startPaneSession, which attaches the session to the
 * runtime only after its child has started. The ledger and the mirror are borrowed by reference:
 * one counts starts and ends, the other is written to only while it records.
 */
#include "agents/terminal/pane_spawn.h"

#include "agents/adapters/coding_tools.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "foundation/settings/app_preferences.h"

#include <QDir>
#include <QMap>
#include <QProcessEnvironment>

QStringList paneEnvironment(const QStringList &inherited, TerminalProfile profile,
                            const std::optional<QString> &agentId,
                            const PaneSpawnSettings &settings)
{
    // Keyed by name, so each insert below replaces an earlier value and the child gets one entry
    // per variable, sorted by name. The order of the steps is therefore the precedence.
    QMap<QString, QString> env;
    for (const QString &entry : inherited) {
        const qsizetype eq = entry.indexOf(u'=');
        // Splits at the first '=' only: "A=b=c" becomes A with the value "b=c". An entry with no
        // '=' or with nothing before it is skipped.
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    // A PATH not probed yet, or probed as empty, leaves the inherited one in place.
    if (settings.resolvedPATH && !settings.resolvedPATH->isEmpty())
        env.insert(QStringLiteral("PATH"), *settings.resolvedPATH);
    const QMap<QString, QString> session = AgentSessionScope::environment(
        settings.approvalMode, agentId, std::nullopt, settings.keychainGroup);
    // Inserted after the inherited entries, so session values left in the application's own
    // environment cannot reach the child in place of this agent's.
    for (auto it = session.cbegin(); it != session.cend(); ++it)
        env.insert(it.key(), it.value());
    const CodingTool *tool = profile.tool();
    // Set only to switch the memory off. With the memory on, or for a profile without a tool or
    // such a switch, an inherited value passes through unchanged.
    if (tool && tool->memorySwitches && tool->memorySwitches->offVariable
        && !settings.claudeProviderMemory)
        env.insert(*tool->memorySwitches->offVariable, QStringLiteral("1"));
    QStringList list;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        list << it.key() + u'=' + it.value();
    return list;
}

PaneSpawnSettings currentPaneSpawnSettings(const AppPreferences &preferences,
                                           std::optional<QString> resolvedPATH,
                                           std::optional<QString> keychainGroup)
{
    // homeFolder stays empty here, which makes paneLaunch fall back to the user's home folder.
    PaneSpawnSettings settings;
    settings.shell = loginShellPath();
    settings.resolvedPATH = std::move(resolvedPATH);
    settings.approvalMode = approvalModeText(preferences.storedApprovalMode());
    settings.keychainGroup = std::move(keychainGroup);
    settings.claudeProviderMemory = preferences.storedBool(AppPreferences::claudeProviderMemoryKey);
    return settings;
}

QStringList paneArguments(const std::optional<QString> &execCommand)
{
    if (!execCommand)
        return {QStringLiteral("-l")};
    // The command is pasted in as shell text, so the shell splits and expands it. Because exec
    // replaces the shell, the child's process becomes the command itself, and in "a; b" the b
    // would not run once a has started.
    return {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("exec ") + *execCommand};
}

void TerminalChildLedger::countSpawned()
{
    QMutexLocker lock(&m_lock);
    ++m_spawned;
}

void TerminalChildLedger::countExited()
{
    QMutexLocker lock(&m_lock);
    ++m_exited;
}

// Each counter is read under its own lock, so a start or an end can fall between a call to this
// and one to exited().
qint64 TerminalChildLedger::spawned() const
{
    QMutexLocker lock(&m_lock);
    return m_spawned;
}

qint64 TerminalChildLedger::exited() const
{
    QMutexLocker lock(&m_lock);
    return m_exited;
}

PtyLaunch paneLaunch(TerminalRuntime &runtime, const PaneSpawnSettings &settings)
{
    PtyLaunch launch;
    launch.program = settings.shell;
    launch.arguments = paneArguments(runtime.execCommand());
    launch.environment = paneEnvironment(QProcessEnvironment::systemEnvironment().toStringList(),
                                         runtime.profile(), runtime.agentID(), settings);
    launch.workingDirectory = runtime.cwd().value_or(
        settings.homeFolder.isEmpty() ? QDir::homePath() : settings.homeFolder);
    // The child keeps the mode its environment was built with, so the runtime notes that one,
    // whatever the preference changes to later. This happens before the start and holds even if
    // the start fails.
    runtime.reading().setLaunchedApprovalMode(settings.approvalMode);
    return launch;
}

TerminalSession *newPaneSession(TerminalRuntime &runtime, DescriptorWatch &watch)
{
    const QSize grid
        = TerminalSession::gridFor(TerminalSession::initialFrame, TerminalSession::terminalFont());
    auto *session = new TerminalSession(grid, watch, &runtime);
    session->setSleeper(&runtime.sleeper());
    return session;
}

TerminalSession *ensurePaneSession(TerminalRuntime &runtime, const PaneSpawnSettings &settings,
                                   DescriptorWatch &watch, TerminalChildLedger &ledger,
                                   DebugMirrorRecording &mirror)
{
    if (TerminalSession *live = runtime.liveAgentSession())
        return live;
    // An ended pane is not started again from here.
    if (runtime.isExited())
        return nullptr;
    TerminalSession *session = newPaneSession(runtime, watch);
    // On failure the session is already deleted, so its pointer must not be handed out.
    return startPaneSession(runtime, session, paneLaunch(runtime, settings), ledger, mirror)
        ? session
        : nullptr;
}

bool startPaneSession(TerminalRuntime &runtime, TerminalSession *session, const PtyLaunch &launch,
                      TerminalChildLedger &ledger, DebugMirrorRecording &mirror)
{
    QString error;
    if (!session->start(launch, &error)) {
        // Deleted before it was ever attached, so the runtime holds no pointer to it. The caller's
        // pointer dangles from here on, and the ledger counts neither a start nor an end.
        delete session;
        if (mirror.isRecording())
            mirror.recordTerminal(runtime.agentID(), QStringLiteral("spawn-failed"),
                                  QStringLiteral("process did not start (fork/exec failed; likely "
                                                 "resource exhaustion) \u2014 not attached"));
        runtime.markLaunchFailed();
        return false;
    }
    // The ledger is captured by reference and must outlive the session. With the session as
    // context, the connection goes away with it.
    QObject::connect(session, &TerminalSession::processEnded, session,
                     [&ledger] { ledger.countExited(); });
    runtime.attach(session);
    ledger.countSpawned();
    if (mirror.isRecording())
        mirror.recordTerminal(runtime.agentID(), QStringLiteral("spawn"),
                              runtime.execCommand().value_or(QStringLiteral("$SHELL -l"))
                                  + QStringLiteral("  \u00B7  cwd=") + launch.workingDirectory);
    return true;
}

void releasePaneView(TerminalRuntime &runtime, bool applicationQuitting,
                     DebugMirrorRecording &mirror)
{
    TerminalSession *session = runtime.session();
    if (!session)
        return;
    if (runtime.profile() == TerminalProfile::Shell || runtime.isExited() || applicationQuitting) {
        // Set before terminate(), so the cause is already known when the end is handled.
        runtime.setTerminationCause(
            QStringLiteral("view-teardown (the pane's view was closed with it)"));
        session->terminate();
        return;
    }
    // The session is left untouched and attached, so a later ensurePaneSession can return it.
    if (mirror.isRecording())
        mirror.recordTerminal(runtime.agentID(), QStringLiteral("detach"),
                              QStringLiteral("pane view closed; child kept alive, still owned by "
                                             "its runtime"));
}
