#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the runtime answers an AI tool's hook: the JSON its tool reads on standard output, in the
// shape of the event that ran the hook (Claude Code's and Codex's hook events, Cursor's).
namespace HookAnswers {

// The hook words the helper passes on.
const QStringList &hookWords();

enum class Verdict { Allow, Deny, Ask };

// The event a hook's input names ("hook_event_name"); for input without one, the event the
// hook word is installed for.
QString eventOf(const QJsonObject &input, const QString &hookWord);

// The answer of a hook with nothing to add: the tool goes on as it would.
QJsonObject nothingToAdd();

// A permission hook's answer to `event`; Ask hands the question to the tool's own prompt.
QJsonObject permission(const QString &event, Verdict verdict, const QString &reason = {});

// The request a permission hook's input makes of the workspace: what the tool asks to do (the
// approvals read the tool's name from it) and its input as JSON text.
struct Ask
{
    QString action;
    QString detail;
};
Ask permissionAsk(const QJsonObject &input);

// The verdict a workspace permission request holds: none while it is pending.
std::optional<Verdict> verdictOf(const QJsonObject &request);

} // namespace HookAnswers
