// The roster: agents with presence-derived status, roles, presence reports with conflicts,
// hosts and host commands.
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "roster.h"
#include "routes.h"

#include <algorithm>

namespace LocalCloud {

namespace {

using Host = Roster::Host;

// Online is worked out from the last report and not stored, so a host that stops reporting goes
// offline without any further step. The bound is strict: were the window 90 seconds, a host heard
// 89 seconds ago would be online and one heard 90 seconds ago would not.
bool isOnline(const Host &host, const QDateTime &now)
{
    return host.lastSeen.secsTo(now) < Roster::presenceWindowSeconds;
}

// Gives the online host that lists the agent and was heard from last, or null if there is none. On
// equal times the earlier host in the list stays, because a later one has to be strictly newer.
// The pointer leads into roster.hosts and holds only until that list changes.
const Host *hostRunning(const Roster::Workspace &roster, const QString &agentId,
                        const QDateTime &now)
{
    const Host *latest = nullptr;
    for (const Host &host : roster.hosts) {
        if (isOnline(host, now) && host.agentIds.contains(agentId)
            && (!latest || host.lastSeen > latest->lastSeen))
            latest = &host;
    }
    return latest;
}

// Takes the row by value, so the status and host fields added here go into the reply and not into
// the stored roster, where they would soon be out of date.
QJsonObject agentJson(const Roster::Workspace &roster, QJsonObject row, const QDateTime &now)
{
    const QString agentId = row.value(QStringLiteral("agent_id")).toString();
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const Host *host = hostRunning(roster, agentId, now);
    // An agent of this one kind counts as online with no host behind it; any other needs an online
    // host that lists it. The host fields below are added only when there is a host, so a reply
    // can say online and still carry no hosted_by from here.
    const bool online = host || kind == QStringLiteral("tallowin");
    row.insert(QStringLiteral("effective_status"),
               online ? QStringLiteral("online") : QStringLiteral("offline"));
    if (host) {
        row.insert(QStringLiteral("hosted_by"),
                   QJsonObject {{QStringLiteral("host_id"), host->id},
                                {QStringLiteral("name"), host->name},
                                {QStringLiteral("platform"), host->platform}});
        row.insert(QStringLiteral("last_seen_at"), wireTimestamp(host->lastSeen));
    }
    return row;
}

// The form a command has in replies. The host's name is looked up at the time of the reply and
// left out if the host is not in the roster; error is left out when empty. A reader has to treat
// both as optional.
QJsonObject commandJson(const Roster &kept, const QString &workspaceId,
                        const Roster::Command &command)
{
    QJsonObject json {{QStringLiteral("id"), command.id},
                      {QStringLiteral("agent_id"), command.agentId},
                      {QStringLiteral("action"), command.action},
                      {QStringLiteral("status"), command.status},
                      {QStringLiteral("host_id"), command.hostId},
                      {QStringLiteral("created_at"), wireTimestamp(command.createdAt)}};
    const qsizetype host = kept.hostPlace(workspaceId, command.hostId);
    if (host >= 0)
        json.insert(QStringLiteral("host_name"),
                    kept.workspaces.of(workspaceId).hosts.at(host).name);
    if (!command.error.isEmpty())
        json.insert(QStringLiteral("error"), command.error);
    // Has to come last, because insert replaces a key that is already there: a member called
    // status in writtenOver wins over the command's own status in the reply, while the stored
    // field stays as it is.
    for (auto member = command.writtenOver.begin(); member != command.writtenOver.end(); ++member)
        json.insert(member.key(), member.value());
    return json;
}

// A command is marked expired when a route calls this and not at the moment its time runs out, so
// the call belongs before any reading of statuses that must be current. Only a command still
// requested can expire; one that was acked stays open however old it is.
void expireCommands(Roster &kept, const QString &workspaceId, const QDateTime &now)
{
    QList<Roster::Command> &commands = kept.workspaces.held(workspaceId).commands;
    // openCommands returns a copy of the places, so changing statuses inside the loop does not
    // disturb it. The places that expire here leave the index at the next openCommands call.
    for (const qsizetype place : kept.openCommands(workspaceId)) {
        Roster::Command &command = commands[place];
        if (command.status == QStringLiteral("requested")
            && command.createdAt.secsTo(now) >= Roster::commandExpirySeconds) {
            command.status = QStringLiteral("expired");
            kept.changed(Roster::commandRow, workspaceId, command.id);
        }
    }
}

// Appends a command in its first state and records it as a new row. The result is a reference into
// the list, good only until the list next grows, so callers turn it into a reply at once. No index
// call is needed, as commandIndex picks up commands beyond the size it last saw.
Roster::Command &queueCommand(CloudState &state, const QString &workspaceId, const QString &hostId,
                              const QString &agentId, const QString &action, const QDateTime &now)
{
    Roster &kept = state.area<Roster>();
    QList<Roster::Command> &commands = kept.workspaces.held(workspaceId).commands;
    // The values fill the struct by position. Host id and agent id are both text, so swapping them
    // would still compile.
    commands.append({state.newId(QStringLiteral("cmd_")), hostId, agentId, action,
                     QStringLiteral("requested"), QString(), now});
    kept.changed(Roster::commandRow, workspaceId, commands.last().id, true);
    return commands.last();
}

// The handlers for the agent, host and command routes. An instance holds nothing but a reference
// to the server's state, so all routes can share one. A handler edits the roster's lists in place
// and has to name each touched row through changed, agentAdded or queueCommand; the edit alone
// records nothing.
class AgentRoutes
{
public:
    explicit AgentRoutes(LocalCloudServer &server)
        : m_state(server.state())
    { }

