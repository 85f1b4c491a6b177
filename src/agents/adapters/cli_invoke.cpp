/*
 * Runs command lines through the login shell as coroutines and turns the output into versions and
 * model lists. isOnPath calls runLoginShell directly, while toolVersion and modelList go through
 * captureStatus, which adds a scratch folder and trimmed text. A run starts its child, waits for
 * the start and then for the end, while a separate deadline coroutine may end the child's process
 * group. Run, waits and deadline share one CLIInvokeGroup; the invoker holds it only weakly, in a
 * list it walks to end every run.
 */
#include "agents/adapters/cli_invoke.h"

#include "agents/adapters/coding_tools.h"
#include "agents/adapters/shell_quote.h"
#include "agents/terminal/session_environment.h"
#include "foundation/private_folder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <coroutine>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <utility>

using TallowinKit::Cancellation;
using TallowinKit::Milliseconds;

const QHash<QString, QString> &cliExecutableNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> table;
        for (const CodingTool &tool : CodingTools::all())
            table.insert(tool.kind, tool.executable);
        return table;
    }();
    return names;
}

std::optional<QString> cliExecutableName(const QString &kind)
{
    // Both calls return the same static table, so the iterator may be compared with its end.
    const auto it = cliExecutableNames().constFind(kind);
    if (it == cliExecutableNames().constEnd())
        return std::nullopt;
    return *it;
}

bool CLIChild::isRunning() const
{
    // A child that is still starting counts as running.
    return m_process && m_process->state() != QProcess::NotRunning;
}

// The default values describe a run that never started. The started field tells that case apart
// from a command that ran and failed.
struct CLIInvoke::ShellRun
{
    bool started = false;
    bool exitOK = false;
    QByteArray output;
    QByteArray errorOutput;
};

