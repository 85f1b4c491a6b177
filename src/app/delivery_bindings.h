#pragma once

#include "api/list_pages.h"
#include "api/list_records.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/supervision/coordinator_directory.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class APIClient;
class WorkspaceRosterStore;

// The reads the per-workspace graph hands its services, made from the cloud client and the
// workspace the graph is built for (never the composition root). They keep no state; a request
// still in flight when the graph goes completes for whoever awaits it. A failed request answers
// the empty list or nothing, unlogged.
struct DeliveryGraphBindings
{
    // `roster` answers the workspace coordinator; none answers it unknown.
    DeliveryGraphBindings(APIClient &api, QString workspaceId,
                          WorkspaceRosterStore *roster = nullptr);

    QString workspaceId;
    // A thread's agent messages; a room's messages, its decisions and the board listing.
    AgentDeliveryService::FetchThread fetchThread;
    RoomBriefSessions::WorkspaceReads briefReads;
    // An artifact's text, and a file stored as an artifact.
    AgentDeliveryService::FetchArtifactText fetchArtifactText;
    LocalAgentEgressBridge::UploadArtifact uploadArtifact;
    // The agents, discussions and rooms, and the workspace coordinator, the directory reads.
    CoordinatorDirectory::Callbacks directory;
};

namespace DeliveryBindings {

// How many of a room's messages one read asks for.
constexpr int roomEventsPage = 40;

// A room's agent messages: the newest page when `latest`, else those after `after`; a room
// with a full page of unseen messages is read again as its newest page. None when a request
// fails.
QCoro::Task<std::optional<QList<TallowinKit::CoordinationEvent>>>
roomEvents(APIClient *api, QString workspaceId, QString roomId, qint64 after, bool latest);
// A room's agent messages as the list `roomEvents` reads (after a seq, or the newest page).
CursorList roomEventsList(const QString &workspaceId, const QString &roomId, bool latest);
// A room's newest agent messages as `roomEvents` reads them, `roomEventsPage` of them.
NewestEventsList newestRoomEvents(const QString &workspaceId, const QString &roomId);
// How many of a reply thread's messages `threadEvents` reads.
constexpr int threadEventsPage = 200;

// A reply thread's agent messages: the root and its replies, at most 200, oldest first, read in
// smaller pages while a page is larger than the program reads; empty when the first read fails.
QCoro::Task<QList<TallowinKit::CoordinationEvent>> threadEvents(APIClient *api, QString workspaceId,
                                                                QString rootId);
// A reply thread's agent messages as the list `threadEvents` reads (after a seq).
CursorList threadEventsList(const QString &workspaceId, const QString &rootId);
// The board as the coordinator's tools list it: {"tasks": [{"id", "title", "status",
// "claimant"}]}, held cards left out, at most `limit` (1 to 50) rows; a room id ("obj_" and a
// UUID) narrows it to that room's board. {"error":"task list failed"} when the request fails.
QCoro::Task<QString> listTasks(APIClient *api, QString workspaceId, std::optional<QString> status,
                               int limit, std::optional<QString> room);
// The cards `listTasks` reads: the first `limit` (1 to 50) of the status and room asked for.
RecordsReading tasksReading(const QString &workspaceId, const std::optional<QString> &status,
                            int limit, const std::optional<QString> &room);
// An artifact object's text: its extracted text when it has some, else the raw content of a
// "text" artifact as UTF-8; none for another object, another kind, or any failed step.
QCoro::Task<std::optional<QString>> artifactText(APIClient *api, QString workspaceId,
                                                 QString objectId);

} // namespace DeliveryBindings
