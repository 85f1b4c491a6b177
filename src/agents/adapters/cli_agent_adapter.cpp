#include "agents/adapters/cli_agent_adapter.h"

#include "agents/adapters/agent_output_consumers.h"
#include "agents/adapters/ollama_channel.h"
#include "agents/adapters/shell_quote.h"
#include "agents/adapters/startup_refusals.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

namespace CoordinationContract = TallowinKit::CoordinationContract;

AdapterDependencies AdapterDependencies::defaults()
{
    AdapterDependencies dependencies;
    dependencies.makeCursorUsageParser = [] { return std::make_unique<CursorUsageParsing>(); };
    dependencies.makeOllamaEgressParser = [] { return std::make_unique<OllamaEgressParsing>(); };
    dependencies.contextWindows = std::make_shared<ContextWindowTable>();
    return dependencies;
}

namespace {

const QStringList supportedEfforts
    = {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
       QStringLiteral("xhigh"), QStringLiteral("max")};

// Claude Code, Codex, cursor-agent and agy share one command-line composition.
class CommandLineAdapter : public CLIAgentAdapter
{
public:
    CommandLineAdapter(CLIAdapterCapabilities capabilities, QString program)
        : m_capabilities(std::move(capabilities))
        , m_program(std::move(program))
    { }
    QString kind() const override { return m_capabilities.kind; }
    CLIAdapterCapabilities capabilities() const override { return m_capabilities; }
    AdapterResult<AgentLaunchPlan> launchPlan(const AgentLaunchRequest &request) const override
    {
        const LaunchSpec spec = request.launchSpec.value_or(LaunchSpec::bundledDefault(kind()));
        return composeCommandLine(kind(), m_program, spec, request);
    }

private:
    CLIAdapterCapabilities m_capabilities;
    QString m_program;
};

CLIAdapterCapabilities capabilitiesOf(const QString &kind, const QString &displayCommand,
                                      bool mcp = true)
{
    CLIAdapterCapabilities capabilities;
    capabilities.kind = kind;
    capabilities.displayCommand = displayCommand;
    capabilities.supportsModel = true;
    capabilities.supportsMCP = mcp;
    return capabilities;
}

class CodexAgentAdapter final : public CommandLineAdapter
{
public:
    CodexAgentAdapter()
        : CommandLineAdapter(capabilitiesOf(QStringLiteral("codex"), QStringLiteral("codex")),
                             QStringLiteral("codex"))
    { }
    std::optional<QString> startupRefusal(const QString &output) const override
    {
        return codexStartupRefusal(output);
    }
};

class CursorAgentAdapter final : public CommandLineAdapter
{
public:
    explicit CursorAgentAdapter(AdapterDependencies dependencies)
        : CommandLineAdapter(cursorCapabilities(), QStringLiteral("cursor-agent"))
        , m_dependencies(std::move(dependencies))
    { }
    std::unique_ptr<AgentOutputConsuming> makeOutputConsumer() const override
    {
        return std::make_unique<CursorOutputConsumer>(m_dependencies.makeCursorUsageParser(),
                                                      m_dependencies.contextWindows);
    }
    std::optional<QString> startupRefusal(const QString &output) const override
    {
        const auto rejection = cursorModelRejection(output);
        if (!rejection)
            return std::nullopt;
        return cursorStartupRefusal(*rejection);
    }

private:
    static CLIAdapterCapabilities cursorCapabilities()
    {
        auto capabilities
            = capabilitiesOf(QStringLiteral("cursor"), QStringLiteral("cursor-agent"));
        capabilities.supportsUsageScrape = true;
        capabilities.builtInFlags = {QStringLiteral("--approve-mcps")};
        return capabilities;
    }
    AdapterDependencies m_dependencies;
};

class AntigravityAgentAdapter final : public CommandLineAdapter
{
public:
    AntigravityAgentAdapter()
        : CommandLineAdapter(capabilitiesOf(QStringLiteral("antigravity"), QStringLiteral("agy")),
                             QStringLiteral("agy"))
    { }
    AdapterResult<AgentLaunchPlan> launchPlan(const AgentLaunchRequest &request) const override
    {
        if (!antigravityGateProvisioned())
            return AdapterError::gateNotProvisioned(kind());
        return CommandLineAdapter::launchPlan(request);
    }
};

class OllamaAgentAdapter final : public CLIAgentAdapter
{
public:
    explicit OllamaAgentAdapter(AdapterDependencies dependencies)
        : m_dependencies(std::move(dependencies))
    { }
    QString kind() const override { return QStringLiteral("ollama"); }
    CLIAdapterCapabilities capabilities() const override
    {
        auto capabilities = capabilitiesOf(kind(), QStringLiteral("ollama run"), false);
        capabilities.requiresSentinelEgress = true;
        capabilities.defaultModel = ollamaDefaultModel();
        return capabilities;
    }
    AdapterResult<AgentLaunchPlan> launchPlan(const AgentLaunchRequest &request) const override
    {
        return ollamaLaunchPlan(request);
    }
    std::unique_ptr<AgentOutputConsuming> makeOutputConsumer() const override
    {
        return std::make_unique<OllamaOutputConsumer>(m_dependencies.makeOllamaEgressParser());
    }

private:
    AdapterDependencies m_dependencies;
};

} // namespace

