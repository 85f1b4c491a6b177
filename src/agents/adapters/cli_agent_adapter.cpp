/*
 * Finds the adapter for a tool and builds the shell command that starts it. Each makeLaunchPlan
 * overload ends in planWithRetry, which asks the adapter for a plan and, when refused, asks once
 * more without the extra flags. CommandLineAdapter answers through composeCommandLine, which
 * screens the flags and the spec before it builds the line, then adds model, effort, identity and
 * finally the task text.
 */
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/command_line_adapter.h"
#include "agents/terminal/terminal_screen_dialect.h"

#include "agents/adapters/agent_output_consumers.h"
#include "agents/adapters/coding_tools.h"
#include "agents/adapters/ollama_channel.h"
#include "agents/adapters/shell_quote.h"
#include "agents/adapters/startup_refusals.h"
#include "agents/terminal/cursor_usage_parser.h"
#include "agents/terminal/ollama_egress_parser.h"
#include "agents/terminal/terminal_logging.h"
#include "foundation/agent_id.h"

// Parsers come as factories, so each call makes a fresh one with its own state, while the context
// window table is one shared object.
AdapterDependencies AdapterDependencies::defaults(std::shared_ptr<const ContextWindowTable> windows)
{
    return {.makeCursorUsageParser = []() -> std::unique_ptr<CursorUsageParsing> {
                return std::make_unique<CursorUsageParser>();
            },
            .makeOllamaEgressParser = []() -> std::unique_ptr<OllamaEgressParsing> {
                return std::make_unique<OllamaEgressParser>();
            },
            .contextWindows = std::move(windows)};
}

namespace {

const QStringList supportedEfforts
    = {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
       QStringLiteral("xhigh"), QStringLiteral("max")};

} // namespace

AdapterResult<AgentLaunchPlan>
CommandLineAdapter::launchPlan(const AgentLaunchRequest &request) const
{
    // A spec in the request wins over the bundled default for this kind.
    const LaunchSpec spec = request.launchSpec.value_or(LaunchSpec::bundledDefault(kind()));
    return composeCommandLine(kind(), m_program, spec, request);
}

CLIAdapterCapabilities CommandLineAdapter::capabilitiesOf(const QString &kind,
                                                          const QString &displayCommand, bool mcp)
{
    CLIAdapterCapabilities capabilities;
    capabilities.kind = kind;
    capabilities.displayCommand = displayCommand;
    capabilities.supportsModel = true;
    capabilities.supportsMCP = mcp;
    return capabilities;
}

std::shared_ptr<const TerminalScreenDialect> CLIAgentAdapter::screenDialect() const
{
    return plainScreenDialect();
}

std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(const QString &kind,
                                                 AdapterDependencies dependencies)
{
    // The kind is brought to its canonical form before the lookup. An unknown kind, or a tool with
    // no adapter factory, gives null, which callers have to check.
    const CodingTool *tool = CodingTools::withKind(canonicalAgentID(kind));
    if (!tool || !tool->makeAdapter)
        return nullptr;
    return tool->makeAdapter(std::move(dependencies));
}

std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(TerminalProfile profile,
                                                 AdapterDependencies dependencies)
{
    if (profile == TerminalProfile::Shell)
        return nullptr;
    return cliAgentAdapter(TerminalProfiles::rawValue(profile), std::move(dependencies));
}

std::shared_ptr<const TerminalScreenDialect> screenDialect(TerminalProfile profile)
{
    // The adapter lives only for this call; the returned shared pointer keeps the dialect alive
    // after it.
    const auto adapter = cliAgentAdapter(profile);
    return adapter ? adapter->screenDialect() : plainScreenDialect();
}

namespace {

std::optional<AgentLaunchPlan> planWithRetry(const CLIAgentAdapter *adapter,
                                             const AgentLaunchRequest &request)
{
    if (!adapter)
        return std::nullopt;
    auto result = adapter->launchPlan(request);
    if (const auto *plan = std::get_if<AgentLaunchPlan>(&result))
        return *plan;
    // Copied out before result is assigned again, because the refused flags are still needed for
    // the plan and the log.
    const AdapterError refused = std::get<AdapterError>(result);
    AgentLaunchRequest withoutExtras = request;
    withoutExtras.extraFlags.clear();
    // The retry follows a refusal of any sort. When the extra flags were not the cause, as with a
    // gate that isn't provisioned, the second attempt is refused too and the caller gets no plan.
    result = adapter->launchPlan(withoutExtras);
    if (auto *plan = std::get_if<AgentLaunchPlan>(&result)) {
        // The launch goes on without the extra flags; what was dropped is said, not hidden.
        plan->refusedFlags = refused.flags;
        qCWarning(lcTerminal) << "[launch] extra flags refused and left out:" << refused.flags;
        return *plan;
    }
    return std::nullopt;
}

} // namespace

std::optional<AgentLaunchPlan> makeLaunchPlan(const CLIAgentAdapter &adapter,
                                              const AgentLaunchRequest &request)
{
    return planWithRetry(&adapter, request);
}

std::optional<AgentLaunchPlan> makeLaunchPlan(TerminalProfile profile,
                                              const AgentLaunchRequest &request)
{
    // The temporary adapter lives until the call returns, and a null one simply yields no plan.
    return planWithRetry(cliAgentAdapter(profile).get(), request);
}

