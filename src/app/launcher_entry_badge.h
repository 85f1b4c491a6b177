#pragma once

#include "needs_you_store.h"

#include <QDBusConnection>
#include <QString>

// The attention total on the program's launcher icon: the launcher-entry signal docks listen
// for ("com.canonical.Unity.LauncherEntry" `Update` with "count" and "count-visible"). A dock
// that does not listen shows nothing; no reply is awaited.
class LauncherEntryBadge final : public AttentionBadge
{
public:
    static inline const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static inline const QString objectPath = QStringLiteral("/com/tallowin/desktop/LauncherEntry");
    // The desktop entry the program installs.
    static inline const QString appURI
        = QStringLiteral("application://com.tallowin.desktop.desktop");

    explicit LauncherEntryBadge(QDBusConnection bus = QDBusConnection::sessionBus())
        : m_bus(std::move(bus))
    { }

    void setCount(int count) override;
    int lastCount() const { return m_lastCount; }

private:
    QDBusConnection m_bus;
    int m_lastCount = -1;
};
