#pragma once

#include "agents/terminal/pty_process.h"
#include "agents/terminal/terminal_profile.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

class AppPreferences;
class DebugMirrorRecording;
class TerminalRuntime;
class TerminalSession;

// What a pane's child is started with besides the runtime's own command and folder.
struct PaneSpawnSettings
{
    QString shell; // loginShellPath()
    std::optional<QString> resolvedPATH; // the login shell's PATH once probed
    QString approvalMode = QStringLiteral("all");
    std::optional<QString> keychainGroup;
    bool claudeProviderMemory = true; // off: the CLI's own automatic memory is disabled
    QString homeFolder; // where a pane without a folder starts; empty: the user's home folder
};

// The settings in force now, read at each spawn: the stored approval mode and Claude's memory
// switch, the login shell, the probed PATH and the helper's keyring group.
PaneSpawnSettings currentPaneSpawnSettings(const AppPreferences &preferences,
                                           std::optional<QString> resolvedPATH,
                                           std::optional<QString> keychainGroup);

// The child's environment: the application's own, then the terminal type, the probed PATH,
// the session variables and, for Claude, the memory switch; later entries win.
QStringList paneEnvironment(const QStringList &inherited, TerminalProfile profile,
                            const std::optional<QString> &agentId,
                            const PaneSpawnSettings &settings);
// "-l" for an interactive login shell, or "-l" "-c" "exec <command>".
QStringList paneArguments(const std::optional<QString> &execCommand);

// Children started and ends handled, for the debug mirror's accounting.
class TerminalChildLedger
{
public:
    void countSpawned();
    void countExited();
    qint64 spawned() const;
    qint64 exited() const;

private:
    mutable QMutex m_lock;
    qint64 m_spawned = 0;
    qint64 m_exited = 0;
};

// The login shell with the pane's command, environment and folder (its own, else the home
// folder). Records the approval mode it launches under on the runtime.
PtyLaunch paneLaunch(TerminalRuntime &runtime, const PaneSpawnSettings &settings);
// A session owned by the runtime, no child yet, at the grid `TerminalSession::initialFrame`
// holds in the pane font (the size a hidden agent pane runs at), read through `watch`.
TerminalSession *newPaneSession(TerminalRuntime &runtime, DescriptorWatch &watch);
// Starts the child in the session and attaches it; a child that cannot be started deletes the
// session and marks the launch failed.
bool startPaneSession(TerminalRuntime &runtime, TerminalSession *session, const PtyLaunch &launch,
                      TerminalChildLedger &ledger, DebugMirrorRecording &mirror);

// Gives the runtime a running child unless it already has one: returns the live view of an
// agent pane, else starts the pane's launch in a new session at once. None when the pane
// ended or its child could not be started.
TerminalSession *ensurePaneSession(TerminalRuntime &runtime, const PaneSpawnSettings &settings,
                                   DescriptorWatch &watch, TerminalChildLedger &ledger,
                                   DebugMirrorRecording &mirror);

// The last view of a pane went away. A shell pane, an ended pane or a quitting application
// ends the child; an agent's child keeps running for the next view.
void releasePaneView(TerminalRuntime &runtime, bool applicationQuitting,
                     DebugMirrorRecording &mirror);
