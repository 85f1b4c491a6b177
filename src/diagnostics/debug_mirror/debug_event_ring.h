#pragma once

#include "debug_event.h"

#include <QList>

#include <optional>
#include <vector>

// A fixed number of the newest debug events. Every appended event gets an absolute position
// (0, 1, 2, ... in append order) that stays its own: a position that has been overwritten or
// cleared never matches again. Main thread.
class DebugEventRing
{
public:
    // `capacity` is above 0.
    explicit DebugEventRing(qsizetype capacity);

    // Stores the event, overwriting the oldest when full; its absolute position.
    qint64 append(const DebugEvent &event);
    // The kept event at that position, or none.
    std::optional<DebugEvent> event(qint64 position) const;
    // Overwrites a kept event in place; false when the position is not (or no longer) kept.
    bool replace(qint64 position, const DebugEvent &event);
    // The kept events, oldest first.
    QList<DebugEvent> all() const;
    // Drops the kept events; positions continue where they were.
    void clear();

    qsizetype capacity() const { return qsizetype(m_slots.size()); }
    qsizetype count() const { return m_count; }
    qint64 appended() const { return m_appended; }

private:
    std::optional<qsizetype> slotOf(qint64 position) const;

    std::vector<std::optional<DebugEvent>> m_slots;
    qsizetype m_start = 0;
    qsizetype m_count = 0;
    qint64 m_appended = 0;
};
