#pragma once

#include "coordinator_tool_executor.h"
#include "foundation/hook.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class AgentControlActions;
class CoordinatorDirectory;
class DispatchTelemetrySink;
class ExpertConsultService;
class ProviderRegistry;
class SeatReading;
class RoomBriefSessions;
class SubscriptionServicing;

// The fifteen tools of an in-app coordinator carried out in one workspace. Every outcome is a
// text for the model: a compact JSON object, the text a workspace service answered, or
// {"error": message}; nothing throws. Stateless; one per workspace. Main thread.
class WorkspaceToolExecutor final : public CoordinatorToolExecutor
{
public:
    // The application's reaches into the workspace's REST services, all required; each answers
    // the tool's text (as a rule a JSON object with "ok").
    struct Closures
    {
        Required<QCoro::Task<QString>(QString objective, std::optional<QString> name)> createRoom;
        Required<QCoro::Task<QString>(QString query, std::optional<QString> type, int limit)>
            searchMemory;
        Required<QCoro::Task<QString>(QString query)> fetchWorkspaceContext;
        Required<QCoro::Task<QString>(std::optional<QString> status, int limit,
                                      std::optional<QString> room)>
            listTasks;
        Required<QCoro::Task<QString>(QString taskId, QString action, std::optional<QString> reason,
                                      QString coordinatorId)>
            updateTask;
        Required<QCoro::Task<QString>(QString type, QString title, QJsonObject payload)> saveMemory;
    };

    struct Services
    {
        SubscriptionServicing &subscriptions;
        QString workspaceId;
        CoordinatorDirectory &directory;
        AgentControlActions &controlActions;
        DispatchTelemetrySink &telemetry;
        const SeatReading &recipes;
        const ProviderRegistry &providers;
        ExpertConsultService *consults = nullptr;
        Closures closures;
        // The brief sessions a fresh board listing is kept in for the room's next dispatch
        // brief, read at each move (the delivery service holding them is built after this, so
        // it may answer none); none (`noBriefs`) keeps nothing.
        Required<RoomBriefSessions *()> briefs;
    };

    static RoomBriefSessions *noBriefs() { return nullptr; }

    explicit WorkspaceToolExecutor(Services services);
    ~WorkspaceToolExecutor() override;

    QCoro::Task<QString> execute(QString tool, QString arguments, std::optional<QString> scope,
                                 std::optional<QString> room, ExecutionLog *log) override;
    QCoro::Task<bool> attachTask(std::optional<QString> cardId,
                                 std::optional<QString> room) override;

    // A model turn's tool runner: each call runs with the turn's scope, room and log; once the
    // executor is gone it answers "coordinator unavailable".
    using ToolRunner = std::function<QCoro::Task<QString>(QString name, QString arguments)>;
    ToolRunner toolRunner(std::optional<QString> scope, std::optional<QString> room,
                          std::shared_ptr<ExecutionLog> log);

    // {"error": message}, the message escaped as a JSON string, assembled as text.
    static QString errorText(const QString &message);

private:
    // One call with the room and coordinator resolved.
    struct Call
    {
        QJsonObject args;
        std::optional<QString> scope;
        std::optional<QString> room;
        std::optional<QString> resolvedRoom;
        std::optional<QString> coordinatorId;
        ExecutionLog *log = nullptr;
    };

    QString listAgents(const Call &call) const;
    QString wakeAgents(const Call &call);
    QString stopAgents(const Call &call);
    QCoro::Task<QString> restartAgents(Call call);
    QCoro::Task<QString> assignRole(Call call);
    QCoro::Task<QString> diagnose(Call call);
    QCoro::Task<QString> createTask(Call call);
    QCoro::Task<QString> updateTask(Call call);
    QCoro::Task<QString> createRoom(Call call);
    QCoro::Task<QString> listTasks(Call call);
    QCoro::Task<QString> searchMemory(Call call);
    QCoro::Task<QString> workspaceContext(Call call);
    QCoro::Task<QString> saveMemory(Call call, bool decision);
    QString consultExpert(const Call &call);

    // Whether the executor went while a call waited (`alive` taken before the wait); a call
    // that finds it gone answers `unavailable()` and touches nothing of it.
    static bool gone(const std::weak_ptr<bool> &alive);
    static QString unavailable();

    Services m_s;
    // Lets a tool runner, and a call waiting on the workspace, outlive the executor and notice.
    std::shared_ptr<bool> m_alive;
};
