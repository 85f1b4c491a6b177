#include "agents/adapters/cli_invoke.h"

#include "agents/adapters/shell_quote.h"
#include "agents/terminal/session_environment.h"
#include "foundation/private_folder.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <csignal>
#include <memory>
#include <unistd.h>

using TallowinKit::Cancellation;
using TallowinKit::Milliseconds;

const QHash<QString, QString> &cliExecutableNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("claude"), QStringLiteral("claude")},
        {QStringLiteral("codex"), QStringLiteral("codex")},
        {QStringLiteral("cursor"), QStringLiteral("cursor-agent")},
        {QStringLiteral("antigravity"), QStringLiteral("agy")},
        {QStringLiteral("ollama"), QStringLiteral("ollama")},
    };
    return names;
}

std::optional<QString> cliExecutableName(const QString &kind)
{
    const auto it = cliExecutableNames().constFind(kind);
    if (it == cliExecutableNames().constEnd())
        return std::nullopt;
    return *it;
}

bool CLIChild::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

struct CLIInvoke::ShellRun
{
    bool started = false;
    bool exitOK = false;
    QByteArray output;
    QByteArray errorOutput;
};

namespace {

std::optional<QString> decodedTrimmed(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// One child in its own session and process group, so a deadline can end everything the login
// shell started. An interactive shell ignores SIGTERM, hence the SIGKILL after the grace.
struct CLIInvokeGroup
{
    QPointer<QProcess> process;
    qint64 groupId = 0;
    bool terminating = false;

    void signal(int signo) const
    {
        if (process && process->state() != QProcess::NotRunning && groupId > 0)
            ::kill(-pid_t(groupId), signo);
    }
};

namespace {

QCoro::Task<> endGroup(std::shared_ptr<CLIInvokeGroup> killer, TallowinKit::Sleeper &sleeper,
                       TallowinKit::CancellationToken finished)
{
    if (killer->terminating)
        co_return;
    killer->terminating = true;
    killer->signal(SIGTERM);
    const bool graceOver = co_await sleeper.sleep(CLIInvoke::killGrace, finished);
    if (graceOver)
        killer->signal(SIGKILL);
}

QCoro::Task<> watchDeadline(std::shared_ptr<CLIInvokeGroup> killer, TallowinKit::Sleeper &sleeper,
                            Milliseconds timeout, TallowinKit::CancellationToken finished)
{
    const bool expired = co_await sleeper.sleep(timeout, finished);
    if (expired)
        co_await endGroup(killer, sleeper, finished);
}

} // namespace

CLIInvoke::~CLIInvoke()
{
    *m_alive = false;
    for (const std::weak_ptr<CLIInvokeGroup> &running : m_running)
        if (const std::shared_ptr<CLIInvokeGroup> group = running.lock())
            group->signal(SIGKILL);
}

QCoro::Task<CLIInvoke::ShellRun> CLIInvoke::runLoginShell(QString commandLine,
                                                          TallowinKit::Milliseconds timeout,
                                                          QString workingFolder,
                                                          LaunchObserver onLaunch,
                                                          std::optional<QByteArray> standardInput)
{
    ShellRun run;
    std::unique_ptr<QProcess, void (*)(QProcess *)> process(new QProcess, [](QProcess *p) {
        p->disconnect();
        if (p->state() == QProcess::NotRunning) {
            delete p;
            return;
        }
        // Still running after the kill: reap it when it goes, without waiting here.
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        p->closeReadChannel(QProcess::StandardOutput);
        p->closeReadChannel(QProcess::StandardError);
    });
    process->setProgram(loginShellPath());
    process->setArguments({QStringLiteral("-ilc"), commandLine});
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    if (!standardInput)
        process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    const std::shared_ptr<bool> alive = m_alive;
    // (co_await kept out of conditions: GCC 12 miscompiles it there)
    const bool started = co_await qCoro(process.get()).waitForStarted();
    if (!started)
        co_return run;
    if (!*alive) {
        ::kill(-pid_t(process->processId()), SIGKILL);
        co_return run;
    }
    run.started = true;
    if (standardInput) {
        process->write(*standardInput);
        process->closeWriteChannel();
    }

    auto killer = std::make_shared<CLIInvokeGroup>();
    killer->process = process.get();
    killer->groupId = process->processId();
    std::erase_if(m_running,
                  [](const std::weak_ptr<CLIInvokeGroup> &group) { return group.expired(); });
    m_running.push_back(killer);
    auto finished = Cancellation::create();
    auto &sleeper = m_sleeper;
    onLaunch(CLIChild(process.get(),
                      [killer, &sleeper, finished] { endGroup(killer, sleeper, finished); }));
    watchDeadline(killer, m_sleeper, std::max(timeout, Milliseconds(0)), finished);

    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    finished->cancel();

    run.output = process->readAllStandardOutput();
    run.errorOutput = process->readAllStandardError();
    run.exitOK = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0
        && !killer->terminating;
    co_return run;
}

QCoro::Task<CLIInvoke::CaptureResult>
CLIInvoke::captureStatus(QString commandLine, TallowinKit::Milliseconds timeout,
                         LaunchObserver onLaunch, std::optional<QByteArray> standardInput)
{
    const std::optional<QString> scratch = freshPrivateFolder(QStringLiteral("cli"));
    if (!scratch)
        co_return CaptureResult {};
    const ShellRun run = co_await runLoginShell(commandLine, timeout, *scratch, std::move(onLaunch),
                                                std::move(standardInput));
    removeFolderTree(*scratch);
    if (!run.started)
        co_return CaptureResult {};
    co_return CaptureResult {run.exitOK, decodedTrimmed(run.output),
                             decodedTrimmed(run.errorOutput)};
}

QCoro::Task<bool> CLIInvoke::isOnPath(QString name, TallowinKit::Milliseconds timeout)
{
    const ShellRun run = co_await runLoginShell(QStringLiteral("command -v ") + shellQuote(name),
                                                timeout, {}, {}, std::nullopt);
    co_return run.started &&run.exitOK;
}

QCoro::Task<std::optional<QString>> CLIInvoke::toolVersion(QString kind)
{
    const auto executable = cliExecutableName(kind);
    if (!executable)
        co_return std::nullopt;
    const CaptureResult result = co_await captureStatus(
        shellQuote(*executable) + QStringLiteral(" --version"), probeTimeout);
    if (!result.exitOK || !result.output)
        co_return std::nullopt;
    co_return parseToolVersion(*result.output);
}

QCoro::Task<std::optional<QStringList>> CLIInvoke::modelList(QString kind,
                                                             std::optional<QStringList> args)
{
    const auto executable = cliExecutableName(kind);
    if (!executable || !args || args->isEmpty())
        co_return std::nullopt;
    QStringList words {shellQuote(*executable)};
    for (const QString &arg : std::as_const(*args))
        words.append(shellQuote(arg));
    const CaptureResult result = co_await captureStatus(words.join(QLatin1Char(' ')), probeTimeout);
    if (!result.exitOK || !result.output)
        co_return std::nullopt;
    QStringList ids;
    for (const CLICatalogOption &option : parseModelList(*result.output))
        ids.append(option.id);
    if (ids.isEmpty())
        co_return std::nullopt;
    co_return ids;
}

namespace {

QStringList nonEmptyLines(const QString &text)
{
    static const QRegularExpression breaks(
        QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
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
    const QString candidate = lines.isEmpty() ? text : lines.first();
    static const QRegularExpression blanks(QStringLiteral("[ \\t]"));
    static const QString strip = QStringLiteral("v()[],");
    for (QString word : candidate.split(blanks, Qt::SkipEmptyParts)) {
        while (!word.isEmpty() && strip.contains(word.front()))
            word.remove(0, 1);
        while (!word.isEmpty() && strip.contains(word.back()))
            word.chop(1);
        const bool hasDigit
            = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isNumber(); });
        if (word.contains(QLatin1Char('.')) && hasDigit)
            return word;
    }
    if (candidate.isEmpty())
        return std::nullopt;
    return candidate;
}

QList<CLICatalogOption> parseModelList(const QString &text)
{
    static const QString separator = QStringLiteral(" - ");
    QList<CLICatalogOption> options;
    for (const QString &rawLine : nonEmptyLines(text)) {
        const QString line = trimmedHorizontally(rawLine);
        const qsizetype at = line.indexOf(separator);
        if (at < 0)
            continue;
        const QString id = trimmedHorizontally(line.left(at));
        const QString label = trimmedHorizontally(line.mid(at + separator.size()));
        if (id.isEmpty() || id.contains(QLatin1Char(' ')))
            continue;
        options.append({id, label.isEmpty() ? id : label, std::nullopt, std::nullopt});
    }
    return options;
}
