#pragma once

#include "agents/adapters/cli_agent_adapter.h"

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
    AdapterResult<AgentLaunchPlan> launchPlan(const AgentLaunchRequest &request) const override;

    // A kind started by its own program with model and MCP support.
    static CLIAdapterCapabilities capabilitiesOf(const QString &kind, const QString &displayCommand,
                                                 bool mcp = true);

private:
    CLIAdapterCapabilities m_capabilities;
    QString m_program;
};

// Each CLI's adapter, in its own file with its screen dialect.
std::unique_ptr<CLIAgentAdapter> makeClaudeAdapter();
std::unique_ptr<CLIAgentAdapter> makeCodexAdapter();
std::unique_ptr<CLIAgentAdapter> makeCursorAdapter(AdapterDependencies dependencies);
std::unique_ptr<CLIAgentAdapter> makeAntigravityAdapter();
std::unique_ptr<CLIAgentAdapter> makeOllamaAdapter(AdapterDependencies dependencies);
