/*
 * Describes the program's paged reads as two tables, each entry joining a name, a function that
 * gives the list for a workspace, a page size and a reader that reduces the answer to record ids.
 * Lists and sizes come from the classes that define them, so an entry follows a change made there.
 * The first table's reads take a cursor and can be continued page by page; the second's take only
 * a count of newest events. The API client is passed in at each read, so the tables hold no
 * session.
 */
#include "cursor_pagers.h"

#include "agents/recycler/context_recycler.h"
#include "app/delivery_bindings.h"
#include "app/needs_you_store.h"
#include "app/workspace_objects/workspace_object_reconcile.h"
#include "coordination/board/coordination_service.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/delivery/lease_guard.h"
#include "diagnostics/bug_reports/defect_corpus_store.h"
#include "discussion/discussion_service.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "realtime/subscription_client.h"
#include "rooms/journal/journal_home_view_model.h"
#include "teams/steps/steps_publisher.h"
#include "ui/chrome/objects_destination.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/discussion/models/discussion_thread_view_model.h"
#include "ui/memory/models/objects_browser_rules.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/reset/archive_view_model.h"

#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// A page of `Data` (a list of records, or an event page) by the ids of the records kept.
template<typename Data> CursorPager::ReadIds readsIds()
{
    // The lambda captures nothing, so the coroutine does not depend on the closure once it has
    // started. `list` and `cursor` are by-value parameters and live in its frame, but `api` is a
    // reference the caller must keep alive until the task ends.
    return [](APIClient &api, CursorList list, std::optional<QString> cursor,
              int limit) -> QCoro::Task<APIResult<ListPage<QStringList>>> {
        APIResult<ListPage<Data>> page = co_await readListPage<Data>(api, list, cursor, limit);
        if (!page)
            co_return page.error();
        QStringList ids;
        const auto add = [&ids](const auto &records) {
            for (const auto &record : records) {
                // The order decides: a record with a `key` goes by it even if it also has an `id`.
                // A QJsonObject has neither as a member, so its "id" field is read; when that is
                // missing or not a string, an empty string is added and the count of ids still
                // equals the count of records.
                if constexpr (requires { record.key; })
                    ids << record.key;
                else if constexpr (std::is_same_v<std::decay_t<decltype(record)>, QJsonObject>)
                    ids << record.value(QLatin1String("id")).toString();
                else
                    ids << record.id;
            }
        };
        // Picks the records by the shape of `Data`: its own `events`, those of a wrapped `page`,
        // or the data itself. A QList of DTOs has neither member, so it is walked directly. It
        // must be `if constexpr`, as the branches not taken would not compile for that type.
        if constexpr (requires { page.value().data.events; })
            add(page.value().data.events);
        else if constexpr (requires { page.value().data.page.events; })
            add(page.value().data.page.events);
        else
            add(page.value().data);
        // Only the records are exchanged for ids. The paging fields are passed on unchanged, so a
        // caller can continue from `next` and sees the same counts as a reader of the full
        // records.
        co_return ListPage<QStringList> {ids,
                                         page.value().sent,
                                         page.value().leftOut,
                                         page.value().limit,
                                         page.value().next,
                                         page.value().steppedOver};
    };
}

// The newest events read as `Data` (an event page, or one wrapped as `page`) by their ids.
template<typename Data> NewestEventsReader::ReadIds readsNewestIds()
{
    // Answers with bare ids and no cursor: this read cannot be continued, and `count` alone bounds
    // how far back it asks.
    return [](APIClient &api, NewestEventsList list,
              int count) -> QCoro::Task<APIResult<QStringList>> {
        APIResult<Data> read = co_await readNewestEvents<Data>(api, list, count);
        if (!read)
            co_return read.error();
        QStringList ids;
        // eventPageOf accepts both page shapes, so the choice readsIds makes by hand is not needed
        // here. The ids keep the page's order.
        for (const TallowinKit::CoordinationEvent &event :
             ListPages::eventPageOf(read.value()).events)
            ids << event.id;
        co_return ids;
    };
}

} // namespace

