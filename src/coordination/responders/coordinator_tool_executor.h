#pragma once

#include "coordinator_tool.h"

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

    // The 15 tool names, in catalogue order; a CALL line is a tool call only when it names one
    // (exactly).
    static const QStringList &catalogue()
    {
        static const QStringList names = [] {
            QStringList out;
            for (const CoordinatorTool &tool : CoordinatorTool::all())
                out << tool.name;
            return out;
        }();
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
