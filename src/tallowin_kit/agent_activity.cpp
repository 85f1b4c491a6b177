/*
 * Derives short-lived agent status from lists of messages and events, keeping no state between
 * calls. One pass replays messages oldest first to find mentioned agents that still owe a post;
 * another walks permission events newest first to find what each agent is asking to do. Both key
 * agents by canonical kind, so differently spelled ids that fold to one kind count as one agent.
 * The permission pass hands a request's action and detail texts to the narration functions, which
 * pull out a tool name and a file name and turn them into a phrase.
 */
#include "agent_activity.h"

#include "agent_routing.h"
#include "coordination_contract.h"
#include "iso8601_date_parser.h"
#include "text_rules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace TallowinKit {

QList<AwaitingAgent> AwaitingAgent::list(const QList<DiscussionMessage> &messages,
                                         const QDateTime &now, Milliseconds window)
{
    // Pointers are sorted in place of whole messages; they stay valid because the caller's list
    // isn't changed during the call.
    QList<const DiscussionMessage *> ordered;
    for (const DiscussionMessage &message : messages)
        ordered.append(&message);
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const DiscussionMessage *a, const DiscussionMessage *b) { return a->seq < b->seq; });
    QHash<QString, QDateTime> awaited;
    for (const DiscussionMessage *message : std::as_const(ordered)) {
        // A message without a time counts as sent now, so its mentions start a full window.
        const QDateTime stamp = message->createdAt.value_or(now);
        std::optional<QString> sender;
        // A post ends its sender's wait before the post's own mentions are added. If message 1
        // mentions an agent, message 2 is from it and message 3 mentions it again, it waits since
        // message 3.
        if (message->agentID) {
            sender = AgentRouting::canonicalKind(*message->agentID);
            awaited.remove(*sender);
        }
        for (const QString &mention : message->mentions) {
            const QString kind = AgentRouting::canonicalKind(mention);
            // Skips the reserved addressees and an agent that mentions itself. Without a sender,
            // the comparison is false for every kind.
            if (!AgentRouting::namesAnAgent(kind) || kind == sender)
                continue;
            // Replaces an earlier entry, so a repeated mention restarts the wait from the newer
            // message.
            awaited.insert(kind, stamp);
        }
    }
    QList<AwaitingAgent> result;
    for (auto it = awaited.constBegin(); it != awaited.constEnd(); ++it) {
        // The limit is exclusive: with the default 180 s, a wait of 179,999 ms is listed and one
        // of 180,000 ms is not. A stamp later than now gives a negative age and is kept.
        if (Milliseconds(it.value().msecsTo(now)) < window)
            result.append({it.key(), it.value()});
    }
    std::sort(result.begin(), result.end(),
              [](const AwaitingAgent &a, const AwaitingAgent &b) { return a.since < b.since; });
    return result;
}

namespace AgentActivity {

// The set is built on the first call, not at program start, and the returned reference stays valid
// from then on.
const QSet<QString> &permissionEventTypes()
{
    static const QSet<QString> types {CoordinationContract::permissionRequestedEvent,
                                      CoordinationContract::permissionDecidedEvent};
    return types;
}

bool isNonPermissionEvent(const CoordinationEvent &event)
{
    return !permissionEventTypes().contains(event.type);
}

QHash<QString, AgentStep> steps(const QList<CoordinationEvent> &events, const QDateTime &now,
                                Milliseconds window)
{
    QList<const CoordinationEvent *> ordered;
    for (const CoordinationEvent &event : events)
        ordered.append(&event);
    // Descending order matters: a decision has a higher seq than its request, so it is met first.
    // With a request at 5 and its decision at 8, the id is already in the decided set when 5 is
    // reached.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const CoordinationEvent *a, const CoordinationEvent *b) { return a->seq > b->seq; });
    QSet<QString> decided;
    QHash<QString, AgentStep> result;
    for (const CoordinationEvent *event : std::as_const(ordered)) {
        const auto requestId
            = stringMember(event->payload, QStringLiteral("permission_request_id"));
        if (!requestId)
            continue;
        if (event->type == CoordinationContract::permissionDecidedEvent) {
            decided.insert(*requestId);
            continue;
        }
        if (event->type != CoordinationContract::permissionRequestedEvent
            || decided.contains(*requestId))
            continue;
        const QString agent = AgentRouting::canonicalKind(
            stringMember(event->payload, QStringLiteral("agent_id")).value_or(QString()));
        // The walk is newest first, so an agent already in the result has its latest usable
        // request and older ones are passed over.
        if (!AgentRouting::namesAnAgent(agent) || result.contains(agent))
            continue;
        // An unreadable time counts as now, which makes the request recent.
        const QDateTime stamp
            = ISO8601DateParser::parse(QStringView(event->created_at)).value_or(now);
        if (Milliseconds(stamp.msecsTo(now)) >= window)
            continue;
        const auto phrase = ToolNarration::phrase(
            stringMember(event->payload, QStringLiteral("action")).value_or(QString()),
            stringMember(event->payload, QStringLiteral("detail")).value_or(QString()));
        // A request that yields no phrase doesn't claim the agent's place, so an older undecided
        // request inside the window can still fill it.
        if (phrase)
            result.insert(agent, AgentStep {agent, *phrase, stamp});
    }
    return result;
}

} // namespace AgentActivity

