/*
 * Latches a flag at the first event that counts and signals only when the flag really changes, so
 * later batches and a repeated reset stay silent.
 */
#include "artifact_milestone.h"

#include "api/artifact_ref.h"

bool ArtifactMilestone::isArtifactEvent(const TallowinKit::CoordinationEvent &event)
{
    // The payload is parsed only when the type text does not match.
    return event.type.contains(QLatin1String("artifact"), Qt::CaseInsensitive)
        || !ArtifactRef::list(event.payload).isEmpty();
}

void ArtifactMilestone::observe(const QList<TallowinKit::CoordinationEvent> &events)
{
    if (m_hasOccurred)
        return;
    for (const TallowinKit::CoordinationEvent &event : events) {
        if (isArtifactEvent(event)) {
            m_hasOccurred = true;
            Q_EMIT hasOccurredChanged();
            return;
        }
    }
}

void ArtifactMilestone::reset()
{
    if (!std::exchange(m_hasOccurred, false))
        return;
    Q_EMIT hasOccurredChanged();
}
