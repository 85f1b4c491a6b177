/*
 * Builds the sentences shown when agents are stopped or paused, from names and counts that the
 * caller supplies. The stop button's two texts share one phrase for the working agents, and the
 * summary joins its name lists through proseJoin. The functions that return an optional give none
 * when there is nothing to say, so a caller can tell that from an empty text.
 */
#include "agents/terminal/stop_texts.h"

namespace StopTexts {

namespace {

// Expects at least 1, which both callers check: 1 gives "the working agent", 3 gives "all 3
// working agents".
QString workingAgentsPhrase(int count)
{
    return count == 1 ? QStringLiteral("the working agent")
                      : QStringLiteral("all %1 working agents").arg(count);
}

} // namespace

QString isPausedLine(const QString &name)
{
    return name + QStringLiteral(" is paused");
}

QString wasStoppedLine(const QString &name)
{
    return name + QStringLiteral(" was stopped");
}

QString stoppedByYouLine(const QString &name, bool reached)
{
    const QString line = name + QStringLiteral(" was stopped by you");
    return reached ? line : QStringLiteral("Not delivered \u2014 ") + line;
}

std::optional<QString> stopButtonAccessibilityLabel(int workingCount)
{
    if (workingCount < 1)
        return std::nullopt;
    return QStringLiteral("Stop ") + workingAgentsPhrase(workingCount)
        + QStringLiteral(". Ends the current turn; they stay online.");
}

std::optional<QString> stopButtonHelp(int workingCount)
{
    if (workingCount < 1)
        return std::nullopt;
    return QStringLiteral("Stop ") + workingAgentsPhrase(workingCount)
        + QStringLiteral(". Ends the current turn \u2014 they stay online and keep their session. "
                         "Not Shutdown.");
}

QString proseJoin(const QStringList &names)
{
    // value(0) returns an empty string for an empty list, where first() would need an element.
    if (names.size() <= 1)
        return names.value(0);
    // For A, B and C, the first two are joined as "A, B", then " and C" is added.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

std::optional<QString> stopSummaryText(const QStringList &stopped, const QStringList &cancelled,
                                       const QStringList &unreachable, bool boardOnHold)
{
    // The closing line names everyone in this order. A name present in two lists would appear
    // twice and count as two when choosing "is" or "are".
    const QStringList all = stopped + cancelled + unreachable;
    // A hold is worth a note even when no agent was affected.
    if (all.isEmpty() && !boardOnHold)
        return std::nullopt;
    QStringList lines;
    if (!stopped.isEmpty()) {
        lines.append(QStringLiteral("\u23F9 ") + proseJoin(stopped)
                     + (stopped.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
                     + QStringLiteral(" stopped by you \u2014 the turn ended, nothing was shut "
                                      "down."));
    }
    if (!cancelled.isEmpty()) {
        lines.append(QStringLiteral("\u23F9 ") + proseJoin(cancelled)
                     + QStringLiteral(": the in-flight reply was cancelled before it could post."));
    }
    if (!unreachable.isEmpty()) {
        lines.append(QStringLiteral("\u26A0\uFE0F ") + proseJoin(unreachable)
                     + QStringLiteral(": could not be reached, and may still be mid-turn."));
    }
    // The hold text replaces the paused line. Without a hold, the check at the top guarantees at
    // least one name for that line. With A stopped and B unreachable, it reads "A and B are now
    // paused".
    if (boardOnHold) {
        lines.append(QStringLiteral(
            "\u23F8 This board is on hold \u2014 no new work is picked up here, and it stays that "
            "way when agents are restarted, until you Resume it or message the board."));
    } else {
        lines.append(proseJoin(all)
                     + (all.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
                     + QStringLiteral(" now paused \u2014 resume from the participants list when "
                                      "ready."));
    }
    return lines.join(u' ');
}

} // namespace StopTexts
