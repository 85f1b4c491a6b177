#pragma once

#include "api/api_result.h"
#include "api/list_pages.h"
#include "memory/artifacts/artifact_nav.h"

#include <QCoroTask>
#include <QObject>

class APIClient;

// Every artifact of one workspace with the relationships that file them under rooms, grouped
// for browsing. Artifacts come in pages of 250 by object-id cursor, 20 pages at most; a failed
// later page ends the paging quietly, a failed first page fails the load, failed relationships
// leave every file unfiled. Only the last started reload applies; a failed one keeps the groups
// already shown. Only a store that has shown nothing shows itself loading. Main thread.
class ArtifactNavStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 250;
    static constexpr int pageLimit = 20;
    static inline const QString failureText = QStringLiteral("Your files couldn't be loaded.");

    ArtifactNavStore(APIClient &api, QString workspaceId, QObject *parent = nullptr);

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    const QList<ArtifactNav::Group> &groups() const { return m_groups; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }

    // The selected file's room is listed first.
    QCoro::Task<> reload(std::optional<QString> selectedArtifactID = std::nullopt);

    // "type=artifact&limit=250" (or the limit given), then "&cursor=" and the encoded cursor.
    static QString objectsQuery(const std::optional<QString> &cursor, int limit = pageSize);
    // The workspace's artifacts, in pages that go on from the last id the server sent when the
    // page was full.
    static CursorList artifactsList(const QString &workspaceId);
    // The newest messages, whose attachments file what a person sent in a room under it: as many
    // as the Journal reads, so the two place a file alike.
    static constexpr int messagesLimit = 250;
    static NewestEventsList messagesList(const QString &workspaceId);
    // The held objects and the page's unseen ones, each id once at its first place.
    static QList<MemoryObjectDTO> appendingUnseen(QList<MemoryObjectDTO> held,
                                                  const QList<MemoryObjectDTO> &page);

Q_SIGNALS:
    void groupsChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    // All the artifacts; fails only with the first page.
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> fetchAllArtifacts();
    QCoro::Task<QList<RelationshipDTO>> fetchRelationships();
    // The rooms the newest messages attached files in; none when they do not read.
    QCoro::Task<QHash<QString, ProducedRule::Room>> fetchAttachedRooms();
    void setGroups(QList<ArtifactNav::Group> groups);
    void setIsLoading(bool loading);
    void setError(std::optional<QString> error);

    APIClient &m_api;
    const QString m_workspaceId;
    QList<ArtifactNav::Group> m_groups;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    qint64 m_loadToken = 0;
};
