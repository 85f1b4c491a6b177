/*
 * Finds the user's login shell, asks it for the PATH that its start-up files set up, and keeps
 * what each agent session was launched with. LaunchEnvironment::refresh() starts probeLoop(),
 * which runs probeUserPATH() on a schedule of attempts until one answers; awaitResolvedPATH()
 * waits for that result with a deadline. These are coroutines, so the object may be gone or a
 * newer loop may have taken over after each co_await, which is why they check before touching
 * members. AgentSessionScope is plain lookup by agent id.
 */
#include "agents/terminal/session_environment.h"
#include "foundation/text_trimming.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "foundation/agent_id.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using TallowinKit::Milliseconds;

namespace {

// Takes only absolute paths: a bare "bash" is refused even where a search of PATH would find it.
bool usableShell(const QString &path)
{
    const QFileInfo info(path);
    return path.startsWith(u'/') && info.isFile() && info.isExecutable();
}

// The marker lets pathFromProbeOutput() tell this line from whatever the start-up files print.
// PATH is an argument and not part of the format, so a "%" in it stays as it is.
const QString probeCommand = QStringLiteral("printf 'TWPATH:%s\\n' \"$PATH\"");

} // namespace

std::optional<QString> userDatabaseShell()
{
    const passwd *entry = getpwuid(getuid());
    if (!entry || !entry->pw_shell || !*entry->pw_shell)
        return std::nullopt;
    // Copied at once: getpwuid() returns storage that a later call may overwrite.
    return QString::fromLocal8Bit(entry->pw_shell);
}

// The environment comes first, then the user database. The last resort is returned without a
// check, so there is always a shell to start.
QString loginShellPath()
{
    const QString fromEnv = trimSpacesAndTabs(qEnvironmentVariable("SHELL"));
    if (usableShell(fromEnv))
        return fromEnv;
    if (const auto fromDatabase = userDatabaseShell()) {
        const QString trimmed = trimSpacesAndTabs(*fromDatabase);
        if (usableShell(trimmed))
            return trimmed;
    }
    return QStringLiteral("/bin/sh");
}

std::optional<QString> pathFromProbeOutput(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    // Read from the end, as start-up files print before the command runs. The last marked line
    // decides: if its value is empty or has no slash, earlier ones are not tried.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->startsWith(QLatin1String("TWPATH:")))
            continue;
        const QString value = trimSpacesAndTabs(it->mid(7));
        if (value.isEmpty() || !value.contains(u'/'))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> probeUserPATH(QString shell, Milliseconds timeout,
                                                  TallowinKit::Sleeper &sleeper)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(shell);
    // Interactive and login at once, so that the start-up files of both kinds are read: either may
    // set PATH.
    process->setArguments({QStringLiteral("-ilc"), probeCommand});
    // A start-up file that asks for input meets the end of the file instead of waiting for an
    // answer.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Its own process group, so the time-out reaches whatever its start-up files started.
    process->setChildProcessModifier([] { setpgid(0, 0); });

    // Used as a signal and not to abort anything: cancelling it cuts the sleep below short as soon
    // as the shell has ended.
    const auto ended = TallowinKit::Cancellation::create();
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [ended] { ended->cancel(); });
    // A shell that fails to start never emits finished; without this the wait would last the whole
    // time-out.
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     [ended, p = process.get()](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart || p->state() == QProcess::NotRunning)
                             ended->cancel();
                     });
    process->start();

    const bool timedOut = co_await sleeper.sleep(timeout, ended);
    // A shell that ended just as the time ran out is not killed, and its output is still read
    // below.
    if (timedOut && process->state() != QProcess::NotRunning) {
        const qint64 pid = process->processId();
        // The negative number addresses the whole group, whose id is the shell's pid because of
        // the setpgid() above. A pid of 0 must not get here: it would signal the application's own
        // group.
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        // Waits for the end on the event loop (bounded by the injected sleeper), never blocking
        // the main thread the way waitForFinished would.
        if (process->state() != QProcess::NotRunning)
            co_await sleeper.sleep(Milliseconds(2000), ended);
        co_return std::nullopt;
    }
    // Output of a shell that crashed or returned an error is not used, even if it holds a marked
    // line.
    if (process->error() == QProcess::FailedToStart || process->exitStatus() != QProcess::NormalExit
        || process->exitCode() != 0)
        co_return std::nullopt;
    co_return pathFromProbeOutput(QString::fromUtf8(process->readAllStandardOutput()));
}

