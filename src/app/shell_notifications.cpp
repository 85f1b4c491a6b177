#include "shell_notifications.h"

void ShellNotificationHub::post(const QString &name, const QVariant &payload)
{
    Q_EMIT posted(name, payload);
}

QMetaObject::Connection ShellNotificationHub::observe(const QString &name, const QObject *context,
                                                      std::function<void(const QVariant &)> handler)
{
    return connect(
        this, &ShellNotificationHub::posted, context,
        [name, handler = std::move(handler)](const QString &posted, const QVariant &payload) {
            if (posted == name)
                handler(payload);
        });
}
