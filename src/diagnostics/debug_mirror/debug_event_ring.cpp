#include "debug_event_ring.h"

DebugEventRing::DebugEventRing(qsizetype capacity)
    : m_slots(std::size_t(std::max<qsizetype>(capacity, 1)))
{ }

qint64 DebugEventRing::append(const DebugEvent &event)
{
    const qsizetype slot = (m_start + m_count) % capacity();
    if (m_count == capacity())
        m_start = (m_start + 1) % capacity();
    else
        ++m_count;
    m_slots[std::size_t(slot)] = event;
    return m_appended++;
}

std::optional<qsizetype> DebugEventRing::slotOf(qint64 position) const
{
    const qint64 first = m_appended - m_count;
    if (position < first || position >= m_appended)
        return std::nullopt;
    return qsizetype((m_start + (position - first)) % capacity());
}

std::optional<DebugEvent> DebugEventRing::event(qint64 position) const
{
    const std::optional<qsizetype> slot = slotOf(position);
    if (!slot)
        return std::nullopt;
    return m_slots[std::size_t(*slot)];
}

bool DebugEventRing::replace(qint64 position, const DebugEvent &event)
{
    const std::optional<qsizetype> slot = slotOf(position);
    if (!slot)
        return false;
    m_slots[std::size_t(*slot)] = event;
    return true;
}

QList<DebugEvent> DebugEventRing::all() const
{
    QList<DebugEvent> kept;
    kept.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i) {
        const std::optional<DebugEvent> &slot = m_slots[std::size_t((m_start + i) % capacity())];
        if (slot)
            kept.append(*slot);
    }
    return kept;
}

void DebugEventRing::clear()
{
    for (std::optional<DebugEvent> &slot : m_slots)
        slot.reset();
    m_start = 0;
    m_count = 0;
}
