#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// How an in-app coordinator's plain-text reply carries actions: directive lines ("WAKE: all")
// and tool-call lines ("CALL: list_tasks"), the fences models wrap their own tool syntax in,
// and the texts that go back into the conversation after a tool ran. Pure; no state.
namespace DirectiveGrammar {

// The keywords in the order lines are tested: WAKE, START, SHUTDOWN, STOP, RESTART, ASSIGN,
// TASK.
const QStringList &directiveKeywords();

struct Directive
{
    QString keyword; // upper case, as the table has it
    QString argument; // after the first colon, trimmed of spaces and tabs

    bool operator==(const Directive &) const = default;
};

// The reply without fenced blocks (an optional tool_code, tool_call, tool_outputs or json
// tag), trimmed of white space and line breaks. An unclosed fence stays.
QString stripToolFences(const QString &reply);
// "^CALL:\s*([A-Za-z_]\w*)\s*(.*)$": group 1 the tool name, group 2 its argument text.
const QRegularExpression &callLinePattern();
// The directive a line (trimmed of spaces and tabs) carries: a keyword of the table in any
// letter case, optional white space and a colon.
std::optional<Directive> parseDirective(const QString &line);
// The JSON arguments of one CALL line: text starting with "{" as it is, "{}" for none, else the
// tool's positional form (all values strings).
QString toolCallArguments(const QString &tool, const QString &argumentText);
// The short text posted for one tool result; none when nothing is to be posted.
std::optional<QString> renderToolResult(const QString &tool, const QString &result);
// The reply followed by a blank line and "✅ " + the receipts joined with "; " + ".".
QString appendActionReceipts(const QString &text, const QStringList &receipts);
// Whether the reply says agents were started, woken or stopped.
bool claimsLifecycleAction(const QString &text);

} // namespace DirectiveGrammar
