/*
 * Turns subscription, presence and host-command operations into HTTP requests and hands their
 * outcome back as an APIResult. A write builds a JSON body and a path under the workspace, awaits
 * m_api, then drops the acknowledgement and passes on just success or the error. The two list
 * operations instead describe a paged read and leave the page loop to readFirstRecords. Nothing is
 * remembered between calls: neither a registration nor a committed cursor is stored here, so the
 * caller keeps the subscriber, topic and cursor and passes them in again. The parameters are taken
 * by value because a coroutine's frame keeps its own copies across each co_await, where references
 * could dangle.
 */
#include "subscription_client.h"
#include "subscription_paths.h"

#include "subscriber_name.h"

#include "tallowin_kit/url_encoding.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QUrlQuery>

using namespace SubscriptionPaths;

QString SubscriptionClient::localHostName()
{
    return QHostInfo::localHostName();
}

// Keeps a reference to `api`, which therefore has to outlive this object and any of its coroutines
// still waiting.
SubscriptionClient::SubscriptionClient(APIClient &api, std::function<QString()> hostName)
    : m_api(api)
{
    // Assigned in the body, after the member's own initializer has set localHostName; in the
    // initializer list it would replace that default instead of being assigned over it.
    m_hostName = std::move(hostName);
}

QCoro::Task<APIResult<void>> SubscriptionClient::registerSubscriber(QString workspaceId,
                                                                    QString subscriber,
                                                                    std::optional<QString> topic)
{
    QJsonObject body {{QStringLiteral("subscriber"), subscriber}};
    // Without a topic the key is left out of the body, not sent as null or an empty string. The
    // test also guards the dereference of the optional.
    if (hasText(topic))
        body.insert(QStringLiteral("topic"), *topic);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/subscriptions")), body);
    auto reply = co_await m_api.requestData<SubAck>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Returns the page as decoded, or the API's error, and commits nothing itself: the position moves
// through a separate `commit`, so a caller can handle a page before it acknowledges it.
QCoro::Task<APIResult<SubscriptionPage>> SubscriptionClient::poll(QString workspaceId,
                                                                  QString subscriber,
                                                                  std::optional<QString> topic,
                                                                  int limit)
{
    QString query;
    // The topic part brings its own "&", so `limit` can follow in either case: topic "news" with
    // limit 50 gives "topic=news&limit=50", no topic gives "limit=50".
    if (hasText(topic))
        query = QStringLiteral("topic=") + TallowinKit::percentEncoded(*topic) + u'&';
    query += QStringLiteral("limit=") + QString::number(limit);
    // The subscriber is escaped as one segment, since names hold a colon: "console-native:d1"
    // becomes "console-native%3Ad1". The query is appended afterwards, already encoded, and must
    // not go through the segment escaping, which would turn its "=" and "&" into text.
    const APIRequest request = APIRequest::get(
        workspacePath(workspaceId,
                      QStringLiteral("/subscriptions/") + subscriberPathSegment(subscriber)
                          + QStringLiteral("/poll?") + query));
    co_return co_await m_api.requestData<SubscriptionPage>(request);
}

// Sends `cursor` as given, with no check that it came from a poll or lies ahead of an earlier one;
// keeping that order is up to the caller.
QCoro::Task<APIResult<void>> SubscriptionClient::commit(QString workspaceId, QString subscriber,
                                                        std::optional<QString> topic, qint64 cursor)
{
    // not a tool's kind: the paging cursor
    QJsonObject body {{QStringLiteral("cursor"), cursor}};
    if (hasText(topic))
        body.insert(QStringLiteral("topic"), *topic);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/subscriptions/") + subscriberPathSegment(subscriber)
                          + QStringLiteral("/commit")),
        body);
    auto reply = co_await m_api.requestData<SubAck>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Trimming comes before the empty test, so a name of blanks counts as none: " desk " gives "desk",
// "   " gives "This computer".
QString SubscriptionClient::hostDisplayName(const QString &systemName)
{
    const QString trimmed = systemName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("This computer") : trimmed;
}

