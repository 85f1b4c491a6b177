// Facts, roles, diagnosis, tasks, work-package links, event publishing and permission decisions.
#include "fact_text.h"
#include "realtime_logging.h"
#include "subscription_client.h"
#include "subscription_paths.h"

#include "discussion/permission_decision.h"
#include "realtime/fact_value_reader.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QSet>

using namespace SubscriptionPaths;

// Reads one row of a prefix listing. Only "key" goes through the reader's required check; "value"
// is taken raw from the object because a fact may hold any JSON type.
std::optional<SubscriptionClient::FactRow>
SubscriptionClient::FactRow::fromJson(const QJsonValue &json)
{
    Json::ObjectReader reader(json);
    // QJsonObject::value gives an Undefined value for an absent key, so {"key":"a"} is still a
    // row, and differs from {"key":"a","value":null}, whose value is Null.
    FactRow row {reader.required<QString>(QLatin1String("key")),
                 reader.object().value(QStringLiteral("value"))};
    return reader.finish(std::move(row));
}

// Stores `value` as a JSON string whatever it looks like: "5" is sent as {"value":"5"}, not as the
// number 5, and JSON text is not parsed first.
QCoro::Task<APIResult<void>> SubscriptionClient::putFact(QString workspaceId, QString key,
                                                         QString value)
{
    const QJsonObject body {{QStringLiteral("value"), value}};
    // The key is one escaped segment, so a key with slashes, such as "a/b", stays one fact and
    // does not become a deeper path.
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Put,
        workspacePath(workspaceId, QStringLiteral("/facts/") + TallowinKit::pathSegment(key)),
        body);
    auto reply = co_await m_api.requestData<Json::EmptyRecord>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<APIResult<std::optional<QString>>> SubscriptionClient::readFact(QString workspaceId,
                                                                            QString key)
{
    co_return co_await FactValueReader::read(m_api, workspaceId, key);
}

// Follows the server's cursors from page to page and gathers the rows in the order received. It
// ends in one of three ways: no further cursor (complete), the page cap (a success with
// `truncated` set) or an error. An error on a later page discards the rows already gathered, so a
// caller never gets a partial list without the flag.
QCoro::Task<APIResult<FactListing>> SubscriptionClient::listFacts(QString workspaceId,
                                                                  QString prefix)
{
    const CursorList facts = factList(workspaceId, prefix);
    FactListing listing;
    // Holds the cursors already followed. The first page is asked for without a cursor, so the set
    // starts empty.
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    // Declared outside the loop so that a page size changed by readListPage would hold for the
    // following pages too; factPageSize is passed beside it as the fixed full size.
    int limit = factPageSize;
    for (int page = 0;;) {
        APIResult<ListPage<QList<FactRow>>> reply
            = co_await readListPage<QList<FactRow>>(m_api, facts, cursor, limit, factPageSize);
        if (!reply)
            co_return reply.error();
        for (const FactRow &row : reply->data)
            listing.entries.append({row.key, factText(row.value)});
        const std::optional<QString> next = reply->next;
        // An empty cursor counts as the end, like none at all; following it would ask for a page
        // with "&cursor=" and no key.
        if (!next || next->isEmpty())
            break;
        // A cursor handed out before would list the same pages again, without end.
        if (seenCursors.contains(*next))
            co_return APIError::server(QStringLiteral("cursor_cycle"),
                                       QStringLiteral("The server listed the same page twice."));
        // Counts a page only when another one follows it. A listing that ends exactly on page 40
        // is therefore complete, and one whose 40th page still names a next cursor is truncated,
        // after at most 10000 rows if pages keep to 250. The cycle test comes first, so a repeated
        // cursor on that page is reported as an error and not as a long listing.
        if (++page >= maxFactPages) {
            qCWarning(lcRealtime) << "[facts] the listing of" << prefix << "stops at"
                                  << maxFactPages << "pages; more remain";
            listing.truncated = true;
            break;
        }
        // Recorded just before it is followed. With next cursors k1, k2, k1 the third reply finds
        // k1 in the set and the loop stops with the error above.
        seenCursors.insert(*next);
        cursor = next;
    }
    co_return listing;
}

