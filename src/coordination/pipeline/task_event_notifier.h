#pragma once

#include <QObject>
#include <QString>

// Tells the board views that a card event was observed ("task." events but heartbeats). The
// composition root owns the one instance.
class TaskEventNotifier final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void taskEventObserved(const QString &type);
};
