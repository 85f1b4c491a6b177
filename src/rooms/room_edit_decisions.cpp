/*
 * Decides what typed room edits amount to and words the warning shown for a team change. Both edit
 * functions trim the entry and the stored value through the same helper, so a difference in outer
 * blanks alone is never a change.
 */
#include "rooms/room_edit_decisions.h"

#include "rooms/rooms_nav.h"

namespace {

QString trimmedBlanks(const QString &text)
{
    // Just these four characters are trimmed; others, such as a no-break space, count as content.
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // The bound on start matters for an all-blank text: the first loop has already reached the
    // end, so the result is empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> roomRenameTarget(const QString &entered, const QString &current)
{
    const QString name = trimmedBlanks(entered);
    if (name.isEmpty() || name == trimmedBlanks(current))
        return std::nullopt;
    return name;
}

RoomPurposeEdit roomPurposeEdit(const QString &entered, const std::optional<QString> &current)
{
    const QString line = trimmedBlanks(entered);
    // Comparing first means a blank entry over a missing or blank purpose is unchanged; clear is
    // left for a stored purpose that really has text.
    if (line == trimmedBlanks(current.value_or(QString())))
        return RoomPurposeEdit::unchanged();
    if (!line.isEmpty())
        return RoomPurposeEdit::set(line);
    return RoomPurposeEdit::clear();
}

QString RoomTeamChangeRequest::warningText(const QString &currentTeamName,
                                           const std::optional<QString> &newTeamName)
{
    // With a new name the text describes a switch; with none it describes the room losing its
    // team.
    if (newTeamName) {
        const QString &next = *newTeamName;
        return QStringLiteral("This room is cast with “") + currentTeamName
            + QStringLiteral("”. Switching to “") + next
            + QStringLiteral("” disrupts work in flight: the outgoing agents stop receiving this "
                             "room's messages, and “")
            + next + QStringLiteral("” takes over its chat, coordinator and @all. Members of “")
            + next
            + QStringLiteral("” that are offline will be started; the outgoing agents keep "
                             "running (nothing is stopped for you).");
    }
    return QStringLiteral("“") + currentTeamName
        + QStringLiteral("” will no longer be this room's cast — the room reopens to the whole "
                         "workspace, and its coordinator and @all boundary go with it. Agents "
                         "already working here keep running; nothing is stopped.");
}