// Describes the listing without sending anything: the returned object builds a request for each
// page from the cursor and the page size it is given.
CursorList SubscriptionClient::factList(const QString &workspaceId, const QString &prefix)
{
    // Ends in "&limit=" because the size can differ from page to page, while the workspace and
    // prefix stay fixed. For prefix "role" and size 250 the query is "prefix=role&limit=250".
    const QString base = workspacePath(workspaceId, QStringLiteral("/facts?prefix="))
        + TallowinKit::percentEncoded(prefix) + QStringLiteral("&limit=");
    // The cursor is the last key of a page: nothing says the key after it.
    return {[base](const std::optional<QString> &cursor, int limit) {
                QString path = base + QString::number(limit);
                // The first page has no cursor parameter. A later one adds it in encoded form,
                // because a key may contain "&" or "=", which would otherwise break up the query.
                if (cursor)
                    path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(path);
            },
            CursorList::Next::MetaCursor};
}

// Sends the list as a whole in one request. An empty list goes out as "roles": [], not as an
// absent key.
QCoro::Task<APIResult<void>> SubscriptionClient::setRoles(QString workspaceId, QString agentId,
                                                          QStringList roles)
{
    const QJsonObject body {{QStringLiteral("roles"), QJsonArray::fromStringList(roles)}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/agents/") + TallowinKit::pathSegment(agentId)
                          + QStringLiteral("/roles")),
        body);
    auto reply = co_await m_api.requestData<Json::EmptyRecord>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Both filters are optional and independent; with neither, the body is an empty object. The
// `agentId` parameter travels under the key "agent", not "agent_id" as in sendHostCommand.
QCoro::Task<APIResult<DiagnoseSummary>> SubscriptionClient::diagnose(QString workspaceId,
                                                                     std::optional<QString> scope,
                                                                     std::optional<QString> agentId)
{
    QJsonObject body;
    if (hasText(scope))
        body.insert(QStringLiteral("scope"), *scope);
    if (hasText(agentId))
        body.insert(QStringLiteral("agent"), *agentId);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/diagnose")), body);
    co_return co_await m_api.requestData<DiagnoseSummary>(request);
}

