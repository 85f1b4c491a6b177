#pragma once

#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include <QMap>
#include <QObject>
#include <QString>

// The dispatch monitor's current stalls per scope, published for observers; it decides nothing.
// One per run, owned by the composition root and emptied at every workspace bootstrap. Main
// thread.
class DispatchStallRegistry final : public QObject
{
    Q_OBJECT
public:
    using Stalls = QMap<QString, CoordinatorDispatchMonitor::ScopeStall>;

    using QObject::QObject;

    const Stalls &stalls() const { return m_stalls; }
    // Stores the map and announces it when it differs from the current one.
    void update(const Stalls &stalls);
    // Empties it, announcing only when it held something.
    void clear();

Q_SIGNALS:
    void stallsChanged();

private:
    Stalls m_stalls;
};
