/*
 * Loads a workspace's artifacts, relationships and newest messages and turns them into the groups
 * shown for browsing. A reload starts three fetches, collects their results and hands them to
 * buildGroups; the setters then store each value and emit a signal only when it differs. A token
 * raised by each reload lets a later one supersede an earlier one, and a guarded pointer tells a
 * resumed coroutine whether the store still exists. Only the artifact fetch can report an error;
 * the other two fall back to empty results.
 */
#include "artifact_nav_store.h"

#include "api/api_client.h"
#include "memory/relationship_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>
#include <QSet>

ArtifactNavStore::ArtifactNavStore(APIClient &api, QString workspaceId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QString ArtifactNavStore::objectsQuery(const std::optional<QString> &cursor, int limit)
{
    QString query = QStringLiteral("type=artifact&limit=") + QString::number(limit);
    if (cursor)
        query += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
    return query;
}

CursorList ArtifactNavStore::artifactsList(const QString &workspaceId)
{
    const QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects?");
    // The lambda captures the base path by value, so the returned list stays usable after this
    // function ends.
    return {[base](const std::optional<QString> &cursor, int limit) {
                return APIRequest::get(base + objectsQuery(cursor, limit));
            },
            CursorList::Next::LastSentId};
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
        // Recording the id here also catches a repeat within the same page: held [a, b] and page
        // [b, c, c] give [a, b, c].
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
    QCoro::Task<QHash<QString, ProducedRule::Room>> attachedTask = fetchAttachedRooms();
    // QCoro tasks start running when they are called, so these awaits only collect results, and
    // their order delays no request.
    const QList<RelationshipDTO> relationships = co_await std::move(relationshipsTask);
    const QHash<QString, ProducedRule::Room> attached = co_await std::move(attachedTask);
    const APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(artifacts);
    // The pointer is tested first because m_loadToken is read through this. If a second reload
    // raised the token to 2, the first one, still holding 1, leaves here and touches neither the
    // groups nor the loading flag.
    if (!self || generation != m_loadToken)
        co_return;
    if (!objects) {
        if (objects.error().kind() == APIError::Kind::Cancelled)
            co_return;
        setIsLoading(false);
        setError(failureText);
        co_return;
    }
    setGroups(
        ArtifactNav::buildGroups(objects.value(), relationships, selectedArtifactID, attached));
    // The error is cleared only after success, so an earlier message stays up while a retry runs.
    setError(std::nullopt);
    setIsLoading(false);
}

QCoro::Task<APIResult<QList<MemoryObjectDTO>>> ArtifactNavStore::fetchAllArtifacts()
{
    QPointer<ArtifactNavStore> self(this);
    APIClient &api = m_api;
    const CursorList artifacts = artifactsList(m_workspaceId);
    QList<MemoryObjectDTO> held;
    std::optional<QString> cursor;
    int limit = pageSize;
    // At 250 records a page, 20 rounds reach 5000 artifacts; a longer list ends there without an
    // error.
    for (int page = 0; page < pageLimit; ++page) {
        QCoro::Task<APIResult<ListPage<QList<MemoryObjectDTO>>>> sent
            = readListPage<QList<MemoryObjectDTO>>(api, artifacts, cursor, limit, pageSize);
        const APIResult<ListPage<QList<MemoryObjectDTO>>> answer = co_await std::move(sent);
        if (!self)
            co_return APIError::cancelled();
        if (!answer) {
            if (page == 0)
                co_return answer.error();
            break;
        }
        // Appending comes before the cursor tests so that the last page's records are kept.
        held = appendingUnseen(std::move(held), answer.value().data);
        // A page whose records were all left out still says where the list goes on.
        if (answer.value().next == cursor)
            break;
        // An unmoved cursor has already ended the loop, which would otherwise ask for the same
        // page again. An empty one after a move means the list is finished.
        cursor = answer.value().next;
        if (!cursor)
            break;
    }
    co_return held;
}

QCoro::Task<QList<RelationshipDTO>> ArtifactNavStore::fetchRelationships()
{
    // The service is a local of the coroutine, so it lives on across the await. No member is used
    // after that, so no guarded pointer is needed here.
    RelationshipService links(m_api, m_workspaceId);
    QCoro::Task<APIResult<QList<RelationshipDTO>>> sent = links.list();
    const APIResult<QList<RelationshipDTO>> answer = co_await std::move(sent);
    co_return answer ? answer.value() : QList<RelationshipDTO> {};
}

NewestEventsList ArtifactNavStore::messagesList(const QString &workspaceId)
{
    return NewestEventsList::of(workspaceId, {});
}

QCoro::Task<QHash<QString, ProducedRule::Room>> ArtifactNavStore::fetchAttachedRooms()
{
    const NewestEventsList messages = messagesList(m_workspaceId);
    QCoro::Task<APIResult<TallowinKit::EventListResult>> sent
        = readNewestEvents<TallowinKit::EventListResult>(m_api, messages, messagesLimit);
    const APIResult<TallowinKit::EventListResult> answer = co_await std::move(sent);
    co_return answer ? ProducedRule::attachedIndex(answer.value().events)
                     : QHash<QString, ProducedRule::Room> {};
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