    QDateTime now() const { return m_state.now(); }

    Roster &kept() { return m_state.area<Roster>(); }
    // The workspace's roster; what a route changes in it, it records row by row.
    Roster::Workspace &rosterOf(const Workspace &workspace)
    {
        return kept().workspaces.held(workspace.id);
    }

    HttpResponse list(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        // One instant for the whole page. If the time were read for each row, a host could pass
        // the presence window halfway through and two of its agents would show different statuses.
        const QDateTime at = now();
        return pageOfEach(request, roster.agents.size(), [&](qsizetype place) {
            return QJsonValue(agentJson(roster, roster.agents.at(place), at));
        });
    }

    // Adds an agent, or refreshes the row already held under its agent_id. The id is trimmed, so
    // spaces around it do not make a second agent. A missing or unreadable body counts as empty
    // and is refused for lack of an id. Only a new row is answered with 201.
    HttpResponse create(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString agentId = body.value(QStringLiteral("agent_id")).toString().trimmed();
        if (agentId.isEmpty())
            return badRequest(request, QStringLiteral("An agent needs an agent_id."));
        // Announcing an agent again updates its row: casting re-posts seated personas.
        const qsizetype existing = kept().agentPlace(workspace.id, agentId);
        if (existing >= 0) {
            QJsonObject &row = roster.agents[existing];
            // Only text that is not empty overwrites, so announcing an agent again with nothing
            // but its id keeps its model and colour. The row's id and created_at are not in this
            // list and stay as they were first given.
            for (const char *key :
                 {"display_name", "kind", "model", "avatar_color", "reasoning_effort"}) {
                const QString value = body.value(QLatin1String(key)).toString();
                if (!value.isEmpty())
                    row.insert(QLatin1String(key), value);
            }
            kept().changed(Roster::agentRow, workspace.id, agentId);
            return ok(request, agentJson(roster, row, now()));
        }
        // The display name falls back to the agent id when the field is missing or is not text. An
        // empty text is still text and is taken as sent.
        QJsonObject row {{QStringLiteral("id"), m_state.newId(QStringLiteral("agt_"))},
                         {QStringLiteral("agent_id"), agentId},
                         {QStringLiteral("display_name"),
                          body.value(QStringLiteral("display_name")).toString(agentId)},
                         {QStringLiteral("created_at"), m_state.timestamp()}};
        for (const char *key : {"kind", "model", "avatar_color", "reasoning_effort"}) {
            const QString value = body.value(QLatin1String(key)).toString();
            if (!value.isEmpty())
                row.insert(QLatin1String(key), value);
        }
        roster.agents.append(row);
        // Must follow the append, since agentAdded reads the last row of the list. The agentPlace
        // call above has brought the index up to the list's earlier length, which lets the new row
        // be indexed alone.
        kept().agentAdded(workspace.id);
        return ok(request, agentJson(roster, row, now()), {}, 201);
    }

    // Any of the row's fields, by agent id; the updated row.
    HttpResponse update(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const qsizetype index
            = kept().agentPlace(workspace.id, request.param(QStringLiteral("agent")));
        if (index < 0)
            return notFound(request, QStringLiteral("No such agent."));
        const std::optional<QJsonObject> body = request.jsonBody();
        // Refused outright, where create goes on with an empty object: an update from an empty
        // object would change nothing and still be answered like a successful one.
        if (!body)
            return badRequest(request, QStringLiteral("The body must be a JSON object."));
        QJsonObject &row = roster.agents[index];
        for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
            // The two ids stay fixed. The index and the kept rows find this row by agent_id, so a
            // new value would leave it recorded under the old one. Other keys are stored as sent,
            // which means that null is stored as null and does not remove the key.
            if (it.key() == QStringLiteral("id") || it.key() == QStringLiteral("agent_id"))
                continue;
            row.insert(it.key(), it.value());
        }
        kept().changed(Roster::agentRow, workspace.id, request.param(QStringLiteral("agent")));
        return ok(request, agentJson(roster, row, now()));
    }

