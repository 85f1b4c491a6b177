// The workspace's discussions and direct-message channels as the stand-in keeps them, for its
// routes and for tests that store rows the routes would not write.
#pragma once

#include "kept_rows.h"
#include "listed_rows.h"
#include "state_keeping.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace LocalCloud {

// A direct-message channel and how far the person has read it.
struct Channel
{
    QJsonObject row; // without unread_count, worked out on every read
    QString partnerAgentId;
    qint64 readThrough = 0;
};

// Per workspace, its discussions and its channels in creation order, kept as rows {"discussion",
// workspace, id} and {"channel", workspace, id} that are read from the state file when asked for
// (`ListedRows`): a page of a list, a discussion by its name, a channel by its partner, none of
// them whole at the start. Reach it as state.area<Discussions>().
struct Discussions
{
    static inline const QString keptAs = QStringLiteral("discussions");
    // The members of a row's value the file finds rows by.
    static inline const QString nameMember = QStringLiteral("name");
    static inline const QString partnerMember = QStringLiteral("partner_agent_id");
    static QStringList indexedMembers() { return {nameMember, partnerMember}; }

    void startKeeping()
    {
        rows.startKeeping();
        channelRows.startKeeping();
    }
    void keptIn(StateFile &file)
    {
        rows.keptIn(file);
        channelRows.keptIn(file);
    }
    void leavingFile()
    {
        rows.leavingFile();
        channelRows.leavingFile();
    }
    // Nothing is taken from rows read whole: a row is read when asked for.
    void restore(const KeptRows &) { }
    KeptChanges unsavedChanges() const
    {
        KeptChanges changes;
        rows.addUnsavedChanges(changes);
        channelRows.addUnsavedChanges(changes);
        return changes;
    }
    void changesSaved()
    {
        rows.changesSaved();
        channelRows.changesSaved();
    }
    void forgetKept()
    {
        rows.forgetKept();
        channelRows.forgetKept();
    }

    // The ids of a workspace's discussions of that name.
    QStringList named(const QString &workspaceId, const QString &name) const
    {
        QStringList ids;
        for (const ListedRows::Record &record : rows.withMember(workspaceId, nameMember, name))
            ids.append(record.id);
        return ids;
    }
    void add(const QString &workspaceId, const QJsonObject &row)
    {
        rows.append(workspaceId, row.value(QStringLiteral("id")).toString(), row);
    }
    // The discussion renamed, or none.
    std::optional<QJsonObject> rename(const QString &workspaceId, const QString &id,
                                      const QString &name, const QString &at)
    {
        std::optional<QJsonObject> row = rows.find(workspaceId, id);
        if (!row)
            return std::nullopt;
        row->insert(QStringLiteral("name"), name);
        row->insert(QStringLiteral("updated_at"), at);
        rows.replace(workspaceId, id, *row);
        return row;
    }
    bool remove(const QString &workspaceId, const QString &id)
    {
        return rows.remove(workspaceId, id);
    }

    // The workspace's channel of that id, or of that partner (the first opened), or none.
    std::optional<Channel> channel(const QString &workspaceId, const QString &id) const
    {
        const std::optional<QJsonObject> kept = channelRows.find(workspaceId, id);
        return kept ? std::optional<Channel>(channelOf(*kept)) : std::nullopt;
    }
    std::optional<Channel> channelWith(const QString &workspaceId, const QString &partner) const
    {
        const QList<ListedRows::Record> found
            = channelRows.withMember(workspaceId, partnerMember, partner);
        return found.isEmpty() ? std::nullopt : std::optional<Channel>(channelOf(found[0].value));
    }
    // Up to `limit` of the workspace's channels from the `offset`th on; `more`: whether others
    // follow.
    QList<Channel> channels(const QString &workspaceId, qsizetype offset, qsizetype limit,
                            bool *more = nullptr) const
    {
        QList<Channel> listed;
        for (const ListedRows::Record &record : channelRows.page(workspaceId, offset, limit, more))
            listed.append(channelOf(record.value));
        return listed;
    }
    // Added last, or changed where it is (how far it was read).
    void addChannel(const QString &workspaceId, const Channel &channel)
    {
        channelRows.append(workspaceId, idOf(channel), keptOf(channel));
    }
    void channelChanged(const QString &workspaceId, const Channel &channel)
    {
        channelRows.replace(workspaceId, idOf(channel), keptOf(channel));
    }

    ListedRows rows {keptAs, QStringLiteral("discussion")};
    ListedRows channelRows {keptAs, QStringLiteral("channel")};

private:
    static QString idOf(const Channel &channel)
    {
        return channel.row.value(QStringLiteral("id")).toString();
    }
    static QJsonObject keptOf(const Channel &channel)
    {
        return {{QStringLiteral("row"), channel.row},
                {partnerMember, channel.partnerAgentId},
                {QStringLiteral("read_through"), channel.readThrough}};
    }
    static Channel channelOf(const QJsonObject &kept)
    {
        return {kept.value(QStringLiteral("row")).toObject(), kept.value(partnerMember).toString(),
                kept.value(QStringLiteral("read_through")).toInteger()};
    }
};

} // namespace LocalCloud
