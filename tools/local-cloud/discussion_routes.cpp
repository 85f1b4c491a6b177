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

// A row without a string id gives an empty string rather than an error.
QString rowIdOf(const QJsonObject &row)
{
    return row.value(QStringLiteral("id")).toString();
}

// Another discussion of the workspace already has the name.
bool nameTaken(CloudState &state, const QString &workspaceId, const QString &name,
               const QString &exceptId = {})
{
    // The lookup goes through the rows' name member, so the names themselves are not read and
    // compared here.
    for (const QString &id : state.area<Discussions>().named(workspaceId, name)) {
        // A rename passes its own id, so giving a discussion the name it already has is no clash.
        // Creation passes none, so a single match is enough to refuse.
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

// The request supplies the start and limit through pageRead. The rows fill the page and report
// through `more` whether others follow.
HttpResponse listDiscussions(CloudState &state, const HttpRequest &request, const Caller &,
                             const Workspace &workspace)
{
    return pageRead(request, [&](qsizetype start, qsizetype limit, bool *more) {
        QJsonArray page;
        for (const ListedRows::Record &record :
             state.area<Discussions>().rows.page(workspace.id, start, limit, more))
            page.append(record.value);
        return page;
    });
}

HttpResponse createDiscussion(CloudState &state, const HttpRequest &request, const Caller &,
                              const Workspace &workspace)
{
    // A body that is no JSON object becomes an empty one, so it ends in the same answer as a
    // missing name.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    // Trimmed before it is tested and stored: "  Plans " is kept as "Plans" and clashes with an
    // existing "Plans", while a name of spaces counts as empty.
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return badRequest(request, QStringLiteral("A discussion needs a name."));
    if (nameTaken(state, workspace.id, name))
        return duplicateName(request);
    // Taken once, so that a new row has equal created_at and updated_at.
    const QString now = state.timestamp();
    QJsonObject row {{QStringLiteral("id"), state.newId(QStringLiteral("disc_"))},
                     {QStringLiteral("workspace_id"), workspace.id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("updated_at"), now}};
    // Optional members are copied when they are non-empty strings. Otherwise the row lacks the
    // member altogether, rather than holding an empty one.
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
    // Asked before the discussion is looked up, so a name in use answers 409 even when the id is
    // unknown.
    if (nameTaken(state, workspace.id, name, request.param(QStringLiteral("id"))))
        return duplicateName(request);
    // The rename finds and replaces the row in one call. An empty result means that no discussion
    // has the id, and nothing was written.
    if (const std::optional<QJsonObject> row = state.area<Discussions>().rename(
            workspace.id, request.param(QStringLiteral("id")), name, state.timestamp()))
        return ok(request, *row);
    return notFound(request, QStringLiteral("No such discussion."));
}

HttpResponse removeDiscussion(CloudState &state, const HttpRequest &request, const Caller &,
                              const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    // The row goes first, and its result decides the rest: an unknown id leaves the event log
    // untouched.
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
    // Messages carry the channel's id as their subject, which is how the log finds them.
    filter.subject = rowIdOf(channel.row);
    // From the newest back to what was read: it costs what is unread.
    state.area<EventLog>().walk(
        workspaceId, filter, std::numeric_limits<qint64>::max(), false,
        [&](const QJsonObject &event) {
            // Seqs fall as the walk goes back, so the first one already read ends it. With
            // readThrough 7 and messages 12 (agent), 10 (manual) and 7 (agent), the count is 1.
            if (event.value(QStringLiteral("seq")).toInteger() <= channel.readThrough)
                return false;
            // A "manual" message is passed over without ending the walk, since unread agent
            // messages may lie before it.
            if (event.value(QStringLiteral("source")).toString() != QStringLiteral("manual"))
                ++unread;
            return true;
        });
    return unread;
}

// Works on a copy of the row, so the count goes into the answer and never into what is kept.
QJsonObject channelJson(CloudState &state, const QString &workspaceId, const Channel &channel)
{
    QJsonObject row = channel.row;
    row.insert(QStringLiteral("unread_count"), unreadCount(state, workspaceId, channel));
    return row;
}

// An agent that is not on the roster goes by its id. The result is written into the channel's row
// when it is opened, and the routes here do not refresh it afterwards.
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
    // Opening is repeatable: a second request for the same partner answers with the channel there
    // is, without the 201, and adds no row.
    if (const std::optional<Channel> open
        = state.area<Discussions>().channelWith(workspace.id, partner))
        return ok(request, channelJson(state, workspace.id, *open));
    const QString now = state.timestamp();
    Channel channel;
    // Kept beside the row as well as within participant_ids, because channelWith searches by this
    // member.
    channel.partnerAgentId = partner;
    // The participants are written with their kind in front: user u1 and agent a1 become "user:u1"
    // and "agent:a1".
    channel.row = {
        {QStringLiteral("id"), state.newId(QStringLiteral("dm_"))},
        {QStringLiteral("workspace_id"), workspace.id},
        {QStringLiteral("name"), partnerName(state, workspace.id, partner)},
        {QStringLiteral("participant_ids"),
         QJsonArray {QStringLiteral("user:") + caller.userId, QStringLiteral("agent:") + partner}},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now}};
    state.area<Discussions>().addChannel(workspace.id, channel);
    return ok(request, channelJson(state, workspace.id, channel), {}, 201);
}

