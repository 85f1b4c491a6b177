#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LocalCloud {

// Per-workspace agents, hosts with their last presence, and the host command queue. Reach it
// as state.area<Roster>(). The routes record each row they change (`changed`); a workspace
// handed out as it is (`workspaces[id]`, as tests seed it) is listed whole at the next save.
struct Roster
{
    static inline const QString keptAs = QStringLiteral("roster");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept() { workspaces.forget(); }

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
        // Members put over the row the routes answer with, as given: the tests' hook for a
        // command no route writes (a badly typed one); of its run only.
        QJsonObject writtenOver = {};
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

    // The kinds of row: an agent's by its agent id, a host's and a command's by their ids.
    static inline const QString agentRow = QStringLiteral("agent");
    static inline const QString hostRow = QStringLiteral("host");
    static inline const QString commandRow = QStringLiteral("command");
    // The place of the agent with that agent id in the workspace's list, or -1: found at once
    // (an agent added last is indexed as it is added, `agentAdded`).
    qsizetype agentPlace(const QString &workspaceId, const QString &agentId) const;
    void agentAdded(const QString &workspaceId);
    // A workspace's commands found without walking them all, each read as it stands: the place
    // of the one of that id (-1: none), the places of a host's in their order, and of those
    // requested or acked in their order (one that moved on is dropped as it is met; one moved
    // back to either is told with `commandReopened`).
    // The place of the host of that id (-1: none).
    qsizetype hostPlace(const QString &workspaceId, const QString &hostId) const;
    qsizetype commandPlace(const QString &workspaceId, const QString &commandId) const;
    QList<qsizetype> hostCommands(const QString &workspaceId, const QString &hostId) const;
    QList<qsizetype> openCommands(const QString &workspaceId) const;
    void commandReopened(const QString &workspaceId, qsizetype place) const;
    // The row of that kind and id in a workspace changed (or went); `added`: at the end of its
    // list.
    void changed(const QString &kind, const QString &workspaceId, const QString &id,
                 bool added = false)
    {
        if (added)
            m_changes.appended({kind, workspaceId, id});
        else
            m_changes.touch({kind, workspaceId, id});
    }

private:
    ChangedRows m_changes;
    struct AgentIndex
    {
        quint64 revision = 0;
        qsizetype size = -1;
        QHash<QString, qsizetype> places;
    };
    const AgentIndex &agentIndex(const QString &workspaceId) const;
    mutable QHash<QString, AgentIndex> m_agentIndex;
    // Each made again when the workspace is handed out as it is; hosts and commands added last
    // are indexed as they are met.
    struct HostIndex
    {
        quint64 revision = 0;
        qsizetype size = -1;
        QHash<QString, qsizetype> places;
    };
    mutable QHash<QString, HostIndex> m_hostIndex;
    struct CommandIndex
    {
        quint64 revision = 0;
        qsizetype size = -1;
        QHash<QString, qsizetype> places;
        QHash<QString, QList<qsizetype>> byHost;
        QList<qsizetype> open;
    };
    CommandIndex &commandIndex(const QString &workspaceId) const;
    mutable QHash<QString, CommandIndex> m_commandIndex;

public:
    KeptScopes<Workspace> workspaces {m_changes, {agentRow, hostRow, commandRow}};

    // The rows a real workspace holds beside its agents: "human", "all" and a row left without
    // a kind. Agent lists skip them.
    static QList<QJsonObject> serverRows(const QString &createdAt);
};

} // namespace LocalCloud
