/*
 * Gathers versions, filters, hidden notes and the user into a key and lets the cache decide
 * whether the snapshot must be built again. Whatever should cause a rebuild has to be in that key
 * or, as with the neighbours, empty the cache.
 */
#include "ui/discussion/models/screen_timeline.h"

#include "ui/discussion/models/scope_wake_notes.h"

#include "discussion/discussion_view_model.h"
#include "tallowin_kit/clock.h"

ScreenTimeline::ScreenTimeline(const DiscussionViewModel &model, const ScopeWakeNotes &notes,
                               const TallowinKit::Clock &clock)
    : m_model(model)
    , m_notes(notes)
    , m_clock(clock)
{ }

void ScreenTimeline::setFilters(const DiscussionFilterState &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    Q_EMIT filtersChanged();
}

void ScreenTimeline::setNeighbours(TimelineNeighbours neighbours)
{
    m_neighbours = std::move(neighbours);
    // The neighbours are not part of the key, so a snapshot built with the old ones would
    // otherwise still match.
    m_cache = {};
}

const DiscussionTimelineSnapshot &ScreenTimeline::snapshot()
{
    DiscussionTimelineKey key;
    key.eventsVersion = m_model.eventsVersion();
    key.agentsVersion = m_model.agentsVersion();
    key.knownNamesVersion = m_model.knownAgentNamesVersion();
    key.filters = m_filters;
    key.retiredNotes = m_notes.hidden();
    key.currentUserId = m_model.currentUserId();
    // The clock is read during a build and is not in the key, so passing time alone does not
    // change the key.
    return m_cache.snapshot(key, [this, &key] {
        return DiscussionTimelineSnapshot::build(
            m_model.events(), m_model.agents(), m_filters, key.retiredNotes,
            m_model.currentUserId(), {}, m_model.knownAgentNames(), m_clock.now(), m_neighbours);
    });
}
