/*
 * Loads one object, then its relationships, then a preview of its artifact, and sends edits and
 * deletes for it. State changes go through setters that signal only on a real change. Two counters
 * tell late answers apart: the token numbers requests for the object or its relationships, the
 * generation numbers whole loads and guards the preview. A relationship refresh or a save's reread
 * takes a new token alone, so a preview under way continues. After a wait, a coroutine that goes
 * on to use the view model first checks that it still exists.
 */
#include "object_detail_view_model.h"

#include "api/api_client.h"
#include "memory/artifacts/object_artifact.h"
#include "memory/relationship_service.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonObject>
#include <QPointer>

#include <limits>

namespace {

// The delete's answer; only its decoding counts.
struct Deleted
{
    bool deleted = false;

    static std::optional<Deleted> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader json(value);
        Deleted answer;
        answer.deleted = json.required<bool>(QLatin1String("deleted"));
        return json.finish(std::move(answer));
    }
};

constexpr qint64 contextEdgeLimit = 10;

} // namespace

ObjectDetailViewModel::ObjectDetailViewModel(APIClient &api, QString workspaceId, QString objectId,
                                             Neighbours neighbours, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_objectId(std::move(objectId))
    , m_neighbours(std::move(neighbours))
{ }

void ObjectDetailViewModel::setActionError(std::optional<QString> text)
{
    if (m_actionError == text)
        return;
    m_actionError = std::move(text);
    Q_EMIT actionErrorChanged();
}

QCoro::Task<> ObjectDetailViewModel::load()
{
    // A QPointer turns null when the view model is destroyed, which can happen while the coroutine
    // waits. It is tested before any member is read.
    QPointer<ObjectDetailViewModel> self(this);
    // Both counters move, so answers of an earlier load are dropped. If this load holds token 1
    // and generation 1 and a refresh then takes token 2, the relationships asked for with token 1
    // are dropped, yet generation 1 still stands and the preview follows.
    const qint64 token = ++m_loadToken;
    const qint64 generation = ++m_loadGeneration;
    setPhase({});
    setRelationships({}, {});
    setArtifactPhase({});
    co_await fetchObject(token);
    // Overtaken, or not loaded: nothing more of this load.
    if (!self || generation != m_loadGeneration || m_phase.kind != Phase::Case::Loaded)
        co_return;
    co_await loadRelationships(token);
    if (!self)
        co_return;
    co_await loadArtifactPreview(generation);
}

QCoro::Task<> ObjectDetailViewModel::refreshRelationships()
{
    if (m_phase.kind != Phase::Case::Loaded)
        co_return;
    // The new token makes a relationship answer still on its way stale, so the latest request
    // wins.
    co_await loadRelationships(++m_loadToken);
}

QCoro::Task<> ObjectDetailViewModel::fetchObject(qint64 token)
{
    QPointer<ObjectDetailViewModel> self(this);
    const APIRequest request
        = APIRequest::get(TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects/")
                          + TallowinKit::pathSegment(m_objectId));
    QCoro::Task<APIResult<MemoryObjectDetailDTO>> sent
        = m_api.requestData<MemoryObjectDetailDTO>(request);
    APIResult<MemoryObjectDetailDTO> answer = co_await std::move(sent);
    if (!self || token != m_loadToken)
        co_return;
    if (answer) {
        setPhase(Phase::loaded(std::move(answer).value()));
        co_return;
    }
    // NotFound has a phase of its own. A cancelled request has no text, so the phase stays as it
    // was.
    if (answer.error().kind() == APIError::Kind::NotFound)
        setPhase(Phase::notFound());
    else if (const std::optional<QString> text = loadFailureText(answer.error()))
        setPhase(Phase::failed(*text));
}

QCoro::Task<> ObjectDetailViewModel::loadRelationships(qint64 token)
{
    QPointer<ObjectDetailViewModel> self(this);
    // The service lives in the coroutine's frame, so it lasts until the answer is in.
    RelationshipService service(m_api, m_workspaceId);
    QCoro::Task<APIResult<QList<RelationshipDTO>>> listed = service.list();
    APIResult<QList<RelationshipDTO>> relationships = co_await std::move(listed);
    if (!self || token != m_loadToken)
        co_return;
    // A failed list shows as no relationships; no error is set for it.
    if (!relationships) {
        setRelationships({}, {});
        co_return;
    }
    // The same answer is cut twice: with 25 edges of this object, the groups share 10 while the
    // count says 25.
    QList<RelatedEdge> limited
        = RelatedEdge::edges(m_objectId, relationships.value(), contextEdgeLimit);
    QList<RelatedEdge> all
        = RelatedEdge::edges(m_objectId, relationships.value(), std::numeric_limits<qint64>::max());
    setRelationships(std::move(limited), all);
    QStringList ids;
    for (const RelatedEdge &edge : std::as_const(all))
        ids.append(edge.objectId);
    m_neighbours.prefetchNames(ids);
}

QCoro::Task<> ObjectDetailViewModel::loadArtifactPreview(qint64 generation)
{
    // A newer load owns the preview now.
    if (generation != m_loadGeneration)
        co_return;
    if (m_phase.kind != Phase::Case::Loaded) {
        setArtifactPhase({});
        co_return;
    }
    // This refers into m_phase, which a save's reread can replace during a wait, so it is read
    // only before the co_await below; what is needed later is held in locals.
    const MemoryObjectDetailDTO &object = *m_phase.object;
    const std::optional<ArtifactRef> ref
        = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
    if (!ref) {
        setArtifactPhase({});
        co_return;
    }
    const std::optional<QString> extracted = ObjectArtifact::extractedText(object.content);
    const ObjectArtifact::Presentation presentation
        = ObjectArtifact::presentation(*ref, extracted.has_value());
    if (presentation == ObjectArtifact::Presentation::ExtractedText) {
        setArtifactPhase(ArtifactPhase::textPreview(*extracted, false));
        co_return;
    }
    // Checked before the fetch, so content over the limit is not downloaded just to be refused.
    if (!ObjectArtifact::fitsPreviewLimit(*ref, presentation)) {
        setArtifactPhase(ArtifactPhase::unavailable(
            presentation == ObjectArtifact::Presentation::None ? noPreviewText : tooLargeText));
        co_return;
    }
    QPointer<ObjectDetailViewModel> self(this);
    setArtifactPhase(ArtifactPhase::loading());
    QCoro::Task<std::optional<QByteArray>> fetched = artifactData();
    const std::optional<QByteArray> bytes = co_await std::move(fetched);
    if (!self || generation != m_loadGeneration)
        co_return;
    if (!bytes) {
        setArtifactPhase(ArtifactPhase::unavailable(notLoadedText));
        co_return;
    }
    using ObjectArtifact::Presentation;
    switch (presentation) {
    case Presentation::Image:
        setArtifactPhase(ArtifactPhase::image(*bytes));
        co_return;
    case Presentation::Svg:
        setArtifactPhase(ArtifactPhase::svg(*bytes));
        co_return;
    case Presentation::Html:
        // The decode can give no text, and then the preview is unavailable. Otherwise its second
        // value goes on with the text.
        if (const auto text
            = ObjectArtifact::decodeUTF8Prefix(*bytes, ObjectArtifact::htmlDecodeLimit))
            setArtifactPhase(ArtifactPhase::html(text->first, text->second));
        else
            setArtifactPhase(ArtifactPhase::unavailable(noPreviewText));
        co_return;
    case Presentation::Markdown:
    case Presentation::PlainText:
        if (const auto text
            = ObjectArtifact::decodeUTF8Prefix(*bytes, ObjectArtifact::textDecodeLimit))
            setArtifactPhase(ArtifactPhase::textPreview(text->first, text->second));
        else
            setArtifactPhase(ArtifactPhase::unavailable(noPreviewText));
        co_return;
    case Presentation::ExtractedText:
    case Presentation::None:
        break;
    }
    setArtifactPhase(ArtifactPhase::unavailable(noPreviewText));
}

QCoro::Task<std::optional<QByteArray>> ObjectDetailViewModel::artifactData()
{
    QCoro::Task<APIResult<QByteArray>> fetched
        = m_neighbours.artifactContent(m_workspaceId, m_objectId);
    // No member is used after this wait, so no QPointer is needed. The error is dropped: the
    // caller shows one text for every failure.
    APIResult<QByteArray> bytes = co_await std::move(fetched);
    if (!bytes)
        co_return std::nullopt;
    co_return std::move(bytes).value();
}

QCoro::Task<bool> ObjectDetailViewModel::deleteObject()
{
    QPointer<ObjectDetailViewModel> self(this);
    setIsSaving(true);
    setActionError(std::nullopt);
    // The delete is a patch that sets a flag on the object, not an HTTP DELETE.
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Patch,
        TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects/")
            + TallowinKit::pathSegment(m_objectId),
        QJsonObject {{QStringLiteral("deleted"), true}});
    QCoro::Task<APIResult<Deleted>> sent = m_api.requestData<Deleted>(request);
    const APIResult<Deleted> answer = co_await std::move(sent);
    // False here says only that the view model is gone; the server may have deleted the object.
    if (!self)
        co_return false;
    if (answer) {
        // The phase changes before saving ends, so a listener that sees saving end finds the
        // object already gone.
        setPhase(Phase::notFound());
        setIsSaving(false);
        co_return true;
    }
    setActionError(deleteFailureText(answer.error()));
    setIsSaving(false);
    co_return false;
}