// Creates a task and returns the id from the reply. The result is optional inside the APIResult,
// so a caller checks for an error first and then for an id.
QCoro::Task<APIResult<std::optional<QString>>>
SubscriptionClient::createTask(QString workspaceId, QString title, std::optional<QString> summary)
{
    // A summary that is absent, empty or blank is replaced by the title, so the request always has
    // the key: title "Fix login" with summary "  " sends "Fix login" twice. The title itself is
    // not trimmed.
    const QString trimmed = summary.value_or(QString()).trimmed();
    const QJsonObject body {{QStringLiteral("title"), title},
                            {QStringLiteral("summary"), trimmed.isEmpty() ? title : trimmed}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/tasks")), body);
    auto reply = co_await m_api.requestData<CreatedId>(request);
    if (!reply)
        co_return reply.error();
    co_return reply->id;
}

// The work package is named in the path, the object to link and the kind of link in the body;
// swapping the two ids would still make a well-formed request.
QCoro::Task<APIResult<void>> SubscriptionClient::attachToWorkPackage(QString workspaceId,
                                                                     QString workPackageId,
                                                                     QString targetObjectId,
                                                                     QString edgeType)
{
    const QJsonObject body {{QStringLiteral("target_object_id"), targetObjectId},
                            {QStringLiteral("edge_type"), edgeType}};
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        workspacePath(workspaceId,
                      QStringLiteral("/work-packages/") + TallowinKit::pathSegment(workPackageId)
                          + QStringLiteral("/attach")),
        body);
    auto reply = co_await m_api.requestData<Json::EmptyRecord>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Posts an event with a text and free extra fields. Unlike publishEvent, it sends no sender or
// host session.
QCoro::Task<APIResult<std::optional<QString>>>
SubscriptionClient::publishPayload(QString workspaceId, QString topic, QString type, QString text,
                                   std::optional<QString> subjectObjectId,
                                   QJsonObject payloadFields)
{
    // `text` goes in first and the loop skips names already present, so extra fields cannot
    // replace it: text "hi" with fields {"text":"x","lang":"en"} gives {"text":"hi","lang":"en"}.
    QJsonObject payload {{QStringLiteral("text"), text}};
    for (auto field = payloadFields.constBegin(); field != payloadFields.constEnd(); ++field) {
        if (!payload.contains(field.key()))
            payload.insert(field.key(), field.value());
    }
    QJsonObject body {{QStringLiteral("topic"), topic},
                      {QStringLiteral("type"), type},
                      {QStringLiteral("payload"), payload}};
    if (hasText(subjectObjectId))
        body.insert(QStringLiteral("subject_object_id"), *subjectObjectId);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/events")), body);
    auto reply = co_await m_api.requestData<CreatedId>(request);
    if (!reply)
        co_return reply.error();
    co_return reply->id;
}

// Posts to the same endpoint as publishPayload, but on behalf of an agent and with mentions,
// attachments and a parent event. Those three are left out when empty, while the sender and host
// session ids are sent even if they are empty strings.
QCoro::Task<APIResult<std::optional<QString>>> SubscriptionClient::publishEvent(QString workspaceId,
                                                                                EventPost post)
{
    QJsonObject payload {{QStringLiteral("text"), post.text}};
    if (!post.mentions.isEmpty())
        payload.insert(QStringLiteral("mentions"), QJsonArray::fromStringList(post.mentions));
    if (!post.attachments.isEmpty()) {
        QJsonArray attachments;
        for (const ArtifactRef &attachment : post.attachments)
            attachments.append(attachment.payloadObject());
        payload.insert(QStringLiteral("attachments"), attachments);
    }
    // Has to come after the typed parts, which win over a free field of the same name. A part that
    // was left out reserves nothing: with no mentions in the post, a payload field called
    // "mentions" is sent.
    for (const auto &[name, value] : post.payloadFields) {
        if (!payload.contains(name))
            payload.insert(name, value);
    }
    QJsonObject body {{QStringLiteral("topic"), post.topic},
                      {QStringLiteral("type"), post.type},
                      {QStringLiteral("payload"), payload},
                      {QStringLiteral("on_behalf_of"), post.senderAgentId},
                      {QStringLiteral("host_session_id"), post.hostSessionId}};
    // The parent and subject belong to the event, not its payload, so they go in `body`; a payload
    // field of the same name would not set them.
    if (hasText(post.parentEventId))
        body.insert(QStringLiteral("parent_id"), *post.parentEventId);
    if (hasText(post.subjectObjectId))
        body.insert(QStringLiteral("subject_object_id"), *post.subjectObjectId);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId, QStringLiteral("/events")), body);
    auto reply = co_await m_api.requestData<CreatedId>(request);
    if (!reply)
        co_return reply.error();
    co_return reply->id;
}

QCoro::Task<APIResult<void>>
SubscriptionClient::decidePermission(QString workspaceId, QString requestId, QString decision)
{
    // The decide endpoint's one request and reading, shared with the conversation model: any
    // 2xx is recorded, whether or not its reply decodes (failing on it would make the caller
    // retry into "already_decided").
    const std::optional<QString> reason;
    const PermissionDecisionResult result
        = co_await sendPermissionDecision(m_api, workspaceId, requestId, decision, reason);
    // Outcomes other than Recorded are all turned into the error they carry. The dereference
    // relies on sendPermissionDecision setting `error` for each of them, so a new outcome there
    // needs one too.
    if (result.outcome != PermissionDecisionOutcome::Recorded)
        co_return *result.error;
    co_return {};
}