namespace ToolNarration {

const QStringList &targetKeys()
{
    static const QStringList keys {QStringLiteral("file_path"), QStringLiteral("path"),
                                   QStringLiteral("notebook_path"), QStringLiteral("filePath")};
    return keys;
}

// Prefers the text between the last parentheses, else takes the last word: "Use tool (Read)" gives
// "Read" and "run Bash" gives "Bash". A blank action or a last word of one character gives none.
std::optional<QString> toolName(const QString &action)
{
    const QString text = TextRules::trimmed(action);
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype open = text.lastIndexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    if (open >= 0 && close >= 0 && open < close) {
        const QString inner = TextRules::trimmed(text.mid(open + 1, close - open - 1));
        if (!inner.isEmpty())
            return inner;
    }
    const QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.last().size() <= 1)
        return std::nullopt;
    return pieces.last();
}

// Expects the detail to be a JSON object; plain text, arrays and broken JSON give none. Keys are
// tried in the order of targetKeys, and one that is missing, empty or not a string passes the turn
// to the next.
std::optional<QString> target(const QString &detail)
{
    const QString text = TextRules::trimmed(detail);
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (const QString &key : targetKeys()) {
        const QJsonValue value = object.value(key);
        if (!value.isString() || value.toString().isEmpty())
            continue;
        QString path = value.toString();
        // Trailing slashes go first, or the last section would be empty: "/src/app/" becomes
        // "/src/app" and then "app". A lone "/" is kept whole for the same reason.
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        const QString name = path == QLatin1String("/") ? path : path.section(u'/', -1);
        if (name.isEmpty())
            return std::nullopt;
        return TextRules::graphemePrefix(name, targetLength);
    }
    return std::nullopt;
}

// Yields none only when no tool can be named; a missing file name just gives the general wording.
// The action "Use tool (Read)" with the detail {"file_path":"/src/main.cpp"} becomes "reading
// main.cpp", and with an empty detail "reading a file".
std::optional<QString> phrase(const QString &action, const QString &detail)
{
    const auto tool = toolName(action);
    if (!tool)
        return std::nullopt;
    const auto file = target(detail);
    const QString lower = tool->toLower();
    // Compares with the lowercased tool name, so the names in these lists must be written in lower
    // case to match.
    const auto in = [&lower](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (lower == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (in({"read", "notebookread"}))
        return file ? QStringLiteral("reading ") + *file : QStringLiteral("reading a file");
    if (in({"edit", "write", "notebookedit", "multiedit"}))
        return file ? QStringLiteral("editing ") + *file : QStringLiteral("editing a file");
    if (in({"bash", "shell", "run", "runcommand", "terminal"}))
        return QStringLiteral("running a command");
    if (in({"grep", "glob", "search", "ls"}))
        return QStringLiteral("searching the codebase");
    if (in({"webfetch", "fetch"}))
        return QStringLiteral("fetching a page");
    if (in({"websearch"}))
        return QStringLiteral("searching the web");
    if (in({"task", "agent"}))
        return QStringLiteral("delegating a subtask");
    // An unlisted tool is shown in its original spelling, not the lowercased one.
    return QStringLiteral("using ") + *tool;
}

} // namespace ToolNarration

} // namespace TallowinKit
