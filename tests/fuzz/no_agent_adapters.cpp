// The take files' records read the coding tools' table for its names and models only; no target
// here starts an agent, so the table's adapter makers make none instead of linking every adapter.
#include "agents/adapters/command_line_adapter.h"

std::unique_ptr<CLIAgentAdapter> makeClaudeAdapter()
{
    return nullptr;
}

std::unique_ptr<CLIAgentAdapter> makeCodexAdapter()
{
    return nullptr;
}

std::unique_ptr<CLIAgentAdapter> makeCursorAdapter(AdapterDependencies)
{
    return nullptr;
}

std::unique_ptr<CLIAgentAdapter> makeAntigravityAdapter()
{
    return nullptr;
}

std::unique_ptr<CLIAgentAdapter> makeOllamaAdapter(AdapterDependencies)
{
    return nullptr;
}
