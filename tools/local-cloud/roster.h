#pragma once

#include "kept_rows.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LocalCloud {

// Per-workspace agents, hosts with their last presence, and the host command queue. Reach it
// as state.area<Roster>().
struct Roster
{
    static inline const QString keptAs = QStringLiteral("roster");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    struct Host
    {
        QString id;
        QString sessionId;
        QString name;
        QString platform;
        QString app;
        QJsonArray launchable;
        QStringList agentIds;
        QDateTime lastSeen;
    };
    struct Command
    {
        QString id;
        QString hostId;
        QString agentId;
        QString action;
        QString status; // "requested", "acked", "completed", "failed", "expired"
        QString error;
        QDateTime createdAt;
    };
    struct Workspace
    {
        QList<QJsonObject> agents; // stored rows, without the computed presence members
        QList<Host> hosts;
        QList<Command> commands;
    };

    // How long a presence report keeps its agents online.
    static constexpr qint64 presenceWindowSeconds = 90;
    // How long a requested command waits for its host.
    static constexpr qint64 commandExpirySeconds = 60;

    QHash<QString, Workspace> workspaces;

    // The rows a real workspace holds beside its agents: "human", "all" and a row left without
    // a kind. Agent lists skip them.
    static QList<QJsonObject> serverRows(const QString &createdAt);
};

} // namespace LocalCloud
