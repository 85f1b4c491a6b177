/*
 * Holds the cards' flags and signals only real changes, so a listener that writes the same value
 * back starts no further round.
 */
#include "ui/onboarding/first_run/first_run_overlays.h"

FirstRunOverlays::FirstRunOverlays(const TallowinKit::Clock &clock, QObject *parent)
    : FirstRunOverlayState(parent)
    , m_clock(clock)
{ }

void FirstRunOverlays::setFirstDeployVisible(bool visible)
{
    if (m_firstDeployVisible == visible)
        return;
    m_firstDeployVisible = visible;
    Q_EMIT changed();
}

void FirstRunOverlays::setFirstConversationVisible(bool visible)
{
    if (m_firstConversationVisible == visible)
        return;
    m_firstConversationVisible = visible;
    Q_EMIT changed();
}

void FirstRunOverlays::raiseConversationReplayEpoch()
{
    ++m_epoch;
    // The epoch is already raised when either signal goes out, and this one goes first, so the
    // guide has restarted by the time changed() follows.
    Q_EMIT conversationReplayEpochChanged();
    Q_EMIT changed();
}

QDateTime FirstRunOverlays::guideReferenceInstant()
{
    if (!m_reference)
        m_reference = m_clock.now();
    return *m_reference;
}
