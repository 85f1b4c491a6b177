/*
 * Builds one fixed table in which an entry pairs a name with a function that makes a list request
 * and a coroutine that reads that list down to plain ids. A caller gives a workspace id to an
 * entry's reading, then awaits readIds with an API client and the request it got back. The
 * requests come from static functions of the view models and services, so this table adds
 * arguments just where those functions ask for them. The record type given to recordIdsOf must
 * match the list the request names, because RecordsReading carries no record type and a mismatch
 * would still compile.
 */
#include "records_readers.h"

#include "agents/admin/agent_admin_service.h"
#include "api/workspace_session.h"
#include "app/delivery_bindings.h"
#include "coordination/board/coordination_records.h"
#include "coordination/board/coordination_service.h"
#include "discussion/direct_message_service.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "discussion/orchestration_service.h"
#include "memory/collections/activity_view_model.h"
#include "memory/collections/api_collections_service.h"
#include "memory/graph/graph_object_picker_model.h"
#include "memory/graph/graph_view_model.h"
#include "memory/memory_home_view_model.h"
#include "memory/relationship_service.h"
#include "memory/workspace_source_activity.h"
#include "realtime/subscription_client.h"
#include "rooms/work_packages_service.h"
#include "teams/community/community_store.h"
#include "ui/chrome/collections_destination.h"
#include "ui/coordination/models/coordination_view_model.h"

#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The records of `Data` read by the ids of those kept.
template<typename Data> RecordsReader::ReadIds recordIdsOf()
{
    // The lambda captures nothing, so the coroutine depends on its parameters alone. The request
    // is taken by value and lives in the coroutine's frame, while the client is a reference and
    // must outlive the awaited read.
    return [](APIClient &api, RecordsReading reading) -> QCoro::Task<APIResult<QStringList>> {
        APIResult<Data> records = co_await readFirstRecords<Data>(api, reading);
        // A failed read returns its error as it came, so a caller can tell it from a list that was
        // read and is empty, which gives an empty id list.
        if (!records)
            co_return records.error();
        // The id member is chosen at compile time and the first match wins: key, then objectId,
        // then provider, then id. A record with both key and id is therefore listed by its key.
        // The branches not taken are discarded for that type, so a record without an id member
        // still builds if it has one of the others; a record with none of the four fails the
        // build.
        QStringList ids;
        for (const auto &record : records.value()) {
            if constexpr (requires { record.key; })
                ids << record.key;
            else if constexpr (requires { record.objectId; })
                ids << record.objectId;
            else if constexpr (requires { record.provider; })
                ids << record.provider;
            else
                ids << record.id;
        }
        // Ids keep the order of the reply, and repeated or empty ones are not filtered out.
        co_return ids;
    };
}

} // namespace