// The arguments are taken by value because the coroutine can outlive its caller's variables.
QCoro::Task<bool> ObjectDetailViewModel::save(QString title, QString body, QDateTime now)
{
    if (m_phase.kind != Phase::Case::Loaded || !m_phase.object)
        co_return false;
    QPointer<ObjectDetailViewModel> self(this);
    const MemoryObjectDetailDTO &object = *m_phase.object;
    // Starting from the stored content keeps its other keys: content with a body and tags gets a
    // new body and keeps its tags. Content that is not an object counts as empty and is replaced
    // by one that holds the body alone.
    QJsonObject content = object.content ? object.content->toJson().toObject() : QJsonObject();
    content.insert(QStringLiteral("body"), body);
    QJsonObject metadata = object.metadata ? object.metadata->toJson().toObject() : QJsonObject();
    // These three keys are overwritten and the rest of the metadata is kept. The verification is
    // replaced whole, so an earlier reason goes; a time of 14:00 at UTC+2 is written as
    // 12:00:00.000Z.
    metadata.insert(QStringLiteral("source"), QStringLiteral("native"));
    metadata.insert(QStringLiteral("confidence"), 1.0);
    metadata.insert(QStringLiteral("verification"),
                    QJsonObject {{QStringLiteral("status"), QStringLiteral("valid")},
                                 {QStringLiteral("at"), now.toUTC().toString(Qt::ISODateWithMs)}});
    setIsSaving(true);
    setActionError(std::nullopt);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Patch,
        TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects/")
            + TallowinKit::pathSegment(m_objectId),
        QJsonObject {{QStringLiteral("title"), title},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("metadata"), metadata}});
    QCoro::Task<APIResult<QByteArray>> sent = m_api.send(request);
    const APIResult<QByteArray> answer = co_await std::move(sent);
    if (!self)
        co_return false;
    if (!answer) {
        setActionError(deleteFailureText(answer.error()));
        setIsSaving(false);
        co_return false;
    }
    // The reply is the bare record: the page reads the whole object again.
    co_await fetchObject(++m_loadToken);
    // The patch has succeeded by now, so the result is true even if the view model is gone or the
    // reread failed.
    if (!self)
        co_return true;
    setIsSaving(false);
    co_return true;
}

