/*
 * Converts the journal's window to and from text, finds the moment it starts, and holds small
 * rules about memory kinds, defect wording and online agents. The functions change none of their
 * inputs.
 */
#include "rooms/journal/journal_records.h"

#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
#include "memory/artifacts/produced_rule.h"

QString journalWindowRawValue(JournalWindow window)
{
    switch (window) {
    case JournalWindow::Week:
        return QStringLiteral("week");
    case JournalWindow::Month:
        return QStringLiteral("month");
    case JournalWindow::All:
        break;
    }
    return QStringLiteral("all");
}

QString journalPeriodWord(JournalWindow window)
{
    return window == JournalWindow::All ? QStringLiteral("stretch") : journalWindowRawValue(window);
}

std::optional<JournalWindow> journalWindowFromRawValue(const QString &raw)
{
    // Searches by the text journalWindowRawValue gives, so the spellings live in one place. A new
    // window must also be added to allJournalWindows to be found here.
    for (const JournalWindow window : allJournalWindows) {
        if (journalWindowRawValue(window) == raw)
            return window;
    }
    return std::nullopt;
}

std::optional<QDateTime> journalWindowStart(JournalWindow window, const QDateTime &now,
                                            const QTimeZone &zone)
{
    if (window == JournalWindow::All)
        return std::nullopt;
    // Calendar days in the zone: across a change of clocks the wall-clock time stays.
    const QDateTime start = now.toTimeZone(zone).addDays(window == JournalWindow::Week ? -7 : -30);
    return start.isValid() ? std::optional(start) : std::nullopt;
}

bool isDeliverableKind(MemoryKind kind)
{
    return ProducedRule::isProducedKind(kind);
}

QString JournalQuality::reachedYouText() const
{
    // The reassurance needs at least one caught defect. With 4 caught and 0 escaped it is given;
    // with 0 and 0 the next test returns an empty string, since no defects were recorded at all.
    if (caught > 0 && escaped == 0)
        return QStringLiteral("Nothing slipped through to you.");
    if (escaped <= 0)
        return {};
    return QString::number(escaped)
        + (escaped == 1 ? QStringLiteral(" issue") : QStringLiteral(" issues"))
        + QStringLiteral(" reached you.");
}

QSet<QString> onlineAgentIDs(const QSet<QString> &ids, const QList<DiscussionAgent> &roster)
{
    QSet<QString> online;
    for (const DiscussionAgent &agent : roster) {
        if (agent.isOnline())
            online.insert(canonicalAgentID(agent.agentId));
    }
    // Both sides are compared in canonical form, but the id is kept as it was passed in, so the
    // caller can still use it as a key where it came from.
    QSet<QString> kept;
    for (const QString &id : ids) {
        if (online.contains(canonicalAgentID(id)))
            kept.insert(id);
    }
    return kept;
}
