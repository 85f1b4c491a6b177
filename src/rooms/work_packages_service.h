#pragma once

#include "api/api_client.h"
#include "api/list_records.h"
#include "coordination/board/work_package_records.h"
#include "coordination/board/work_package_summary.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The server's report on deleting a room.
struct WorkPackageDeleteResultDTO
{
    bool deleted = false;
    qint64 tasks = 0; // cards removed with it
    qint64 edges = 0;
    qint64 events = 0; // conversation events removed with it
    std::optional<qint64> boards; // child boards removed with it

    bool operator==(const WorkPackageDeleteResultDTO &) const = default;
    static std::optional<WorkPackageDeleteResultDTO> fromJson(const QJsonValue &value);
};

// The server's report on clearing a room or a board.
struct WorkPackageClearResultDTO
{
    bool cleared = false;
    qint64 tasks = 0;
    qint64 edges = 0;
    qint64 events = 0;
    std::optional<qint64> boards;

    bool operator==(const WorkPackageClearResultDTO &) const = default;
    static std::optional<WorkPackageClearResultDTO> fromJson(const QJsonValue &value);
};

// The reply to a link-code request: the object that records the linked code.
struct LinkCodeResultDTO
{
    TallowinKit::MemoryObjectDTO codeRef;

    bool operator==(const LinkCodeResultDTO &) const = default;
    static std::optional<LinkCodeResultDTO> fromJson(const QJsonValue &value);
};

// A new room: the objective as given, the criteria (sent even when empty), and the members sent
// only when given and not empty. Nothing is trimmed here.
struct WorkPackageCreation
{
    QString objective;
    QStringList acceptanceCriteria;
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> summary;
    std::optional<QString> band;
};

// A room's brief as an update sends it: all four, a missing one as null.
struct WorkPackageBrief
{
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> summary;
    std::optional<QString> band;
};

// What a clear removes: a room's conversation, every board in it and every card (the room
// stays), or one board's conversation and cards (the board stays, empty).
enum class WorkPackageClearScope { Room, Board };

// The rooms' REST operations for one workspace. Every failure is the API client's APIError,
// unchanged; nothing is cached or retried here.
class WorkPackagesService
{
public:
    virtual ~WorkPackagesService() = default;

    // Every room, archived ones included, in the server's order, read page by page to the
    // list's end.
    virtual QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> list() = 0;
    // Archives or restores the objects, in one request even for none.
    virtual QCoro::Task<APIResult<void>> setArchived(QStringList ids, bool archived) = 0;
    virtual QCoro::Task<APIResult<WorkPackageDetailDTO>> detail(QString roomId) = 0;
    virtual QCoro::Task<APIResult<TallowinKit::MemoryObjectDTO>> create(WorkPackageCreation room)
        = 0;
    // An empty phase and the Unknown status are left out.
    virtual QCoro::Task<APIResult<WorkPackageDetailDTO>>
    advance(QString roomId, std::optional<QString> phase, std::optional<WPStatus> status) = 0;
    virtual QCoro::Task<APIResult<WorkPackageDetailDTO>> update(QString roomId,
                                                                WorkPackageBrief brief)
        = 0;
    // Creates the card, then attaches it to the room; a failed attach leaves the card created,
    // unattached, and is the failure reported.
    virtual QCoro::Task<APIResult<void>> addTask(QString roomId, QString title, QString summary,
                                                 std::optional<QString> dueDate)
        = 0;
    virtual QCoro::Task<APIResult<void>> deleteObject(QString objectId) = 0;
    // Metadata is sent only when it holds a member.
    virtual QCoro::Task<APIResult<void>> attach(QString roomId, QString edgeType,
                                                QString targetObjectId, QJsonObject metadata = {})
        = 0;
    virtual QCoro::Task<APIResult<void>> linkCode(QString roomId, std::optional<QString> prURL,
                                                  std::optional<QString> branch,
                                                  std::optional<QString> commitSHA)
        = 0;
    virtual QCoro::Task<APIResult<WorkPackageDeleteResultDTO>> deleteRoom(QString roomId) = 0;
    virtual QCoro::Task<APIResult<WorkPackageClearResultDTO>> clear(QString roomId,
                                                                    WorkPackageClearScope scope)
        = 0;
};

// The REST service over the API client for one workspace. Every id is one percent-encoded path
// segment; every request is JSON with one token renewal allowed.
class APIWorkPackagesService final : public WorkPackagesService
{
public:
    APIWorkPackagesService(APIClient &api, QString workspaceId)
        : m_api(api)
        , m_workspaceId(std::move(workspaceId))
    { }

    const QString &workspaceId() const { return m_workspaceId; }

    // How the rooms list is read: by position, a page of `roomsPage` rooms at most, to its end.
    static constexpr int roomsPage = 100;
    static RecordsReading roomsReading(const QString &workspaceId);
    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> list() override;
    QCoro::Task<APIResult<void>> setArchived(QStringList ids, bool archived) override;
    QCoro::Task<APIResult<WorkPackageDetailDTO>> detail(QString roomId) override;
    QCoro::Task<APIResult<TallowinKit::MemoryObjectDTO>> create(WorkPackageCreation room) override;
    QCoro::Task<APIResult<WorkPackageDetailDTO>>
    advance(QString roomId, std::optional<QString> phase, std::optional<WPStatus> status) override;
    QCoro::Task<APIResult<WorkPackageDetailDTO>> update(QString roomId,
                                                        WorkPackageBrief brief) override;
    QCoro::Task<APIResult<void>> addTask(QString roomId, QString title, QString summary,
                                         std::optional<QString> dueDate) override;
    QCoro::Task<APIResult<void>> deleteObject(QString objectId) override;
    QCoro::Task<APIResult<void>> attach(QString roomId, QString edgeType, QString targetObjectId,
                                        QJsonObject metadata = {}) override;
    QCoro::Task<APIResult<void>> linkCode(QString roomId, std::optional<QString> prURL,
                                          std::optional<QString> branch,
                                          std::optional<QString> commitSHA) override;
    QCoro::Task<APIResult<WorkPackageDeleteResultDTO>> deleteRoom(QString roomId) override;
    QCoro::Task<APIResult<WorkPackageClearResultDTO>> clear(QString roomId,
                                                            WorkPackageClearScope scope) override;

    // The bodies as sent (member order is not significant).
    static QJsonObject createBody(const WorkPackageCreation &room);
    static QJsonObject advanceBody(const std::optional<QString> &phase,
                                   const std::optional<WPStatus> &status);
    static QJsonObject updateBody(const WorkPackageBrief &brief);
    static QJsonObject linkCodeBody(const std::optional<QString> &prURL,
                                    const std::optional<QString> &branch,
                                    const std::optional<QString> &commitSHA);

private:
    QString path(const QString &tail) const;
    QString roomPath(const QString &roomId, const QString &tail = {}) const;
    template<typename Data>
    QCoro::Task<APIResult<Data>> send(HTTPMethod method, QString path,
                                      std::optional<QJsonObject> body);

    APIClient &m_api;
    const QString m_workspaceId;
};