    // Retires an agent's identity: its roster row goes (found by agent id).
    HttpResponse remove(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const qsizetype index
            = kept().agentPlace(workspace.id, request.param(QStringLiteral("agent")));
        if (index < 0)
            return notFound(request, QStringLiteral("No such agent."));
        // The rows behind this one move up a place, so indexed places are now off. agentIndex
        // notices the changed size and rebuilds at the next lookup. Hosts and commands that name
        // the agent are left alone.
        roster.agents.removeAt(index);
        // The row is already gone at this point, so keepUnder asked for this id finds no place for
        // it and writes no row.
        kept().changed(Roster::agentRow, workspace.id, request.param(QStringLiteral("agent")));
        return ok(request, QJsonObject {{QStringLiteral("deleted"), true}});
    }

    HttpResponse setRoles(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const qsizetype index
            = kept().agentPlace(workspace.id, request.param(QStringLiteral("agent")));
        if (index < 0)
            return notFound(request, QStringLiteral("No such agent."));
        const QJsonValue roles
            = request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("roles"));
        if (!roles.isArray())
            return badRequest(request, QStringLiteral("roles must be a list."));
        // All entries are checked before the row is touched, so one bad entry leaves the old roles
        // in place. An empty list passes and clears them, since the new list replaces the old one
        // as a whole.
        for (const QJsonValue &role : roles.toArray()) {
            if (!role.isString())
                return badRequest(request, QStringLiteral("roles must be a list of text."));
        }
        roster.agents[index].insert(QStringLiteral("roles"), roles);
        kept().changed(Roster::agentRow, workspace.id, request.param(QStringLiteral("agent")));
        return ok(request,
                  QJsonObject {{QStringLiteral("agent_id"),
                                roster.agents[index].value(QStringLiteral("agent_id"))},
                               {QStringLiteral("roles"), roles}});
    }

    // A host reports itself and the agents it runs. The session id decides which host is meant: a
    // known session updates its host and a new one adds a host. The report is complete in itself,
    // so an agent no longer listed stops counting as run by this host. Conflicts go back in the
    // reply's meta and do not keep the report from being stored.
    HttpResponse presence(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString session = body.value(QStringLiteral("host_session_id")).toString();
        const QJsonValue ids = body.value(QStringLiteral("agent_ids"));
        if (session.isEmpty() || !ids.isArray())
            return badRequest(request,
                              QStringLiteral("Presence needs agent_ids and host_session_id."));
        const QJsonObject hostInfo = body.value(QStringLiteral("host")).toObject();
        auto found = std::find_if(roster.hosts.begin(), roster.hosts.end(),
                                  [&](const Host &h) { return h.sessionId == session; });
        const bool added = found == roster.hosts.end();
        if (added) {
            roster.hosts.append(Host {m_state.newId(QStringLiteral("host_")), session});
            // Appending can move the list's storage and make the earlier iterator invalid, so it
            // is taken again from the end.
            found = roster.hosts.end() - 1;
        }
        Host &host = *found;
        kept().changed(Roster::hostRow, workspace.id, host.id, added);
        // Nothing is carried over from the last report: a field the host leaves out becomes empty.
        host.name = hostInfo.value(QStringLiteral("name")).toString();
        host.platform = hostInfo.value(QStringLiteral("platform")).toString();
        host.app = hostInfo.value(QStringLiteral("app")).toString();
        host.launchable = hostInfo.value(QStringLiteral("launchable_agents")).toArray();
        host.agentIds.clear();
        for (const QJsonValue &id : ids.toArray())
            host.agentIds << id.toString();
        host.lastSeen = now();

        QJsonArray rows;
        QJsonArray conflicts;
        for (const QString &agentId : std::as_const(host.agentIds)) {
            rows.append(QJsonObject {{QStringLiteral("agent_id"), agentId},
                                     {QStringLiteral("status"), QStringLiteral("online")}});
            // Stops at the first other online host with the same agent, so a listed id gives at
            // most one conflict even if three hosts claim it. The reporting host is skipped by its
            // session, and a host outside the presence window no longer holds its agents.
            for (const Host &other : std::as_const(roster.hosts)) {
                if (other.sessionId == session || !isOnline(other, now())
                    || !other.agentIds.contains(agentId))
                    continue;
                conflicts.append(
                    QJsonObject {{QStringLiteral("agent_id"), agentId},
                                 {QStringLiteral("held_by_session_id"), other.sessionId},
                                 {QStringLiteral("held_by_host"),
                                  QJsonObject {{QStringLiteral("host_id"), other.id},
                                               {QStringLiteral("name"), other.name}}}});
                break;
            }
        }
        QJsonObject meta;
        if (!conflicts.isEmpty())
            meta.insert(QStringLiteral("presence_conflicts"), conflicts);
        return ok(request, rows, meta);
    }

