#pragma once

#include "discussion/feed_filter.h"
#include "discussion/timeline_snapshot.h"

#include <QObject>

namespace TallowinKit {
class Clock;
}
class DiscussionViewModel;
class ScopeWakeNotes;

// The one projection a conversation screen's feed and pills draw: the window's events under the
// scope's filters, the hidden wake notes left out. Built again only when what it reads changed.
// Main thread.
class ScreenTimeline : public QObject
{
    Q_OBJECT
public:
    ScreenTimeline(const DiscussionViewModel &model, const ScopeWakeNotes &notes,
                   const TallowinKit::Clock &clock);

    const DiscussionFilterState &filters() const { return m_filters; }
    void setFilters(const DiscussionFilterState &filters);
    // A new scope starts unfiltered, without a signal.
    void clearFilters() { m_filters = {}; }

    const DiscussionTimelineSnapshot &snapshot();
    int builds() const { return m_cache.buildCount(); }
    // What the projection asks of the subsystems above (consult replies read as profiles).
    void setNeighbours(TimelineNeighbours neighbours);

Q_SIGNALS:
    void filtersChanged();

private:
    const DiscussionViewModel &m_model;
    const ScopeWakeNotes &m_notes;
    const TallowinKit::Clock &m_clock;
    DiscussionFilterState m_filters;
    DiscussionTimelineCache m_cache;
    TimelineNeighbours m_neighbours;
};