namespace {

// Output that is empty or only white space becomes no value, so callers have one case to test.
std::optional<QString> decodedTrimmed(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// One child in its own session and process group, so a deadline can end everything the login
// shell started. An interactive shell ignores SIGTERM, hence the SIGKILL after the grace. Its
// run waits on it through ChildWait; the invoker, when it goes, ends the child and resumes
// that wait at once, since no event loop may run again to deliver the child's signals.
struct CLIInvokeGroup
{
    // Becomes null when the process object is deleted; after that isRunning is false and signal
    // does nothing.
    QPointer<QProcess> process;
    // The child's process id, which is also its group id because the child calls setsid. It is 0
    // until the process has been started.
    qint64 groupId = 0;
    // Set once ending has begun. It stops a second ending and makes the run count as failed.
    bool terminating = false;
    bool started = false;
    bool invokerGone = false;
    // The one suspended wait, or empty. A group supports a single wait at a time, since a new one
    // overwrites this handle.
    std::coroutine_handle<> waiting;
    QMetaObject::Connection wake;

    bool isRunning() const { return process && process->state() != QProcess::NotRunning; }

    void signal(int signo) const
    {
        // A negative id addresses the whole group. With 0 the call would signal the application's
        // own group, and after the child has been reaped its id may belong to another process, so
        // both conditions are needed.
        if (isRunning() && groupId > 0)
            ::kill(-pid_t(groupId), signo);
    }

    void resume()
    {
        // The connection and the handle are cleared before resuming, because the resumed run may
        // at once store a new wait here. A late wake then finds no handle, and no coroutine is
        // resumed twice.
        QObject::disconnect(wake);
        if (auto handle = std::exchange(waiting, {}))
            handle.resume();
    }

    void endForInvoker()
    {
        // Must be set before resume, which continues the run right here and lets it read the flag.
        invokerGone = true;
        resume();
    }
};

namespace {

// `co_await ChildWait(group, until)` resumes from the event loop, as QCoro's process waits do,
// once the child has started (or failed to) or has finished; or at once when the invoker goes.
// Keep it in a local (GCC 12 and co_await temporaries); copies share the one group.
class ChildWait
{
public:
    enum class Until { Started, Finished };

    ChildWait(std::shared_ptr<CLIInvokeGroup> group, Until until)
        : m_group(std::move(group))
        , m_until(until)
    { }

    // Does not suspend when the state is already reached, since no further signal might come to
    // wake it. A start that fails at once is such a case.
    bool await_ready() const { return m_group->invokerGone || reached(*m_group, m_until); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_group->waiting = handle;
        // Not null here: await_ready treats a deleted process as reached and would not have
        // suspended.
        QProcess *process = m_group->process.data();
        // A weak reference keeps the connection from holding the group alive.
        const std::weak_ptr<CLIInvokeGroup> weak = m_group;
        const Until until = m_until;
        const auto wake = [weak, until] {
            if (const auto group = weak.lock(); group && reached(*group, until))
                group->resume();
        };
        // stateChanged is used because a failed start never emits started. The queued connection
        // resumes the run outside the process's own signal emission, where the run may delete the
        // process.
        if (until == Until::Started)
            m_group->wake = QObject::connect(process, &QProcess::stateChanged, process, wake,
                                             Qt::QueuedConnection);
        else
            m_group->wake = QObject::connect(process, &QProcess::finished, process, wake,
                                             Qt::QueuedConnection);
    }

    void await_resume() const { }

private:
    static bool reached(const CLIInvokeGroup &group, Until until)
    {
        if (!group.process)
            return true;
        const QProcess::ProcessState state = group.process->state();
        // Started means only that the starting phase is over, so a failed start or an early exit
        // satisfies it too. The run therefore checks the group's started flag afterwards.
        return until == Until::Started ? state != QProcess::Starting
                                       : state == QProcess::NotRunning;
    }

    std::shared_ptr<CLIInvokeGroup> m_group;
    Until m_until;
};

// The group is taken by value, so the coroutine keeps it alive even if the run ends during the
// grace period.
QCoro::Task<> endGroup(std::shared_ptr<CLIInvokeGroup> killer, TallowinKit::Sleeper &sleeper,
                       TallowinKit::CancellationToken finished)
{
    // A child already gone (its invoker and sleeper may be too) needs no ending.
    if (killer->terminating || !killer->isRunning())
        co_return;
    // Set before the first suspension, so a deadline and a caller's request cannot both go through
    // the ending.
    killer->terminating = true;
    killer->signal(SIGTERM);
    const Milliseconds grace = CLIInvoke::killGrace;
    // When the child goes during the grace, the run cancels finished, the sleep ends early and no
    // SIGKILL is sent.
    const bool graceOver = co_await sleeper.sleep(grace, finished);
    if (graceOver)
        killer->signal(SIGKILL);
}

// Runs beside the run, which does not await it. An expired deadline takes the same path as a
// caller's request to end the child.
QCoro::Task<> watchDeadline(std::shared_ptr<CLIInvokeGroup> killer, TallowinKit::Sleeper &sleeper,
                            Milliseconds timeout, TallowinKit::CancellationToken finished)
{
    const bool expired = co_await sleeper.sleep(timeout, finished);
    if (expired)
        co_await endGroup(killer, sleeper, finished);
}

// Kills the child and its process group and reaps it here: the run ends without the event loop.
void killAndReap(QProcess &process, qint64 groupId)
{
    // Lets a child that is still starting leave that state, for at most killGrace, so the checks
    // and signals below meet a settled process.
    if (process.state() == QProcess::Starting)
        process.waitForStarted(int(CLIInvoke::killGrace.count()));
    if (process.state() == QProcess::NotRunning)
        return;
    if (groupId > 0)
        ::kill(-pid_t(groupId), SIGKILL);
    // Reaches the child even when no group id is known. The wait after it is bounded; a child that
    // outlasts it is left to the process deleter in runLoginShell.
    process.kill();
    process.waitForFinished(int(CLIInvoke::killGrace.count()));
}

} // namespace

CLIInvoke::~CLIInvoke()
{
    *m_alive = false;
    // Done in the destructor's body, while the invoker's members still exist for this loop.
    endEveryRun();
}

void CLIInvoke::endEveryRun()
{
    m_ended = true;
    // A resumed run may end others on its way out, and starts none: the invoker has ended.
    while (!m_running.empty()) {
        const std::weak_ptr<CLIInvokeGroup> running = m_running.back();
        // Taken off the list before its run is resumed, so a nested call cannot meet the same
        // entry again. An entry whose run is already over fails to lock and is skipped.
        m_running.pop_back();
        if (const std::shared_ptr<CLIInvokeGroup> group = running.lock())
            group->endForInvoker();
    }
}

// Arguments are taken by value because the coroutine outlives the call that made them. The result
// has started false when the shell could not start or the invoker ended before that was known.
QCoro::Task<CLIInvoke::ShellRun> CLIInvoke::runLoginShell(QString commandLine,
                                                          TallowinKit::Milliseconds timeout,
                                                          QString workingFolder,
                                                          LaunchObserver onLaunch,
                                                          std::optional<QByteArray> standardInput)
{
    ShellRun run;
    if (!*m_alive || m_ended)
        co_return run;
    std::unique_ptr<QProcess, void (*)(QProcess *)> process(new QProcess, [](QProcess *p) {
        // Cuts the signal connections first, since one of them holds a plain pointer to the group.
        // Deleting a running QProcess would kill it and block, so only a finished one is deleted
        // directly.
        p->disconnect();
        if (p->state() == QProcess::NotRunning) {
            delete p;
            return;
        }
        // Still running after the kill: reap it when it goes, without waiting here.
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        // Nobody reads the output any more, so it is dropped instead of buffered.
        p->closeReadChannel(QProcess::StandardOutput);
        p->closeReadChannel(QProcess::StandardError);
    });
    process->setProgram(loginShellPath());
    process->setArguments({QStringLiteral("-ilc"), commandLine});
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    // Without input the child reads from the null device and gets end of file at once, instead of
    // waiting for input that never comes.
    if (!standardInput)
        process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before the shell is executed and makes it the leader of a new group. This
    // is why the process id read below also serves as the group id.
    process->setChildProcessModifier([] { ::setsid(); });
    auto killer = std::make_shared<CLIInvokeGroup>();
    killer->process = process.get();
    // Told directly: a child may start and end before a queued wait looks at its state.
    QObject::connect(process.get(), &QProcess::started, process.get(),
                     [group = killer.get()] { group->started = true; });
    process->start();

    // Nothing of the invoker is touched after the first wait: it may be gone by then.
    killer->groupId = process->processId();
    // Drops entries of finished runs so the list does not grow with each command.
    std::erase_if(m_running,
                  [](const std::weak_ptr<CLIInvokeGroup> &group) { return group.expired(); });
    // Must come before the first wait, or an invoker that goes during the start could not find
    // this run.
    m_running.push_back(killer);
    TallowinKit::Sleeper &sleeper = m_sleeper;

    // Every co_await here takes only locals, kept out of conditions: GCC 12 destroys a
    // temporary of a co_await expression twice and miscompiles one inside a condition.
    ChildWait startWait(killer, ChildWait::Until::Started);
    co_await startWait;
    if (killer->invokerGone) {
        killAndReap(*process, killer->groupId);
        co_return run;
    }
    if (!killer->started)
        co_return run;
    run.started = true;
    if (standardInput) {
        process->write(*standardInput);
        // Gives the command end of file after the last byte; a tool that reads to the end would
        // otherwise wait until the deadline.
        process->closeWriteChannel();
    }

    auto finished = Cancellation::create();
    // The callback shares the group, so it may be called after the run is over: endGroup then
    // returns at its first check.
    onLaunch(CLIChild(process.get(),
                      [killer, &sleeper, finished] { endGroup(killer, sleeper, finished); }));
    // The time counts from the confirmed start, and a negative timeout becomes 0.
    watchDeadline(killer, sleeper, std::max(timeout, Milliseconds(0)), finished);

    ChildWait endWait(killer, ChildWait::Until::Finished);
    co_await endWait;
    if (killer->invokerGone)
        killAndReap(*process, killer->groupId);
    // Wakes the sleeps of the deadline and the grace period, so neither signals a child that is
    // gone.
    finished->cancel();

    run.output = process->readAllStandardOutput();
    run.errorOutput = process->readAllStandardError();
    // An exit code of 0 is not enough: a shell that catches SIGTERM at the deadline and leaves
    // with 0 still counts as failed.
    run.exitOK = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0
        && !killer->terminating && !killer->invokerGone;
    co_return run;
}

QCoro::Task<CLIInvoke::CaptureResult>
CLIInvoke::captureStatus(QString commandLine, TallowinKit::Milliseconds timeout,
                         LaunchObserver onLaunch, std::optional<QByteArray> standardInput)
{
    // Checked before the scratch folder is made, so an ended invoker leaves none behind.
    if (m_ended)
        co_return CaptureResult {};
    const std::optional<QString> scratch = freshPrivateFolder(QStringLiteral("cli"));
    if (!scratch)
        co_return CaptureResult {};
    const QString folder = *scratch;
    const ShellRun run
        = co_await runLoginShell(commandLine, timeout, folder, onLaunch, standardInput);
    // The run has finished with its child by now, and this comes before the returns below, so a
    // failed start removes the folder too.
    removeFolderTree(*scratch);
    if (!run.started)
        co_return CaptureResult {};
    // Text is kept for a failed command as well, so the caller can show what it wrote to standard
    // error.
    co_return CaptureResult {run.exitOK, decodedTrimmed(run.output),
                             decodedTrimmed(run.errorOutput)};
}

QCoro::Task<bool> CLIInvoke::isOnPath(QString name, TallowinKit::Milliseconds timeout)
{
    // The answer is the exit status alone. Quoting keeps a name with blanks or shell characters
    // one word.
    const QString commandLine = QStringLiteral("command -v ") + shellQuote(name);
    const QString anyFolder;
    const LaunchObserver unobserved;
    const std::optional<QByteArray> noInput;
    const ShellRun run
        = co_await runLoginShell(commandLine, timeout, anyFolder, unobserved, noInput);
    co_return run.started &&run.exitOK;
}

QCoro::Task<std::optional<QString>> CLIInvoke::toolVersion(QString kind)
{
    const auto executable = cliExecutableName(kind);
    if (!executable)
        co_return std::nullopt;
    const QString commandLine = shellQuote(*executable) + QStringLiteral(" --version");
    const Milliseconds timeout = probeTimeout;
    const LaunchObserver unobserved;
    const std::optional<QByteArray> noInput;
    const CaptureResult result = co_await captureStatus(commandLine, timeout, unobserved, noInput);
    if (!result.exitOK || !result.output)
        co_return std::nullopt;
    co_return parseToolVersion(*result.output);
}

QCoro::Task<std::optional<QStringList>> CLIInvoke::modelList(QString kind,
                                                             std::optional<QStringList> args)
{
    const auto executable = cliExecutableName(kind);
    // Missing or empty arguments mean there is no list command to run, so no child is started.
    if (!executable || !args || args->isEmpty())
        co_return std::nullopt;
    QStringList words {shellQuote(*executable)};
    // Each word is quoted by itself, so an argument such as "a b" reaches the tool as one.
    for (const QString &arg : std::as_const(*args))
        words.append(shellQuote(arg));
    const QString commandLine = words.join(QLatin1Char(' '));
    const Milliseconds timeout = probeTimeout;
    const LaunchObserver unobserved;
    const std::optional<QByteArray> noInput;
    const CaptureResult result = co_await captureStatus(commandLine, timeout, unobserved, noInput);
    if (!result.exitOK || !result.output)
        co_return std::nullopt;
    QStringList ids;
    for (const CLICatalogOption &option : parseModelList(*result.output))
        ids.append(option.id);
    // Output without a usable line gives no value, so a caller that gets a list can rely on at
    // least one id.
    if (ids.isEmpty())
        co_return std::nullopt;
    co_return ids;
}

namespace {

QStringList nonEmptyLines(const QString &text)
{
    // "\r\n" stands first in the pattern so that it counts as one break.
    static const QRegularExpression breaks(
        QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

bool isHorizontalSpace(QChar c)
{
    // Covers Unicode space separators such as the no-break space, but not line breaks.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
    // start and end bound a half-open range; for text of blanks only they meet and the result is
    // empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> parseToolVersion(const QString &text)
{
    const QStringList lines = nonEmptyLines(text);
    // Only the first non-empty line is searched, so later notices cannot supply the version.
    const QString candidate = lines.isEmpty() ? text : lines.first();
    static const QRegularExpression blanks(QStringLiteral("[ \\t]"));
    static const QString strip = QStringLiteral("v()[],");
    for (QString word : candidate.split(blanks, Qt::SkipEmptyParts)) {
        // Strips these characters from both ends, so "(v1.2.3)," becomes "1.2.3".
        while (!word.isEmpty() && strip.contains(word.front()))
            word.remove(0, 1);
        while (!word.isEmpty() && strip.contains(word.back()))
            word.chop(1);
        const bool hasDigit
            = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isNumber(); });
        // Needs both a dot and a digit: "tool v1.2.3" skips "tool" and returns "1.2.3".
        if (word.contains(QLatin1Char('.')) && hasDigit)
            return word;
    }
    if (candidate.isEmpty())
        return std::nullopt;
    // With no such word the whole line is the answer, so "build 42" comes back unchanged.
    return candidate;
}

QList<CLICatalogOption> parseModelList(const QString &text)
{
    static const QString separator = QStringLiteral(" - ");
    QList<CLICatalogOption> options;
    for (const QString &rawLine : nonEmptyLines(text)) {
        // Trimming comes first, so "x - " becomes "x -", no longer holds the separator and is
        // skipped.
        const QString line = trimmedHorizontally(rawLine);
        // The blanks in the separator protect hyphens inside an id, and the first match splits:
        // "m-1 - One - new" gives id "m-1" and label "One - new".
        const qsizetype at = line.indexOf(separator);
        if (at < 0)
            continue;
        const QString id = trimmedHorizontally(line.left(at));
        const QString label = trimmedHorizontally(line.mid(at + separator.size()));
        // An id with a blank is taken for prose, so a heading such as "Available models - pick
        // one" is left out.
        if (id.isEmpty() || id.contains(QLatin1Char(' ')))
            continue;
        options.append({id, label.isEmpty() ? id : label, std::nullopt, std::nullopt});
    }
    return options;
}