    // Lists hosts that have gone offline as well and marks them with online set to false. As in
    // list, a single time is used for the whole page.
    HttpResponse hosts(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QDateTime at = now();
        return pageOfEach(request, roster.hosts.size(), [&](qsizetype place) {
            const Host &host = roster.hosts.at(place);
            return QJsonValue(
                QJsonObject {{QStringLiteral("id"), host.id},
                             {QStringLiteral("session_id"), host.sessionId},
                             {QStringLiteral("name"), host.name},
                             {QStringLiteral("platform"), host.platform},
                             {QStringLiteral("app"), host.app},
                             {QStringLiteral("launchable_agents"), host.launchable},
                             {QStringLiteral("last_seen_at"), wireTimestamp(host.lastSeen)},
                             {QStringLiteral("online"), isOnline(host, at)}});
        });
    }

    HttpResponse commands(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QString hostId = request.param(QStringLiteral("host"));
        if (kept().hostPlace(workspace.id, hostId) < 0)
            return notFound(request, QStringLiteral("No such host."));
        // Runs before the page is built, so a request that was not taken in time already shows as
        // expired and no longer appears under pending=1.
        expireCommands(kept(), workspace.id, now());
        const bool pendingOnly
            = request.queryValue(QStringLiteral("pending")) == QStringLiteral("1");
        const QList<qsizetype> places = kept().hostCommands(workspace.id, hostId);
        // The page is built over the host's places and not over the whole command list. The host
        // is compared once more because hostCommands hands out places from the index without
        // checking them against the list. An empty result means that the place has no row for this
        // request.
        return pageOf(request, places.size(), [&](qsizetype at) -> std::optional<QJsonValue> {
            const Roster::Command &command = roster.commands.at(places.at(at));
            if (command.hostId != hostId
                || (pendingOnly && command.status != QStringLiteral("requested")))
                return std::nullopt;
            return commandJson(kept(), workspace.id, command);
        });
    }

    // Queues one of four actions for a host. The host has to be in the roster but may be offline,
    // and the agent id is not looked up. Unlike presenceCommand, it does not first search for an
    // open command that asks for the same thing.
    HttpResponse sendCommand(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QString hostId = request.param(QStringLiteral("host"));
        if (kept().hostPlace(workspace.id, hostId) < 0)
            return notFound(request, QStringLiteral("No such host."));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString agentId = body.value(QStringLiteral("agent_id")).toString();
        const QString action = body.value(QStringLiteral("action")).toString();
        static const QStringList actions = {QStringLiteral("start"), QStringLiteral("stop"),
                                            QStringLiteral("pause"), QStringLiteral("resume")};
        if (agentId.isEmpty() || !actions.contains(action))
            return badRequest(request,
                              QStringLiteral("A command needs an agent_id and an "
                                             "action: start, stop, pause or resume."));
        const Roster::Command &command
            = queueCommand(m_state, workspace.id, hostId, agentId, action, now());
        return ok(request, commandJson(kept(), workspace.id, command), {}, 201);
    }

    HttpResponse commandStatus(const HttpRequest &request, const Caller &,
                               const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QString hostId = request.param(QStringLiteral("host"));
        const QString commandId = request.param(QStringLiteral("command"));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString status = body.value(QStringLiteral("status")).toString();
        static const QStringList statuses
            = {QStringLiteral("acked"), QStringLiteral("completed"), QStringLiteral("failed")};
        // A host can report only these three. The other two statuses are set on this side:
        // requested by queueCommand and expired by expireCommands.
        if (!statuses.contains(status))
            return badRequest(request, QStringLiteral("status is acked, completed or failed."));
        const qsizetype place = kept().commandPlace(workspace.id, commandId);
        // A command that belongs to another host gets the same answer as one that does not exist.
        if (place >= 0 && roster.commands.at(place).hostId == hostId) {
            Roster::Command &command = roster.commands[place];
            command.status = status;
            // Replaced with each report, so a later status sent without an error text clears the
            // text of an earlier failure.
            command.error = body.value(QStringLiteral("error")).toString();
            kept().changed(Roster::commandRow, workspace.id, command.id);
            // An ack can reach a command that was already closed, such as an expired one, whose
            // place openCommands may have dropped from the index. It has to be put back, or the
            // command would not be found as open. The other two statuses need no call, as
            // openCommands drops closed places when it is next read.
            if (status == QStringLiteral("acked"))
                kept().commandReopened(workspace.id, place);
            return ok(request, commandJson(kept(), workspace.id, command));
        }
        return notFound(request, QStringLiteral("No such command."));
    }