std::optional<QString> ObjectDetailViewModel::loadFailureText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in to view this object.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have access to this object.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case APIError::Kind::Server:
        return TallowinKit::TextRules::shownMessage(error.message());
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Reconnect to load this object.");
    case APIError::Kind::Decoding:
        return QStringLiteral("This object's data couldn't be read.");
    // No text for these two: fetchObject gives NotFound its own phase and ignores a cancel, and
    // deleteFailureText words both itself.
    case APIError::Kind::NotFound:
    case APIError::Kind::Cancelled:
        break;
    }
    return std::nullopt;
}

// Serves save as well as delete. Its two own cases come first because loadFailureText has no text
// for them.
QString ObjectDetailViewModel::deleteFailureText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::NotFound:
        return QStringLiteral("This object no longer exists.");
    case APIError::Kind::Cancelled:
        return QStringLiteral("Loading was cancelled.");
    default:
        break;
    }
    return loadFailureText(error).value_or(QStringLiteral("That change couldn't be saved."));
}

bool ObjectDetailViewModel::isTrustRelation(const QString &relationType)
{
    const QString type = relationType.toLower();
    // Stems match several forms of a word: "supersed" finds "supersedes" and "superseded_by".
    for (const char *word : {"contradict", "conflict", "supersed", "deprecat"}) {
        if (type.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

void ObjectDetailViewModel::setRelationships(QList<RelatedEdge> limited, QList<RelatedEdge> all)
{
    QList<ContextGroup> groups = ContextGroup::groups(limited);
    // Trust edges come from the full list, so one past the groups' cap is still among them.
    QList<RelatedEdge> trust;
    for (const RelatedEdge &edge : std::as_const(all)) {
        if (isTrustRelation(edge.relationType))
            trust.append(edge);
    }
    const qint64 count = all.size();
    // One signal covers the four values, and it goes out only when one of them differs; clearing
    // what is already empty is silent.
    if (groups == m_contextGroups && count == m_connectedCount && all == m_relatedEdges
        && trust == m_trustEdges)
        return;
    m_contextGroups = std::move(groups);
    m_connectedCount = count;
    m_relatedEdges = std::move(all);
    m_trustEdges = std::move(trust);
    Q_EMIT relationshipsChanged();
}

void ObjectDetailViewModel::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ObjectDetailViewModel::setArtifactPhase(const ArtifactPhase &phase)
{
    if (m_artifactPhase == phase)
        return;
    m_artifactPhase = phase;
    Q_EMIT artifactPhaseChanged();
}

void ObjectDetailViewModel::setIsSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}
