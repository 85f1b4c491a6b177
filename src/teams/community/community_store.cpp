/*
 * Talks to the community endpoints through the API client and keeps the gallery, the user's
 * submissions and the handle as published state. The file-local helpers build paths and bodies,
 * the fromJson functions turn answers into records, and the coroutines put those records into
 * members and emit changed. Since the store can be destroyed during a request, each coroutine that
 * uses it afterwards checks a QPointer first. Failures that are shown to the user end up as a text
 * in m_error.
 */
#include "community_store.h"

#include "api/api_client.h"
#include "foundation/json_decoding.h"
#include "tallowin_kit/url_encoding.h"
#include "teams/personas/id_defaults.h"
#include "teams/personas/recipe_json.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>

namespace {

const QLatin1String galleryResource("api/community/personas");
const QLatin1String mineResource("api/community/personas/mine");
const QLatin1String handleResource("api/me/handle");

// The persona of a record under "recipe", in the persona files' coding.
struct RecipeField
{
    // Gives the shared recipe decoder the fromJson shape the object reader works with, so a recipe
    // is read like any other field.
    AgentRecipe recipe;
    static std::optional<RecipeField> fromJson(const QJsonValue &value)
    {
        std::optional<AgentRecipe> recipe = decodeAgentRecipe(value);
        if (!recipe)
            return std::nullopt;
        return RecipeField {std::move(*recipe)};
    }
};

// A path made of a resource, one card id as a single segment and an action; empty when the id
// cannot stand as a segment.
QString cardPath(const QString &cardId, const QString &action)
{
    // The id comes from a server record, so it is encoded before it joins the path. Card c1 with
    // the action like gives api/community/personas/c1/like.
    const QString segment = TallowinKit::pathSegment(cardId);
    if (segment.isEmpty())
        return {};
    return galleryResource + QLatin1Char('/') + segment + QLatin1Char('/') + action;
}

APIRequest post(const QString &path)
{
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = path;
    return request;
}

// Bodies are built outside the coroutines: GCC refuses braced JSON lists inside them.
APIRequest handleRequest(const QString &handle)
{
    QJsonObject body;
    body.insert(QStringLiteral("handle"), handle);
    return APIRequest::withJson(HTTPMethod::Put, handleResource, body);
}

// Wraps the persona under the same "recipe" key that the records are read from, and posts it to
// the gallery resource itself.
APIRequest publishRequest(const AgentRecipe &persona)
{
    QJsonObject body;
    body.insert(QStringLiteral("recipe"), encodeAgentRecipe(persona));
    return APIRequest::withJson(HTTPMethod::Post, galleryResource, body);
}

} // namespace

std::optional<CommunityStore::Card> CommunityStore::Card::fromJson(const QJsonValue &value)
{
    // The reader hands back plain values, not optionals, so a bad field shows only in what
    // finish() returns. The card must not be used before that.
    Json::ObjectReader reader(value);
    Card card;
    card.id = reader.required<QString>(QLatin1String("id"));
    card.recipe = reader.required<RecipeField>(QLatin1String("recipe")).recipe;
    card.authorHandle = reader.optional<QString>(QLatin1String("authorHandle"));
    card.likeCount = reader.required<int>(QLatin1String("likeCount"));
    card.installCount = reader.required<int>(QLatin1String("installCount"));
    card.likedByMe = reader.required<bool>(QLatin1String("likedByMe"));
    card.status = reader.required<QString>(QLatin1String("status"));
    card.createdAt = reader.required<QString>(QLatin1String("createdAt"));
    return reader.finish(std::move(card));
}

std::optional<CommunityStore::Submission>
CommunityStore::Submission::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Submission submission;
    submission.id = reader.required<QString>(QLatin1String("id"));
    submission.recipe = reader.required<RecipeField>(QLatin1String("recipe")).recipe;
    submission.status = reader.required<QString>(QLatin1String("status"));
    // Optional, unlike the status, so a submission without notes still decodes.
    submission.reviewNotes = reader.optional<QString>(QLatin1String("reviewNotes"));
    submission.likeCount = reader.required<int>(QLatin1String("likeCount"));
    submission.installCount = reader.required<int>(QLatin1String("installCount"));
    submission.createdAt = reader.required<QString>(QLatin1String("createdAt"));
    return reader.finish(std::move(submission));
}

