/*
 * Turns calls on a room's named credentials into JSON requests and the replies back into typed
 * records, with a `RoomCredentialKind` supplying what differs between kinds. Each service call
 * builds its path and request, awaits the API client, then hands the reply to one shared decoder
 * that passes errors on and rejects data it can't read. The kind must stay valid until the reply
 * is decoded, which holds for the two static kinds. Name tidying and error wording belong to the
 * kind and are applied by the caller, not by the service.
 */
#include "rooms/setup/room_credential_service.h"

#include "foundation/json_decoding.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// Counts grapheme clusters, not QChars: an "e" followed by a combining accent has size 2 but
// counts as 1. Each call moves the finder to the next boundary, so "abc" stops at 1, 2 and 3
// before -1 ends the loop, and an empty text gives 0.
int perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The room id is encoded as one segment so that a slash within it can't change the path's depth;
// the collection is appended as it is, since it comes from the kind.
QString credentialsPath(const RoomCredentialKind &kind, const QString &workspaceId,
                        const QString &roomId)
{
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/work-packages/")
        + TallowinKit::pathSegment(roomId) + QLatin1Char('/') + kind.collection;
}

// One record's action under the listing: "<listing>/<id>/<verb>".
QString credentialPath(const RoomCredentialKind &kind, const QString &workspaceId,
                       const QString &roomId, const QString &id, const QString &verb)
{
    return credentialsPath(kind, workspaceId, roomId) + QLatin1Char('/')
        + TallowinKit::pathSegment(id) + QLatin1Char('/') + verb;
}

// A JSON request, the body compact when there is one.
APIRequest credentialRequest(HTTPMethod method, QString path, std::optional<QJsonObject> body = {})
{
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    // Only a creation passes a body; the listing, rotation and revocation leave the request's body
    // as constructed.
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    return request;
}

// The envelope's data as `decode` reads it; a reply it cannot read fails as the API client's
// typed requests do.
template<typename Result, typename Decode>
APIResult<Result> decodedCredentialReply(const APIResult<QJsonValue> &reply, Decode decode)
{
    // An error goes back before `decode` runs, so the decoders only ever see the data of a
    // successful reply.
    if (!reply)
        return reply.error();
    std::optional<Result> result = decode(reply.value());
    if (!result)
        return APIError::decoding();
    return std::move(*result);
}

// All or nothing: one unreadable record fails the whole listing instead of silently leaving a
// credential out. An empty array is a valid reply and gives an empty list.
std::optional<QList<RoomCredentialDTO>> listedCredentials(const QJsonValue &value,
                                                          const RoomCredentialKind &kind)
{
    if (!value.isArray())
        return std::nullopt;
    QList<RoomCredentialDTO> credentials;
    for (const QJsonValue &element : value.toArray()) {
        std::optional<RoomCredentialDTO> credential = RoomCredentialDTO::fromJson(element, kind);
        if (!credential)
            return std::nullopt;
        credentials.append(std::move(*credential));
    }
    return credentials;
}

// The record a revocation's reply carries under the kind's key.
std::optional<RoomCredentialDTO> revokedCredential(const QJsonValue &value,
                                                   const RoomCredentialKind &kind)
{
    Json::ObjectReader reader(value);
    std::optional<RoomCredentialDTO> credential
        = RoomCredentialDTO::fromJson(reader.required<QJsonValue>(kind.recordKey), kind);
    if (!reader.ok() || !credential)
        return std::nullopt;
    return credential;
}

} // namespace

// Built once on first use and kept for the rest of the program, so references to it stay valid in
// services and in calls still waiting. `namesAnAgent` and `guided` stay false, so a webhook's
// record is read without an agent id and its creation without a guide.
const RoomCredentialKind &RoomCredentialKind::incomingWebhooks()
{
    static const RoomCredentialKind kind {
        .collection = QStringLiteral("webhooks"),
        .recordKey = QLatin1String("webhook"),
        .lastActiveKey = QLatin1String("last_accepted_at"),
        .nameLimit = 80,
        .passedThrough
        = {QStringLiteral("webhook_limit"), QStringLiteral("room_inactive"),
           QStringLiteral("not_a_room"), QStringLiteral("workspace_pending_deletion"),
           QStringLiteral("webhook_revoked")},
        .forbidden
        = QStringLiteral("Only a workspace admin or owner can manage incoming webhooks."),
        .listingNotFound
        = QStringLiteral("Incoming webhooks aren't available in this workspace yet."),
        .itemNotFound = QStringLiteral("That webhook or room no longer exists.")};
    return kind;
}

