/*
 * Decides whether the selected workspace has a deletion to announce and words the announcement.
 * The current time, zone and locale are passed in, so nothing here reads the clock or the system
 * settings. The instant that the first step settles on is later set against a fresh "now" to
 * choose the wording, and the restore flag picks the closing sentence.
 */
#include "rooms/workspace_pending_deletion.h"

#include "foundation/locale_dates.h"
#include "tallowin_kit/iso8601_date_parser.h"

std::optional<WorkspacePendingDeletion>
WorkspacePendingDeletion::of(const std::optional<WorkspaceDTO> &selected,
                             const std::optional<WorkspaceDTO> &rosterRow,
                             const std::optional<QString> &hiddenFor, const QDateTime &now)
{
    if (!selected)
        return std::nullopt;
    // A matching roster row wins even when it holds no time, so a deletion gone from the roster is
    // no longer announced, whatever the selected record still says.
    const std::optional<QString> &text = rosterRow && rosterRow->id == selected->id
        ? rosterRow->pendingDeleteAt
        : selected->pendingDeleteAt;
    // An empty hiddenFor equals no id, so it hides nothing.
    if (!text || hiddenFor == selected->id)
        return std::nullopt;
    const QDateTime purgeAt = TallowinKit::ISO8601DateParser::parse(text).value_or(now);
    return WorkspacePendingDeletion {purgeAt, selected->role == QLatin1String("owner")};
}

QString WorkspacePendingDeletion::title(const QString &workspaceName)
{
    return QStringLiteral("\u201C") + workspaceName
        + QStringLiteral("\u201D is scheduled for deletion");
}

QString WorkspacePendingDeletion::phrase(const QDateTime &now, const QDateTime &purgeAt,
                                         const QTimeZone &zone, const QLocale &locale)
{
    if (purgeAt <= now)
        return QStringLiteral("any moment now");
    const QDateTime local = purgeAt.toTimeZone(zone);
    // Hours and minutes in the locale's 12- or 24-hour style.
    const QString time = locale.toString(local.time(), LocaleDates::shortTimeFormat(locale));
    // Counts calendar dates, not spans of 24 hours: at 23:50, a purge at 00:10 is 1 day away and
    // reads "tomorrow". The floor of 0 covers a zone whose clock steps back over midnight.
    const qint64 days = std::max<qint64>(0, now.toTimeZone(zone).date().daysTo(local.date()));
    if (days == 0)
        return QStringLiteral("today at ") + time;
    if (days == 1)
        return QStringLiteral("tomorrow at ") + time;
    // The date and time go in through one arg call, so a percent sign in the date text can't be
    // taken for a placeholder.
    return QStringLiteral("in %1 days, on %2 at %3")
        .arg(days)
        .arg(locale.toString(local.date(), LocaleDates::dayMonthFormat(locale)), time);
}

QString WorkspacePendingDeletion::message(const QDateTime &now, const QTimeZone &zone,
                                          const QLocale &locale) const
{
    return QStringLiteral("Its rooms, agents, tasks and memory are removed for every member ")
        + phrase(now, purgeAt, zone, locale) + u'.'
        + (canRestore ? QStringLiteral(" Restore it to keep everything.")
                      : QStringLiteral(" Only the workspace's owner can restore it."));
}