    // "online" starts the agent on a host that can launch it; "offline" stops it where it runs.
    HttpResponse presenceCommand(const HttpRequest &request, const Caller &,
                                 const Workspace &workspace)
    {
        Roster::Workspace &roster = rosterOf(workspace);
        const QString agentId = request.param(QStringLiteral("agent"));
        const QString action
            = request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("action")).toString();
        if (action != QStringLiteral("online") && action != QStringLiteral("offline"))
            return badRequest(request, QStringLiteral("action is online or offline."));
        // The pointer stays good to the end of this method because nothing below changes
        // roster.hosts. After the next check it also tells the direction: a host means stop and
        // null means start.
        const Host *running = hostRunning(roster, agentId, now());
        // Tests whether the wish is already met. Asking for online while a host runs the agent, or
        // for offline while none does, queues nothing; the other two combinations go on.
        if ((action == QStringLiteral("online")) == bool(running))
            return ok(request,
                      QJsonObject {{QStringLiteral("no_op"), true},
                                   {QStringLiteral("message"),
                                    running ? QStringLiteral("Already online.")
                                            : QStringLiteral("Already offline.")}});
        QString hostId;
        if (running) {
            hostId = running->id;
        } else {
            // The search does not stop at a match, so the last suitable host in the list is taken:
            // with hosts A, B and C online and the agent launchable on A and C, the start goes to
            // C. If none fits, hostId stays empty.
            for (const Host &host : std::as_const(roster.hosts)) {
                if (!isOnline(host, now()))
                    continue;
                for (const QJsonValue &launchable : host.launchable) {
                    if (launchable.toObject().value(QStringLiteral("agent_id")).toString()
                        == agentId)
                        hostId = host.id;
                }
            }
        }
        // A second ask while the first is still on its way gets that same command back.
        const QString commandAction = running ? QStringLiteral("stop") : QStringLiteral("start");
        // Has to come before the search, or a request past its time limit would still pass as
        // being on its way and would be handed back instead of a new command.
        expireCommands(kept(), workspace.id, now());
        for (const qsizetype place : kept().openCommands(workspace.id)) {
            const Roster::Command &command = roster.commands.at(place);
            if (command.agentId == agentId && command.action == commandAction
                && (command.status == QStringLiteral("requested")
                    || command.status == QStringLiteral("acked"))) {
                QJsonObject row = commandJson(kept(), workspace.id, command);
                row.insert(QStringLiteral("deduplicated"), true);
                return ok(request, row);
            }
        }
        // Comes after the search for an open command, so a repeated start still gets the first
        // command back even if its host has gone offline since. A stop does not depend on the
        // launch lists, as its host id comes from the host that runs the agent.
        if (hostId.isEmpty())
            return failure(request, 409, QStringLiteral("no_host_available"),
                           QStringLiteral("No online host can start this agent."));
        const Roster::Command &command
            = queueCommand(m_state, workspace.id, hostId, agentId, commandAction, now());
        return ok(request, commandJson(kept(), workspace.id, command), {}, 201);
    }

private:
    CloudState &m_state;
};

} // namespace

namespace {

// The stored form of a host. Restore reads the same keys, so a key has to be changed in both
// places. The launch list is called launchable here but launchable_agents in requests and replies.
// Whether the host is online is not stored, because it follows from last_seen.
QJsonObject keptHost(const Host &host)
{
    return {{QStringLiteral("id"), host.id},
            {QStringLiteral("session_id"), host.sessionId},
            {QStringLiteral("name"), host.name},
            {QStringLiteral("platform"), host.platform},
            {QStringLiteral("app"), host.app},
            {QStringLiteral("launchable"), host.launchable},
            {QStringLiteral("agent_ids"), QJsonArray::fromStringList(host.agentIds)},
            {QStringLiteral("last_seen"), keptTime(host.lastSeen)}};
}

// The stored form of a command, read back by restore. writtenOver is not among the keys, so it
// does not come back with a restored command.
QJsonObject keptCommand(const Roster::Command &command)
{
    return {{QStringLiteral("id"), command.id},
            {QStringLiteral("host_id"), command.hostId},
            {QStringLiteral("agent_id"), command.agentId},
            {QStringLiteral("action"), command.action},
            {QStringLiteral("status"), command.status},
            {QStringLiteral("error"), command.error},
            {QStringLiteral("created_at"), keptTime(command.createdAt)}};
}

} // namespace