// Sets both flags, so `agent_id` becomes a required key of each record and a creation's optional
// `guide_url` is read. Names may have 60 characters, against 80 for webhooks.
const RoomCredentialKind &RoomCredentialKind::remoteAgents()
{
    static const RoomCredentialKind kind {
        .collection = QStringLiteral("remote-agents"),
        .recordKey = QLatin1String("remote_agent"),
        .lastActiveKey = QLatin1String("last_checked_in_at"),
        .namesAnAgent = true,
        .guided = true,
        .nameLimit = 60,
        .passedThrough
        = {QStringLiteral("remote_agent_limit"), QStringLiteral("room_inactive"),
           QStringLiteral("not_a_room"), QStringLiteral("workspace_pending_deletion"),
           QStringLiteral("remote_agent_revoked")},
        .forbidden = QStringLiteral("Only a workspace admin or owner can manage remote agents."),
        .listingNotFound = QStringLiteral("Remote agents aren't available in this workspace yet."),
        .itemNotFound = QStringLiteral("That remote agent or room no longer exists.")};
    return kind;
}

// The length is checked after collapsing, so spare whitespace doesn't count against the limit: "
// Build   bot " becomes "Build bot", 9 characters.
std::optional<QString> RoomCredentialKind::tidiedName(const QString &name) const
{
    const QString collapsed
        = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
              .join(QLatin1Char(' '));
    if (collapsed.isEmpty() || perceivedLength(collapsed) > nameLimit)
        return std::nullopt;
    return collapsed;
}

// Only codes listed for this kind show the server's own message: "webhook_limit" does so under
// webhooks but would give the generic text under remote agents. Error kinds without a case here
// also end in the generic text.
QString RoomCredentialKind::errorText(const APIError &error, bool listCall) const
{
    switch (error.kind()) {
    case APIError::Kind::Forbidden:
        return forbidden;
    case APIError::Kind::NotFound:
        return listCall ? listingNotFound : itemNotFound;
    case APIError::Kind::Server:
        if (passedThrough.contains(error.code()))
            return error.message();
        break;
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline.");
    default:
        break;
    }
    return QStringLiteral("Something went wrong. Try again.");
}

std::optional<RoomCredentialDTO> RoomCredentialDTO::fromJson(const QJsonValue &value,
                                                             const RoomCredentialKind &kind)
{
    Json::ObjectReader reader(value);
    // `agent_id` is asked for only when the kind names an agent; requiring it of a webhook would
    // fail records that rightly have none.
    RoomCredentialDTO credential {
        .id = reader.required<QString>(QLatin1String("id")),
        .room_id = reader.required<QString>(QLatin1String("room_id")),
        .agent_id = kind.namesAnAgent
            ? std::optional<QString>(reader.required<QString>(QLatin1String("agent_id")))
            : std::nullopt,
        .name = reader.required<QString>(QLatin1String("name")),
        .state = reader.required<QString>(QLatin1String("state")),
        .revoked_reason = reader.optional<QString>(QLatin1String("revoked_reason")),
        .created_at = reader.required<QString>(QLatin1String("created_at")),
        .rotated_at = reader.optional<QString>(QLatin1String("rotated_at")),
        .revoked_at = reader.optional<QString>(QLatin1String("revoked_at")),
        .last_active_at = reader.optional<QString>(kind.lastActiveKey),
        .accepted_count = reader.required<qint64>(QLatin1String("accepted_count")),
        .rejected_count = reader.required<qint64>(QLatin1String("rejected_count"))};
    return reader.finish(std::move(credential));
}

std::optional<RoomCredentialCreatedDTO>
RoomCredentialCreatedDTO::fromJson(const QJsonValue &value, const RoomCredentialKind &kind)
{
    Json::ObjectReader reader(value);
    std::optional<RoomCredentialDTO> credential
        = RoomCredentialDTO::fromJson(reader.required<QJsonValue>(kind.recordKey), kind);
    // An empty record fills the field if the nested one couldn't be read; the check below then
    // returns none, so it never reaches a caller.
    RoomCredentialCreatedDTO created {.credential = credential.value_or(RoomCredentialDTO {}),
                                      .url = reader.required<QString>(QLatin1String("url")),
                                      .guide_url = kind.guided
                                          ? reader.optional<QString>(QLatin1String("guide_url"))
                                          : std::nullopt};
    if (!credential)
        return std::nullopt;
    return reader.finish(std::move(created));
}

