/*
 * Stacks the board column of an open room and keeps it in step with the room's state. The
 * constructor builds the parts once, in display order, and connects the room's change signals to
 * refresh(), which re-reads the room and pushes the result down: visibility and text to the
 * strips, columns and settings to the lane board's model, inputs to the footer. The steps strip
 * has a path of its own, refreshSteps(), because a change of width alone can alter it. Requests
 * leave through resumeBoard(), showAllFiles() and the cards owner given to the lane board's model.
 */
#include "room_board_pane.h"

#include "coordination/supervision/board_hold_registry.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_blocked_queue.h"
#include "rooms/board/room_produced_files.h"
#include "rooms/room_cast.h"
#include "rooms/supervision/room_hot_potato.h"
#include "rooms/supervision/room_resume.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/board/room_board_view.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/ports/room_board_resuming.h"
#include "ui/rooms/setup/room_recent_files_footers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A strip in the bar colour with a hairline along its bottom edge.
class BoardPaneStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::surface.resolve(this));
        // The line is the strip's own last pixel row, painted over the fill, so a layout inside
        // needs one extra pixel of bottom margin to stay clear of it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::hairline.resolve(this));
    }
};

} // namespace

RoomBoardPane::RoomBoardPane(OpenRoom &room, Services services, QWidget *parent)
    : QWidget(parent)
    , m_room(room)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("room.boardPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new RoomBoardToolbar(m_room, m_s.toolbar, this);
    column->addWidget(m_toolbar);
    m_hold = buildHoldBanner();
    column->addWidget(m_hold);
    m_blocked = buildBlockedRow();
    column->addWidget(m_blocked);
    m_empty = buildEmptyHint(m_s.board.help);
    column->addWidget(m_empty);
    m_board = new RoomBoardView(m_s.board, this);
    // Owner and rules are set before the first refresh() hands the model its columns.
    m_board->model().setOwner(m_s.cards);
    m_board->model().setRules(m_s.toolbar.rules.binding());
    // The lane board alone has a stretch factor, so it takes the height the strips and the footer
    // leave.
    column->addWidget(m_board, 1);
    m_footer = m_s.footers.makeFooter(this);
    // The footer may be null; refresh() tests for it again before building its inputs.
    if (m_footer)
        column->addWidget(m_footer);

    const RoomPresence *presence = &m_room.presence();
    connect(presence, &RoomPresence::derivedChanged, this, &RoomBoardPane::refresh);
    connect(&m_room.selection(), &RoomTaskSelection::changed, this, &RoomBoardPane::refresh);
    connect(&m_room.completions(), &RoomRecentCompletions::recentChanged, this,
            &RoomBoardPane::refresh);
    connect(&m_room.filter(), &RoomBoardFilter::searchChanged, this, &RoomBoardPane::refresh);
    // refresh() does not touch the rules, so a change of board scope has to rebind them here, or
    // the lanes would keep the binding of the previous scope.
    connect(presence, &RoomPresence::boardScopeIDChanged, this,
            [this] { m_board->model().setRules(m_s.toolbar.rules.binding()); });
    WorkPackagesViewModel *model = &m_room.model();
    connect(model, &WorkPackagesViewModel::detailLoadingChanged, this, &RoomBoardPane::refresh);
    connect(model, &WorkPackagesViewModel::boardDetailLoadingChanged, this,
            &RoomBoardPane::refresh);
    connect(&m_s.holds, &BoardHoldRegistry::heldChanged, this, &RoomBoardPane::refresh);
    // Comes last: refresh() uses the toolbar's siblings built above without null checks, and the
    // signals report later changes, not the present state.
    refresh();
}

