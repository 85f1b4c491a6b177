/*
 * Translates between the line-based text a model writes and the JSON its tools use. On the way in,
 * tool fences are stripped, directive and CALL lines are recognised, and the plain text after a
 * tool name becomes a JSON argument object. On the way out, a tool's JSON result becomes readable
 * chat text, or nothing when there is nothing to show. Further helpers append receipts for actions
 * and spot replies that claim agents were started or stopped. The functions share only constant
 * tables and patterns, built on first use.
 */
#include "directive_grammar.h"

#include "delivery_predicates.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/text_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DirectiveGrammar {

namespace {

// The members of the result when it is a JSON object.
std::optional<QJsonObject> resultObject(const QString &result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The member as an array of objects; empty when anything about it is something else.
QList<QJsonObject> objectArray(const std::optional<QJsonObject> &object, const QString &key)
{
    if (!object)
        return {};
    const QJsonValue member = object->value(key);
    if (!member.isArray())
        return {};
    QList<QJsonObject> elements;
    for (const QJsonValue &element : member.toArray()) {
        // A single element that is not an object discards the ones already gathered, so callers
        // get the complete list or an empty one.
        if (!element.isObject())
            return {};
        elements << element.toObject();
    }
    return elements;
}

// A member that is missing or not a string gives the fallback, so an odd record still yields a
// line with "?" in it.
QString stringOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue member = object.value(key);
    return member.isString() ? member.toString() : fallback;
}

std::optional<QString> nonEmptyString(const std::optional<QJsonObject> &object, const QString &key)
{
    if (!object)
        return std::nullopt;
    const QJsonValue member = object->value(key);
    if (!member.isString() || member.toString().isEmpty())
        return std::nullopt;
    return member.toString();
}

QString teamStatus(const QList<QJsonObject> &agents)
{
    if (agents.isEmpty())
        return QStringLiteral("No other agents in this workspace yet.");
    QStringList lines;
    for (const QJsonObject &agent : agents) {
        QStringList roles;
        for (const QJsonValue &role : agent.value(QLatin1String("roles")).toArray()) {
            if (role.isString() && !role.toString().isEmpty())
                roles << role.toString();
        }
        // A line reads like "• Kit — online, reviewer/planner · gpt-5". Roles that are not an
        // array read as an empty one and show as "no roles".
        QString line = QStringLiteral("• ")
            + stringOr(agent, QStringLiteral("name"), QStringLiteral("?")) + QStringLiteral(" — ")
            + stringOr(agent, QStringLiteral("presence"), QStringLiteral("?"))
            + QStringLiteral(", ")
            + (roles.isEmpty() ? QStringLiteral("no roles") : roles.join(u'/'));
        if (const QJsonValue model = agent.value(QLatin1String("model")); model.isString())
            line += QStringLiteral(" · ") + model.toString();
        lines << line;
    }
    return QStringLiteral("Team status:\n") + lines.join(u'\n');
}

QString taskBoard(const QList<QJsonObject> &tasks)
{
    if (tasks.isEmpty())
        return QStringLiteral("No tasks on the board.");
    QStringList lines;
    for (const QJsonObject &task : tasks) {
        QString line = QStringLiteral("• ")
            + stringOr(task, QStringLiteral("title"), QStringLiteral("?")) + QStringLiteral(" — ")
            + stringOr(task, QStringLiteral("status"), QStringLiteral("?"));
        // The arrow part appears only for a non-empty claimant, as in "• Fix login — open → Kit".
        if (const QJsonValue claimant = task.value(QLatin1String("claimant"));
            claimant.isString() && !claimant.toString().isEmpty())
            line += QStringLiteral(" → ") + claimant.toString();
        lines << line;
    }
    return QStringLiteral("Task board:\n") + lines.join(u'\n');
}

} // namespace

