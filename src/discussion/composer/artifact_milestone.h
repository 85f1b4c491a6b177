#pragma once

#include "tallowin_kit/wire_records.h"

#include <QList>
#include <QObject>

// Whether the signed-in person has seen a conversation event about an artifact, for a one-time
// pointer to the Files destination. Memory only, cleared when the account changes; the
// composition root owns the one instance. Main thread.
class ArtifactMilestone final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasOccurred READ hasOccurred NOTIFY hasOccurredChanged)
public:
    using QObject::QObject;

    bool hasOccurred() const { return m_hasOccurred; }
    // Sets the flag at the first event whose type names an artifact (any case, anywhere) or
    // whose payload attaches one; nothing is looked at once it is set.
    void observe(const QList<TallowinKit::CoordinationEvent> &events);
    void reset();

    // Whether one event counts.
    static bool isArtifactEvent(const TallowinKit::CoordinationEvent &event);

Q_SIGNALS:
    void hasOccurredChanged();

private:
    bool m_hasOccurred = false;
};