// The strings are taken by value because a coroutine can outlive the call that started it;
// references to the caller's strings could dangle after the first suspension.
QCoro::Task<APIResult<QList<RoomCredentialDTO>>> RoomCredentialService::list(QString workspaceId,
                                                                             QString roomId)
{
    APIRequest request
        = credentialRequest(HTTPMethod::Get, credentialsPath(m_kind, workspaceId, roomId));
    // Bound before the wait so that the decoding lambda refers to the kind itself. Naming `m_kind`
    // in the lambda would go through `this`, which may be gone when the reply arrives. The same
    // holds in the calls below.
    const RoomCredentialKind &kind = m_kind;
    const APIResult<QJsonValue> reply = co_await m_api.requestData<QJsonValue>(std::move(request));
    co_return decodedCredentialReply<QList<RoomCredentialDTO>>(
        reply, [&kind](const QJsonValue &value) { return listedCredentials(value, kind); });
}

// Sends the name exactly as given; tidying and the length rule are left to the caller, through
// `tidiedName`.
QCoro::Task<APIResult<RoomCredentialCreatedDTO>>
RoomCredentialService::create(QString workspaceId, QString roomId, QString name)
{
    APIRequest request
        = credentialRequest(HTTPMethod::Post, credentialsPath(m_kind, workspaceId, roomId),
                            QJsonObject {{QStringLiteral("name"), name}});
    const RoomCredentialKind &kind = m_kind;
    const APIResult<QJsonValue> reply = co_await m_api.requestData<QJsonValue>(std::move(request));
    co_return decodedCredentialReply<RoomCredentialCreatedDTO>(
        reply, [&kind](const QJsonValue &value) {
            return RoomCredentialCreatedDTO::fromJson(value, kind);
        });
}

// The reply is read as a creation's is, so the record and its new URL come from the same decoder.
// No body is sent: the path already carries the id and the verb.
QCoro::Task<APIResult<RoomCredentialCreatedDTO>>
RoomCredentialService::rotate(QString workspaceId, QString roomId, QString id)
{
    APIRequest request = credentialRequest(
        HTTPMethod::Post,
        credentialPath(m_kind, workspaceId, roomId, id, QStringLiteral("rotate")));
    const RoomCredentialKind &kind = m_kind;
    const APIResult<QJsonValue> reply = co_await m_api.requestData<QJsonValue>(std::move(request));
    co_return decodedCredentialReply<RoomCredentialCreatedDTO>(
        reply, [&kind](const QJsonValue &value) {
            return RoomCredentialCreatedDTO::fromJson(value, kind);
        });
}

// The reply is read for the record alone, under the kind's key, so the result has no URL.
QCoro::Task<APIResult<RoomCredentialDTO>> RoomCredentialService::revoke(QString workspaceId,
                                                                        QString roomId, QString id)
{
    APIRequest request = credentialRequest(
        HTTPMethod::Post,
        credentialPath(m_kind, workspaceId, roomId, id, QStringLiteral("revoke")));
    const RoomCredentialKind &kind = m_kind;
    const APIResult<QJsonValue> reply = co_await m_api.requestData<QJsonValue>(std::move(request));
    co_return decodedCredentialReply<RoomCredentialDTO>(
        reply, [&kind](const QJsonValue &value) { return revokedCredential(value, kind); });
}

// The result contains the private URL, so it has to be kept as private as the URL itself.
QString remoteAgentHandoffText(const QString &guide, const QString &url)
{
    return QStringLiteral("You are a remote agent in a Dizuri room. First read the "
                          "instructions at ")
        + guide + QStringLiteral(" and follow them. ") + QStringLiteral("Your private endpoint is ")
        + url + QStringLiteral(" — keep it private and never repeat it.");
}

QString remoteAgentGuideURL(const RoomCredentialCreatedDTO &created)
{
    if (created.guide_url && !created.guide_url->isEmpty())
        return *created.guide_url;
    // With a URL of "HOST/api/inbox/abc" the marker is found right after "HOST", and the result is
    // "HOST/api/inbox": whatever follows the marker, here "abc", stays out of the guide's address.
    const QString marker = QStringLiteral("/api/inbox/");
    const qsizetype at = created.url.indexOf(marker);
    if (at < 0)
        return created.url;
    return created.url.left(at) + QStringLiteral("/api/inbox");
}
