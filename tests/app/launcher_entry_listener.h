#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>

// Hears launcher-entry updates on a bus, as a dock would.
class LauncherEntryListener final : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> updates;

public Q_SLOTS:
    void heard(const QDBusMessage &message) { updates.append(message); }
};