HttpResponse listChannels(CloudState &state, const HttpRequest &request, const Caller &,
                          const Workspace &workspace)
{
    // The unread count is worked out for each channel on the page, so a page costs one walk of the
    // log per channel.
    return pageRead(request, [&](qsizetype start, qsizetype limit, bool *more) {
        QJsonArray page;
        for (const Channel &channel :
             state.area<Discussions>().channels(workspace.id, start, limit, more))
            page.append(channelJson(state, workspace.id, channel));
        return page;
    });
}

HttpResponse markRead(CloudState &state, const HttpRequest &request, const Caller &,
                      const Workspace &workspace)
{
    std::optional<Channel> channel
        = state.area<Discussions>().channel(workspace.id, request.param(QStringLiteral("id")));
    if (!channel)
        return notFound(request, QStringLiteral("No such direct message."));
    // Seqs are shared by the whole workspace, so its head serves as the mark for one channel. If
    // the channel's last message is 12 and the head is 20, the mark becomes 20, and the next
    // message, at 21 or later, counts as unread.
    channel->readThrough = state.area<EventLog>().head(workspace.id);
    // `channel` is a copy made from the kept row, so the new mark is lost unless it is written
    // back.
    state.area<Discussions>().channelChanged(workspace.id, *channel);
    return ok(request, QJsonObject {{QStringLiteral("read"), true}});
}

// "Reset all discussions": every message of the workspace's discussions and channels.
int clearMessages(CloudState &state, const QString &workspaceId)
{
    // The ids are gathered first and handed over in one call, so the log makes one pass and
    // rebuilds its indexes at most once. The discussions and channels themselves stay.
    QSet<QString> subjects;
    const Discussions &discussions = state.area<Discussions>();
    // Both kinds of row serve as subjects of messages, and a set can hold them together.
    for (const ListedRows *rows : {&discussions.rows, &discussions.channelRows}) {
        for (const QString &id : rows->ids(workspaceId))
            subjects.insert(id);
    }
    return state.area<EventLog>().removeAbout(workspaceId, subjects);
}

} // namespace

// Binds the handlers above to paths within a workspace. The {id} in a path is what they read back
// with request.param("id").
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
    // Resetting has no route here: it is left with the state as a callback, which returns how many
    // messages went. The callback refers to the very state that holds it.
    state.discussionResetters.append(
        [&state](const QString &workspaceId) { return clearMessages(state, workspaceId); });
}

} // namespace LocalCloud
