/*
 * Fetches the object behind a room's lead file and derives its producer and its tile from it. A
 * finished load replaces the one held object and emits loadedChanged; the two static readers then
 * look the file up by object id in the map they are handed and answer none until it is there. An
 * epoch counter lets cancel disown loads that are still running.
 */
#include "ui/rooms/setup/room_lead_file_store.h"

#include "api/api_client.h"
#include "coordination/board/coordination_records.h"
#include "foundation/memory_kind.h"
#include "memory/artifacts/object_artifact.h"
#include "memory/json_value.h"
#include "rooms/journal/journal_digest.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

QCoro::Task<> RoomLeadFileStore::load(QString objectID, QString workspaceID, APIClient &api)
{
    if (m_loaded.contains(objectID))
        co_return;
    QPointer<RoomLeadFileStore> self(this);
    // Taken before the request goes out, so a cancel made while it runs shows as a difference
    // afterwards.
    const quint64 epoch = m_epoch;
    // Both ids come from the server: each stays one path segment.
    const APIRequest request
        = APIRequest::get(TallowinKit::workspacePath(workspaceID) + QStringLiteral("/objects/")
                          + TallowinKit::pathSegment(objectID));
    APIResult<MemoryObjectDetailDTO> answer
        = co_await api.requestData<MemoryObjectDetailDTO>(request);
    // The store may have been destroyed during the wait, so self is tested before any member is
    // read.
    if (!self || epoch != m_epoch || !answer)
        co_return;
    m_loaded = {{objectID, std::move(answer).value()}};
    Q_EMIT loadedChanged();
}

std::optional<QString>
RoomLeadFileStore::leadSource(const QHash<QString, MemoryObjectDetailDTO> &loaded,
                              const RoomBoardFile &file)
{
    const auto found = loaded.constFind(file.objectID);
    if (found == loaded.cend())
        return std::nullopt;
    return stringMember(found->metadata, QStringLiteral("source"));
}

std::optional<JournalDeliverable>
RoomLeadFileStore::leadDeliverable(const QHash<QString, MemoryObjectDetailDTO> &loaded,
                                   const RoomBoardFile &file, const QDateTime &now)
{
    const auto found = loaded.constFind(file.objectID);
    if (found == loaded.cend())
        return std::nullopt;
    const MemoryObjectDetailDTO &object = *found;
    std::optional<ArtifactRef> artifact
        = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
    // Without an artifact there is nothing for a tile to preview, so the caller gets none.
    if (!artifact)
        return std::nullopt;
    JournalDeliverable item;
    item.id = object.id;
    item.title = object.title;
    item.kind = memoryKind(object.kind, object.type).value_or(MemoryKind::Note);
    item.date = parseTimestamp(object.createdAt).value_or(now);
    item.excerpt = JournalDigest::excerpt(object.content);
    item.artifact = std::move(artifact);
    item.contentVersion = object.updatedAt;
    return item;
}
