#pragma once

#include "coordination/responders/workspace_tool_executor.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class APIClient;

namespace DeliveryBindings {

// The in-app coordinator's reads and writes of the workspace. Each answers a short JSON text
// for the model; a failure is answered as {"error": …}, never thrown.
//
// Memory search by title and type: {"results": [{"id", "type", "title"}]}, at most `limit`.
QCoro::Task<QString> searchMemory(APIClient *api, QString workspaceId, QString query,
                                  std::optional<QString> type, int limit);
// The context pack of a topic ("workspace overview" for an empty query): {"items": [{"id",
// "type", "title", "excerpt"}]}, each excerpt cut to 240 characters.
QCoro::Task<QString> fetchWorkspaceContext(APIClient *api, QString workspaceId, QString query);
// Moves a card on `agentId`'s behalf: one step, or for "complete" the ladder that completes it
// from whatever lane it is in (claiming, unblocking and letting go of it as needed).
QCoro::Task<QString> updateTask(APIClient *api, QString workspaceId, QString taskId, QString action,
                                std::optional<QString> reason, QString agentId);
// Opens a room for the objective: {"ok", "room_id", "message"} naming how to file its cards.
QCoro::Task<QString> createRoom(APIClient *api, QString workspaceId, QString objective,
                                std::optional<QString> name);
// Writes a memory object marked as the coordinator's.
QCoro::Task<QString> saveMemory(APIClient *api, QString workspaceId, QString type, QString title,
                                QJsonObject content);
// The most steps the completion ladder takes before it gives up.
constexpr int completionLadderSteps = 10;

// The six reaches of an in-app coordinator's tools into the workspace, the board listing among
// them, each talking to `workspaceId` (the workspace the graph was built for, even while a
// switch is under way).
WorkspaceToolExecutor::Closures toolClosures(APIClient *api, QString workspaceId);

} // namespace DeliveryBindings
