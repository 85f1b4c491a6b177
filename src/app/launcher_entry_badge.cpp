#include "launcher_entry_badge.h"

#include <QDBusMessage>
#include <QVariantMap>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void LauncherEntryBadge::setCount(int count)
{
    // The same total again sends nothing.
    if (count == m_lastCount)
        return;
    m_lastCount = count;
    if (!m_bus.isConnected())
        return;
    QDBusMessage update
        = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Update"));
    const QVariantMap properties {{QStringLiteral("count"), QVariant::fromValue(qint64(count))},
                                  {QStringLiteral("count-visible"), count > 0}};
    update << appURI << properties;
    m_bus.send(update);
}