// The table is a function-local static: it is built on the first call, which C++ makes safe across
// threads, and the returned reference stays valid for later calls.
const QList<CursorPager> &cursorPagers()
{
    // A list function that needs only the workspace is named directly; the others are wrapped in a
    // lambda that fixes their remaining arguments. The type given to readsIds must be the one that
    // list answers with, since the entry itself does not tie the two together.
    static const QList<CursorPager> pagers {
        {QStringLiteral("MemoryObjects"),
         [](const QString &ws) { return ObjectsBrowser::objectsList(ws, ObjectFilters {}); },
         ObjectsDestination::pageSize, readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("ArchivedObjects"), &ArchiveViewModel::archivedList,
         ArchiveSettingsView::pageSize, readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("PublishedSteps"),
         [](const QString &ws) {
             // Read as raw JSON objects, so the ids come from the "id" field and not from a typed
             // record.
             return WorkspaceObjectReconcile::objectsList(ws, StepsPublisher::objectType);
         },
         WorkspaceObjectReconcile::pageSize, readsIds<QList<QJsonObject>>()},
        {QStringLiteral("JournalObjects"),
         [](const QString &ws) { return JournalHomeViewModel::objectsList(ws, std::nullopt); },
         JournalHomeViewModel::objectsLimit, readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("JournalDefects"),
         [](const QString &ws) {
             // The same list function as the entry before, which passes nullopt for the type; this
             // one is narrowed to defects and has its own limit.
             return JournalHomeViewModel::objectsList(ws, QStringLiteral("defect"));
         },
         JournalHomeViewModel::defectsLimit, readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("Artifacts"), &ArtifactNavStore::artifactsList, ArtifactNavStore::pageSize,
         readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("DefectCorpus"),
         [](const QString &ws) {
             return DefectCorpusStore::objectsList(ws, QStringLiteral("defect"), false, {});
         },
         DefectCorpusStore::pageLimit, readsIds<QList<MemoryObjectDTO>>()},
        {QStringLiteral("RoomMessages"),
         [](const QString &ws) { return DeliveryBindings::roomEventsList(ws, QString(), false); },
         DeliveryBindings::roomEventsPage, readsIds<TallowinKit::EventListResult>()},
        {QStringLiteral("ClaimedCards"),
         [](const QString &ws) { return CoordinationService::taskList(ws, TaskStatus::Claimed); },
         InterruptedWorkPreparation::cardPageSize, readsIds<QList<CoordinationTask>>()},
        {QStringLiteral("RunningCards"),
         [](const QString &ws) { return CoordinationService::taskList(ws, TaskStatus::Running); },
         LeaseGuard::pageSize, readsIds<QList<CoordinationTask>>()},
        {QStringLiteral("LobbyEvents"),
         [](const QString &ws) {
             // Asks for the events after a position, and the page size below is the limit of a
             // default EventPagePosition, so a changed default reaches this entry too.
             return DiscussionService::eventsList(ws, DiscussionMode::workspace(),
                                                  EventPagePosition::Kind::After);
         },
         EventPagePosition().limit, readsIds<TallowinKit::EventListResult>()},
        {QStringLiteral("DeliveredThread"),
         [](const QString &ws) { return DeliveryBindings::threadEventsList(ws, QString()); },
         DeliveryBindings::threadEventsPage, readsIds<TallowinKit::EventListResult>()},
        {QStringLiteral("BlockedCards"), &NeedsYouStore::blockedCards, NeedsYouStore::pageLimit,
         readsIds<QList<CoordinationTask>>()},
        {QStringLiteral("ThreadReplies"),
         [](const QString &ws) { return DiscussionService::repliesList(ws, QString()); },
         DiscussionThreadViewModel::pageSize, readsIds<TallowinKit::EventListResult>()},
        {QStringLiteral("ConsoleEvents"),
         [](const QString &ws) { return CoordinationService::eventList(ws, std::nullopt, true); },
         CoordinationViewModel::eventLimit, readsIds<BoardEventPage>()},
        {QStringLiteral("Facts"),
         [](const QString &ws) { return SubscriptionClient::factList(ws, QString()); },
         SubscriptionClient::factPageSize, readsIds<QList<SubscriptionClient::FactRow>>()},
    };
    return pagers;
}

const QList<NewestEventsReader> &newestEventsReaders()
{
    // Each reader type here must be an event page or a wrapped one, because readsNewestIds goes
    // through eventPageOf; a plain record list belongs in the table above.
    static const QList<NewestEventsReader> readers {
        {QStringLiteral("JournalEvents"), &JournalHomeViewModel::eventsList,
         JournalHomeViewModel::eventsLimit, readsNewestIds<TallowinKit::EventListResult>()},
        {QStringLiteral("NeedsYouEvents"), &NeedsYouStore::recentEvents, NeedsYouStore::pageLimit,
         readsNewestIds<BoardEventPage>()},
        {QStringLiteral("RecycledAgentsMessages"),
         [](const QString &ws) { return ContextRecycler::recentMessagesList(ws, QString()); },
         ContextRecycler::recentMessagesLimit, readsNewestIds<TallowinKit::EventListResult>()},
        {QStringLiteral("RoomNewestMessages"),
         [](const QString &ws) { return DeliveryBindings::newestRoomEvents(ws, QString()); },
         DeliveryBindings::roomEventsPage, readsNewestIds<TallowinKit::EventListResult>()},
        {QStringLiteral("FilesAttachingMessages"), &ArtifactNavStore::messagesList,
         ArtifactNavStore::messagesLimit, readsNewestIds<TallowinKit::EventListResult>()},
        {QStringLiteral("LobbyNewestEvents"),
         [](const QString &ws) {
             // The workspace conversation is in both tables: cursorPagers walks it forward from a
             // position, while this entry takes its newest events in one read, with the same
             // default limit.
             return DiscussionService::newestEventsList(ws, DiscussionMode::workspace());
         },
         EventPagePosition().limit, readsNewestIds<TallowinKit::EventListResult>()},
    };
    return readers;
}