// Adding a reader means adding one entry with its three parts in the order of the struct: name,
// request, id reader. A static function that takes just the workspace id can be given by address;
// one that needs more arguments is wrapped in a lambda that fixes them.
const QList<RecordsReader> &recordsReaders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const QList<RecordsReader> readers {
        {QStringLiteral("GraphObjects"), &GraphViewModel::objectsReading,
         recordIdsOf<QList<MemoryObjectDTO>>()},
        {QStringLiteral("GraphPicker"), &GraphObjectPickerModel::objectsReading,
         recordIdsOf<QList<MemoryObjectDTO>>()},
        {QStringLiteral("MemoryHomeObjects"), &MemoryHomeViewModel::objectsReading,
         recordIdsOf<QList<MemoryObjectDTO>>()},
        {QStringLiteral("MemoryHomeFacts"), &MemoryHomeViewModel::factsReading,
         recordIdsOf<QList<MemoryFactDTO>>()},
        {QStringLiteral("ActivityObjects"),
         [](const QString &ws) {
             // The limit comes from the activity destination's own constant, so changing it there
             // changes this request too.
             return ActivityViewModel::objectsReading(ws, ActivityDestination::maxEntries);
         },
         recordIdsOf<QList<MemoryObjectDTO>>()},
        {QStringLiteral("SourceActivity"), &SourceActivityList::reading,
         recordIdsOf<QList<WorkspaceSourceActivityDTO>>()},
        {QStringLiteral("Collections"),
         [](const QString &ws) { return APICollectionsService::collectionsReading(ws, {}); },
         recordIdsOf<QList<CollectionSummaryDTO>>()},
        {QStringLiteral("CollectionActivity"),
         [](const QString &ws) {
             // This request needs a collection as well as a workspace, so the entry fixes the
             // collection id and leaves the workspace to the caller.
             return APICollectionsService::activityReading(ws, QStringLiteral("col_desk"));
         },
         recordIdsOf<QList<CollectionActivityDTO>>()},
        {QStringLiteral("CollectionObjects"),
         [](const QString &ws) {
             return APICollectionsService::objectsReading(ws, QStringLiteral("col_desk"));
         },
         recordIdsOf<QList<CollectionMemberDTO>>()},
        {QStringLiteral("RelatedCollections"),
         [](const QString &ws) {
             return APICollectionsService::relatedReading(ws, QStringLiteral("col_desk"));
         },
         recordIdsOf<QList<RelatedCollectionDTO>>()},
        {QStringLiteral("Agents"), &AgentAdminService::agentsReading,
         recordIdsOf<QList<DiscussionAgent>>()},
        {QStringLiteral("Relationships"), &RelationshipService::relationshipsReading,
         recordIdsOf<QList<RelationshipDTO>>()},
        {QStringLiteral("Hosts"), &SubscriptionClient::hostsReading,
         recordIdsOf<QList<HostRowDto>>()},
        {QStringLiteral("PendingHostCommands"),
         [](const QString &ws) {
             // The host is fixed here in the same way, since the reader's signature has room for a
             // workspace id alone.
             return SubscriptionClient::pendingCommandsReading(ws, QStringLiteral("host_desk"));
         },
         recordIdsOf<QList<HostCommandDto>>()},
        {QStringLiteral("PermissionRequests"),
         [](const QString &ws) {
             // The status is part of the request, so the list is narrowed to pending ones before
             // any id is read.
             return DiscussionService::permissionRequestsReading(ws, QStringLiteral("pending"));
         },
         recordIdsOf<QList<PermissionRequest>>()},
        {QStringLiteral("RoomDecisions"),
         [](const QString &ws) {
             return OrchestrationService::decisionsReading(ws, QStringLiteral("room"),
                                                           QStringLiteral("room_1"));
         },
         recordIdsOf<QList<DecisionRecord>>()},
        {QStringLiteral("DispatchTemplates"), &OrchestrationService::templatesReading,
         recordIdsOf<QList<DispatchTemplate>>()},
        {QStringLiteral("Discussions"), &DiscussionThreadService::discussionsReading,
         recordIdsOf<QList<Discussion>>()},
        {QStringLiteral("DirectMessages"), &DirectMessageService::directMessagesReading,
         recordIdsOf<QList<DirectMessage>>()},
        {QStringLiteral("BoardCards"),
         [](const QString &ws) {
             // Uses the board view model's own limit, so the two cannot drift apart.
             return CoordinationService::tasksReading(ws, std::nullopt,
                                                      CoordinationViewModel::taskLimit);
         },
         recordIdsOf<QList<CoordinationTask>>()},
        {QStringLiteral("Rooms"), &APIWorkPackagesService::roomsReading,
         recordIdsOf<QList<WorkPackageSummaryDTO>>()},
        // The person's own lists, outside any workspace.
        {QStringLiteral("Workspaces"),
         [](const QString &) { return WorkspaceSession::workspacesReading(); },
         recordIdsOf<QList<WorkspaceDTO>>()},
        {QStringLiteral("OwnPersonas"),
         [](const QString &) { return CommunityStore::mineReading(); },
         recordIdsOf<CommunityStore::SubmissionPage>()},
        {QStringLiteral("CoordinatorTaskList"),
         [](const QString &ws) {
             // Yields the same record type as BoardCards but through another request function with
             // its own arguments, which is why both entries exist.
             return DeliveryBindings::tasksReading(ws, std::nullopt, 50, std::nullopt);
         },
         recordIdsOf<QList<CoordinationTask>>()},
    };
    return readers;
}