template<typename Element>
std::optional<CommunityStore::ListResponse<Element>>
CommunityStore::ListResponse<Element>::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    ListResponse response {reader.required<QList<Element>>(QLatin1String("personas"))};
    return reader.finish(std::move(response));
}

// The template's fromJson is defined in this source file, so other files can link only to the
// instances made here. A list of another element type needs its own line.
template struct CommunityStore::ListResponse<CommunityStore::Card>;
template struct CommunityStore::ListResponse<CommunityStore::Submission>;

std::optional<CommunityStore::SubmissionPage>
CommunityStore::SubmissionPage::fromJson(const QJsonValue &value)
{
    // Decodes the {"personas": [...]} object first and then keeps just the list, because the paged
    // reading works on a page that is itself a list.
    std::optional<ListResponse<Submission>> page = ListResponse<Submission>::fromJson(value);
    if (!page)
        return std::nullopt;
    return SubmissionPage(std::move(page->personas));
}

RecordsReading CommunityStore::mineReading()
{
    // The client's paths have no leading slash.
    return {positionPaged(mineResource), RecordsReading::everyRecord, minePage};
}

std::optional<CommunityStore::HandleResponse>
CommunityStore::HandleResponse::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    // The handle is optional: an answer without one is a valid answer and clears the held handle,
    // which differs from a failed request.
    HandleResponse response {reader.optional<QString>(QLatin1String("handle"))};
    return reader.finish(std::move(response));
}

std::optional<CommunityStore::PublishResponse>
CommunityStore::PublishResponse::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    PublishResponse response {reader.required<QString>(QLatin1String("id")),
                              reader.required<QString>(QLatin1String("status"))};
    return reader.finish(std::move(response));
}

std::optional<CommunityStore::LikeResponse>
CommunityStore::LikeResponse::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    LikeResponse response {reader.required<bool>(QLatin1String("liked")),
                           reader.required<int>(QLatin1String("likeCount"))};
    return reader.finish(std::move(response));
}

std::optional<CommunityStore::AdoptResponse>
CommunityStore::AdoptResponse::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    AdoptResponse response {reader.required<int>(QLatin1String("installCount"))};
    return reader.finish(std::move(response));
}

QString CommunityStore::galleryPath(const QString &sort)
{
    // Encoding the sort keeps characters such as & or # from changing the rest of the query. The
    // sort "trending" gives api/community/personas?sort=trending.
    return galleryResource + QStringLiteral("?sort=") + TallowinKit::percentEncoded(sort);
}

QString CommunityStore::likePath(const QString &cardId)
{
    return cardPath(cardId, QStringLiteral("like"));
}

QString CommunityStore::adoptPath(const QString &cardId)
{
    return cardPath(cardId, QStringLiteral("adopt"));
}

