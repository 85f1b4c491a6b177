// The workspace's discussions and direct messages (their messages are events whose subject is
// the discussion or the channel).
#include "cloud_state.h"
#include "discussions.h"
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
    const QList<QJsonObject> &rows = state.area<Discussions>().rows.list(workspace.id);
    return pageOfEach(request, rows.size(),
                      [&rows](qsizetype place) { return QJsonValue(rows.at(place)); });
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
    state.area<EventLog>().removeAbout(workspace.id, {id});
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
    const QList<Channel> channels = state.area<Discussions>().channels.value(workspace.id);
    return pageOfEach(request, channels.size(), [&](qsizetype place) {
        return QJsonValue(channelJson(state, workspace.id, channels.at(place)));
    });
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
    return state.area<EventLog>().removeAbout(workspaceId, subjects);
}

} // namespace

void registerDiscussionRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/discussions"), listDiscussions);
    addWorkspaceRoute(server, "POST", QStringLiteral("/discussions"), createDiscussion, {},
                      Replays::AcrossRuns);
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
