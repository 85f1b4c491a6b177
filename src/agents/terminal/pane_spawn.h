#pragma once

#include "agents/terminal/terminal_profile.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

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
    QString homeFolder; // where a pane without a folder starts
};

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

// Gives the runtime a running child unless it already has one: returns the live view of an
// agent pane, else starts the login shell with the pane's command in a new session (at the
// grid of the initial 640x360 frame) owned by the runtime. A child that cannot be started
// marks the launch failed and gives none.
TerminalSession *ensurePaneSession(TerminalRuntime &runtime, const PaneSpawnSettings &settings,
                                   TerminalChildLedger &ledger, DebugMirrorRecording &mirror);

// The last view of a pane went away. A shell pane, an ended pane or a quitting application
// ends the child; an agent's child keeps running for the next view.
void releasePaneView(TerminalRuntime &runtime, bool applicationQuitting,
                     DebugMirrorRecording &mirror);
