// cursor-agent: usage read from its output, its working verb, input prompt and task line.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/agent_output_consumers.h"
#include "agents/adapters/startup_refusals.h"
#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace {

class CursorScreenDialect final : public TerminalScreenDialect
{
public:
    // No clear keys: its input line is its own editor, not readline, and which keys empty it
    // was never tried against the real CLI (not installable here). A line it kept gets no
    // typing after it; the person is asked to empty it.
    QByteArray clearInputKeys() const override { return {}; }
    bool readsScreenWork() const override { return true; }
    // While it works its input line offers "Add a follow-up"; whether a follow-up joins the
    // running turn or waits for the next was never tried against the real CLI, so it is held
    // as a queued one would be: holding only delays it.
    bool queuesTextTypedWhileWorking() const override { return true; }
    WorkOpinion screenWork(const QString &screen) const override
    {
        if (ScreenParsers::cursorWorkingVerb(screen))
            return WorkOpinion::Working;
        if (TerminalStallDiagnosis::promptLabel(
                TerminalText::removingWhitespace(TerminalText::tail(screen, 4000)))
            || ScreenParsers::cursorInputPromptVisible(screen))
            return WorkOpinion::Idle;
        return WorkOpinion::None;
    }
    bool backgroundTaskVisible(const QString &screen) const override
    {
        static const QRegularExpression taskLine(QStringLiteral("^[1-9][0-9]* tasks?$"));
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
        for (const QString &line : TerminalText::tail(screen, 600).split(breaks)) {
            if (taskLine.match(line.trimmed()).hasMatch())
                return true;
        }
        return false;
    }
    std::optional<QString> workingVerb(const QString &tail) const override
    {
        return ScreenParsers::cursorWorkingVerb(tail);
    }
    bool idlePromptVisible(const QString &tail) const override
    {
        return ScreenParsers::cursorInputPromptVisible(tail);
    }
    bool promptVisible(const QString &screen) const override
    {
        return idlePromptVisible(TerminalText::stripTerminalEscapes(screen));
    }
    // Its input line starts with "→"; an empty one shows one of its placeholders.
    std::optional<bool> inputLineEmpty(const QString &screen) const override
    {
        const QStringList rows = TerminalText::normalisingSpaces(screen).split(QLatin1Char('\n'));
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            const QString line = row->trimmed();
            if (!line.startsWith(QStringLiteral("\u2192")))
                continue;
            const QString typed = line.mid(1).trimmed();
            return typed.isEmpty() || typed == QLatin1String("Add a follow-up")
                || typed == QLatin1String("Plan, search, build anything");
        }
        return TerminalScreenDialect::inputLineEmpty(screen);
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
                                                      m_dependencies.contextWindows,
                                                      QStringLiteral("cursor"));
    }
    std::optional<QString> startupRefusal(const QString &output) const override
    {
        const auto rejection = cursorModelRejection(output);
        if (!rejection)
            return std::nullopt;
        return cursorStartupRefusal(*rejection);
    }
    std::shared_ptr<const TerminalScreenDialect> screenDialect() const override
    {
        static const auto dialect = std::make_shared<const CursorScreenDialect>();
        return dialect;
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

} // namespace

std::unique_ptr<CLIAgentAdapter> makeCursorAdapter(AdapterDependencies dependencies)
{
    return std::make_unique<CursorAgentAdapter>(std::move(dependencies));
}