// Maps agent ids to places in the list. The map is a cache that this const method may refill, and
// it does so in full when the workspace's revision or the number of rows differs from what was
// indexed. An edit that leaves both alike is not noticed here; the check in agentPlace is there
// for that.
const Roster::AgentIndex &Roster::agentIndex(const QString &workspaceId) const
{
    const QList<QJsonObject> &agents = workspaces.of(workspaceId).agents;
    AgentIndex &index = m_agentIndex[workspaceId];
    if (index.revision != workspaces.revision(workspaceId) || index.size != agents.size()) {
        index.places.clear();
        for (qsizetype i = 0; i < agents.size(); ++i) {
            const QString id = agents.at(i).value(QStringLiteral("agent_id")).toString();
            // The first row wins if an id occurs twice: the ids a, b, a give place 0 for a and 1
            // for b.
            if (!index.places.contains(id))
                index.places.insert(id, i);
        }
        index.revision = workspaces.revision(workspaceId);
        index.size = agents.size();
    }
    return index;
}

namespace {

// Completed, failed and expired commands are closed. commandIndex and openCommands both ask here,
// so they cannot differ on what counts as open.
bool isOpen(const QString &status)
{
    return status == QStringLiteral("requested") || status == QStringLiteral("acked");
}

// The place an index gives if its list still holds what it was asked for there (`holds`);
// else the list changed in place under the index, which is made again (`stale`) and asked once
// more.
template<typename Lookup, typename Holds, typename Stale>
qsizetype checkedPlace(const Lookup &lookup, const Holds &holds, const Stale &stale)
{
    // A right answer costs one lookup, a wrong one a rebuild and a second lookup, and -1 comes
    // back if that fails as well. A lookup that finds nothing is also put to holds, which thereby
    // decides whether an unknown id is accepted at once or is worth a rebuild.
    const qsizetype at = lookup();
    if (holds(at))
        return at;
    stale();
    const qsizetype again = lookup();
    return holds(again) ? again : -1;
}

} // namespace

// Finds a host's place through an index that grows with the list. The test rejects -1, so an
// unknown host id is reported as unknown only after the index has been rebuilt once.
qsizetype Roster::hostPlace(const QString &workspaceId, const QString &hostId) const
{
    const QList<Host> &hosts = workspaces.of(workspaceId).hosts;
    const auto holds
        = [&](qsizetype at) { return at >= 0 && at < hosts.size() && hosts.at(at).id == hostId; };
    const auto indexed = [&]() -> const HostIndex & {
        HostIndex &index = m_hostIndex[workspaceId];
        // The index starts again from nothing in three cases: the revision has moved, the size is
        // the -1 set below as a mark for stale, or the list has become shorter, which means that
        // places may have shifted.
        if (index.revision != workspaces.revision(workspaceId) || index.size < 0
            || index.size > hosts.size()) {
            index = HostIndex {};
            index.revision = workspaces.revision(workspaceId);
            index.size = 0;
        }
        // Reads only what was added since the last call: with 3 hosts indexed and 5 in the list,
        // it visits places 3 and 4. An id that is already known keeps its first place.
        for (qsizetype i = index.size; i < hosts.size(); ++i) {
            if (!index.places.contains(hosts.at(i).id))
                index.places.insert(hosts.at(i).id, i);
        }
        index.size = hosts.size();
        return index;
    };
    return checkedPlace([&] { return indexed().places.value(hostId, -1); }, holds,
                        [&] { m_hostIndex[workspaceId].size = -1; });
}

// Keeps three views of the command list: the place by id, the places by host, and the places of
// open commands. Commands are read in list order, so both kinds of place list run upwards. A
// command is read once, when it is new; what happens to its status later is left to openCommands
// and commandReopened.
Roster::CommandIndex &Roster::commandIndex(const QString &workspaceId) const
{
    const QList<Command> &commands = workspaces.of(workspaceId).commands;
    CommandIndex &index = m_commandIndex[workspaceId];
    if (index.revision != workspaces.revision(workspaceId) || index.size < 0
        || index.size > commands.size()) {
        index = CommandIndex {};
        index.revision = workspaces.revision(workspaceId);
        index.size = 0;
    }
    for (qsizetype i = index.size; i < commands.size(); ++i) {
        const Command &command = commands.at(i);
        if (!index.places.contains(command.id))
            index.places.insert(command.id, i);
        index.byHost[command.hostId].append(i);
        if (isOpen(command.status))
            index.open.append(i);
    }
    index.size = commands.size();
    return index;
}

// Works like hostPlace: the place is checked against the list before it is given out, and an
// unknown command id costs one rebuild before the answer is -1.
qsizetype Roster::commandPlace(const QString &workspaceId, const QString &commandId) const
{
    const QList<Command> &commands = workspaces.of(workspaceId).commands;
    const auto holds = [&](qsizetype at) {
        return at >= 0 && at < commands.size() && commands.at(at).id == commandId;
    };
    return checkedPlace([&] { return commandIndex(workspaceId).places.value(commandId, -1); },
                        holds, [&] { m_commandIndex[workspaceId].size = -1; });
}

