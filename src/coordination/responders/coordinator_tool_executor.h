#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The tools an in-app coordinator runs with CALL lines. Until the tools are built this default
// knows the catalogue and answers every call with an error result, and attaches no card.
class CoordinatorToolExecutor
{
public:
    // What one coordinator turn recorded.
    struct ExecutionLog
    {
        QStringList confirmations;
        bool didExecute = false;
        int consultCount = 0;
    };

    virtual ~CoordinatorToolExecutor() = default;

    // The 15 tool names; a CALL line is a tool call only when it names one (exactly).
    static const QStringList &catalogue()
    {
        static const QStringList names {QStringLiteral("list_agents"),
                                        QStringLiteral("create_task"),
                                        QStringLiteral("update_task"),
                                        QStringLiteral("create_room"),
                                        QStringLiteral("assign_role"),
                                        QStringLiteral("wake_agents"),
                                        QStringLiteral("stop_agents"),
                                        QStringLiteral("restart_agents"),
                                        QStringLiteral("diagnose"),
                                        QStringLiteral("search_memory"),
                                        QStringLiteral("get_workspace_context"),
                                        QStringLiteral("list_tasks"),
                                        QStringLiteral("save_memory"),
                                        QStringLiteral("consult_expert"),
                                        QStringLiteral("record_decision")};
        return names;
    }

    // Runs one tool; the text of one JSON object. `log` outlives the call.
    virtual QCoro::Task<QString> execute(QString tool, QString arguments,
                                         std::optional<QString> scope, std::optional<QString> room,
                                         ExecutionLog *log)
    {
        Q_UNUSED(tool)
        Q_UNUSED(arguments)
        Q_UNUSED(scope)
        Q_UNUSED(room)
        Q_UNUSED(log)
        co_return QStringLiteral("{\"error\":\"coordinator tools unavailable\"}");
    }

    // Attaches the card to the room's board; false when either is missing or it failed.
    virtual QCoro::Task<bool> attachTask(std::optional<QString> cardId, std::optional<QString> room)
    {
        Q_UNUSED(cardId)
        Q_UNUSED(room)
        co_return false;
    }
};