// Reports the agents of this host session and returns the conflicts the server answers with. A
// conflict is not an error: the result is a success with a filled list, so callers have to look at
// the list too.
QCoro::Task<APIResult<QList<PresenceConflict>>>
SubscriptionClient::syncPresence(QString workspaceId, QStringList agentIds, QString hostSessionId,
                                 QList<AgentUsageSnapshot> usage,
                                 QList<LaunchableAgentPayload> launchable)
{
    QJsonArray launchableJson;
    for (const LaunchableAgentPayload &agent : launchable)
        launchableJson.append(agent.toJson());
    // m_hostName runs anew for each sync, so a changed computer name shows in the next report.
    // With no launchable agents the host object still carries "launchable_agents" as an empty
    // array.
    QJsonObject body {{QStringLiteral("agent_ids"), QJsonArray::fromStringList(agentIds)},
                      {QStringLiteral("host_session_id"), hostSessionId},
                      {QStringLiteral("host"),
                       QJsonObject {{QStringLiteral("name"), hostDisplayName(m_hostName())},
                                    {QStringLiteral("platform"), platformWord},
                                    {QStringLiteral("app"), QStringLiteral("native")},
                                    {QStringLiteral("launchable_agents"), launchableJson}}}};
    // Unlike "launchable_agents", "usage" is left out when there are no readings, so the body
    // never holds an empty usage array.
    if (!usage.isEmpty()) {
        QJsonArray usageJson;
        for (const AgentUsageSnapshot &reading : usage)
            usageJson.append(reading.toJson());
        body.insert(QStringLiteral("usage"), usageJson);
    }
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/agents/presence")), body);
    // Uses `request` with the whole envelope, not `requestData`, because the conflicts are in the
    // envelope's meta; the rows in its data are not used.
    APIResult<APIEnvelope<QList<QJsonObject>>> reply
        = co_await m_api.request<APIEnvelope<QList<QJsonObject>>>(request);
    if (!reply)
        co_return reply.error();
    // A reply whose meta has no conflicts entry reads as an empty list.
    co_return reply->meta.presenceConflicts.value_or(QList<PresenceConflict>());
}

QCoro::Task<APIResult<QList<HostRowDto>>> SubscriptionClient::listHosts(QString workspaceId)
{
    // The named local lives in the coroutine frame until the read has ended, so it stays valid
    // while readFirstRecords is suspended.
    const RecordsReading reading = hostsReading(workspaceId);
    co_return co_await readFirstRecords<QList<HostRowDto>>(m_api, reading);
}

RecordsReading SubscriptionClient::hostsReading(const QString &workspaceId)
{
    // everyRecord sets how much is read and hostsPage only the size of one page: 250 hosts need at
    // least three pages of 100.
    return {positionPaged(workspacePath(workspaceId, QStringLiteral("/hosts"))),
            RecordsReading::everyRecord, hostsPage};
}

RecordsReading SubscriptionClient::pendingCommandsReading(const QString &workspaceId,
                                                          const QString &hostId)
{
    // This path already has a query, "?pending=1", while the hosts path has none; positionPaged
    // has to add its paging to both forms.
    return {positionPaged(workspacePath(workspaceId,
                                        QStringLiteral("/hosts/") + TallowinKit::pathSegment(hostId)
                                            + QStringLiteral("/commands?pending=1"))),
            RecordsReading::everyRecord, hostsPage};
}

QCoro::Task<APIResult<QList<HostCommandDto>>>
SubscriptionClient::pendingHostCommands(QString workspaceId, QString hostId)
{
    const RecordsReading reading = pendingCommandsReading(workspaceId, hostId);
    co_return co_await readFirstRecords<QList<HostCommandDto>>(m_api, reading);
}

// Tells the server how one command went. `status` is sent word for word, without a check against
// known values.
QCoro::Task<APIResult<void>>
SubscriptionClient::reportHostCommandStatus(QString workspaceId, QString hostId, QString commandId,
                                            QString status, std::optional<QString> error)
{
    QJsonObject body {{QStringLiteral("status"), status}};
    if (hasText(error))
        body.insert(QStringLiteral("error"), *error);
    // Both ids are escaped separately: a "/" inside one would otherwise add a path segment and
    // address another endpoint, so "a/b" goes out as "a%2Fb".
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/hosts/") + TallowinKit::pathSegment(hostId)
                          + QStringLiteral("/commands/") + TallowinKit::pathSegment(commandId)
                          + QStringLiteral("/status")),
        body);
    auto reply = co_await m_api.requestData<CommandAck>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Queues nothing locally. Success means the server accepted the request; it does not tell that the
// host has carried out the action.
QCoro::Task<APIResult<void>> SubscriptionClient::sendHostCommand(QString workspaceId,
                                                                 QString hostId, QString agentId,
                                                                 QString action)
{
    const QJsonObject body {{QStringLiteral("agent_id"), agentId},
                            {QStringLiteral("action"), action}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/hosts/") + TallowinKit::pathSegment(hostId)
                          + QStringLiteral("/commands")),
        body);
    auto reply = co_await m_api.requestData<CommandAck>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Names only the agent, in the path, where sendHostCommand names the host in the path and the
// agent in the body. Use that one when the command is meant for a particular host.
QCoro::Task<APIResult<void>>
SubscriptionClient::sendPresenceCommand(QString workspaceId, QString agentId, QString action)
{
    const QJsonObject body {{QStringLiteral("action"), action}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/agents/") + TallowinKit::pathSegment(agentId)
                          + QStringLiteral("/presence-command")),
        body);
    auto reply = co_await m_api.requestData<CommandAck>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}
