/*
 * Translates between the JSON of an AI tool's hooks and the workspace's permission requests,
 * without keeping state. On the way in, eventOf settles which event is being answered and
 * permissionAsk condenses the input into an action and a detail to post. On the way back,
 * verdictOf reads the workspace's record into a verdict, and permission writes that verdict in the
 * shape the event calls for.
 */
#include "hook_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace HookAnswers {

namespace {

// The match is case sensitive and looks only at the prefix: "beforeShellExecution" passes,
// "PreToolUse" does not.
bool isCursorEvent(const QString &event)
{
    return event.startsWith(QLatin1String("before"));
}

QString verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Allow:
        return QStringLiteral("allow");
    case Verdict::Deny:
        return QStringLiteral("deny");
    case Verdict::Ask:
        return QStringLiteral("ask");
    }
    // Reached only by a value outside the enum; asking leaves the choice with the person.
    return QStringLiteral("ask");
}

} // namespace

const QStringList &hookWords()
{
    static const QStringList words {QStringLiteral("context-hook"), QStringLiteral("recall-hook"),
                                    QStringLiteral("capture-hook"),
                                    QStringLiteral("permission-hook"),
                                    QStringLiteral("reply-guard-hook")};
    return words;
}

QString eventOf(const QJsonObject &input, const QString &hookWord)
{
    // A missing, blank or non-string name becomes an empty string here and falls through to the
    // hook word.
    const QString named = input.value(QLatin1String("hook_event_name")).toString().trimmed();
    if (!named.isEmpty())
        return named;
    if (hookWord == QLatin1String("context-hook"))
        return QStringLiteral("SessionStart");
    if (hookWord == QLatin1String("recall-hook"))
        return QStringLiteral("UserPromptSubmit");
    if (hookWord == QLatin1String("reply-guard-hook"))
        return QStringLiteral("Stop");
    if (hookWord == QLatin1String("permission-hook"))
        return QStringLiteral("PreToolUse");
    // Covers "capture-hook" and also any word not listed above.
    return QStringLiteral("PostToolUse");
}

QJsonObject nothingToAdd()
{
    return {};
}

QJsonObject permission(const QString &event, Verdict verdict, const QString &reason)
{
    if (isCursorEvent(event)) {
        // This shape is flat, with the verdict at the top level and the reason given twice, once
        // for the person and once for the agent.
        QJsonObject answer {{QStringLiteral("permission"), verdictWord(verdict)}};
        if (!reason.isEmpty()) {
            answer.insert(QStringLiteral("userMessage"), reason);
            answer.insert(QStringLiteral("agentMessage"), reason);
        }
        return answer;
    }
    if (event == QLatin1String("PermissionRequest")) {
        // No decision lets the tool show its own prompt.
        if (verdict == Verdict::Ask)
            return nothingToAdd();
        // A denial with the reason "No" gives the decision {"behavior":"deny","message":"No"}.
        QJsonObject decision {{QStringLiteral("behavior"), verdictWord(verdict)}};
        if (!reason.isEmpty())
            decision.insert(QStringLiteral("message"), reason);
        return {{QStringLiteral("hookSpecificOutput"),
                 QJsonObject {{QStringLiteral("hookEventName"), event},
                              {QStringLiteral("decision"), decision}}}};
    }
    // The event name is fixed rather than copied from the event, so any event not handled above is
    // answered as PreToolUse, where Ask has a word of its own.
    QJsonObject specific {{QStringLiteral("hookEventName"), QStringLiteral("PreToolUse")},
                          {QStringLiteral("permissionDecision"), verdictWord(verdict)}};
    if (!reason.isEmpty())
        specific.insert(QStringLiteral("permissionDecisionReason"), reason);
    return {{QStringLiteral("hookSpecificOutput"), specific}};
}

Ask permissionAsk(const QJsonObject &input)
{
    QString tool = input.value(QLatin1String("tool_name")).toString().trimmed();
    QJsonValue detail = input.value(QLatin1String("tool_input"));
    // Cursor names the command or the MCP tool instead.
    if (tool.isEmpty() && input.contains(QLatin1String("command"))) {
        tool = QStringLiteral("Shell");
        // The command is wrapped in an object so that it becomes JSON text like any other tool
        // input: "ls" gives the action "Allow Shell" and the detail {"command":"ls"}.
        detail = QJsonObject {{QStringLiteral("command"), input.value(QLatin1String("command"))}};
    } else if (tool.isEmpty()) {
        tool = input.value(QLatin1String("tool")).toString().trimmed();
    }
    if (tool.isEmpty())
        tool = QStringLiteral("a tool");
    // Objects and arrays become compact JSON and a string is taken as it is. Anything else, a
    // missing input included, leaves the detail empty.
    QString text;
    if (detail.isObject())
        text = QString::fromUtf8(QJsonDocument(detail.toObject()).toJson(QJsonDocument::Compact));
    else if (detail.isArray())
        text = QString::fromUtf8(QJsonDocument(detail.toArray()).toJson(QJsonDocument::Compact));
    else
        text = detail.toString();
    return {QStringLiteral("Allow ") + tool, text};
}

std::optional<Verdict> verdictOf(const QJsonObject &request)
{
    const QString status = request.value(QLatin1String("effective_status")).toString();
    if (status == QLatin1String("pending"))
        return std::nullopt;
    // A missing or unknown status lands here too, so an unreadable record never counts as a
    // decision.
    if (status != QLatin1String("decided"))
        return Verdict::Ask; // expired or withdrawn: the tool asks the person itself
    const QString decision = request.value(QLatin1String("decision")).toString();
    if (decision == QLatin1String("approve") || decision == QLatin1String("allow_always"))
        return Verdict::Allow;
    // Once decided, any word but the two above denies, a missing one included.
    return Verdict::Deny;
}

} // namespace HookAnswers
