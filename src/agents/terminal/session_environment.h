#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DispatchTelemetrySink;

// The user's login shell: $SHELL when it is an absolute executable, else the user database's
// shell, else /bin/sh.
QString loginShellPath();
std::optional<QString> userDatabaseShell();
// The PATH the probe printed after its marker (last marker line wins), or none.
std::optional<QString> pathFromProbeOutput(const QString &output);

// Runs the login shell once to print its PATH. The shell runs in its own process group, which
// is killed (SIGKILL: an interactive shell ignores SIGTERM) when it outlives `timeout`.
QCoro::Task<std::optional<QString>> probeUserPATH(QString shell, TallowinKit::Milliseconds timeout,
                                                  TallowinKit::Sleeper &sleeper);

// Learns the login shell's PATH in the background, with back-off, so agent CLIs in panes
// find the programs the user's own terminal finds. Main thread only.
class LaunchEnvironment : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString resolvedPATH READ resolvedPATHText NOTIFY resolvedPATHChanged)
public:
    using Probe = std::function<QCoro::Task<std::optional<QString>>(QString shell,
                                                                    TallowinKit::Milliseconds)>;

    LaunchEnvironment(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                      DispatchTelemetrySink &telemetry, QObject *parent = nullptr);

    // Replaces the shell run (tests); the default runs probeUserPATH with loginShellPath().
    void setProbe(Probe probe) { m_probe = std::move(probe); }

    std::optional<QString> resolvedPATH() const { return m_resolvedPATH; }
    QString resolvedPATHText() const { return m_resolvedPATH.value_or(QString()); }
    bool isProbing() const { return m_probing; }

    // Starts the probe unless the PATH is known or a probe runs.
    void refresh();
    // The PATH, or none when it did not arrive within `timeout`; skips a back-off wait.
    QCoro::Task<std::optional<QString>> awaitResolvedPATH(TallowinKit::Milliseconds timeout);

    struct Attempt
    {
        TallowinKit::Milliseconds waitBefore;
        TallowinKit::Milliseconds timeout;
    };
    static const QList<Attempt> &schedule();

Q_SIGNALS:
    void resolvedPATHChanged();

private:
    QCoro::Task<> probeLoop(quint64 generation, TallowinKit::CancellationToken cancel);

    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    DispatchTelemetrySink &m_telemetry;
    Probe m_probe;
    std::optional<QString> m_resolvedPATH;
    bool m_probing = false; // a probe task exists
    bool m_attempting = false; // a shell runs now
    quint64 m_generation = 0;
    TallowinKit::CancellationToken m_cancel;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

// Per agent: the workspace its CLI was launched into, the room it was launched from and its
// scope file; keyed by canonical agent id. The composition root makes one.
class AgentSessionScope
{
public:
    std::optional<QString> workspace(const QString &agentId) const;
    std::optional<QString> launchRoom(const QString &agentId) const;
    std::optional<QString> scopeFile(const QString &agentId) const;
    void record(const QString &agentId, const std::optional<QString> &launchRoom,
                const std::optional<QString> &scopeFile);
    void setWorkspace(const QString &agentId, const QString &workspaceId);
    void forget(const QString &agentId);
    bool isBoundElsewhere(const QString &agentId, const QString &workspaceId) const;

    // The session variables exported into an agent pane.
    static QMap<QString, QString> environment(const QString &approvalMode,
                                              const std::optional<QString> &agentId,
                                              const std::optional<QString> &boardId,
                                              const std::optional<QString> &keychainGroup);

private:
    QHash<QString, QString> m_workspaceByAgent;
    QHash<QString, QString> m_launchRoomByAgent;
    QHash<QString, QString> m_scopeFileByAgent;
};

// Where a console pane without a folder of its own starts.
inline constexpr const char *managedWorkspaceDirKey = "tallowin.state.managedWorkspaceDir";
