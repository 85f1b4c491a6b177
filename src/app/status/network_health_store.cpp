/*
 * Turns path verdicts and poll results into one phase. Both inputs update the rule first and then
 * pass through publish(), which compares the rule's phase with the last one announced.
 */
#include "network_health_store.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void NetworkHealthRule::applyPathVerdict(NetworkPathDebouncer::Verdict verdict)
{
    switch (verdict) {
    case NetworkPathDebouncer::Verdict::None:
        return;
    case NetworkPathDebouncer::Verdict::WentOffline:
        phase = Phase::Offline;
        pathSatisfied = false;
        return;
    case NetworkPathDebouncer::Verdict::Restored:
        pathSatisfied = true;
        // A usable path alone does not mean online; a successful poll must confirm it. The failure
        // count is kept, so after three failures one more failed poll goes straight back to
        // offline.
        if (phase == Phase::Offline)
            phase = Phase::Reconnecting;
        return;
    }
}

void NetworkHealthRule::recordPoll(bool succeeded)
{
    if (succeeded) {
        consecutivePollFailures = 0;
        phase = Phase::Online;
        return;
    }
    ++consecutivePollFailures;
    if (pathSatisfied && consecutivePollFailures > 2)
        phase = Phase::Offline;
}

void NetworkHealthStore::applyPathVerdict(NetworkPathDebouncer::Verdict verdict)
{
    if (verdict == NetworkPathDebouncer::Verdict::None)
        return;
    m_rule.applyPathVerdict(verdict);
    publish();
}

void NetworkHealthStore::recordPoll(bool succeeded)
{
    m_rule.recordPoll(succeeded);
    publish();
}

void NetworkHealthStore::publish()
{
    if (m_phase == m_rule.phase)
        return;
    // Stored before the signal, so a slot that calls phase() sees the new value.
    m_phase = m_rule.phase;
    Q_EMIT phaseChanged(m_phase);
}
