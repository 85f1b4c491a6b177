// Codex: its title tells the turn ("Action Required" when idle, a spinner while working), and
// its refusal lines name why it did not start.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/startup_refusals.h"
#include "agents/terminal/terminal_screen_dialect.h"

namespace {

class CodexScreenDialect final : public TerminalScreenDialect
{
public:
    WorkOpinion titleWork(const QString &title) const override
    {
        if (title.contains(QLatin1String("Action Required")))
            return WorkOpinion::Idle;
        return titleShowsBrailleSpinner(title) ? WorkOpinion::Working : WorkOpinion::None;
    }
    bool titleShowsSpinner(const QString &title) const override
    {
        return titleShowsBrailleSpinner(title);
    }
};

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
    std::shared_ptr<const TerminalScreenDialect> screenDialect() const override
    {
        static const auto dialect = std::make_shared<const CodexScreenDialect>();
        return dialect;
    }
};

} // namespace

std::unique_ptr<CLIAgentAdapter> makeCodexAdapter()
{
    return std::make_unique<CodexAgentAdapter>();
}
