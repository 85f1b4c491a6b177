/*
 * Loads the journal in two stages and sums it up again whenever its inputs change. A load sends
 * five list requests side by side, folds the answers into a summary and a screen state, and then
 * starts a cancellable board step that reads rooms one by one and sums up once more with the links
 * it found. The lists kept from the last load are shared by both stages, which is why a window
 * change needs no request. The coroutines can outlive the model, so after a wait they reach it
 * only through a checked QPointer.
 */
#include "rooms/journal/journal_home_view_model.h"

#include "api/api_client.h"
#include "api/list_pages.h"
#include "api/list_records.h"
#include "coordination/board/coordination_service.h"
#include "rooms/work_packages_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

#include <algorithm>

JournalHomeViewModel::JournalHomeViewModel(APIClient &api, QString workspaceId,
                                           const TallowinKit::Clock &clock, QTimeZone zone,
                                           RosterAgentIDs rosterAgentIDs, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_clock(clock)
    , m_zone(std::move(zone))
    , m_rosterAgentIDs(std::move(rosterAgentIDs))
{ }

JournalHomeViewModel::~JournalHomeViewModel()
{
    // A board step still running sends nothing more.
    if (m_boardsTask)
        m_boardsTask->cancel();
}

void JournalHomeViewModel::setWindow(JournalWindow window)
{
    if (window == m_window)
        return;
    m_window = window;
    // Directly connected listeners run while summary() still holds the old window's result;
    // summaryChanged follows only if the rebuilt summary differs.
    Q_EMIT windowChanged();
    rebuildSummary();
}

CursorList JournalHomeViewModel::objectsList(const QString &workspaceId,
                                             const std::optional<QString> &type)
{
    // The base ends in "?" or "&", so the limit can be appended either way: type "defect" gives
    // "objects?type=defect&limit=50" for pages of 50.
    QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects?");
    if (type)
        base += QStringLiteral("type=") + TallowinKit::percentEncoded(*type) + QLatin1Char('&');
    // The base is captured by value because the returned list builds its paths after this function
    // has ended.
    return {[base](const std::optional<QString> &cursor, int limit) {
                QString path = base + QStringLiteral("limit=") + QString::number(limit);
                if (cursor)
                    path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(path);
            },
            CursorList::Next::LastSentId};
}

NewestEventsList JournalHomeViewModel::eventsList(const QString &workspaceId)
{
    return NewestEventsList::of(workspaceId, {});
}

QCoro::Task<> JournalHomeViewModel::load()
{
    // Only a model without a summary shows loading, so a refresh leaves the journal on screen; a
    // retry after a failed first load shows loading again.
    if (!m_summary)
        setState(FeatureLoadState::initialLoading());
    QPointer<JournalHomeViewModel> self(this);
    APIClient &api = m_api;
    // Every request is in flight before the first is awaited.
    const RecordsReading objectsRead {objectsList(m_workspaceId, {}), objectsLimit};
    const RecordsReading defectsRead {objectsList(m_workspaceId, QStringLiteral("defect")),
                                      defectsLimit};
    const RecordsReading completedRead {
        CoordinationService::taskList(m_workspaceId, TaskStatus::Completed), tasksLimit};
    const RecordsReading blockedRead {
        CoordinationService::taskList(m_workspaceId, TaskStatus::Blocked), tasksLimit};
    // A QCoro task starts running when it is called, not when it is awaited, so these five calls
    // overlap and the awaits below merely collect the results in turn.
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> objectsCall
        = readFirstRecords<QList<MemoryObjectDTO>>(api, objectsRead);
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> defectsCall
        = readFirstRecords<QList<MemoryObjectDTO>>(api, defectsRead);
    QCoro::Task<APIResult<QList<CoordinationTask>>> completedCall
        = readFirstRecords<QList<CoordinationTask>>(api, completedRead);
    QCoro::Task<APIResult<QList<CoordinationTask>>> blockedCall
        = readFirstRecords<QList<CoordinationTask>>(api, blockedRead);
    QCoro::Task<APIResult<TallowinKit::EventListResult>> eventsCall
        = readNewestEvents<TallowinKit::EventListResult>(api, eventsList(m_workspaceId),
                                                         eventsLimit);
    const APIResult<TallowinKit::EventListResult> events = co_await std::move(eventsCall);
    const APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(objectsCall);
    const APIResult<QList<MemoryObjectDTO>> defects = co_await std::move(defectsCall);
    const APIResult<QList<CoordinationTask>> completed = co_await std::move(completedCall);
    const APIResult<QList<CoordinationTask>> blocked = co_await std::move(blockedCall);
    // One check after the last await is enough, since nothing between the awaits touches the
    // model.
    if (!self)
        co_return;
    // Only five failures out of five count as an outage; a single success goes on to the merge
    // below.
    if (!events && !objects && !defects && !completed && !blocked) {
        // An outage: a first load says so; a journal on screen stays as it is.
        if (!self->m_summary)
            self->setState(FeatureLoadState::serverError(failureText));
        Q_EMIT self->loadFinished();
        co_return;
    }
    // A request that failed keeps its list of the last load (empty on a first one).
    if (objects)
        self->m_objects = objects.value();
    if (defects)
        self->m_defects = defects.value();
    if (events)
        self->m_events = events.value().events;
    if (completed)
        self->m_completed = completed.value();
    if (blocked)
        self->m_blocked = blocked.value();
    // The rebuild comes before the signal, so a listener to loadFinished finds the new summary and
    // state in place.
    self->rebuildSummary();
    Q_EMIT self->loadFinished();
    self->loadBoards();
}

void JournalHomeViewModel::rebuildSummary()
{
    // The roster is asked for at each rebuild instead of being stored, because it may have loaded
    // since the last one.
    const std::optional<QSet<QString>> roster = m_rosterAgentIDs();
    const QList<CoordinationTask> tasks = m_completed + m_blocked;
    const auto build = [&](JournalWindow window) {
        return JournalSummary::build(window, m_objects, m_defects, m_events, tasks, roster,
                                     m_linkedRooms, m_clock.now(), m_zone, summaryLimit);
    };
    const JournalSummary summary = build(m_window);
    // The all-time build serves only the emptiness test below; when the window is already All, the
    // first result is reused.
    const JournalSummary allTime
        = m_window == JournalWindow::All ? summary : build(JournalWindow::All);
    // An unset summary differs from any built one, so the first build is always published, even
    // when it holds nothing.
    if (summary != m_summary) {
        m_summary = summary;
        Q_EMIT summaryChanged();
    }
    // Empty by all-time output: a quiet week after earlier work is still a loaded journal.
    const bool any = !allTime.deliverables.isEmpty() || allTime.codeLinked != 0
        || allTime.quality.caught != 0 || allTime.quality.escaped != 0
        || allTime.cardsDone.count != 0;
    setState(any ? FeatureLoadState::loaded(FeatureLoadState::DataSource::live())
                 : FeatureLoadState::empty());
}

void JournalHomeViewModel::loadBoards()
{
    if (m_boardsTask)
        m_boardsTask->cancel();
    // Each step gets a token of its own: the older step still holds the cancelled one and stops at
    // its next check, while the new step starts uncancelled.
    m_boardsTask = TallowinKit::Cancellation::create();
    doLoadBoards(m_boardsTask);
}

QCoro::Task<> JournalHomeViewModel::doLoadBoards(TallowinKit::CancellationToken cancellation)
{
    QPointer<JournalHomeViewModel> self(this);
    APIWorkPackagesService service(m_api, m_workspaceId);
    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> listing = service.list();
    const APIResult<QList<WorkPackageSummaryDTO>> listed = co_await std::move(listing);
    // A cancelled step leaves without boardsFinished; the step that replaced it signals its own
    // end.
    if (!self || cancellation->isCancelled())
        co_return;
    if (!listed) {
        // The list failed: the boards and the room index stay as they were.
        Q_EMIT self->boardsFinished();
        co_return;
    }
    QList<WorkPackageSummaryDTO> rooms;
    // Archived rooms are dropped before the cap is applied, so they take no place among the rooms
    // read.
    for (const WorkPackageSummaryDTO &room : listed.value()) {
        if (!room.archivedAt)
            rooms.append(room);
    }
    // The times are compared as text, which gives newest first as long as they share one sortable
    // format; rooms with equal times keep the order of the listing.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const WorkPackageSummaryDTO &a, const WorkPackageSummaryDTO &b) {
                         return QString::compare(a.updatedAt, b.updatedAt) > 0;
                     });
    // With 30 rooms the 24 most recently updated are read; with fewer, mid() simply returns them
    // all.
    rooms = rooms.mid(0, roomsCap);
    QList<std::pair<QString, QList<WorkPackageLinkDTO>>> pairs;
    QHash<QString, JournalBoardSummary> boards;
    // One room at a time; a model that went or a newer step sends nothing more.
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (!self || cancellation->isCancelled())
            co_return;
        QCoro::Task<APIResult<WorkPackageDetailDTO>> fetch = service.detail(room.id);
        const APIResult<WorkPackageDetailDTO> detail = co_await std::move(fetch);
        if (!self || cancellation->isCancelled())
            co_return;
        // One room that fails to load does not end the step; the remaining rooms are still read.
        if (!detail)
            continue;
        // Appending in newest-first order matters, since linkedRoomIndex gives an object to the
        // first room that links it: linked from two rooms, it goes to the more recently updated
        // one.
        pairs.append({room.id, detail.value().links});
        const JournalBoardSummary summary {
            JournalDigest::boardSummaryLanes(roomBoardTasks(detail.value()))};
        // Some lanes are listed even when empty, so the test is on the number of cards, not on
        // whether there are lanes.
        if (summary.total() > 0)
            boards.insert(room.id, summary);
    }
    // The index must be replaced before the rebuild below, which reads it to place outputs in
    // rooms.
    self->m_linkedRooms = JournalDigest::linkedRoomIndex(pairs);
    if (boards != self->m_boards) {
        self->m_boards = boards;
        Q_EMIT self->boardsChanged();
    }
    // Runs even when the boards are unchanged, because the links alone may move an output to
    // another room.
    self->rebuildSummary();
    Q_EMIT self->boardsFinished();
}

void JournalHomeViewModel::setState(const FeatureLoadState &state)
{
    // Rebuilds set the state every time, so an equal one is dropped here to spare listeners a
    // needless signal.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