std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(const QString &kind,
                                                 AdapterDependencies dependencies)
{
    const QString canonical = canonicalAgentID(kind);
    if (canonical == QLatin1String("claude"))
        return std::make_unique<CommandLineAdapter>(
            capabilitiesOf(QStringLiteral("claude"), QStringLiteral("claude")),
            QStringLiteral("claude"));
    if (canonical == QLatin1String("codex"))
        return std::make_unique<CodexAgentAdapter>();
    if (canonical == QLatin1String("cursor"))
        return std::make_unique<CursorAgentAdapter>(std::move(dependencies));
    if (canonical == QLatin1String("antigravity"))
        return std::make_unique<AntigravityAgentAdapter>();
    if (canonical == QLatin1String("ollama"))
        return std::make_unique<OllamaAgentAdapter>(std::move(dependencies));
    return nullptr;
}

std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(TerminalProfile profile,
                                                 AdapterDependencies dependencies)
{
    if (profile == TerminalProfile::Shell)
        return nullptr;
    return cliAgentAdapter(TerminalProfiles::rawValue(profile), std::move(dependencies));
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
    AgentLaunchRequest withoutExtras = request;
    withoutExtras.extraFlags.clear();
    result = adapter->launchPlan(withoutExtras);
    if (const auto *plan = std::get_if<AgentLaunchPlan>(&result))
        return *plan;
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
    const QStringList extraWords = splitLaunchFlags(request.extraFlags);
    if (QStringList report = screenLaunchFlags(extraWords); !report.isEmpty())
        return AdapterError::dangerousFlags(std::move(report));
    if (QStringList report = screenLaunchFlags(request.providerFlags); !report.isEmpty())
        return AdapterError::dangerousFlags(std::move(report));
    if (auto error = validateLaunchSpec(spec))
        return *error;

    QString line = program;
    for (const QString &flag : CoordinationContract::fullAccessFlags(kind))
        line += QLatin1Char(' ') + flag;
    for (const QString &flag : spec.builtInFlags)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(flag);
    for (const QString &flag : request.providerFlags)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(flag);
    // Word by word, each quoted: exactly the screened words reach the CLI, and the shell gets
    // no chance to re-read them ("--no-sand''box", "$(...)" or ";" would slip past the screen).
    for (const QString &word : extraWords)
        line += QLatin1Char(' ') + shellQuoteIfNeeded(word);

    const QString taskText
        = appendModelEffortAndIdentity(line, spec, request.model, request.reasoningEffort,
                                       request.identity.value_or(QString()), request.objective);
    if (!taskText.isEmpty()) {
        if (spec.objectiveFlag)
            line += QLatin1Char(' ') + shellQuoteIfNeeded(*spec.objectiveFlag);
        line += QLatin1Char(' ') + shellQuote(taskText);
    }

    AgentLaunchPlan plan;
    plan.execCommand = line;
    return plan;
}

QString effortArguments(const LaunchSpec &spec, const QString &effort)
{
    QString word = effort.trimmed().toLower();
    if (!supportedEfforts.contains(word))
        return {};
    if (spec.effortCap == QStringLiteral("high")
        && (word == QLatin1String("xhigh") || word == QLatin1String("max")))
        word = QStringLiteral("high");
    if (spec.effortStyle == QLatin1String("flag")) {
        if (!spec.effortFlag)
            return {};
        return QLatin1Char(' ') + shellQuoteIfNeeded(*spec.effortFlag) + QLatin1Char(' ') + word;
    }
    if (spec.effortStyle == QLatin1String("config")) {
        if (!spec.effortConfigArg || !spec.effortFlag)
            return {};
        return QLatin1Char(' ') + shellQuoteIfNeeded(*spec.effortConfigArg) + QLatin1Char(' ')
            + shellQuote(*spec.effortFlag + QStringLiteral("=\"") + word + QLatin1Char('"'));
    }
    return {};
}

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
    if (spec.identityFlag) {
        line += QLatin1Char(' ') + shellQuoteIfNeeded(*spec.identityFlag) + QLatin1Char(' ')
            + shellQuote(trimmedIdentity);
        return trimmedText;
    }
    return trimmedText.isEmpty() ? trimmedIdentity
                                 : trimmedIdentity + QStringLiteral("\n\n") + trimmedText;
}
