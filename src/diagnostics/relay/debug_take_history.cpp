/*
 * Makes a take from the events the server has stored. exportHistory() checks the room and the API
 * access, reads the room's links, and lets collectEvents() page backwards through the events of
 * the room and of its linked tasks. debugEvents() then sorts and converts them for
 * DebugTake::compose(). An error from the link or event requests ends the export and is passed on,
 * with nothing kept of what was collected; reaching the event cap is no error and only sets a
 * flag.
 */
#include "diagnostics/relay/debug_take_history.h"

#include "coordination/board/coordination_records.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "diagnostics/debug_mirror/debug_event_builders.h"
#include "discussion/discussion_mode.h"
#include "rooms/work_packages_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QHash>

namespace DebugTakeHistory {

namespace {

// Keyed by event id, so an event returned for both the room and a task is held once. The hash has
// no order; debugEvents() restores it.
struct Collected
{
    QHash<QString, TallowinKit::CoordinationEvent> byId;
    bool capped = false;
};

using Collection = std::variant<Collected, APIError>;

// The client behind `api` must outlive this coroutine, which keeps the bare pointer across its
// requests.
QCoro::Task<Collection> collectEvents(APIClient *api, QString workspaceId, QStringList subjects)
{
    Collected collected;
    const QString eventsPath = QStringLiteral("/api/workspaces/")
        + TallowinKit::pathSegment(workspaceId) + QStringLiteral("/events");
    for (const QString &subject : std::as_const(subjects)) {
        const DiscussionMode mode = DiscussionMode::object(subject);
        // Each subject starts at its newest page and moves to older ones.
        EventPagePosition position = EventPagePosition::latest();
        for (;;) {
            // Awaited with names only (GCC 12 destroys temporaries of a co_await twice).
            APIRequest request
                = APIRequest::get(eventsPath + eventPageQuery(mode, position, pageSize));
            APIResult<TallowinKit::EventListResult> page
                = co_await api->requestData<TallowinKit::EventListResult>(request);
            if (!page)
                co_return page.error();
            for (const TallowinKit::CoordinationEvent &event : page->events)
                collected.byId.insert(event.id, event);
            // Tested after a full page is stored, so the count can pass the cap: 19,950 held plus
            // 200 new ones gives 20,150. Returning here also skips the subjects still waiting.
            if (collected.byId.size() >= eventCap) {
                collected.capped = true;
                co_return collected;
            }
            // A page that hands back the very cursor it was asked with would be requested again
            // without end. The first page has no such cursor to compare.
            const bool cursorStuck = position.kind == EventPagePosition::Kind::Before
                && page->oldest_cursor && *page->oldest_cursor == position.seq;
            // A missing "has older" flag counts as no, which ends this subject and goes on to the
            // next.
            if (!page->has_older.value_or(false) || !page->oldest_cursor || page->events.isEmpty()
                || cursorStuck)
                break;
            position = EventPagePosition::before(*page->oldest_cursor);
        }
    }
    co_return collected;
}

std::optional<QDateTime> readCreatedAt(const QString &text)
{
    if (std::optional<QDateTime> fixed = parseFixedTimestamp(text))
        return fixed;
    // Qt's ISO reader takes the form with and the form without fractional seconds.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

QString failureText(Failure failure)
{
    switch (failure) {
    case Failure::RoomRequired:
        return QStringLiteral("history export needs an open room");
    case Failure::NoApp:
        return QStringLiteral("no app context attached");
    }
    return {};
}

QList<DebugEvent> debugEvents(QList<TallowinKit::CoordinationEvent> events,
                              const QDateTime &exportedAt)
{
    // The events come out of a hash in arbitrary order, so they need sorting before the
    // conversion.
    sortEventsBySeq(events);
    QList<DebugEvent> out;
    out.reserve(events.size());
    for (const TallowinKit::CoordinationEvent &event : std::as_const(events)) {
        const QDateTime at = readCreatedAt(event.created_at).value_or(exportedAt);
        // The test comes before the cast: -1 turned into an unsigned number would be
        // 18446744073709551615 and sort after everything else.
        const quint64 seq = event.seq < 1 ? 0 : quint64(event.seq);
        out << DebugEventBuilders::fromCoordinationEvent(event, seq, at);
    }
    return out;
}

QCoro::Task<Outcome> exportHistory(Sources sources, DebugCurrentRoom room, QDateTime exportedAt)
{
    if (room.kind != QLatin1String("room") || !room.roomId)
        co_return Failure::RoomRequired;
    const std::optional<DebugHistoryAPIAccess> context
        = sources.apiContext ? sources.apiContext() : std::nullopt;
    if (!context)
        co_return Failure::NoApp;
    // Read before the first request, so the take shows the cast as it was when the export began.
    const QList<DebugCastMember> cast
        = sources.currentCast ? sources.currentCast() : QList<DebugCastMember>();
    const QString roomId = *room.roomId;

    APIWorkPackagesService workPackages(context->api, context->workspaceId);
    APIResult<WorkPackageDetailDTO> detail = co_await workPackages.detail(roomId);
    if (!detail)
        co_return detail.error();

    QMap<QString, QString> names;
    QStringList subjects {roomId};
    QSet<QString> linkedScopes;
    int taken = 0;
    for (const WorkPackageLinkDTO &link : std::as_const(detail->links)) {
        // Links to other things are passed over without counting towards the limit.
        if (!link.target.task)
            continue;
        if (taken == maxTaskLinks)
            break;
        ++taken;
        const WorkPackageLinkDTO::Target &target = link.target;
        // The key is lowercase because compose() looks names up by lowercase id. The subject and
        // the scope below keep their spelling, since isTaken() compares scopes exactly.
        names.insert(target.id.toLower(),
                     DebugTake::displayName(target.id, target.title, target.kind));
        subjects << target.id;
        linkedScopes.insert(target.id);
    }

    APIClient *api = &context->api;
    const QString workspaceId = context->workspaceId;
    Collection collection = co_await collectEvents(api, workspaceId, subjects);
    if (const APIError *error = std::get_if<APIError>(&collection))
        co_return *error;
    Collected &collected = std::get<Collected>(collection);
    const QList<DebugEvent> events = debugEvents(collected.byId.values(), exportedAt);
    const DebugTakeLookups lookups = sources.lookups;
    const bool history = true;
    DebugTake take = co_await DebugTake::compose(lookups, room, cast, events, names, exportedAt,
                                                 linkedScopes, history);
    // A capped export still succeeds; the flag tells the caller that the take may be incomplete.
    co_return Result {std::move(take), collected.capped};
}

} // namespace DebugTakeHistory
