// The workspace's discussions and direct messages (their messages are events whose subject is
// the discussion or the channel).
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "roster.h"
#include "routes.h"

#include <QJsonArray>
#include <QSet>

#include <limits>

namespace LocalCloud {

namespace {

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

QString rowIdOf(const QJsonObject &row)
{
    return row.value(QStringLiteral("id")).toString();
}

// Another discussion of the workspace already has the name.
bool nameTaken(CloudState &state, const QString &workspaceId, const QString &name,
               const QString &exceptId = {})
{
    for (const QString &id : state.area<Discussions>().named(workspaceId, name)) {
        if (id != exceptId)
            return true;
    }
    return false;
}

HttpResponse duplicateName(const HttpRequest &request)
{
    return failure(request, 409, QStringLiteral("duplicate_name"),
                   QStringLiteral("A discussion with that name already exists."));
}

HttpResponse listDiscussions(CloudState &state, const HttpRequest &request, const Caller &,
                             const Workspace &workspace)
{
    QJsonArray rows;
    for (const QJsonObject &row : state.area<Discussions>().rows.list(workspace.id))
        rows.append(row);
    return ok(request, rows);
}

HttpResponse createDiscussion(CloudState &state, const HttpRequest &request, const Caller &,
                              const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return badRequest(request, QStringLiteral("A discussion needs a name."));
    if (nameTaken(state, workspace.id, name))
        return duplicateName(request);
    const QString now = state.timestamp();
    QJsonObject row {{QStringLiteral("id"), state.newId(QStringLiteral("disc_"))},
                     {QStringLiteral("workspace_id"), workspace.id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("updated_at"), now}};
    for (const char *key : {"coordinator_agent_id", "purpose"}) {
        const QString value = body.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            row.insert(QLatin1String(key), value);
    }
    state.area<Discussions>().add(workspace.id, row);
    return ok(request, row, {}, 201);
}

HttpResponse renameDiscussion(CloudState &state, const HttpRequest &request, const Caller &,
                              const Workspace &workspace)
{
    const QString name = request.jsonBody()
                             .value_or(QJsonObject())
                             .value(QStringLiteral("name"))
                             .toString()
                             .trimmed();
    if (name.isEmpty())
        return badRequest(request, QStringLiteral("A discussion needs a name."));
    if (nameTaken(state, workspace.id, name, request.param(QStringLiteral("id"))))
        return duplicateName(request);
    if (const QJsonObject *row = state.area<Discussions>().rename(
            workspace.id, request.param(QStringLiteral("id")), name, state.timestamp()))
        return ok(request, *row);
    return notFound(request, QStringLiteral("No such discussion."));
}

HttpResponse removeDiscussion(CloudState &state, const HttpRequest &request, const Caller &,
                              const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    if (!state.area<Discussions>().remove(workspace.id, id))
        return notFound(request, QStringLiteral("No such discussion."));
    // Its messages go with it.
    state.area<EventLog>().removeIf(workspace.id, [&id](const QJsonObject &event) {
        return event.value(QStringLiteral("subject_object_id")).toString() == id;
    });
    return ok(request, QJsonObject {{QStringLiteral("deleted"), true}});
}

// Agent messages in the channel past what the person has read.
qint64 unreadCount(CloudState &state, const QString &workspaceId, const Channel &channel)
{
    qint64 unread = 0;
    EventLog::Filter filter;
    filter.subject = rowIdOf(channel.row);
    // From the newest back to what was read: it costs what is unread.
    state.area<EventLog>().walk(
        workspaceId, filter, std::numeric_limits<qint64>::max(), false,
        [&](const QJsonObject &event) {
            if (event.value(QStringLiteral("seq")).toInteger() <= channel.readThrough)
                return false;
            if (event.value(QStringLiteral("source")).toString() != QStringLiteral("manual"))
                ++unread;
            return true;
        });
    return unread;
}

QJsonObject channelJson(CloudState &state, const QString &workspaceId, const Channel &channel)
{
    QJsonObject row = channel.row;
    row.insert(QStringLiteral("unread_count"), unreadCount(state, workspaceId, channel));
    return row;
}

QString partnerName(CloudState &state, const QString &workspaceId, const QString &agentId)
{
    for (const QJsonObject &agent : state.area<Roster>().workspaces.of(workspaceId).agents) {
        if (agent.value(QStringLiteral("agent_id")).toString() == agentId)
            return agent.value(QStringLiteral("display_name")).toString();
    }
    return agentId;
}

HttpResponse openChannel(CloudState &state, const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace)
{
    const QString partner = request.jsonBody()
                                .value_or(QJsonObject())
                                .value(QStringLiteral("partner_agent_id"))
                                .toString()
                                .trimmed();
    if (partner.isEmpty())
        return badRequest(request, QStringLiteral("partner_agent_id names the agent."));
    QList<Channel> &channels = state.area<Discussions>().channels[workspace.id];
    for (const Channel &channel : std::as_const(channels)) {
        if (channel.partnerAgentId == partner)
            return ok(request, channelJson(state, workspace.id, channel));
    }
    const QString now = state.timestamp();
    Channel channel;
    channel.partnerAgentId = partner;
    channel.row = {
        {QStringLiteral("id"), state.newId(QStringLiteral("dm_"))},
        {QStringLiteral("workspace_id"), workspace.id},
        {QStringLiteral("name"), partnerName(state, workspace.id, partner)},
        {QStringLiteral("participant_ids"),
         QJsonArray {QStringLiteral("user:") + caller.userId, QStringLiteral("agent:") + partner}},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now}};
    channels.append(channel);
    state.area<Discussions>().channelChanged(workspace.id, channel, true);
    return ok(request, channelJson(state, workspace.id, channel), {}, 201);
}

HttpResponse listChannels(CloudState &state, const HttpRequest &request, const Caller &,
                          const Workspace &workspace)
{
    QJsonArray rows;
    for (const Channel &channel : state.area<Discussions>().channels.value(workspace.id))
        rows.append(channelJson(state, workspace.id, channel));
    return ok(request, rows);
}

HttpResponse markRead(CloudState &state, const HttpRequest &request, const Caller &,
                      const Workspace &workspace)
{
    for (Channel &channel : state.area<Discussions>().channels[workspace.id]) {
        if (rowIdOf(channel.row) != request.param(QStringLiteral("id")))
            continue;
        channel.readThrough = state.area<EventLog>().head(workspace.id);
        state.area<Discussions>().channelChanged(workspace.id, channel);
        return ok(request, QJsonObject {{QStringLiteral("read"), true}});
    }
    return notFound(request, QStringLiteral("No such direct message."));
}

// "Reset all discussions": every message of the workspace's discussions and channels.
int clearMessages(CloudState &state, const QString &workspaceId)
{
    QSet<QString> subjects;
    const Discussions &discussions = state.area<Discussions>();
    for (const QJsonObject &row : discussions.rows.list(workspaceId))
        subjects.insert(rowIdOf(row));
    for (const Channel &channel : discussions.channels.value(workspaceId))
        subjects.insert(rowIdOf(channel.row));
    return state.area<EventLog>().removeIf(workspaceId, [&subjects](const QJsonObject &event) {
        return subjects.contains(event.value(QStringLiteral("subject_object_id")).toString());
    });
}

} // namespace

void registerDiscussionRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/discussions"), listDiscussions);
    addWorkspaceRoute(server, "POST", QStringLiteral("/discussions"), createDiscussion);
    addWorkspaceRoute(server, "PATCH", QStringLiteral("/discussions/{id}"), renameDiscussion);
    addWorkspaceRoute(server, "DELETE", QStringLiteral("/discussions/{id}"), removeDiscussion);
    addWorkspaceRoute(server, "GET", QStringLiteral("/direct-messages"), listChannels);
    addWorkspaceRoute(server, "POST", QStringLiteral("/direct-messages"), openChannel);
    addWorkspaceRoute(server, "POST", QStringLiteral("/direct-messages/{id}/read"), markRead);
    CloudState &state = server.state();
    state.discussionResetters.append(
        [&state](const QString &workspaceId) { return clearMessages(state, workspaceId); });
}

} // namespace LocalCloud
