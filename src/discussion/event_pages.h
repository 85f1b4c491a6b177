#pragma once

#include "discussion_mode.h"

#include "tallowin_kit/wire_records.h"

// Discussion and direct-message traffic ("disc_", "dm_" subjects) stays out of the lobby.
bool staysOutOfLobby(const TallowinKit::CoordinationEvent &event);

// A newest page made into a window: the cursor of the next poll, the "before" of the next older
// page, whether older events exist, and the events (in the lobby without discussion traffic).
struct ShapedPage
{
    QList<TallowinKit::CoordinationEvent> events;
    qint64 cursor = 0;
    qint64 oldestSeq = 0;
    bool hasOlder = false;
};

ShapedPage shapeLatestPage(const TallowinKit::EventListResult &page, const DiscussionMode &mode);
