#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace LocalCloud {

// Each device's stored client state (the last body put, kept verbatim) per user, and every
// device report received. Reach it as state.area<ClientStateCopies>().
struct ClientStateCopies
{
    static inline const QString keptAs = QStringLiteral("client-states");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    struct Report
    {
        QString userId;
        QString deviceId;
        QJsonObject body;
    };

    // user id -> device id -> the last body put
    QHash<QString, QHash<QString, QByteArray>> stateByUser;
    QList<Report> reports;
    // Hook: runs on each client-state put, before its body is stored.
    std::function<void(const QString &userId, const QString &deviceId, const QByteArray &body)>
        onPut = [](const QString &, const QString &, const QByteArray &) {};
};

} // namespace LocalCloud