// Returns a copy, which is empty for a host without commands. The places are not compared with the
// list here, so a caller that needs certainty has to check the host id itself.
QList<qsizetype> Roster::hostCommands(const QString &workspaceId, const QString &hostId) const
{
    return commandIndex(workspaceId).byHost.value(hostId);
}

QList<qsizetype> Roster::openCommands(const QString &workspaceId) const
{
    const QList<Command> &commands = workspaces.of(workspaceId).commands;
    CommandIndex &index = commandIndex(workspaceId);
    // Closed commands are cleared out when the list is read, so code that closes a command need
    // not touch the index. The places are in range because commandIndex has just matched the index
    // to the list's length.
    index.open.removeIf([&](qsizetype at) { return !isOpen(commands.at(at).status); });
    return index.open;
}

// The counterpart to the clearing in openCommands: once a place has been dropped, nothing short of
// a full rebuild would bring it back. Call it when a command that may have been closed is open
// again.
void Roster::commandReopened(const QString &workspaceId, qsizetype place) const
{
    QList<qsizetype> &open = commandIndex(workspaceId).open;
    // Relies on the places being in ascending order, and keeps them so without doubles. With 2, 5
    // and 9 open, place 7 goes in before 9, while place 5 is found and nothing changes.
    const auto at = std::lower_bound(open.begin(), open.end(), place);
    if (at == open.end() || *at != place)
        open.insert(at, place);
}

// Accepts -1 at once, unlike the host and command lookups, so asking for a new agent id, as create
// does for each newcomer, does not force a rebuild. In return, an added row has to reach the index
// through agentAdded or through the changed size.
qsizetype Roster::agentPlace(const QString &workspaceId, const QString &agentId) const
{
    const QList<QJsonObject> &agents = workspaces.of(workspaceId).agents;
    // An agent the index does not know is not looked for again.
    const auto holds = [&](qsizetype at) {
        return at < 0
            || (at < agents.size()
                && agents.at(at).value(QStringLiteral("agent_id")).toString() == agentId);
    };
    return checkedPlace([&] { return agentIndex(workspaceId).places.value(agentId, -1); }, holds,
                        [&] { m_agentIndex[workspaceId].size = -1; });
}

// Call this right after appending a row, as it takes the last row for the new one and needs the
// list not to be empty. If the index was not level with the list before the append, it is left
// alone here, and only the change is recorded.
void Roster::agentAdded(const QString &workspaceId)
{
    const QList<QJsonObject> &agents = workspaces.of(workspaceId).agents;
    AgentIndex &index = m_agentIndex[workspaceId];
    // Known up to the one before: the new one is indexed alone.
    if (index.revision == workspaces.revision(workspaceId) && index.size == agents.size() - 1) {
        const QString id = agents.last().value(QStringLiteral("agent_id")).toString();
        if (!index.places.contains(id))
            index.places.insert(id, agents.size() - 1);
        // Tells agentIndex that the list is covered up to its new length. Without it, the next
        // lookup would see a difference in size and rebuild everything.
        index.size = agents.size();
    }
    changed(agentRow, workspaceId, agents.last().value(QStringLiteral("agent_id")).toString(),
            true);
}

void Roster::keep(KeptRows &rows) const
{
    for (const QString &kind : {agentRow, hostRow, commandRow})
        keepUnder({kind}, rows);
}

// Writes the rows below a prefix of up to three segments: kind, workspace id and row id. The kind
// alone gives the rows of all workspaces, kind and workspace those of one, and all three a single
// row. An id that no longer exists adds nothing, which is how a removed row comes out.
void Roster::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    const QString kind = prefix.value(0);
    // One id among a workspace's rows, or all of them.
    const auto wanted = [&](const QString &id) { return prefix.size() < 3 || prefix[2] == id; };
    for (auto it = workspaces.all().cbegin(); it != workspaces.all().cend(); ++it) {
        if (prefix.size() > 1 && it.key() != prefix[1])
            continue;
        // A single agent is found through the index instead of a walk over the list. Hosts and
        // commands are walked and filtered by wanted even for one id.
        if (kind == agentRow && prefix.size() > 2) {
            if (const qsizetype at = agentPlace(it.key(), prefix[2]); at >= 0)
                rows.append({kind, it.key(), prefix[2]}, it->agents.at(at));
        } else if (kind == agentRow) {
            for (const QJsonObject &agent : it->agents)
                rows.append({kind, it.key(), agent.value(QStringLiteral("agent_id")).toString()},
                            agent);
        } else if (kind == hostRow) {
            for (const Host &host : it->hosts) {
                if (wanted(host.id))
                    rows.append({kind, it.key(), host.id}, keptHost(host));
            }
        } else if (kind == commandRow) {
            for (const Command &command : it->commands) {
                if (wanted(command.id))
                    rows.append({kind, it.key(), command.id}, keptCommand(command));
            }
        }
    }
}