CommunityStore::CommunityStore(APIClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

// Runs three requests in sequence and publishes each result as it arrives, so the gallery can be
// shown while the rest is still on its way. The sort is taken by value because the coroutine goes
// on after the caller's string may be gone.
QCoro::Task<> CommunityStore::load(QString sort)
{
    QPointer<CommunityStore> self = this;
    m_loading = true;
    Q_EMIT changed();
    // Shared end for the three failure branches. It clears the loading flag along with setting the
    // text, so a view does not stay in its loading state; members filled by earlier steps are left
    // alone.
    const auto failed = [self] {
        if (!self)
            return;
        self->m_error = loadFailedText;
        self->m_loading = false;
        Q_EMIT self->changed();
    };

    const APIRequest galleryRead = APIRequest::get(galleryPath(sort));
    APIResult<ListResponse<Card>> gallery
        = co_await m_api.requestData<ListResponse<Card>>(galleryRead);
    if (!self)
        co_return;
    if (!gallery) {
        failed();
        co_return;
    }
    m_gallery = std::move(gallery.value().personas);
    Q_EMIT changed();

    const RecordsReading mineRead = mineReading();
    // Reads the own submissions through the paging helper, since one answer holds at most 100 of
    // them; the gallery above is a single request.
    APIResult<SubmissionPage> mine = co_await readFirstRecords<SubmissionPage>(m_api, mineRead);
    if (!self)
        co_return;
    if (!mine) {
        failed();
        co_return;
    }
    m_mine = std::move(mine.value());
    Q_EMIT changed();

    const APIRequest handleRead = APIRequest::get(handleResource);
    APIResult<HandleResponse> handle = co_await m_api.requestData<HandleResponse>(handleRead);
    if (!self)
        co_return;
    if (!handle) {
        failed();
        co_return;
    }
    m_handle = handle.value().handle;
    // Cleared only after the last step; the two earlier changed signals still go out with
    // loading() true.
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> CommunityStore::setHandle(QString handle)
{
    QPointer<CommunityStore> self = this;
    const APIRequest sent = handleRequest(handle);
    APIResult<HandleResponse> answer = co_await m_api.requestData<HandleResponse>(sent);
    // With the store gone there is nothing to update, but the caller still learns whether the
    // request succeeded.
    if (!self)
        co_return bool(answer);
    if (!answer) {
        setError(handleFailedText);
        co_return false;
    }
    // Takes the handle from the answer and not from the argument, so the store shows what the
    // server holds.
    m_handle = answer.value().handle;
    m_error.reset();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> CommunityStore::toggleLike(Card card)
{
    const QString path = likePath(card.id);
    // An empty path means the id cannot form a segment. The user gets the same text as for a
    // failed request.
    if (path.isEmpty()) {
        setError(likeFailedText);
        co_return;
    }
    QPointer<CommunityStore> self = this;
    const APIRequest sent = post(path);
    APIResult<LikeResponse> answer = co_await m_api.requestData<LikeResponse>(sent);
    if (!self)
        co_return;
    if (!answer) {
        setError(likeFailedText);
        co_return;
    }
    // The gallery may have been reloaded during the wait, so the card is looked up again by id. If
    // it is no longer listed, nothing changes and no signal goes out. The count is the server's
    // and not a local plus or minus one, which also takes in likes by others.
    for (Card &held : m_gallery) {
        if (held.id != card.id)
            continue;
        held.likeCount = answer.value().likeCount;
        held.likedByMe = answer.value().liked;
        Q_EMIT changed();
        break;
    }
}

// Returns whether the server accepted the submission. The reload that follows does not alter that
// result.
QCoro::Task<bool> CommunityStore::publish(AgentRecipe persona)
{
    QPointer<CommunityStore> self = this;
    const APIRequest sent = publishRequest(persona);
    APIResult<PublishResponse> answer = co_await m_api.requestData<PublishResponse>(sent);
    if (!self)
        co_return bool(answer);
    if (!answer) {
        setError(publishFailedText);
        co_return false;
    }
    co_await load(trendingSort);
    // The submission was accepted before the reload began, so the result stays true even if the
    // store went away meanwhile.
    if (!self)
        co_return true;
    m_error.reset();
    Q_EMIT changed();
    co_return true;
}

namespace {

// Holds only the client: the store may be gone by the time the answer comes.
QCoro::Task<> sendAdoption(APIClient &api, QString path)
{
    // The path is a by-value parameter and so lives in the coroutine's own frame. The client is
    // held by reference and must outlive the request.
    const APIRequest sent = post(path);
    co_await api.requestData<CommunityStore::AdoptResponse>(sent);
}

} // namespace

void CommunityStore::recordAdoption(const Card &card)
{
    const QString path = adoptPath(card.id);
    if (path.isEmpty())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // awaiter. No state changes here, so the card's installCount stays as loaded.
    sendAdoption(m_api, path);
}

AgentRecipe CommunityStore::adoptedCopy(const AgentRecipe &persona,
                                        const QList<AgentRecipe> &existing)
{
    // Ids and names are collected apart because each must be free on its own: a persona may clash
    // by name with one held entry and by id with another, or by just one of them.
    QSet<QString> ids;
    QSet<QString> names;
    for (const AgentRecipe &held : existing) {
        ids.insert(held.id);
        names.insert(held.name);
    }
    // Starts from a full copy, so every field not set below is carried over from the received
    // persona.
    AgentRecipe copy = persona;
    copy.id = uniqueSlug(persona.id, ids);
    copy.name = uniqueDisplayName(persona.name, names);
    copy.origin = AgentRecipe::Origin::User;
    // Another user's team and retirement mean nothing here: the copy is the adopter's own.
    copy.ownerTeamId.reset();
    copy.retired.reset();
    return copy;
}

// Replaces any earlier text and signals at once, so callers need no changed of their own.
void CommunityStore::setError(const QString &text)
{
    m_error = text;
    Q_EMIT changed();
}
