/*
 * Holds the current stall map and signals after storing a change, so slots read the new content.
 */
#include "dispatch_stall_registry.h"

void DispatchStallRegistry::update(const Stalls &stalls)
{
    if (stalls == m_stalls)
        return;
    m_stalls = stalls;
    Q_EMIT stallsChanged();
}

void DispatchStallRegistry::clear()
{
    if (m_stalls.isEmpty())
        return;
    m_stalls.clear();
    Q_EMIT stallsChanged();
}