// Rebuilds the lists by appending in the order of the rows, so it expects a roster that does not
// hold them yet. The indexes are not filled here; the first lookup sees that their size differs
// and reads the lists.
void Roster::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        Workspace &workspace = workspaces.held(row.segment(1));
        const QJsonObject &value = row.object;
        const auto text
            = [&value](const char *key) { return value.value(QLatin1String(key)).toString(); };
        if (row.segment(0) == agentRow) {
            // An agent's row is kept as the very object it was stored as, so fields added through
            // update come back too. Hosts and commands are put together from the named keys alone.
            workspace.agents.append(value);
        } else if (row.segment(0) == hostRow) {
            // The values fill the struct by position, so their order has to follow the order of
            // its fields. A missing key gives empty text.
            workspace.hosts.append(Host {text("id"), text("session_id"), text("name"),
                                         text("platform"), text("app"),
                                         value.value(QStringLiteral("launchable")).toArray(),
                                         restoredStrings(value.value(QStringLiteral("agent_ids"))),
                                         restoredTime(value.value(QStringLiteral("last_seen")))});
        } else if (row.segment(0) == commandRow) {
            workspace.commands.append(Command {
                text("id"), text("host_id"), text("agent_id"), text("action"), text("status"),
                text("error"), restoredTime(value.value(QStringLiteral("created_at")))});
        }
    }
}

// Builds three fixed rows that share the creation time passed in. They have the same basic fields
// as a row made by create and leave out model, colour and effort.
QList<QJsonObject> Roster::serverRows(const QString &createdAt)
{
    const auto row
        = [&](const char *id, const char *agentId, const char *name, std::optional<QString> kind) {
              QJsonObject json {{QStringLiteral("id"), QLatin1String(id)},
                                {QStringLiteral("agent_id"), QLatin1String(agentId)},
                                {QStringLiteral("display_name"), QLatin1String(name)},
                                {QStringLiteral("created_at"), createdAt}};
              // The third row passes no kind, and the key is then absent instead of empty.
              // agentJson reads that as empty text, so such an agent is online only while a host
              // runs it.
              if (kind)
                  json.insert(QStringLiteral("kind"), *kind);
              return json;
          };
    return {row("agt_human", "human", "You", QStringLiteral("human")),
            row("agt_all", "all", "Everyone", QStringLiteral("all")),
            row("agt_unkinded", "unkinded", "Unkinded", std::nullopt)};
}

// Connects each path below a workspace with its handler. A part in braces is what the handler
// reads back through request.param, so the names agent, host and command have to be the same on
// both sides.
void registerAgentRoutes(LocalCloudServer &server)
{
    // One shared object serves all the routes, and the shared pointer given to each registration
    // lets it outlive this function.
    auto routes = std::make_shared<AgentRoutes>(server);
    addWorkspaceRoute(server, "GET", QStringLiteral("/agents"), routes, &AgentRoutes::list);
    addWorkspaceRoute(server, "POST", QStringLiteral("/agents"), routes, &AgentRoutes::create,
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "POST", QStringLiteral("/agents/presence"), routes,
                      &AgentRoutes::presence);
    addWorkspaceRoute(server, "PATCH", QStringLiteral("/agents/{agent}"), routes,
                      &AgentRoutes::update);
    addWorkspaceRoute(server, "DELETE", QStringLiteral("/agents/{agent}"), routes,
                      &AgentRoutes::remove);
    addWorkspaceRoute(server, "POST", QStringLiteral("/agents/{agent}/roles"), routes,
                      &AgentRoutes::setRoles, Replays::AcrossRuns);
    addWorkspaceRoute(server, "POST", QStringLiteral("/agents/{agent}/presence-command"), routes,
                      &AgentRoutes::presenceCommand, Replays::AcrossRuns);
    addWorkspaceRoute(server, "GET", QStringLiteral("/hosts"), routes, &AgentRoutes::hosts);
    addWorkspaceRoute(server, "GET", QStringLiteral("/hosts/{host}/commands"), routes,
                      &AgentRoutes::commands);
    addWorkspaceRoute(server, "POST", QStringLiteral("/hosts/{host}/commands"), routes,
                      &AgentRoutes::sendCommand);
    addWorkspaceRoute(server, "POST", QStringLiteral("/hosts/{host}/commands/{command}/status"),
                      routes, &AgentRoutes::commandStatus);
}

} // namespace LocalCloud