QWidget *RoomBoardPane::buildHoldBanner()
{
    auto *banner = new BoardPaneStrip(this);
    banner->setObjectName(QStringLiteral("board.holdBanner"));
    auto *row = new QHBoxLayout(banner);
    // The bottom margin is 9 against 8 at the top: one pixel goes to the strip's hairline, leaving
    // the text evenly spaced.
    row->setContentsMargins(12, 8, 12, 9);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("pause.circle.fill"), 12, banner);
    symbol->setColor(Tokens::info);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *text = new TWText(holdText, Tokens::typeCaption, Tokens::inkSecondary, banner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->addSpacing(8);
    auto *resume = new QPushButton(QStringLiteral("Resume"), banner);
    resume->setObjectName(QStringLiteral("board.resume"));
    resume->setAccessibleName(QStringLiteral("Resume this board"));
    resume->setFlat(true);
    resume->setCursor(Qt::PointingHandCursor);
    resume->setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
    resume->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                         "padding: 0; color: %1; }")
                              .arg(Tokens::accent.light));
    row->addWidget(resume, 0, Qt::AlignVCenter);
    m_resume = resume;
    connect(resume, &QAbstractButton::clicked, this, &RoomBoardPane::resumeBoard);
    return banner;
}

QWidget *RoomBoardPane::buildBlockedRow()
{
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("room.blockedWaiting"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("pause.circle"), 11, line);
    symbol->setColor(Tokens::warning);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // Starts empty; refresh() fills in the summary and shows or hides the row with it.
    m_blockedText = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, line);
    m_blockedText->setElided(true);
    row->addWidget(m_blockedText, 1);
    return line;
}

QWidget *RoomBoardPane::buildEmptyHint(HelpLinks &help)
{
    auto *hint = new QWidget(this);
    hint->setObjectName(QStringLiteral("board.emptyHint"));
    auto *stack = new QVBoxLayout(hint);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(4);
    stack->addWidget(new TWText(QStringLiteral("Nothing on this board yet."), Tokens::typeCallout,
                                Tokens::inkSecondary, hint));
    auto *lede = new TWText(QStringLiteral("Rooms work best with one objective in plain language "
                                           "\u2014 the planner turns it into cards."),
                            Tokens::typeCaption, Tokens::inkTertiary, hint);
    lede->setWordWrap(true);
    stack->addWidget(lede);
    // Without a link for this surface the hint consists of its two texts.
    if (QWidget *link = help.makeLink(HelpSurface::RoomBoardEmpty, std::nullopt, hint))
        stack->addWidget(link, 0, Qt::AlignLeft);
    return hint;
}

void RoomBoardPane::setBoardWidth(std::optional<int> width)
{
    // Layout passes may repeat a width; an equal one, or none twice, ends here. Otherwise the
    // steps strip is worked out again, the one part that depends on the width.
    if (width == m_width)
        return;
    m_width = width;
    refreshSteps();
}