std::optional<AgentLaunchPlan> makeLaunchPlan(const QString &kind,
                                              const AgentLaunchRequest &request)
{
    return planWithRetry(cliAgentAdapter(kind).get(), request);
}

AdapterResult<AgentLaunchPlan> composeCommandLine(const QString &kind, const QString &program,
                                                  const LaunchSpec &spec,
                                                  const AgentLaunchRequest &request)
{
    // Split once, so that the words screened here are the same ones appended below.
    const QStringList extraWords = splitLaunchFlags(request.extraFlags);
    if (QStringList report = screenLaunchFlags(extraWords); !report.isEmpty())
        return AdapterError::dangerousFlags(std::move(report));
    // Provider flags are screened apart from the extra ones. The retry keeps them, so a refusal
    // here ends without a plan.
    if (QStringList report = screenLaunchFlags(request.providerFlags); !report.isEmpty())
        return AdapterError::dangerousFlags(std::move(report));
    if (auto error = validateLaunchSpec(spec))
        return *error;

    QString line = program;
    for (const QString &flag : CodingTools::fullAccessFlags(kind))
        line += QLatin1Char(' ') + flag;
    for (const QString &flag : spec.builtInFlags)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(flag);
    for (const QString &flag : request.providerFlags)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(flag);
    // Word by word, each quoted: exactly the screened words reach the CLI, and the shell gets
    // no chance to re-read them ("--no-sand''box", "$(...)" or ";" would slip past the screen).
    for (const QString &word : extraWords)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(word);

    // This call both extends the line and returns the text still to be placed. It has to run after
    // the flags are added and before the text, which goes last.
    const QString taskText
        = appendModelEffortAndIdentity(line, spec, request.model, request.reasoningEffort,
                                       request.identity.value_or(QString()), request.objective);
    if (!taskText.isEmpty()) {
        // No words means the text can't be passed to this tool; the refusal then names the text's
        // first word, so "--foo bar" reports "--foo".
        const std::optional<QString> words = finalTextWords(kind, taskText, spec.objectiveFlag);
        if (!words)
            return AdapterError::dangerousFlags({taskText.section(QLatin1Char(' '), 0, 0)});
        if (spec.objectiveFlag)
            line += QLatin1Char(' ') + shellQuoteIfNeeded(*spec.objectiveFlag);
        line += QLatin1Char(' ') + *words;
    }

    AgentLaunchPlan plan;
    plan.execCommand = line;
    return plan;
}

QString effortArguments(const LaunchSpec &spec, const QString &effort)
{
    // Case and outer spaces don't matter: " High " becomes "high". A word outside the supported
    // list adds no argument at all, which leaves the effort to the tool.
    QString word = effort.trimmed().toLower();
    if (!supportedEfforts.contains(word))
        return {};
    // Under a cap of "high", "max" and "xhigh" become "high" while "medium" stays. Any other cap
    // value changes nothing.
    if (spec.effortCap == QStringLiteral("high")
        && (word == QLatin1String("xhigh") || word == QLatin1String("max")))
        word = QStringLiteral("high");
    if (spec.effortStyle == QLatin1String("flag")) {
        if (!spec.effortFlag)
            return {};
        // The word needs no quoting, since it can only be one from the fixed list.
        return QLatin1Char(' ') + shellQuoteIfNeeded(*spec.effortFlag) + QLatin1Char(' ') + word;
    }
    if (spec.effortStyle == QLatin1String("config")) {
        if (!spec.effortConfigArg || !spec.effortFlag)
            return {};
        // Key and value form one shell word. With "-c" as the argument and "effort" as the flag,
        // "high" gives -c followed by the quoted word effort="high"; the outer quoting keeps the
        // inner double quotes for the tool.
        return QLatin1Char(' ') + shellQuoteIfNeeded(*spec.effortConfigArg) + QLatin1Char(' ')
            + shellQuote(*spec.effortFlag + QStringLiteral("=\"") + word + QLatin1Char('"'));
    }
    return {};
}

// Appends to the caller's line and returns what must still go in as the final text, which is empty
// when there is neither a text nor an identity left to send.
QString appendModelEffortAndIdentity(QString &line, const LaunchSpec &spec, const QString &model,
                                     const QString &effort, const QString &identity,
                                     const QString &text)
{
    const QString trimmedModel = model.trimmed();
    if (spec.modelFlag && !trimmedModel.isEmpty())
        line += QLatin1Char(' ') + shellQuoteIfNeeded(*spec.modelFlag) + QLatin1Char(' ')
            + shellQuote(trimmedModel);
    line += effortArguments(spec, effort);

    const QString trimmedText = text.trimmed();
    const QString trimmedIdentity = identity.trimmed();
    if (trimmedIdentity.isEmpty())
        return trimmedText;
    // A tool with an identity flag takes the identity as an argument of its own, so the task text
    // stays unchanged.
    if (spec.identityFlag) {
        line += QLatin1Char(' ') + shellQuoteIfNeeded(*spec.identityFlag) + QLatin1Char(' ')
            + shellQuote(trimmedIdentity);
        return trimmedText;
    }
    // Without such a flag the identity travels at the head of the text: "A" and "B" become "A", a
    // blank line, then "B". An identity alone is sent even when there is no task.
    return trimmedText.isEmpty() ? trimmedIdentity
                                 : trimmedIdentity + QStringLiteral("\n\n") + trimmedText;
}
