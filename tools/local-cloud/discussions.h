// The workspace's discussions and direct-message channels as the stand-in keeps them, for its
// routes and for tests that store rows the routes would not write.
#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace LocalCloud {

// A direct-message channel and how far the person has read it.
struct Channel
{
    QJsonObject row; // without unread_count, worked out on every read
    QString partnerAgentId;
    qint64 readThrough = 0;
};

// Workspace id -> discussions and channels in creation order, the discussions found by name at
// once. Reach it as state.area<Discussions>().
struct Discussions
{
    static inline const QString keptAs = QStringLiteral("discussions");
    void keep(KeptRows &kept) const
    {
        rows.keep(kept);
        keepUnder({QStringLiteral("channel")}, kept);
    }
    void keepUnder(const QStringList &prefix, KeptRows &kept) const
    {
        if (rows.keepUnder(prefix, kept) || prefix.value(0) != QLatin1String("channel"))
            return;
        for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
            if (prefix.size() > 1 && prefix[1] != it.key())
                continue;
            for (const Channel &channel : *it) {
                const QString id = channel.row.value(QStringLiteral("id")).toString();
                if (prefix.size() < 3 || prefix[2] == id)
                    kept.append({QStringLiteral("channel"), it.key(), id},
                                {{QStringLiteral("row"), channel.row},
                                 {QStringLiteral("partner_agent_id"), channel.partnerAgentId},
                                 {QStringLiteral("read_through"), channel.readThrough}});
            }
        }
    }
    void restore(const KeptRows &kept)
    {
        for (const KeptRows::Row &row : kept.rows()) {
            if (row.segment(0) == QLatin1String("channel"))
                channels[row.segment(1)].append(
                    {row.object.value(QStringLiteral("row")).toObject(),
                     row.object.value(QStringLiteral("partner_agent_id")).toString(),
                     row.object.value(QStringLiteral("read_through")).toInteger()});
            else
                rows.restore(row);
        }
    }
    ChangedRows &changedRows() { return changes; }
    void forgetKept()
    {
        rows.forget();
        channels.clear();
    }
    // The channel's row changed (or was added at the end of its list).
    void channelChanged(const QString &workspaceId, const Channel &channel, bool added = false)
    {
        const QStringList key {QStringLiteral("channel"), workspaceId,
                               channel.row.value(QStringLiteral("id")).toString()};
        if (added)
            changes.appended(key);
        else
            changes.touch(key);
    }
    // The ids of a workspace's discussions of that name: an index the changes below keep, made
    // again after any other change (a list changed as it is).
    QStringList named(const QString &workspaceId, const QString &name) const
    {
        if (m_namedAt != rows.revision()) {
            m_named.clear();
            for (const QString &scope : rows.scopes()) {
                for (const QJsonObject &row : rows.list(scope))
                    m_named[scope][nameOf(row)].append(rowIdOf(row));
            }
            m_namedAt = rows.revision();
        }
        return m_named.value(workspaceId).value(name);
    }
    void add(const QString &workspaceId, const QJsonObject &row)
    {
        const bool indexed = m_namedAt == rows.revision();
        rows.append(workspaceId, row);
        if (indexed) {
            m_named[workspaceId][nameOf(row)].append(rowIdOf(row));
            m_namedAt = rows.revision();
        }
    }
    // The discussion renamed, or null.
    const QJsonObject *rename(const QString &workspaceId, const QString &id, const QString &name,
                              const QString &at)
    {
        const bool indexed = m_namedAt == rows.revision();
        QJsonObject *row = rows.edit(workspaceId, id);
        if (!row)
            return nullptr;
        if (indexed)
            m_named[workspaceId][nameOf(*row)].removeOne(id);
        row->insert(QStringLiteral("name"), name);
        row->insert(QStringLiteral("updated_at"), at);
        if (indexed) {
            m_named[workspaceId][name].append(id);
            m_namedAt = rows.revision();
        }
        return row;
    }
    bool remove(const QString &workspaceId, const QString &id)
    {
        const bool indexed = m_namedAt == rows.revision();
        const QJsonObject *row = rows.find(workspaceId, id);
        const QString name = row ? nameOf(*row) : QString();
        if (!rows.remove(workspaceId, id))
            return false;
        if (indexed) {
            m_named[workspaceId][name].removeOne(id);
            m_namedAt = rows.revision();
        }
        return true;
    }

    ChangedRows changes;
    KeptRecords rows {changes, QStringLiteral("discussion")};
    // What a route changes in a channel it records (channelChanged).
    QHash<QString, QList<Channel>> channels;

private:
    static QString nameOf(const QJsonObject &row)
    {
        return row.value(QStringLiteral("name")).toString();
    }
    static QString rowIdOf(const QJsonObject &row)
    {
        return row.value(QStringLiteral("id")).toString();
    }
    mutable QHash<QString, QHash<QString, QStringList>> m_named;
    mutable quint64 m_namedAt = ~quint64(0);
};

} // namespace LocalCloud
