// Codex: its title tells the turn ("Action Required" when idle, a spinner while working), and
// its refusal lines name why it did not start.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/startup_refusals.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_text.h"

namespace {

using TallowinKit::Milliseconds;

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
    // Busy, it shows the stop hint on its status line with the prompt still drawn below.
    bool spinnerLineVisible(const QString &tail) const override
    {
        return TerminalText::removingWhitespace(tail).contains(QLatin1String("esctointerrupt"));
    }
    // A text submitted while it works is listed as "Messages to be submitted after next tool
    // call (press esc to interrupt and send immediately)", and one Esc ends the turn with "Model
    // interrupted to submit steer instructions." and starts it at once (Codex 0.177.3).
    bool queuesTextTypedWhileWorking() const override { return true; }
    // A failed turn ends in its error under a red square ("■ The model `…` does not
    // exist or you do not have access to it.", Codex 0.177.4 answered 400 by its provider).
    std::optional<QString> turnErrorLine(const QString &line) const override
    {
        if (!line.startsWith(QStringLiteral("■ ")))
            return std::nullopt;
        const QString error = line.mid(2).trimmed();
        return error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    }
    // Its input line starts with "›", in a box between two rules.
    std::optional<QString> composerMark() const override { return QStringLiteral("\u203A"); }
    // Ctrl-U removes the line before the cursor and, at a line's start, the break before it, so
    // one press per line of a text several lines long. Ctrl-C and Esc are no clear keys here: on
    // an empty composer the one quits, and the other stops a running turn (typed text stays).
    QByteArray clearInputKeys() const override
    {
        return QByteArrayLiteral("\x05") + QByteArray(16, '\x15');
    }
    // Keys that come faster than typing are held as a paste: nothing of them shows (its dim
    // placeholder stays, redrawn with its working timer) until the burst has ended, and then as
    // "[Pasted Content N chars]" when it is long. The wait grows with the burst: at a hidden
    // pane's 97x28 Codex 0.177.3 showed 88 characters after 0.17 s, 1200 after 1.5 s, 6000
    // after 3.9 s and 12000 after 8.6 s (tests/agents/fixtures/cli_screens/
    // codex-0.177.3-burst-fold-97x28.txt). The limit is 1 s plus 2 ms a character: at least
    // twice every fold measured, and below the echo window for any text the pane types.
    std::optional<Milliseconds> burstFoldTime(qsizetype characters) const override
    {
        return burstFoldBase + burstFoldPerCharacter * characters;
    }
    static constexpr Milliseconds burstFoldBase {1000};
    static constexpr Milliseconds burstFoldPerCharacter {2};
    bool promptVisible(const QString &screen) const override { return idlePromptVisible(screen); }
    // At start-up it draws its input line under a header that says "loading" until its session
    // is set up, which may still end in a trust or sign-in screen.
    std::optional<bool> idlePromptOnScreen(const QString &screen) const override
    {
        bool inputLine = false;
        for (const QString &row : screen.split(QLatin1Char('\n'))) {
            const QString line = TerminalText::normalisingSpaces(row).trimmed();
            if (line == QLatin1String("loading"))
                return false;
            inputLine = inputLine || line.startsWith(QStringLiteral("\u203A"));
        }
        return inputLine;
    }
    bool idlePromptVisible(const QString &tail) const override
    {
        return tail.contains(QStringLiteral("\u203A"))
            || TerminalScreenDialect::idlePromptVisible(tail);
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
