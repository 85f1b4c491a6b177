/*
 * Shapes a newest page into a feed window, taking the paging positions from the page before the
 * lobby filter runs.
 */
#include "event_pages.h"

bool staysOutOfLobby(const TallowinKit::CoordinationEvent &event)
{
    const QString subject = event.subject_object_id.value_or(QString());
    return subject.startsWith(QLatin1String("disc_")) || subject.startsWith(QLatin1String("dm_"));
}

ShapedPage shapeLatestPage(const TallowinKit::EventListResult &page, const DiscussionMode &mode)
{
    ShapedPage shaped;
    shaped.cursor = page.next_cursor;
    // Without an oldest cursor the first event's seq is used, even if the lobby filter then
    // removes that event; an empty page gives 0.
    shaped.oldestSeq
        = page.oldest_cursor.value_or(page.events.isEmpty() ? 0 : page.events.first().seq);
    shaped.hasOlder = page.has_older.value_or(false);
    shaped.events = page.events;
    if (mode.kind() == DiscussionMode::Kind::Workspace)
        shaped.events.removeIf(staysOutOfLobby);
    return shaped;
}
