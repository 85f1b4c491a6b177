#include "artifact_nav_store.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>
#include <QSet>

ArtifactNavStore::ArtifactNavStore(APIClient &api, QString workspaceId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QString ArtifactNavStore::objectsQuery(const std::optional<QString> &cursor)
{
    QString query = QStringLiteral("type=artifact&limit=") + QString::number(pageSize);
    if (cursor)
        query += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
    return query;
}

std::optional<QString> ArtifactNavStore::nextCursor(const QList<MemoryObjectDTO> &page)
{
    if (page.size() < pageSize)
        return std::nullopt;
    return page.last().id;
}

QList<MemoryObjectDTO> ArtifactNavStore::appendingUnseen(QList<MemoryObjectDTO> held,
                                                         const QList<MemoryObjectDTO> &page)
{
    QSet<QString> seen;
    seen.reserve(held.size() + page.size());
    for (const MemoryObjectDTO &object : std::as_const(held))
        seen.insert(object.id);
    for (const MemoryObjectDTO &object : page) {
        if (seen.contains(object.id))
            continue;
        seen.insert(object.id);
        held.append(object);
    }
    return held;
}

QCoro::Task<> ArtifactNavStore::reload(std::optional<QString> selectedArtifactID)
{
    QPointer<ArtifactNavStore> self(this);
    const qint64 generation = ++m_loadToken;
    setIsLoading(m_groups.isEmpty());
    // Both requests are under way together.
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> artifacts = fetchAllArtifacts();
    QCoro::Task<QList<RelationshipDTO>> relationshipsTask = fetchRelationships();
    const QList<RelationshipDTO> relationships = co_await std::move(relationshipsTask);
    const APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(artifacts);
    if (!self || generation != m_loadToken)
        co_return;
    if (!objects) {
        if (objects.error().kind() == APIError::Kind::Cancelled)
            co_return;
        setIsLoading(false);
        setError(failureText);
        co_return;
    }
    setGroups(ArtifactNav::buildGroups(objects.value(), relationships, selectedArtifactID));
    setError(std::nullopt);
    setIsLoading(false);
}

QCoro::Task<APIResult<QList<MemoryObjectDTO>>> ArtifactNavStore::fetchAllArtifacts()
{
    QPointer<ArtifactNavStore> self(this);
    APIClient &api = m_api;
    const QString base = TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects?");
    QList<MemoryObjectDTO> held;
    std::optional<QString> cursor;
    for (int page = 0; page < pageLimit; ++page) {
        QCoro::Task<APIResult<QList<MemoryObjectDTO>>> sent
            = api.requestData<QList<MemoryObjectDTO>>(APIRequest::get(base + objectsQuery(cursor)));
        const APIResult<QList<MemoryObjectDTO>> answer = co_await std::move(sent);
        if (!self)
            co_return APIError::cancelled();
        if (!answer) {
            if (page == 0)
                co_return answer.error();
            break;
        }
        const qsizetype before = held.size();
        held = appendingUnseen(std::move(held), answer.value());
        if (held.size() == before)
            break;
        cursor = nextCursor(answer.value());
        if (!cursor)
            break;
    }
    co_return held;
}

QCoro::Task<QList<RelationshipDTO>> ArtifactNavStore::fetchRelationships()
{
    QCoro::Task<APIResult<QList<RelationshipDTO>>> sent = m_api.requestData<QList<RelationshipDTO>>(
        APIRequest::get(TallowinKit::workspacePath(m_workspaceId)
                        + QStringLiteral("/relationships?include_titles=1")));
    const APIResult<QList<RelationshipDTO>> answer = co_await std::move(sent);
    co_return answer ? answer.value() : QList<RelationshipDTO> {};
}

void ArtifactNavStore::setGroups(QList<ArtifactNav::Group> groups)
{
    if (m_groups == groups)
        return;
    m_groups = std::move(groups);
    Q_EMIT groupsChanged();
}

void ArtifactNavStore::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ArtifactNavStore::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}
