#pragma once

#include "tallowin_kit/cancellation.h"

#include <QHash>
#include <QObject>
#include <QSet>

// The agents being woken, keyed by canonical agent id, each with the cancellation of its
// pending wake time-out. The composition root makes the one instance and hands it out.
class AgentWakeRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isWaking(const QString &agentId) const;
    QSet<QString> wakingIds() const { return m_waking; }

    // Marks an agent as being woken; `timeout` is cancelled when the mark is cleared.
    void markWaking(const QString &agentId, TallowinKit::CancellationToken timeout = {});
    // Ends the wake of an agent: cancels its time-out and removes it. Notifies only when the
    // agent was being woken.
    void clear(const QString &agentId);

Q_SIGNALS:
    void changed();

private:
    QSet<QString> m_waking;
    QHash<QString, TallowinKit::CancellationToken> m_timeouts;
};
