// agy: started only once its gate is provisioned; its screen tells nothing beyond the prompt.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/launch_flag_screening.h"

namespace {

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

} // namespace

std::unique_ptr<CLIAgentAdapter> makeAntigravityAdapter()
{
    return std::make_unique<AntigravityAgentAdapter>();
}