LaunchEnvironment::LaunchEnvironment(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                     DispatchTelemetrySink &telemetry, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_telemetry(telemetry)
{
    m_probe = [this](QString shell, Milliseconds timeout) {
        return probeUserPATH(std::move(shell), timeout, m_sleeper);
    };
}

// The waits add up to 100 seconds and the time-outs to 42. When all four attempts have failed the
// loop ends, and the next refresh() starts again from the first.
const QList<LaunchEnvironment::Attempt> &LaunchEnvironment::schedule()
{
    static const QList<Attempt> attempts {{Milliseconds(0), Milliseconds(6000)},
                                          {Milliseconds(10000), Milliseconds(12000)},
                                          {Milliseconds(30000), Milliseconds(12000)},
                                          {Milliseconds(60000), Milliseconds(12000)}};
    return attempts;
}

// Does nothing once the PATH is known or while a loop runs, so it may be called freely. Each loop
// gets its own number and its own cancellation.
void LaunchEnvironment::refresh()
{
    if (m_resolvedPATH || m_probing)
        return;
    m_probing = true;
    m_cancel = TallowinKit::Cancellation::create();
    probeLoop(++m_generation, m_cancel);
}

QCoro::Task<> LaunchEnvironment::probeLoop(quint64 generation,
                                           TallowinKit::CancellationToken cancel)
{
    // The object can be deleted during any co_await: after each one `self` has to be tested before
    // a member is read.
    QPointer<LaunchEnvironment> self(this);
    const QList<Attempt> attempts = schedule();
    for (int i = 0; i < attempts.size(); ++i) {
        if (attempts[i].waitBefore.count() > 0) {
            co_await m_sleeper.sleep(attempts[i].waitBefore, cancel);
            if (!self || cancel->isCancelled())
                co_return;
        }
        // Tells awaitResolvedPATH() that a shell is running now, as opposed to a wait between
        // attempts, so that it lets this one finish.
        m_attempting = true;
        const QString shell = loginShellPath();
        const std::optional<QString> path = co_await m_probe(shell, attempts[i].timeout);
        // A loop that has been replaced leaves without touching the result or the flags, which
        // belong to the newer loop.
        if (!self || m_generation != generation)
            co_return;
        m_attempting = false;
        if (path) {
            m_resolvedPATH = path;
            Q_EMIT resolvedPATHChanged();
            break;
        }
        m_telemetry.diag(
            QStringLiteral("[path] shell PATH probe attempt %1 failed (%2)").arg(i + 1).arg(shell));
    }
    if (self && m_generation == generation)
        m_probing = false;
}

QCoro::Task<std::optional<QString>> LaunchEnvironment::awaitResolvedPATH(Milliseconds timeout)
{
    if (m_resolvedPATH)
        co_return m_resolvedPATH;
    // The old loop sees its cancelled token and returns. m_probing has to be cleared here, or
    // refresh() below would take that loop for a running one and start nothing; the new loop's
    // first attempt has no wait.
    if (m_probing && !m_attempting) {
        // Waiting out a back-off: start the next probe now instead.
        m_cancel->cancel();
        m_probing = false;
        ++m_generation;
    }
    refresh();
    QPointer<LaunchEnvironment> self(this);
    const Milliseconds deadline = m_clock.monotonicNow() + timeout;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    // Looks every 200 ms, so the answer may come a little late: a time-out of 500 ms sleeps three
    // times and returns after about 600. Giving up here does not stop the probe, and a later call
    // can find its result.
    while (self && !m_resolvedPATH && m_clock.monotonicNow() < deadline) {
        co_await m_sleeper.sleep(Milliseconds(200), going);
    }
    co_return self ? m_resolvedPATH : std::nullopt;
}

// Entries are stored and looked up under the canonical id, so different spellings of one agent
// share an entry. A new accessor has to convert the id too.
std::optional<QString> AgentSessionScope::workspace(const QString &agentId) const
{
    const auto it = m_workspaceByAgent.constFind(canonicalAgentID(agentId));
    return it == m_workspaceByAgent.cend() ? std::nullopt : std::optional<QString>(*it);
}

// No value means that the agent was never recorded; an empty string means that it was recorded
// without a room.
std::optional<QString> AgentSessionScope::launchRoom(const QString &agentId) const
{
    const auto it = m_launchRoomByAgent.constFind(canonicalAgentID(agentId));
    return it == m_launchRoomByAgent.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> AgentSessionScope::scopeFile(const QString &agentId) const
{
    const auto it = m_scopeFileByAgent.constFind(canonicalAgentID(agentId));
    return it == m_scopeFileByAgent.cend() ? std::nullopt : std::optional<QString>(*it);
}

void AgentSessionScope::record(const QString &agentId, const std::optional<QString> &launchRoom,
                               const std::optional<QString> &scopeFile)
{
    if (agentId.isEmpty())
        return;
    const QString key = canonicalAgentID(agentId);
    m_launchRoomByAgent.insert(key, launchRoom.value_or(QString()));
    // A new record without a scope file removes the former one, so a relaunched agent does not
    // keep a file from its last run. The workspace is left as it was.
    if (scopeFile && !scopeFile->isEmpty())
        m_scopeFileByAgent.insert(key, *scopeFile);
    else
        m_scopeFileByAgent.remove(key);
}

// An empty workspace is ignored and does not clear the binding; forget() does that.
void AgentSessionScope::setWorkspace(const QString &agentId, const QString &workspaceId)
{
    if (!agentId.isEmpty() && !workspaceId.isEmpty())
        m_workspaceByAgent.insert(canonicalAgentID(agentId), workspaceId);
}

void AgentSessionScope::forget(const QString &agentId)
{
    const QString key = canonicalAgentID(agentId);
    m_workspaceByAgent.remove(key);
    m_launchRoomByAgent.remove(key);
    m_scopeFileByAgent.remove(key);
}

// An agent with no recorded workspace is bound nowhere, so the answer is false.
bool AgentSessionScope::isBoundElsewhere(const QString &agentId, const QString &workspaceId) const
{
    const auto recorded = workspace(agentId);
    return recorded && *recorded != workspaceId;
}

QMap<QString, QString> AgentSessionScope::environment(const QString &approvalMode,
                                                      const std::optional<QString> &agentId,
                                                      const std::optional<QString> &boardId,
                                                      const std::optional<QString> &keychainGroup)
{
    QMap<QString, QString> variables {{QStringLiteral("TALLOWIN_APPROVAL_MODE"), approvalMode}};
    // Blank values leave the variable out instead of setting it empty. The trim is only for the
    // test: the value goes in as given. The approval mode does not pass through here and is set in
    // any case.
    const auto add = [&](const char *name, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty())
            variables.insert(QString::fromLatin1(name), *value);
    };
    add("TALLOWIN_AGENT_ID", agentId);
    add("TALLOWIN_BOARD_ID", boardId);
    add("TALLOWIN_KEYCHAIN_GROUP", keychainGroup);
    return variables;
}
