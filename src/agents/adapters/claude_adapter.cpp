// Claude Code: bracketed paste, its status and spinner lines, background shells and its title.
#include "agents/adapters/command_line_adapter.h"

#include "agents/adapters/startup_refusals.h"

#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace {

class ClaudeScreenDialect final : public TerminalScreenDialect
{
public:
    QString textForTyping(const QString &body) const override
    {
        return QStringLiteral("\x1b[200~") + body + QStringLiteral("\x1b[201~");
    }
    bool promptVisible(const QString &screen) const override
    {
        const QString text
            = TerminalText::normalisingSpaces(TerminalText::stripTerminalEscapes(screen));
        if (text.contains(QLatin1String("Connecting to MCP"), Qt::CaseInsensitive))
            return false;
        return text.contains(QStringLiteral("\u276F ")) || text.contains(QLatin1String("> "));
    }
    // Its input line, which starts with its prompt mark, once its MCP servers are connected.
    std::optional<bool> idlePromptOnScreen(const QString &screen) const override
    {
        if (screen.contains(QLatin1String("Connecting to MCP"), Qt::CaseInsensitive))
            return false;
        for (const QString &row : screen.split(QLatin1Char('\n'))) {
            const QString line = TerminalText::normalisingSpaces(row).trimmed();
            if (line.startsWith(QStringLiteral("\u276F")) || line.startsWith(QLatin1String("> ")))
                return true;
        }
        return false;
    }
    // Its input line starts with "❯", in a box between two rules.
    std::optional<QString> composerMark() const override { return QStringLiteral("\u276F"); }
    // Ctrl-U removes one drawn row before the cursor and, at a row's start, joins it to the row
    // above, so one press per row of a long text. Ctrl-C and Esc are no clear keys: on an empty
    // prompt the one arms the exit, and the other stops a running turn.
    QByteArray clearInputKeys() const override
    {
        return QByteArrayLiteral("\x05") + QByteArray(16, '\x15');
    }
    // A failed request ends the turn in its error line under a mark ("∷ API Error: Can't
    // reach the API server — …", Claude Code 2.1.358), or a refused one in "⎿ Not
    // logged in · Please run /login".
    std::optional<QString> turnErrorLine(const QString &line) const override
    {
        const qsizetype text = line.indexOf(QLatin1Char(' '));
        if (text <= 0 || line.at(0).isLetterOrNumber())
            return std::nullopt;
        const QString error = line.mid(text).trimmed();
        if (error.startsWith(QLatin1String("API Error"))
            || error.startsWith(QLatin1String("Not logged in")))
            return error;
        return std::nullopt;
    }
    bool readsScreenWork() const override { return true; }
    // A text submitted in a working turn shows "Queued" under its input line, and Esc, which
    // ends the turn, starts it at once.
    bool queuesTextTypedWhileWorking() const override { return true; }
    WorkOpinion screenWork(const QString &screen) const override
    {
        using namespace ScreenParsers;
        if (parenthesisedTokenStatus(screen) || trailingTokenStatus(screen))
            return WorkOpinion::Working;
        // A screen of no more units than the tail holds characters is its own tail.
        constexpr qsizetype promptTail = 4000;
        const QString compact = TerminalText::removingWhitespace(screen);
        if (TerminalStallDiagnosis::promptLabel(
                screen.size() <= promptTail
                    ? compact
                    : TerminalText::removingWhitespace(TerminalText::tail(screen, promptTail))))
            return WorkOpinion::Idle;
        if (compact.contains(QLatin1String("esctointerrupt")))
            return WorkOpinion::Working;
        if (claudeSpinnerLineVisible(screen))
            return WorkOpinion::Working;
        if (screen.contains(QStringLiteral("\u276F")))
            return WorkOpinion::Idle;
        return WorkOpinion::None;
    }
    bool backgroundTaskVisible(const QString &screen) const override
    {
        static const QRegularExpression shells(
            QStringLiteral("\u00B7[1-9][0-9]*shells?(\u00B7|$)"));
        // The match needs a middle dot and the word, which taking the whitespace out makes
        // no more of.
        if (!screen.contains(QChar(0x00B7)))
            return false;
        const QString compact = TerminalText::removingWhitespace(screen);
        return compact.contains(QLatin1String("shell")) && shells.match(compact).hasMatch();
    }
    // Its title names the task it works on, or only itself ("✳ Claude Code"): that is no task.
    std::optional<QString> activityLabel(const QString &title) const override
    {
        const std::optional<QString> label = ScreenParsers::activityLabel(title);
        if (label && label->compare(QLatin1String("Claude Code"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return label;
    }
    std::optional<TerminalStatusLine> statusLine(const QString &screen) const override
    {
        return ScreenParsers::claudeStatusLine(screen);
    }
    // A retrying request shows no spinner line, only the stop hint above the prompt.
    bool spinnerLineVisible(const QString &tail) const override
    {
        return ScreenParsers::claudeSpinnerLineVisible(tail)
            || TerminalText::removingWhitespace(tail).contains(QLatin1String("esctointerrupt"));
    }
};

class ClaudeAgentAdapter final : public CommandLineAdapter
{
public:
    ClaudeAgentAdapter()
        : CommandLineAdapter(capabilitiesOf(QStringLiteral("claude"), QStringLiteral("claude")),
                             QStringLiteral("claude"))
    { }
    std::optional<QString> startupRefusal(const QString &output) const override
    {
        return claudeStartupRefusal(output);
    }
    std::shared_ptr<const TerminalScreenDialect> screenDialect() const override
    {
        static const auto dialect = std::make_shared<const ClaudeScreenDialect>();
        return dialect;
    }
};

} // namespace

std::unique_ptr<CLIAgentAdapter> makeClaudeAdapter()
{
    return std::make_unique<ClaudeAgentAdapter>();
}