// Re-reads everything on any signal instead of tracking what changed, so it has to stay cheap to
// repeat and must give the same result when nothing changed.
void RoomBoardPane::refresh()
{
    WorkPackagesViewModel &model = m_room.model();
    const QList<RoomBoardColumn> columns = m_room.board().columns();
    const QString scope = m_room.board().scopeID();
    const bool boardSelected = model.selectedBoardID().has_value();

    // An empty scope can't be on hold, so the banner stays hidden for it.
    m_hold->setVisible(!scope.isEmpty() && m_s.holds.held().contains(scope));

    // Before the board has loaded there is no summary, and the row stays hidden instead of
    // reporting on columns not yet filled.
    const std::optional<QString> blocked = m_room.board().loaded()
        ? RoomBlockedQueue::summary(RoomBlockedQueue::cards(columns), m_s.board.clock.now())
        : std::nullopt;
    m_blocked->setVisible(blocked.has_value());
    m_blockedText->setText(blocked.value_or(QString()));
    // The visible line may be elided; the accessible name carries the full text.
    m_blocked->setAccessibleName(blocked.value_or(QString()));

    // Both loads must be over as well, or the hint would call a board empty while its cards are
    // still on the way.
    m_empty->setVisible(!model.detailLoading() && !model.boardDetailLoading()
                        && flattenBoardTasks(columns).isEmpty());

    RoomBoardViewModel &board = m_board->model();
    board.setColumns(columns);
    // Loading counts while there is nothing to show yet: a selected board with links already
    // present, or a room whose detail has loaded once, keeps its cards on screen during a reload.
    board.setLoading(boardSelected ? model.boardDetailLoading() && m_room.board().links().isEmpty()
                                   : model.detailLoading() && !m_room.board().roomDetailLoaded());
    board.setBoardID(boardSelected ? model.selectedBoardID() : model.selectedID());
    board.setRoster(m_room.services().roster.agents());
    board.setCast(m_room.cast().cast());
    // The room's override wins over the coordinator from its inputs, which serves when the
    // override is blank. resumeBoard() uses the same order, so both address the same agent.
    board.setCoordinatorID(firstNonBlank(m_room.services().overrides.coordinator(m_room.roomID()),
                                         m_room.inputs().coordinatorID));
    QSet<QString> completed;
    for (const RoomTaskCompletion &completion : m_room.completions().recent())
        completed.insert(completion.id);
    board.setJustCompletedIDs(completed);
    board.setSelectedTaskID(m_room.selection().taskID());
    board.setSearch(m_room.filter().search());
    board.setReduceMotion(reduceMotion(this));
    refreshSteps();

    if (m_footer) {
        const QList<WorkPackageLinkDTO> links = m_room.board().allLinks();
        RoomRecentFilesFooterInputs inputs;
        // Until the room's detail has loaded, the footer gets an empty file list, while the links
        // are passed as they are.
        inputs.files = m_room.board().roomDetailLoaded() ? roomProducedFiles(links)
                                                         : QList<RoomBoardFile> {};
        inputs.links = links;
        inputs.roomID = m_room.roomID();
        inputs.workspaceID = m_room.inputs().workspaceId;
        inputs.roster = &m_room.services().roster;
        inputs.promptForOutput = m_room.board().doneWithoutFiles();
        // The callbacks are handed to the footer and may run later, so they hold guarded pointers
        // and do nothing once the room or this pane is gone.
        QPointer<OpenRoom> room = &m_room;
        inputs.onOpenObject = [room](const QString &id) {
            if (room)
                room->inputs().onOpenObject(id);
        };
        QPointer<RoomBoardPane> self = this;
        inputs.onShowAllFiles = [self] {
            if (self)
                self->showAllFiles();
        };
        m_s.footers.update(m_footer, inputs);
    }
}

void RoomBoardPane::refreshSteps()
{
    const std::optional<RoomBoardSteps> steps = m_s.steps(m_width);
    std::optional<StepsShown> shown;
    if (steps)
        shown = StepsShown {steps->recipe, steps->progress, steps->compact, steps->cards};
    // The outer optional tells "nothing handed over yet" from "handed over no strip". On the first
    // call it is empty, so even an absent strip is passed on; after that, none following none, or
    // equal contents, leaves the board's strip alone.
    if (m_stepsShown && *m_stepsShown == shown)
        return;
    m_stepsShown = shown;
    m_board->setSteps(steps);
}

// Lifting the hold and retrying deliveries happen in any case; the question about interrupted work
// follows when there are such cards and a coordinator to ask.
void RoomBoardPane::resumeBoard()
{
    const QString scope = m_room.board().scopeID();
    // The hold goes first, so that the retry below no longer meets a board on hold.
    m_s.holds.release(scope);
    m_s.resuming.retryHeldDeliveries();
    // Picks the interrupted cards from the open ones, judged against the launch time kept in the
    // resume registry.
    const QStringList interrupted = RoomResume::interruptedCardIDs(
        RoomHotPotato::openCards(m_room.board().columns()), m_s.resumes.launchedAt());
    if (interrupted.isEmpty())
        return;
    const std::optional<QString> coordinator = firstNonBlank(
        m_room.services().overrides.coordinator(m_room.roomID()), m_room.inputs().coordinatorID);
    if (!coordinator)
        return;
    m_s.resuming.askResumeInterrupted(*coordinator, m_room.board().scopeID(), m_room.roomID(),
                                      m_room.board().title());
}

void RoomBoardPane::showAllFiles()
{
    DashboardRouter &router = m_s.toolbar.router;
    // Set before the selection changes, so whatever reacts to the new destination already finds
    // the room to show.
    router.pendingFilesRoomID = m_room.roomID();
    router.setSelection(AppDestination::Files);
    router.dropRoomFocusUnlessOnRooms();
}
