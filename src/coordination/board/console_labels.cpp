/*
 * Turns workspace events into texts for people: a label for an event's type, and a one-line notice
 * when a card is taken back from its holder. Both paths lower-case the type before comparing it,
 * so the letter case of the incoming text does not matter. The notice is put together from the
 * other functions here: the card's id finds a title among the given tasks when the payload has
 * none, and the roster turns the former holder into a name. Apart from the constant label table,
 * nothing is kept between calls.
 */
#include "coordination/board/console_labels.h"

#include "realtime/workspace_roster_store.h"

#include <QHash>

namespace {

// Keys must be written in lower case: the lookup lower-cases its argument, so a key with a capital
// letter would never match.
const QHash<QString, QString> &eventLabels()
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("task.created"), QStringLiteral("Task created")},
        {QStringLiteral("task.ready"), QStringLiteral("Task ready")},
        {QStringLiteral("task.claimed"), QStringLiteral("Claimed")},
        {QStringLiteral("task.started"), QStringLiteral("Started")},
        {QStringLiteral("task.heartbeat"), QStringLiteral("Heartbeat")},
        {QStringLiteral("task.completed"), QStringLiteral("Completed")},
        {QStringLiteral("task.failed"), QStringLiteral("Failed")},
        {QStringLiteral("task.blocked"), QStringLiteral("Blocked")},
        {QStringLiteral("task.unblocked"), QStringLiteral("Unblocked")},
        {QStringLiteral("task.released"), QStringLiteral("Released")},
        {QStringLiteral("task.reclaimed"), QStringLiteral("Task returned to queue")},
        {QStringLiteral("task.reclaim_exhausted"), QStringLiteral("Reclaim limit reached")},
        {QStringLiteral("task.dead_letter"), QStringLiteral("Given up on")},
        {QStringLiteral("task.retry_scheduled"), QStringLiteral("Retry scheduled")},
        {QStringLiteral("task.window_closing"), QStringLiteral("Window closing")},
        {QStringLiteral("task.window_missed"), QStringLiteral("Window missed")},
        {QStringLiteral("work_package.created"), QStringLiteral("Project created")},
        {QStringLiteral("work_package.phase_advanced"), QStringLiteral("Phase advanced")},
        {QStringLiteral("work_package.completed"), QStringLiteral("Project completed")},
        {QStringLiteral("work_package.blocked"), QStringLiteral("Project blocked")},
        {QStringLiteral("work_package.unblocked"), QStringLiteral("Project unblocked")},
        {QStringLiteral("work_package.reopened"), QStringLiteral("Project reopened")},
        {QStringLiteral("work_package.code_linked"), QStringLiteral("Code linked")},
        {QStringLiteral("work_package.handoff"), QStringLiteral("Handoff")},
        {QStringLiteral("memory.object_created"), QStringLiteral("Memory saved")},
        {QStringLiteral("memory.object_updated"), QStringLiteral("Memory updated")},
        {QStringLiteral("memory.object_create_failed"), QStringLiteral("Memory save failed")},
        {QStringLiteral("permission.requested"), QStringLiteral("Permission requested")},
        {QStringLiteral("permission.decided"), QStringLiteral("Permission decided")},
        {QStringLiteral("coordinator.note"), QStringLiteral("Coordinator note")},
        {QStringLiteral("agent.message"), QStringLiteral("Message")},
        {QStringLiteral("agent.checkpoint"), QStringLiteral("Checkpoint")},
    };
    return labels;
}

// White space other than line breaks, trimmed from both ends.
QString trimmedKeepingLineBreaks(const QString &text)
{
    // A line break does not count as blank, so trimming stops at the first one it meets: " \n a "
    // becomes "\n a".
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // The bound on start matters for all-blank text, where the first loop has already reached end;
    // the result is then empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Expects text that is already lower-cased; both callers do that first.
bool isReclaimType(const QString &lowered)
{
    return lowered == QLatin1String("task.reclaimed")
        || lowered == QLatin1String("task.reclaim_exhausted");
}

} // namespace

QString eventTypeLabel(const QString &type)
{
    // Each call returns the same static table, which is why this iterator may be compared with the
    // constEnd() of a second call.
    const auto known = eventLabels().constFind(type.toLower());
    if (known != eventLabels().constEnd())
        return *known;
    // The fallback works on the type as given, not on the lower-cased copy. A type without a dot
    // is used whole, so "import_done" becomes "Import done".
    const qsizetype dot = type.lastIndexOf(u'.');
    QString tail = dot < 0 ? type : type.mid(dot + 1);
    tail = trimmedKeepingLineBreaks(tail.replace(u'_', u' '));
    // Nothing is left when the type ends in a dot or has only underscores after it, as in
    // "agent.__". The raw type is then shown instead of a blank label, and the access to the first
    // character below needs at least one.
    if (tail.isEmpty())
        return type;
    tail[0] = tail.at(0).toUpper();
    return tail;
}

std::optional<QString> payloadString(const CoordinationEvent &event, const QString &key)
{
    const std::optional<QString> text = TallowinKit::stringMember(event.payload, key);
    // Empty text counts as absent, so the callers' fallbacks (the event's subject, the title from
    // the task list, "Unknown agent") also apply to a member that is there but empty.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString quotedTaskTitle(const std::optional<QString> &title)
{
    if (!title || title->isEmpty())
        return QStringLiteral("A task");
    return QLatin1Char('"') + *title + QLatin1Char('"');
}

std::optional<QString> reclaimTaskId(const CoordinationEvent &event)
{
    // Other events give none even if their payload has a "task_id".
    if (!isReclaimType(event.type.toLower()))
        return std::nullopt;
    if (std::optional<QString> id = payloadString(event, QStringLiteral("task_id")))
        return id;
    return event.subject_object_id;
}

std::optional<QString> reclaimMessage(const CoordinationEvent &event,
                                      const QList<CoordinationTask> &tasks,
                                      const QList<DiscussionAgent> &roster)
{
    const QString type = event.type.toLower();
    if (!isReclaimType(type))
        return std::nullopt;
    const std::optional<QString> taskId = reclaimTaskId(event);
    std::optional<QString> title = payloadString(event, QStringLiteral("title"));
    // The payload's title wins over the one in the list. If the card is not in the list either,
    // title stays none and the notice begins with "A task".
    if (!title && taskId) {
        for (const CoordinationTask &task : tasks) {
            if (task.id == *taskId) {
                title = task.title;
                break;
            }
        }
    }
    // This case returns before the roster is consulted, so the notice names no holder. The count
    // in it is fixed text, not read from the event or the card.
    if (type == QLatin1String("task.reclaim_exhausted"))
        return quotedTaskTitle(title)
            + QStringLiteral(" failed after 3 auto-reclaims \u2014 Review in Discussion");
    // A missing "prev_owner" is passed on as none, and a holder for whom no name comes back is
    // called "Unknown agent". With the title "Fix login" and the name "Ada" the notice reads: "Fix
    // login" — Ada's lease expired, with the title in its quotes.
    const QString holder = WorkspaceRosterStore::displayName(
                               payloadString(event, QStringLiteral("prev_owner")), roster)
                               .value_or(QStringLiteral("Unknown agent"));
    return quotedTaskTitle(title) + QStringLiteral(" \u2014 ") + holder
        + QStringLiteral("'s lease expired");
}
