#pragma once

#include "coordination/pipeline/room_brief_sessions.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class APIClient;

// The reads the per-workspace graph hands its delivery service, over the cloud client. They
// keep no state; a request still in flight when the graph goes completes for whoever awaits it.
namespace DeliveryBindings {

// How many of a room's messages one read asks for.
constexpr int roomEventsPage = 40;

// A room's agent messages: the newest page when `latest`, else those after `after`; a room
// with a full page of unseen messages is read again as its newest page. None when a request
// fails.
QCoro::Task<std::optional<QList<TallowinKit::CoordinationEvent>>>
roomEvents(APIClient *api, QString workspaceId, QString roomId, qint64 after, bool latest);
// A reply thread's agent messages: the root and its replies, at most 200, oldest first; empty
// when the request fails.
QCoro::Task<QList<TallowinKit::CoordinationEvent>> threadEvents(APIClient *api, QString workspaceId,
                                                                QString rootId);
// The board as the coordinator's tools list it: {"tasks": [{"id", "title", "status",
// "claimant"}]}, held cards left out, at most `limit` (1 to 50) rows; a room id ("obj_" and a
// UUID) narrows it to that room's board. {"error":"task list failed"} when the request fails.
QCoro::Task<QString> listTasks(APIClient *api, QString workspaceId, std::optional<QString> status,
                               int limit, std::optional<QString> room);
// The room brief's reads of `workspaceId`: its rooms' messages (the newest page when no seq is
// given), their decisions and the board listing.
RoomBriefSessions::Sources briefSources(APIClient &api, QString workspaceId);

} // namespace DeliveryBindings
