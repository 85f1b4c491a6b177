#pragma once

#include "agents/adapters/launch_flag_screening.h"
#include "agents/ports/agent_usage.h"
#include "agents/ports/cli_catalog_source.h"
#include "agents/terminal/cursor_usage_parsing.h"
#include "agents/terminal/ollama_egress_parsing.h"
#include "agents/terminal/terminal_profile.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the terminal host asks of an adapter to start one agent pane.
struct AgentLaunchRequest
{
    QString kind;
    QString model;
    QString reasoningEffort;
    QString objective;
    std::optional<QString> identity;
    QStringList roles;
    std::optional<QString> persona;
    QString extraFlags; // the user's own words for this kind, as typed in the settings
    QStringList providerFlags;
    std::optional<QString> agentID;
    std::optional<QString> cwd;
    std::optional<LaunchSpec> launchSpec;
};

struct AgentStartupDispatch
{
    QString text;
    bool pumpImmediately = false;

    bool operator==(const AgentStartupDispatch &) const = default;
};

// When the host may call a freshly started CLI ready.
struct AgentReadinessPolicy
{
    TallowinKit::Milliseconds minBoot = std::chrono::seconds(2);
    TallowinKit::Milliseconds settleIdle = std::chrono::seconds(3);
    TallowinKit::Milliseconds dispatchGrace = std::chrono::seconds(0);

    bool operator==(const AgentReadinessPolicy &) const = default;
};

struct AgentLaunchPlan
{
    std::optional<QString> execCommand;
    QStringList environmentAllowlist;
    QList<AgentStartupDispatch> startupDispatches;
    AgentReadinessPolicy readiness;
    // Extra flags the screen refused: the plan was made without any of the extra flags.
    QStringList refusedFlags;

    bool operator==(const AgentLaunchPlan &) const = default;
};

// A shared file a local model asked to read.
struct AgentFileRequest
{
    QString name;
    bool operator==(const AgentFileRequest &) const = default;
};

// What the host does with a pane's output: publish a reply, answer a file request, record usage.
using AgentOutputEffect = std::variant<OllamaEnvelope, AgentFileRequest, AgentUsageReading>;

// A per-pane reader of CLI output.
class AgentOutputConsuming
{
public:
    virtual ~AgentOutputConsuming() = default;
    virtual QList<AgentOutputEffect> consume(const QString &chunk) = 0;
    // `now` and `lastActivity` are monotonic times of the pane's host.
    virtual QList<AgentOutputEffect> idleTick(TallowinKit::Milliseconds now,
                                              TallowinKit::Milliseconds lastActivity)
        = 0;
};

struct CLIAdapterCapabilities
{
    QString kind;
    QString displayCommand;
    bool supportsModel = false;
    bool supportsMCP = false;
    bool requiresSentinelEgress = false;
    bool supportsUsageScrape = false;
    std::optional<QString> defaultModel;
    QStringList builtInFlags;

    bool operator==(const CLIAdapterCapabilities &) const = default;
};

// What adapters take from the terminal host and the usage meter to read pane output.
struct AdapterDependencies
{
    Required<std::unique_ptr<CursorUsageParsing>()> makeCursorUsageParser;
    Required<std::unique_ptr<OllamaEgressParsing>()> makeOllamaEgressParser;
    std::shared_ptr<const ContextWindowTable> contextWindows;

    // The panes' own parsers over the given context windows (none known by default).
    static AdapterDependencies defaults(std::shared_ptr<const ContextWindowTable> windows
                                        = std::make_shared<ContextWindowTable>());
};

class TerminalScreenDialect;

// How one agent CLI is started and read.
class CLIAgentAdapter
{
public:
    virtual ~CLIAgentAdapter() = default;
    virtual QString kind() const = 0;
    virtual CLIAdapterCapabilities capabilities() const = 0;
    virtual AdapterResult<AgentLaunchPlan> launchPlan(const AgentLaunchRequest &request) const = 0;
    virtual QString prepareInput(const QString &text) const { return text; }
    virtual std::unique_ptr<AgentOutputConsuming> makeOutputConsumer() const { return nullptr; }
    virtual std::optional<QString> startupRefusal(const QString &output) const
    {
        Q_UNUSED(output)
        return std::nullopt;
    }
    // How the CLI shows itself in its pane; a plain one that reads only the prompt by default.
    virtual std::shared_ptr<const TerminalScreenDialect> screenDialect() const;
    // When a pane of this CLI may be called ready when no launch plan says otherwise.
    virtual AgentReadinessPolicy readiness() const { return {}; }
};

// The adapter of a kind after folding aliases ("claude-mcp", "agy", ...); none for others.
std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(const QString &kind,
                                                 AdapterDependencies dependencies
                                                 = AdapterDependencies::defaults());

// The adapter of a pane's profile; none for a shell.
std::unique_ptr<CLIAgentAdapter> cliAgentAdapter(TerminalProfile profile,
                                                 AdapterDependencies dependencies
                                                 = AdapterDependencies::defaults());

// The adapter's plan for a pane. A refused plan is tried once more without the user's extra
// flags; a second refusal gives no plan.
std::optional<AgentLaunchPlan> makeLaunchPlan(const CLIAgentAdapter &adapter,
                                              const AgentLaunchRequest &request);

// The screen dialect of a pane's profile; the plain one for a shell.
std::shared_ptr<const TerminalScreenDialect> screenDialect(TerminalProfile profile);

// The plan for a pane. A refused plan is tried once more without the user's extra flags; a
// second refusal gives no plan.
std::optional<AgentLaunchPlan> makeLaunchPlan(TerminalProfile profile,
                                              const AgentLaunchRequest &request);
// The same for a kind text (aliases folded).
std::optional<AgentLaunchPlan> makeLaunchPlan(const QString &kind,
                                              const AgentLaunchRequest &request);

// The shared command line of the Claude, Codex, Cursor and Antigravity adapters.
AdapterResult<AgentLaunchPlan> composeCommandLine(const QString &kind, const QString &program,
                                                  const LaunchSpec &spec,
                                                  const AgentLaunchRequest &request);

// Empty, or text beginning with a blank that passes the effort the way this CLI takes it.
QString effortArguments(const LaunchSpec &spec, const QString &effort);

// Appends the model, effort and identity words to `line`. Returns the text to send (`text`
// trimmed), with the identity put in front of it when the CLI takes no identity flag.
QString appendModelEffortAndIdentity(QString &line, const LaunchSpec &spec, const QString &model,
                                     const QString &effort, const QString &identity,
                                     const QString &text);
