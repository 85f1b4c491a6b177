// agy: started only once its gate is provisioned; its screen tells nothing beyond the prompt.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/launch_flag_screening.h"
#include "agents/terminal/terminal_screen_dialect.h"

namespace {

class AntigravityScreenDialect final : public TerminalScreenDialect
{
public:
    // No clear keys: which keys empty its input line was never tried against the real CLI (not
    // installable here), and its input is not known to be readline's. A line it kept gets no
    // typing after it; the person is asked to empty it.
    QByteArray clearInputKeys() const override { return {}; }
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
    std::shared_ptr<const TerminalScreenDialect> screenDialect() const override
    {
        static const auto dialect = std::make_shared<const AntigravityScreenDialect>();
        return dialect;
    }
};

} // namespace

std::unique_ptr<CLIAgentAdapter> makeAntigravityAdapter()
{
    return std::make_unique<AntigravityAgentAdapter>();
}
