#include "agents/adapters/cli_one_shot.h"

#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/coding_tools.h"
#include "agents/adapters/launch_flag_screening.h"
#include "agents/adapters/shell_quote.h"

namespace CLIOneShot {

namespace {

std::optional<PrintMode> printModeOf(const QString &kind)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    if (!tool)
        return std::nullopt;
    return tool->printMode;
}

// The command line up to the final text, the final text, and the whole line with the final
// text quoted as its last word.
struct Parts
{
    QString head;
    QString finalText;
    QString line;
};

std::optional<Parts> parts(const QString &kind, const QString &model, const QString &effort,
                           const QString &identity, const QString &prompt, const LaunchSpec &spec)
{
    const auto executable = cliExecutableName(kind);
    const auto printMode = printModeOf(kind);
    if (!executable || !printMode || validateLaunchSpec(spec))
        return std::nullopt;
    QString line = shellQuote(*executable) + QLatin1Char(' ') + printMode->argument;
    if (!printMode->options.isEmpty())
        line += QLatin1Char(' ') + printMode->options;

    const QString finalText
        = appendModelEffortAndIdentity(line, spec, model, effort, identity, prompt);
    if (finalText.isEmpty())
        return std::nullopt;
    const std::optional<QString> words = finalTextWords(kind, finalText);
    if (!words)
        return std::nullopt;
    return Parts {line, finalText, line + QLatin1Char(' ') + *words};
}

} // namespace

std::optional<QString> commandLine(const QString &kind, const QString &model, const QString &effort,
                                   const QString &identity, const QString &prompt,
                                   const LaunchSpec &spec)
{
    const auto built = parts(kind, model, effort, identity, prompt, spec);
    if (!built)
        return std::nullopt;
    return built->line;
}

std::optional<Command> command(const QString &kind, const QString &model, const QString &effort,
                               const QString &identity, const QString &prompt,
                               const LaunchSpec &spec)
{
    // Prompts are model and persona text: they never enter the shell's command string. The
    // identity joins the prompt, and both travel on the tool's standard input, which each print
    // mode reads when no prompt argument is given (Codex wants "-" for it).
    LaunchSpec withoutIdentityFlag = spec;
    withoutIdentityFlag.identityFlag.reset();
    const auto built = parts(kind, model, effort, identity, prompt, withoutIdentityFlag);
    if (!built || built->head.toUtf8().size() >= maxArgumentBytes)
        return std::nullopt;
    const auto printMode = printModeOf(kind);
    const QString head = printMode->standardInputWord.isEmpty()
        ? built->head
        : built->head + QLatin1Char(' ') + printMode->standardInputWord;
    return Command {head, built->finalText.toUtf8()};
}

QCoro::Task<std::optional<QString>> run(CLIInvoke &invoke, QString kind, QString model,
                                        QString effort, QString identity, QString prompt,
                                        LaunchSpec spec,
                                        TallowinKit::CancellationToken cancellation)
{
    const auto toRun = command(kind, model, effort, identity, prompt, spec);
    if (!toRun || TallowinKit::isCancelled(cancellation))
        co_return std::nullopt;
    auto box = std::make_shared<ProcessBox>();
    int callbackId = 0;
    if (cancellation)
        callbackId = cancellation->onCancel([box] { box->cancel(); });
    // Built before the co_await: GCC 12 destroys a temporary of the co_await expression twice,
    // which freed this observer's box twice.
    CLIInvoke::LaunchObserver onLaunch = [box](const CLIChild &child) { box->attach(child); };
    const CLIInvoke::CaptureResult result
        = co_await invoke.captureStatus(toRun->line, runTimeout, onLaunch, toRun->standardInput);
    if (cancellation)
        cancellation->removeCallback(callbackId);
    if (box->isCancelled() || TallowinKit::isCancelled(cancellation))
        co_return std::nullopt;
    if (!result.exitOK)
        co_return std::nullopt;
    // Already trimmed, and none when empty.
    const std::optional<QString> answer = result.output;
    co_return answer;
}

void ProcessBox::attach(const CLIChild &child)
{
    if (m_cancelled) {
        child.terminate();
        return;
    }
    m_child = child;
}

void ProcessBox::cancel()
{
    m_cancelled = true;
    if (m_child && m_child->isRunning())
        m_child->terminate();
}

} // namespace CLIOneShot

QStringList memoryOffFlags(const QString &kind, bool read, bool write)
{
    QStringList flags;
    const CodingTool *tool = CodingTools::withKind(kind);
    if (!tool || !tool->memorySwitches)
        return flags;
    const MemorySwitches &switches = *tool->memorySwitches;
    if (!read)
        flags += switches.readOffFlags;
    if (!write) {
        flags += switches.writeOffFlags;
        if (!read)
            flags += switches.bothOffFlags;
    }
    return flags;
}
