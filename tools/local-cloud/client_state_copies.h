#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace LocalCloud {

// Each device's stored client state (the last body put, kept verbatim) per user, and every
// device report received. Reach it as state.area<ClientStateCopies>(). The routes record what
// they put; a user's states handed out as they are (`stateByUser[id]`) are listed whole at the
// next save.
struct ClientStateCopies
{
    static inline const QString keptAs = QStringLiteral("client-states");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept()
    {
        stateByUser.forget();
        reports.clear();
    }

    struct Report
    {
        QString userId;
        QString deviceId;
        QJsonObject body;
    };

    ChangedRows changes;
    // user id -> device id -> the last body put
    KeptScopes<QHash<QString, QByteArray>> stateByUser {changes, {QStringLiteral("state")}};
    // In order; what a route adds it records.
    QList<Report> reports;
    // Hook: runs on each client-state put, before its body is stored.
    std::function<void(const QString &userId, const QString &deviceId, const QByteArray &body)>
        onPut = [](const QString &, const QString &, const QByteArray &) {};
};

} // namespace LocalCloud
