// ollama run: a local model's replies and file requests come out of its output, which is read as
// plain text; its prompt is ">>>", it stops on Ctrl-C and is typed into with a longer window.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/agent_output_consumers.h"
#include "agents/adapters/ollama_channel.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace {

using TallowinKit::Milliseconds;

class OllamaScreenDialect final : public TerminalScreenDialect
{
public:
    Milliseconds injectWindow() const override { return Milliseconds(60000); }
    QList<Milliseconds> submitLadder() const override { return {Milliseconds(200)}; }
    QByteArray interruptKey() const override { return QByteArrayLiteral("\x03"); }
    // The readline default's keys: "ollama run" reads its prompt with a line editor of its own
    // whose shortcuts (its "/? shortcuts" list) are readline's, Ctrl-E the line's end and Ctrl-U
    // the text before the cursor. Not tried against the real CLI (not installable here).
    QByteArray clearInputKeys() const override { return QByteArrayLiteral("\x05\x15"); }
    DispatchTransport transport() const override { return DispatchTransport::Ollama; }
    // The prompt shows when the last line that holds anything starts with ">>>".
    bool promptVisible(const QString &screen) const override
    {
        const QString text
            = TerminalText::normalisingSpaces(TerminalText::stripTerminalEscapes(screen));
        const QStringList lines = text.split(
            QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}\\v\\f]")),
            Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            QString line = *it;
            while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
                line.chop(1);
            qsizetype start = 0;
            while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
                ++start;
            if (start == line.size())
                continue;
            return line.mid(start).startsWith(QLatin1String(">>>"));
        }
        return false;
    }
    // Its output still feeds the prompt, echo and readiness tests, escapes folded away; a model's
    // reply is no question to the human.
    QString tailText(const QString &output) const override
    {
        return TerminalText::stripTerminalEscapes(output);
    }
    bool heuristicAttention() const override { return false; }
    // Its input line starts with ">>>"; an empty one may show its placeholder.
    std::optional<bool> inputLineEmpty(const QString &screen) const override
    {
        const QStringList rows = TerminalText::normalisingSpaces(screen).split(QLatin1Char('\n'));
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            const QString line = row->trimmed();
            if (!line.startsWith(QLatin1String(">>>")))
                continue;
            const QString typed = line.mid(3).trimmed();
            return typed.isEmpty() || typed == QLatin1String("Send a message (/? for help)");
        }
        return std::nullopt;
    }
    bool idlePromptVisible(const QString &tail) const override
    {
        return tail.contains(QLatin1String(">>>"));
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
        auto capabilities
            = CommandLineAdapter::capabilitiesOf(kind(), QStringLiteral("ollama run"), false);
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
    std::shared_ptr<const TerminalScreenDialect> screenDialect() const override
    {
        static const auto dialect = std::make_shared<const OllamaScreenDialect>();
        return dialect;
    }
    AgentReadinessPolicy readiness() const override { return ollamaReadiness; }

private:
    AdapterDependencies m_dependencies;
};

} // namespace

std::unique_ptr<CLIAgentAdapter> makeOllamaAdapter(AdapterDependencies dependencies)
{
    return std::make_unique<OllamaAgentAdapter>(std::move(dependencies));
}
