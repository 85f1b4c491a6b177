#pragma once

#include "api/api_client.h"
#include "api/api_result.h"
#include "api/coordination_error_text.h"
#include "api/list_records.h"
#include "coordination/board/coordination_records.h"

#include <QCoroTask>

#include <optional>

using TaskListResult = APIResult<QList<CoordinationTask>>;
using TaskResult = APIResult<CoordinationTask>;

// One page of a card listing and the cursor of the next; none after the last page.
struct TaskPage
{
    QList<CoordinationTask> tasks;
    std::optional<QString> nextCursor;
};

// The task board and event log of a workspace, as the console, the lease keeper, the room
// board and the participants sidebar reach them.
class CoordinationServicing
{
public:
    virtual ~CoordinationServicing() = default;

    virtual QCoro::Task<TaskListResult> listTasks(QString workspaceId, int limit) = 0;
    virtual QCoro::Task<TaskListResult> listTasks(QString workspaceId,
                                                  std::optional<TaskStatus> status,
                                                  std::optional<QString> cursor, int limit)
        = 0;
    // The same page with the cursor of the next one.
    virtual QCoro::Task<APIResult<TaskPage>> listTaskPage(QString workspaceId,
                                                          std::optional<TaskStatus> status,
                                                          std::optional<QString> cursor, int limit)
        = 0;
    virtual QCoro::Task<APIResult<EventListResult>>
    listEvents(QString workspaceId, std::optional<QString> topic, std::optional<qint64> after,
               int limit)
        = 0;
    virtual QCoro::Task<TaskResult> claimTask(QString workspaceId, QString taskId, QString agentId,
                                              std::optional<qint64> leaseSeconds)
        = 0;
    virtual QCoro::Task<TaskResult> claimTask(QString workspaceId, QString taskId, QString agentId,
                                              std::optional<qint64> leaseSeconds, bool releaseHold)
        = 0;
    virtual QCoro::Task<TaskResult> completeTask(QString workspaceId, QString taskId,
                                                 QString agentId)
        = 0;
    virtual QCoro::Task<TaskResult> failTask(QString workspaceId, QString taskId, QString agentId,
                                             QString error)
        = 0;
    virtual QCoro::Task<TaskResult> heartbeatTask(QString workspaceId, QString taskId,
                                                  QString agentId)
        = 0;
    virtual QCoro::Task<TaskResult> startTask(QString workspaceId, QString taskId, QString agentId)
        = 0;
    virtual QCoro::Task<TaskResult> blockTask(QString workspaceId, QString taskId, QString agentId,
                                              QString reason)
        = 0;
    virtual QCoro::Task<TaskResult> unblockTask(QString workspaceId, QString taskId,
                                                QString agentId)
        = 0;
    virtual QCoro::Task<TaskResult> releaseTask(QString workspaceId, QString taskId,
                                                QString agentId)
        = 0;
    virtual QCoro::Task<TaskResult> reopenTask(QString workspaceId, QString taskId, QString agentId)
        = 0;
};

// The REST client of the board: one request per call (a listing's first records in pages), no
// state of its own. Failures are the
// API client's APIError values.
class CoordinationService final : public CoordinationServicing
{
public:
    explicit CoordinationService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<TaskListResult> listTasks(QString workspaceId, int limit) override;
    QCoro::Task<TaskListResult> listTasks(QString workspaceId, std::optional<TaskStatus> status,
                                          std::optional<QString> cursor, int limit) override;
    QCoro::Task<APIResult<TaskPage>> listTaskPage(QString workspaceId,
                                                  std::optional<TaskStatus> status,
                                                  std::optional<QString> cursor,
                                                  int limit) override;
    // The board's cards of `status` (any when none) as `listTaskPage` reads them: in smaller
    // pages while a page is larger than the program reads, past a card too large alone.
    static CursorList taskList(const QString &workspaceId, std::optional<TaskStatus> status);
    // The first `limit` cards of `status` (any when none), as the listings without a cursor read
    // them: the first page asked as such a listing always was, the next ones from the cursor the
    // board gives.
    static RecordsReading tasksReading(const QString &workspaceId, std::optional<TaskStatus> status,
                                       int limit);
    // The events `listEvents` reads: after a seq when `after`, else the newest.
    static CursorList eventList(const QString &workspaceId, const std::optional<QString> &topic,
                                bool after);
    // Not part of the interface: one status, no cursor.
    QCoro::Task<TaskListResult> listTasks(QString workspaceId, std::optional<TaskStatus> status,
                                          int limit);
    QCoro::Task<APIResult<EventListResult>> listEvents(QString workspaceId,
                                                       std::optional<QString> topic,
                                                       std::optional<qint64> after,
                                                       int limit) override;
    QCoro::Task<TaskResult> claimTask(QString workspaceId, QString taskId, QString agentId,
                                      std::optional<qint64> leaseSeconds) override;
    QCoro::Task<TaskResult> claimTask(QString workspaceId, QString taskId, QString agentId,
                                      std::optional<qint64> leaseSeconds,
                                      bool releaseHold) override;
    QCoro::Task<TaskResult> completeTask(QString workspaceId, QString taskId,
                                         QString agentId) override;
    QCoro::Task<TaskResult> failTask(QString workspaceId, QString taskId, QString agentId,
                                     QString error) override;
    QCoro::Task<TaskResult> heartbeatTask(QString workspaceId, QString taskId,
                                          QString agentId) override;
    QCoro::Task<TaskResult> startTask(QString workspaceId, QString taskId,
                                      QString agentId) override;
    QCoro::Task<TaskResult> blockTask(QString workspaceId, QString taskId, QString agentId,
                                      QString reason) override;
    QCoro::Task<TaskResult> unblockTask(QString workspaceId, QString taskId,
                                        QString agentId) override;
    QCoro::Task<TaskResult> releaseTask(QString workspaceId, QString taskId,
                                        QString agentId) override;
    QCoro::Task<TaskResult> reopenTask(QString workspaceId, QString taskId,
                                       QString agentId) override;

    using QueryItems = QList<std::pair<QString, QString>>;
    static QueryItems taskQueryItems(std::optional<TaskStatus> status, int limit);
    static QueryItems taskPageQueryItems(std::optional<TaskStatus> status,
                                         std::optional<QString> cursor, int limit);
    static QueryItems eventQueryItems(std::optional<QString> topic, std::optional<qint64> after,
                                      int limit);
    // "" for no items, else "?" and the percent-encoded items.
    static QString queryString(const QueryItems &items);

private:
    QCoro::Task<TaskListResult> getTasks(QString workspaceId, QueryItems items);
    QCoro::Task<TaskResult> postTaskAction(QString workspaceId, QString taskId, QString action,
                                           QString agentId, QJsonObject extraBody = {});

    APIClient &m_api;
};
