/*
 * Turns the rooms service's replies into observed state for the screens and keeps that state fresh
 * while a room is open. An operation writes the selection first, suspends on the service, and on
 * resuming checks that the model still exists before it touches a member; the detail reads also
 * compare the selection with the id they asked for. A periodic loop and a nudge from task events
 * both end in refreshQuietly, which raises no loading flag and reports no failure.
 * startAutoRefresh sets both going, and stopAutoRefresh, which the destructor also calls, ends
 * both.
 */
#include "rooms/work_packages_view_model.h"

#include "coordination/board/coordination_service.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/room_board_index.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

namespace {

// Observed members signal every assignment, an equal value included.
template<typename T, typename Signal>
void assignObserved(WorkPackagesViewModel *model, T &member, T value, Signal signal)
{
    // The member is written before the signal, so a directly connected slot that calls the getter
    // sees the new value.
    member = std::move(value);
    Q_EMIT(model->*signal)();
}

} // namespace

// Takes ownership of both services but keeps only references to the shared pieces, which must
// outlive the model. Nothing is read and no timer runs until load, select or startAutoRefresh is
// called.
WorkPackagesViewModel::WorkPackagesViewModel(std::unique_ptr<WorkPackagesService> service,
                                             std::unique_ptr<CoordinationServicing> coordination,
                                             QString workspaceId, Shared shared, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_coordination(std::move(coordination))
    , m_workspaceId(std::move(workspaceId))
    , m_shared(shared)
{ }

WorkPackagesViewModel::~WorkPackagesViewModel()
{
    // Cancels the waiting loop and nudge. Their coroutines hold their own copies of the tokens, so
    // they can still see the cancellation once the model is gone.
    stopAutoRefresh();
}

QString WorkPackagesViewModel::errorText(const std::optional<APIError> &error)
{
    if (!error)
        return QStringLiteral("Something went wrong.");
    switch (error->kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired \u2014 sign in again.");
    case APIError::Kind::Forbidden:
        // The code is tested before the general text, because this refusal has a remedy the person
        // can carry out.
        if (error->code() == QLatin1String("human_approval_required"))
            return QStringLiteral(
                "Deployment must be authorized by a human \u2014 advance it here in the app.");
        return QStringLiteral("You don't have permission to do that.");
    case APIError::Kind::NotFound:
        return QStringLiteral("This project no longer exists.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests \u2014 try again in a moment.");
    // The one kind whose text comes from the reply instead of a fixed sentence.
    case APIError::Kind::Server:
        return error->message();
    case APIError::Kind::Offline:
        return QStringLiteral("You appear to be offline.");
    case APIError::Kind::Decoding:
        return QStringLiteral("Couldn't read the response.");
    case APIError::Kind::Cancelled:
        break;
    }
    return QString();
}

// Three steps in a fixed order: the list, the programs built from it, then the board index. A slot
// connected directly to summariesChanged therefore still finds the previous programs; one that
// needs both should listen to programsChanged.
void WorkPackagesViewModel::setSummaries(QList<WorkPackageSummaryDTO> summaries)
{
    assignObserved(this, m_summaries, std::move(summaries),
                   &WorkPackagesViewModel::summariesChanged);
    // Builds from the member, since the parameter was moved from in the step before.
    assignObserved(this, m_programs, WPProgram::build(m_summaries),
                   &WorkPackagesViewModel::programsChanged);
    m_shared.boardIndex.rebuild(m_summaries);
}

void WorkPackagesViewModel::setSelectedID(std::optional<QString> id)
{
    assignObserved(this, m_selectedID, std::move(id), &WorkPackagesViewModel::selectedIDChanged);
}

void WorkPackagesViewModel::setSelectedProgramID(std::optional<QString> id)
{
    assignObserved(this, m_selectedProgramID, std::move(id),
                   &WorkPackagesViewModel::selectedProgramIDChanged);
}

void WorkPackagesViewModel::setDetail(std::optional<WorkPackageDetailDTO> detail)
{
    assignObserved(this, m_detail, std::move(detail), &WorkPackagesViewModel::detailChanged);
}

void WorkPackagesViewModel::setSelectedBoardID(std::optional<QString> id)
{
    assignObserved(this, m_selectedBoardID, std::move(id),
                   &WorkPackagesViewModel::selectedBoardIDChanged);
}

void WorkPackagesViewModel::setBoardDetail(std::optional<WorkPackageDetailDTO> detail)
{
    assignObserved(this, m_boardDetail, std::move(detail),
                   &WorkPackagesViewModel::boardDetailChanged);
}

void WorkPackagesViewModel::setBoardDetailLoading(bool loading)
{
    assignObserved(this, m_boardDetailLoading, loading,
                   &WorkPackagesViewModel::boardDetailLoadingChanged);
}

void WorkPackagesViewModel::setSelectedContent(std::optional<WorkPackageContent> content)
{
    assignObserved(this, m_selectedContent, std::move(content),
                   &WorkPackagesViewModel::selectedContentChanged);
}

void WorkPackagesViewModel::setLoading(bool loading)
{
    assignObserved(this, m_loading, loading, &WorkPackagesViewModel::loadingChanged);
}

void WorkPackagesViewModel::setListLoaded(bool loaded)
{
    assignObserved(this, m_listLoaded, loaded, &WorkPackagesViewModel::listLoadedChanged);
}

void WorkPackagesViewModel::setDetailLoading(bool loading)
{
    assignObserved(this, m_detailLoading, loading, &WorkPackagesViewModel::detailLoadingChanged);
}

void WorkPackagesViewModel::setCreating(bool creating)
{
    assignObserved(this, m_creating, creating, &WorkPackagesViewModel::creatingChanged);
}

void WorkPackagesViewModel::setBusy(bool busy)
{
    assignObserved(this, m_busy, busy, &WorkPackagesViewModel::busyChanged);
}

void WorkPackagesViewModel::setError(std::optional<QString> error)
{
    // An error set directly counts as the result of an action, so a later successful read leaves
    // it in place.
    m_errorFromRead = false;
    assignObserved(this, m_error, std::move(error), &WorkPackagesViewModel::errorChanged);
}

void WorkPackagesViewModel::setReadError(QString error)
{
    setError(std::move(error));
    // Must follow setError, which resets the flag; in the other order the next successful read
    // could not clear this error.
    m_errorFromRead = true;
}

void WorkPackagesViewModel::clearReadError()
{
    if (m_error && m_errorFromRead)
        setError(std::nullopt);
}

void WorkPackagesViewModel::setFilter(WPFilter filter)
{
    assignObserved(this, m_filter, filter, &WorkPackagesViewModel::filterChanged);
}

const std::optional<WorkPackageDetailDTO> &WorkPackagesViewModel::shownDetail() const
{
    // Follows the selection, not what has been loaded: while a first board is still being read
    // this is empty and does not fall back to the room's detail.
    return m_selectedBoardID ? m_boardDetail : m_detail;
}

WPTaskRollup WorkPackagesViewModel::detailRollup() const
{
    // Before the room's detail has arrived, this counts an empty list.
    return WPTaskRollup::fromTasks(m_detail ? m_detail->links : QList<WorkPackageLinkDTO>());
}

// Keeps a detail as the board's or the room's and tells the shared index which cards sit on it.
// The index entry uses the id inside the reply, so a room's own cards are recorded under the
// room's id.
void WorkPackagesViewModel::storeDetail(const WorkPackageDetailDTO &detail, bool board)
{
    if (board)
        setBoardDetail(detail);
    else
        setDetail(detail);
    const QString &boardId = detail.workPackage.id;
    m_shared.boardIndex.recordTasks(RoomBoardIndex::taskBoardMap(detail.links, boardId).keys(),
                                    boardId);
}

// Stores a detail for whichever board is on screen. The brief is renewed only in the room case,
// because it describes the room and not a board inside it.
void WorkPackagesViewModel::storeShownDetail(const WorkPackageDetailDTO &detail)
{
    if (m_selectedBoardID) {
        storeDetail(detail, true);
        return;
    }
    storeDetail(detail, false);
    setSelectedContent(WorkPackageContent::fromObject(detail.workPackage));
}

void WorkPackagesViewModel::dropBoardSelection()
{
    // The selection goes first, so shownDetail already answers with the room's detail when the
    // board's is emptied.
    setSelectedBoardID(std::nullopt);
    setBoardDetail(std::nullopt);
    // Lowered here because a board read still in flight will find the selection changed and return
    // without touching the flag.
    setBoardDetailLoading(false);
}

QCoro::Task<> WorkPackagesViewModel::load()
{
    QPointer<WorkPackagesViewModel> self(this);
    setLoading(true);
    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> listing = m_service->list();
    APIResult<QList<WorkPackageSummaryDTO>> rooms = co_await std::move(listing);
    if (!self)
        co_return;
    if (rooms) {
        setSummaries(std::move(rooms).value());
        clearReadError();
    } else {
        setReadError(errorText(rooms.error()));
    }
    // Runs after a failed list read too, using whatever programs are already held. It is awaited,
    // so loading stays true until the first room's detail has been read as well.
    QCoro::Task<> opening = openFirstProgramIfNeeded();
    co_await std::move(opening);
    if (!self)
        co_return;
    setLoading(false);
    setListLoaded(true);
}

QCoro::Task<> WorkPackagesViewModel::select(QString roomId)
{
    QPointer<WorkPackagesViewModel> self(this);
    setSelectedID(roomId);
    setDetailLoading(true);
    QCoro::Task<APIResult<WorkPackageDetailDTO>> reading = m_service->detail(roomId);
    const APIResult<WorkPackageDetailDTO> detail = co_await std::move(reading);
    // A reply for a room the person has left is dropped, and its flag stays with the newer one.
    if (!self || m_selectedID != roomId)
        co_return;
    if (detail) {
        storeDetail(detail.value(), false);
        setSelectedContent(WorkPackageContent::fromObject(detail.value().workPackage));
        clearReadError();
    } else {
        setReadError(errorText(detail.error()));
    }
    setDetailLoading(false);
}

// Shows one board of the open room, or the room's own board when no id is given. An earlier read
// is not cancelled; its reply no longer matches the selection and is ignored.
QCoro::Task<> WorkPackagesViewModel::openBoard(std::optional<QString> boardId)
{
    QPointer<WorkPackagesViewModel> self(this);
    setSelectedBoardID(boardId);
    if (!boardId) {
        setBoardDetail(std::nullopt);
        setBoardDetailLoading(false);
        co_return;
    }
    setBoardDetailLoading(true);
    QCoro::Task<APIResult<WorkPackageDetailDTO>> reading = m_service->detail(*boardId);
    const APIResult<WorkPackageDetailDTO> detail = co_await std::move(reading);
    if (!self || m_selectedBoardID != boardId)
        co_return;
    if (detail) {
        storeDetail(detail.value(), true);
        clearReadError();
        setBoardDetailLoading(false);
        co_return;
    }
    // The room's own board shows instead.
    dropBoardSelection();
    setReadError(QStringLiteral("Couldn't open that board \u2014 showing Main. (")
                 + errorText(detail.error()) + u')');
}

QCoro::Task<> WorkPackagesViewModel::openProgram(WPProgram program)
{
    setSelectedProgramID(program.root.id);
    // Opens the board the program puts in focus, or its root when it names none.
    const std::optional<WorkPackageSummaryDTO> focus = program.focusBoard();
    QCoro::Task<> selecting = select(focus ? focus->id : program.root.id);
    co_await std::move(selecting);
}

QCoro::Task<> WorkPackagesViewModel::openFirstProgramIfNeeded()
{
    // An existing selection is left alone, so loading the list again does not move the person to
    // another room.
    if (m_selectedProgramID || m_selectedID)
        co_return;
    const QList<WPProgram> shown = WPProgram::filtered(m_programs, m_filter);
    if (shown.isEmpty())
        co_return;
    QCoro::Task<> opening = openProgram(shown.first());
    co_await std::move(opening);
}

QCoro::Task<> WorkPackagesViewModel::refreshCurrentBoard()
{
    QPointer<WorkPackagesViewModel> self(this);
    // Works on a copy of the id, since the member can change during the read. A failure on this
    // path is silent, while the room path below goes through select, with its loading flag and
    // error text.
    if (const std::optional<QString> board = m_selectedBoardID) {
        QCoro::Task<APIResult<WorkPackageDetailDTO>> reading = m_service->detail(*board);
        const APIResult<WorkPackageDetailDTO> detail = co_await std::move(reading);
        if (self && detail && m_selectedBoardID == board)
            storeDetail(detail.value(), true);
        co_return;
    }
    if (m_selectedID) {
        QCoro::Task<> selecting = select(*m_selectedID);
        co_await std::move(selecting);
    }
}

namespace {

// The three reads of a quiet refresh, each applying its own reply as it arrives.
QCoro::Task<> readQuietly(
    QPointer<WorkPackagesViewModel> model, WorkPackagesService &service, std::optional<QString> id,
    std::function<void(WorkPackagesViewModel &, const APIResult<WorkPackageDetailDTO> &)> apply)
{
    if (!id)
        co_return;
    // The service is used only before the suspension, so the reference need not stay valid while
    // the reply is awaited.
    QCoro::Task<APIResult<WorkPackageDetailDTO>> reading = service.detail(*id);
    const APIResult<WorkPackageDetailDTO> detail = co_await std::move(reading);
    if (model && detail)
        apply(*model, detail);
}

} // namespace

// Reads the room, the shown board and the list side by side: a QCoro task starts when it is
// called, so both detail reads are under way before the list is awaited. Each reply is applied
// only if no action or creation is in flight when it arrives, so a refresh begun before an action
// does not write over the state during it.
QCoro::Task<> WorkPackagesViewModel::refreshQuietly(QString roomId)
{
    QPointer<WorkPackagesViewModel> self(this);
    const std::optional<QString> board = m_selectedBoardID;
    QCoro::Task<> room = readQuietly(
        self, *m_service, roomId, [roomId](WorkPackagesViewModel &model, const auto &detail) {
            if (model.m_selectedID != roomId || !model.quiet())
                return;
            model.storeDetail(detail.value(), false);
            model.setSelectedContent(WorkPackageContent::fromObject(detail.value().workPackage));
        });
    QCoro::Task<> shown = readQuietly(self, *m_service, board,
                                      [board](WorkPackagesViewModel &model, const auto &detail) {
                                          if (model.m_selectedBoardID == board && model.quiet())
                                              model.storeDetail(detail.value(), true);
                                      });
    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> listing = m_service->list();
    APIResult<QList<WorkPackageSummaryDTO>> rooms = co_await std::move(listing);
    if (self && rooms && quiet())
        setSummaries(std::move(rooms).value());
    co_await std::move(room);
    co_await std::move(shown);
}

void WorkPackagesViewModel::startAutoRefresh()
{
    // A second call while running would otherwise add another loop and another connection.
    if (m_autoRefresh)
        return;
    m_nudgeObserver = connect(&m_shared.taskEvents, &TaskEventNotifier::taskEventObserved, this,
                              &WorkPackagesViewModel::scheduleNudgeRefresh);
    m_autoRefresh = TallowinKit::Cancellation::create();
    runAutoRefresh(m_autoRefresh);
}

void WorkPackagesViewModel::stopAutoRefresh()
{
    // The member is emptied before the cancel, so anything that runs in response already sees the
    // refresh as stopped and a new start gets a fresh token.
    if (m_autoRefresh)
        std::exchange(m_autoRefresh, {})->cancel();
    if (m_nudge)
        std::exchange(m_nudge, {})->cancel();
    disconnect(m_nudgeObserver);
    m_nudgeObserver = {};
}

// Waits, refreshes, then waits again, so its refreshes never overlap: one that takes 800 ms puts
// the next start 5800 ms after its own. A tick with no open room, or during an action, is skipped
// and the full interval starts over.
QCoro::Task<> WorkPackagesViewModel::runAutoRefresh(TallowinKit::CancellationToken cancellation)
{
    QPointer<WorkPackagesViewModel> self(this);
    TallowinKit::Sleeper &sleeper = m_shared.sleeper;
    // After a refresh the token is tested before any member is used; the destructor cancels it, so
    // the loop also ends when the model went away meanwhile.
    while (!TallowinKit::isCancelled(cancellation)) {
        co_await sleeper.sleep(autoRefreshInterval, cancellation);
        if (TallowinKit::isCancelled(cancellation) || !self)
            co_return;
        if (m_selectedID && quiet()) {
            QCoro::Task<> refreshing = refreshQuietly(*m_selectedID);
            co_await std::move(refreshing);
        }
    }
}

// Replaces the waiting nudge with a new one, so a burst leads to one refresh. A nudge already past
// its sleep is not interrupted, because the token is tested only once.
void WorkPackagesViewModel::scheduleNudgeRefresh()
{
    if (m_nudge)
        m_nudge->cancel();
    TallowinKit::Milliseconds delay = nudgeDelay;
    if (m_lastNudgeRefreshAt) {
        const TallowinKit::Milliseconds since
            = m_shared.clock.monotonicNow() - *m_lastNudgeRefreshAt;
        // With the last nudge refresh at 10000 ms, an event at 10300 waits 1500 - 300 = 1200 ms
        // and one at 10700 waits 800 ms, both aiming at 11500. An event at 12000 gives -500, so
        // the 400 ms minimum applies.
        delay = std::max(nudgeDelay, nudgeSpacing - since);
    }
    m_nudge = TallowinKit::Cancellation::create();
    runNudge(delay, m_nudge);
}

QCoro::Task<> WorkPackagesViewModel::runNudge(TallowinKit::Milliseconds delay,
                                              TallowinKit::CancellationToken cancellation)
{
    QPointer<WorkPackagesViewModel> self(this);
    TallowinKit::Sleeper &sleeper = m_shared.sleeper;
    co_await sleeper.sleep(delay, cancellation);
    if (TallowinKit::isCancelled(cancellation) || !self)
        co_return;
    // A nudge that falls during an action is dropped, not postponed, and leaves the time of the
    // last one unchanged.
    if (!m_selectedID || !quiet())
        co_return;
    // Taken before the reads begin, so the spacing runs from start to start however long they
    // last. Periodic refreshes do not set it.
    m_lastNudgeRefreshAt = m_shared.clock.monotonicNow();
    QCoro::Task<> refreshing = refreshQuietly(*m_selectedID);
    co_await std::move(refreshing);
}

// Both the token and the room must match; with no owner set the comparison is false. When a second
// screen has written its token, a late close from the first one changes nothing.
bool WorkPackagesViewModel::ownsInterior(const QString &roomId, const QUuid &owner) const
{
    return m_interiorOwner == owner && m_selectedID == roomId;
}

void WorkPackagesViewModel::closeInterior(const QString &roomId, const QUuid &owner)
{
    if (ownsInterior(roomId, owner))
        stopAutoRefresh();
}

void WorkPackagesViewModel::returnToMainBoard(const QString &roomId, const QUuid &owner)
{
    if (ownsInterior(roomId, owner))
        dropBoardSelection();
}

// The REST service keeps a reference to the API client, so the client must outlive the returned
// model.
std::unique_ptr<WorkPackagesViewModel>
makeWorkPackagesViewModel(APIClient &api, const QString &workspaceId,
                          WorkPackagesViewModel::Shared shared)
{
    return std::make_unique<WorkPackagesViewModel>(
        std::make_unique<APIWorkPackagesService>(api, workspaceId),
        std::make_unique<CoordinationService>(api), workspaceId, shared);
}
