#pragma once

#include "agents/ports/cli_catalog_source.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The executable the login shell runs for each agent CLI kind.
const QHash<QString, QString> &cliExecutableNames();
std::optional<QString> cliExecutableName(const QString &kind);

// A child started by CLIInvoke, as a launch observer sees it.
class CLIChild
{
public:
    explicit CLIChild(QProcess *process, std::function<void()> terminate)
        : m_process(process)
        , m_terminate(std::move(terminate))
    { }
    bool isRunning() const;
    // Ends the child's whole process group: SIGTERM now, SIGKILL after a short grace.
    void terminate() const { m_terminate(); }

private:
    QPointer<QProcess> m_process;
    std::function<void()> m_terminate;
};

struct CLIInvokeGroup;

// Short, non-interactive runs of agent CLIs through the user's interactive login shell, so
// the user's start-up files (PATH, tool set-up) apply. Never fails: every outcome is a value.
class CLIInvoke
{
public:
    struct CaptureResult
    {
        bool exitOK = false;
        std::optional<QString> output; // standard output, trimmed; absent when empty
        std::optional<QString> errorOutput; // standard error, trimmed; absent when empty

        bool operator==(const CaptureResult &) const = default;
    };
    // Told of the child once it runs; nothing by default.
    using LaunchObserver = Hook<void(const CLIChild &)>;

    // How long a child that ignores SIGTERM gets before SIGKILL.
    static constexpr TallowinKit::Milliseconds killGrace {2000};
    static constexpr TallowinKit::Milliseconds probeTimeout = std::chrono::seconds(6);

    explicit CLIInvoke(TallowinKit::Sleeper &sleeper)
        : m_sleeper(sleeper)
    { }
    // Every run ends with the invoker, there and then, without the event loop: its child's
    // process group is killed and the child reaped, and its caller resumes with a run still
    // starting reported not started, one under way as failed. No child outlives the invoker
    // whose deadline would have ended it, and no run waits for a signal that may never come.
    // A run asked for while the invoker goes starts nothing.
    ~CLIInvoke();
    CLIInvoke(const CLIInvoke &) = delete;
    CLIInvoke &operator=(const CLIInvoke &) = delete;

    // Ends every run as the invoker's end does, and starts none after: for a program taken down
    // (a factory reset) while the invoker stays, whose probes would write scratch folders again.
    void endEveryRun();

    // Runs `commandLine` (shell text, quoted by the caller) in a fresh empty scratch folder.
    // At the deadline the child's process group is terminated and its pipes stop being read.
    // `standardInput`, when given, is written to the child instead of the null device.
    QCoro::Task<CaptureResult> captureStatus(QString commandLine, TallowinKit::Milliseconds timeout,
                                             LaunchObserver onLaunch = {},
                                             std::optional<QByteArray> standardInput = {});

    QCoro::Task<std::optional<QString>> toolVersion(QString kind);
    QCoro::Task<std::optional<QStringList>> modelList(QString kind,
                                                      std::optional<QStringList> args);

    // True when the login shell's "command -v" finds `name` within the timeout.
    QCoro::Task<bool> isOnPath(QString name, TallowinKit::Milliseconds timeout);

    // True while this invoker exists, for a caller that may run after it went.
    std::shared_ptr<const bool> liveness() const { return m_alive; }

private:
    struct ShellRun;
    QCoro::Task<ShellRun> runLoginShell(QString commandLine, TallowinKit::Milliseconds timeout,
                                        QString workingFolder, LaunchObserver onLaunch,
                                        std::optional<QByteArray> standardInput);

    TallowinKit::Sleeper &m_sleeper;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_ended = false;
    std::vector<std::weak_ptr<CLIInvokeGroup>> m_running;
};

std::optional<QString> parseToolVersion(const QString &text);
QList<CLICatalogOption> parseModelList(const QString &text);