const QStringList &directiveKeywords()
{
    static const QStringList keywords {QStringLiteral("WAKE"),     QStringLiteral("START"),
                                       QStringLiteral("SHUTDOWN"), QStringLiteral("STOP"),
                                       QStringLiteral("RESTART"),  QStringLiteral("ASSIGN"),
                                       QStringLiteral("TASK")};
    return keywords;
}

QString stripToolFences(const QString &reply)
{
    // The lazy match ends at the nearest closing fence, so prose between two blocks survives. The
    // tag is optional, so blocks with another tag or none are removed too, while a fence that is
    // not closed stays in the text.
    static const QRegularExpression fence(
        QStringLiteral("```(?:tool_code|tool_call|tool_outputs|json)?[\\s\\S]*?```"));
    return QString(reply).remove(fence).trimmed();
}

const QRegularExpression &callLinePattern()
{
    // Word characters are Unicode ones, as the models write tool names in any script.
    static const QRegularExpression pattern(QStringLiteral("^CALL:\\s*([A-Za-z_]\\w*)\\s*(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

std::optional<Directive> parseDirective(const QString &line)
{
    // Built in the order of directiveKeywords(), since the index of the matching pattern picks the
    // keyword below. The keyword must be followed by a colon, with only blanks between, so
    // "STARTING: x" is no START directive.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> all;
        for (const QString &keyword : directiveKeywords())
            all << QRegularExpression(u'^' + keyword + QStringLiteral("\\s*:"),
                                      QRegularExpression::CaseInsensitiveOption
                                          | QRegularExpression::UseUnicodePropertiesOption);
        return all;
    }();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (!patterns.at(i).match(line).hasMatch())
            continue;
        // The first colon is the one the pattern matched, and later ones stay in the argument:
        // "task: ship: now" gives "TASK" and "ship: now". The keyword comes back in the table's
        // upper case, and the argument may be empty.
        return Directive {directiveKeywords().at(i),
                          trimSpacesAndTabs(line.mid(line.indexOf(u':') + 1))};
    }
    return std::nullopt;
}

QString toolCallArguments(const QString &tool, const QString &text)
{
    // Text that opens with a brace is taken as ready-made JSON and passed on without being parsed
    // here.
    if (text.startsWith(u'{'))
        return text;
    if (text.isEmpty())
        return QStringLiteral("{}");
    // Goes through jsonText so that quotes and backslashes in the text are escaped.
    const auto single = [&](const char *key) { return jsonText({{QLatin1String(key), text}}); };
    // The text stays one string even if it names several agents: "Kit, Ada" becomes
    // {"agents":"Kit, Ada"}.
    if (tool == u"wake_agents" || tool == u"stop_agents" || tool == u"restart_agents")
        return single("agents");
    if (tool == u"create_task" || tool == u"save_memory" || tool == u"record_decision")
        return single("title");
    if (tool == u"create_room")
        return single("objective");
    if (tool == u"search_memory" || tool == u"get_workspace_context")
        return single("query");
    if (tool == u"list_tasks")
        return single("status");
    if (tool == u"update_task") {
        QStringList pieces = text.split(u'|');
        // Only the first two bars separate fields; the rest belong to the reason. "7|block|a|b"
        // becomes "7", "block" and "a|b".
        if (pieces.size() > 3)
            pieces = {pieces.at(0), pieces.at(1), pieces.mid(2).join(u'|')};
        if (pieces.size() < 2)
            return single("task_id");
        QVariantMap arguments {{QStringLiteral("task_id"), trimSpacesAndTabs(pieces.at(0))},
                               {QStringLiteral("action"), trimSpacesAndTabs(pieces.at(1))}};
        // An empty reason is left out instead of being sent as an empty string.
        if (pieces.size() == 3) {
            if (const QString reason = trimSpacesAndTabs(pieces.at(2)); !reason.isEmpty())
                arguments.insert(QStringLiteral("reason"), reason);
        }
        return jsonText(arguments);
    }
    if (tool == u"consult_expert") {
        // Cut at the first bar only, so the question may itself contain bars: "Kit|a|b" asks Kit
        // "a|b". Without a bar the whole text is the expert and no question is sent.
        const qsizetype bar = text.indexOf(u'|');
        if (bar < 0)
            return single("expert");
        return jsonText({{QStringLiteral("expert"), trimSpacesAndTabs(text.left(bar))},
                         {QStringLiteral("question"), trimSpacesAndTabs(text.mid(bar + 1))}});
    }
    // For a tool not handled above, plain text is dropped and the call goes out without arguments.
    return QStringLiteral("{}");
}

std::optional<QString> renderToolResult(const QString &tool, const QString &result)
{
    const std::optional<QJsonObject> object = resultObject(result);
    if (tool == u"list_agents")
        return teamStatus(objectArray(object, QStringLiteral("agents")));
    if (tool == u"list_tasks")
        return taskBoard(objectArray(object, QStringLiteral("tasks")));
    const std::optional<QString> failure = nonEmptyString(object, QStringLiteral("error"));
    // Handled before the message lookup, so a successful save shows nothing even when its result
    // carries a message.
    if (tool == u"save_memory" || tool == u"record_decision") {
        if (failure)
            return QStringLiteral("⚠️ ") + *failure;
        return std::nullopt;
    }
    // A message takes precedence over an error in the same result; a warning is shown only
    // together with a message.
    if (const std::optional<QString> message = nonEmptyString(object, QStringLiteral("message"))) {
        if (const std::optional<QString> warning
            = nonEmptyString(object, QStringLiteral("warning")))
            return *message + QStringLiteral(" — ") + *warning;
        return message;
    }
    if (failure)
        return QStringLiteral("⚠️ ") + *failure;
    const QString raw = result.trimmed();
    if (raw.isEmpty() || raw == u"{}")
        return std::nullopt;
    // Counting and cutting by user-perceived characters keeps an emoji or accented letter from
    // being split. A text of exactly 1500 is returned whole.
    if (TallowinKit::TextRules::graphemeCount(raw) > 1500)
        return TallowinKit::TextRules::graphemePrefix(raw, 1500) + u'…';
    return raw;
}

QString appendActionReceipts(const QString &text, const QStringList &receipts)
{
    if (receipts.isEmpty())
        return text;
    // Receipts "woke Kit" and "started Ada" give "✅ woke Kit; started Ada.", set off by a blank
    // line when there is text before it.
    const QString line = QStringLiteral("✅ ") + receipts.join(QStringLiteral("; ")) + u'.';
    return text.isEmpty() ? line : text + QStringLiteral("\n\n") + line;
}

bool claimsLifecycleAction(const QString &text)
{
    // Entries must be lower case, because they are compared with the lowered reply. Each has to
    // occur as one unbroken run: "has not been started" does not contain "has been started".
    static const QStringList phrases {QStringLiteral("now awake"),
                                      QStringLiteral("now active"),
                                      QStringLiteral("now up and running"),
                                      QStringLiteral("up and running"),
                                      QStringLiteral("have been started"),
                                      QStringLiteral("has been started"),
                                      QStringLiteral("have been woken"),
                                      QStringLiteral("has been woken"),
                                      QStringLiteral("have been brought online"),
                                      QStringLiteral("brought them online"),
                                      QStringLiteral("started them"),
                                      QStringLiteral("woke them"),
                                      QStringLiteral("woken them"),
                                      QStringLiteral("have been stopped"),
                                      QStringLiteral("has been stopped"),
                                      QStringLiteral("have been shut down"),
                                      QStringLiteral("shut them down"),
                                      QStringLiteral("stopped them"),
                                      QStringLiteral("taken offline"),
                                      QStringLiteral("been taken offline")};
    const QString lowered = text.toLower();
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&](const QString &phrase) { return lowered.contains(phrase); });
}

} // namespace DirectiveGrammar
