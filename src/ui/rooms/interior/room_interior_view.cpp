/*
 * Puts one open room on screen and keeps it in step with the room's state. The constructor builds
 * the header, banner and panes, then connects the room's signals to refresh methods that read the
 * room afresh. A handle or pane button change goes to the room's layout, whose change signal
 * returns through refreshLayout to layoutPanes. Sheets work alike: refreshSheet compares the
 * active sheet's id with the dialog held in m_sheet, and opens, replaces or closes it. The view
 * owns the room, and its destructor takes down the dialog and child widgets first.
 */
#include "ui/rooms/interior/room_interior_view.h"

#include "realtime/workspace_roster_store.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/board/room_board_pane.h"
#include "ui/rooms/interior/room_error_banner.h"
#include "ui/rooms/interior/room_pane_toggles.h"
#include "ui/rooms/interior/room_split_handle.h"
#include "ui/rooms/ports/defect_filing_sheets.h"
#include "ui/rooms/setup/room_setup_sheets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The error banner's wash of red with a hairline over its bottom edge.
// The panes' area: it places its children itself, at every resize.
class RoomPanesArea final : public QWidget
{
public:
    RoomPanesArea(RoomInteriorView *room, QWidget *parent)
        : QWidget(parent)
        , m_room(room)
    { }

protected:
    // No layout manager holds the panes, so a resize has to place them by hand. If one comes while
    // the room view is still being built, layoutPanes returns until the conversation, board and
    // handle all exist.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_room->layoutPanes();
    }

private:
    // Not owned: this area is a child of the room view and goes before it.
    RoomInteriorView *m_room;
};

// A sheet whose content came from elsewhere: it keeps the room's sheet id for the tests and the
// host's bookkeeping.
void markRoomSheet(QDialog *dialog, const QString &id)
{
    dialog->setProperty("roomSheetId", id);
    dialog->setWindowModality(Qt::WindowModal);
    // Closing must not delete the dialog, because the view does that itself with deleteLater, from
    // the finished handler or from closeSheet.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace

RoomInteriorView::RoomInteriorView(Services services, std::unique_ptr<OpenRoom> opened,
                                   QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_room(std::move(opened))
{
    setObjectName(QStringLiteral("room.interior"));
    setProperty("roomId", m_room->roomID());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header is built before the panes because layoutPanes uses m_toggles without checking it.
    column->addWidget(buildHeader());
    column->addWidget(new TWDivider(Qt::Horizontal, this));
    column->addWidget(buildBanner());
    m_panes = new RoomPanesArea(this, this);
    m_panes->setObjectName(QStringLiteral("room.panes"));
    column->addWidget(m_panes, 1);

    OpenRoom &room = *m_room;
    m_conversation = m_services.conversation(room, m_panes);
    // A factory may return null. An empty widget then takes the place, so that layoutPanes, which
    // does nothing while a pane is missing, still has two panes to arrange.
    if (!m_conversation)
        m_conversation = new QWidget(m_panes);
    m_conversation->setObjectName(QStringLiteral("room.conversation"));
    m_board = m_services.board(room, m_panes);
    if (!m_board)
        m_board = new QWidget(m_panes);
    // A board that brings its own object name keeps it; the conversation's name is set regardless.
    if (m_board->objectName().isEmpty())
        m_board->setObjectName(QStringLiteral("room.board"));
    m_handle = new RoomSplitHandle(m_panes);
    m_handle->setObjectName(QStringLiteral("room.splitHandle"));
    // The two signals have separate effects: layoutStateChanged replaces the room's layout state,
    // and committed calls commit() on the state as it then stands.
    connect(m_handle, &RoomSplitHandle::layoutStateChanged, this,
            [this](const RoomLayoutState &layout) { m_room->layout().setState(layout); });
    connect(m_handle, &RoomSplitHandle::committed, this, [this] { m_room->layout().commit(); });

    connect(&room.presence(), &RoomPresence::headerChanged, this, &RoomInteriorView::refreshHeader);
    connect(&room.presence(), &RoomPresence::errorChanged, this, &RoomInteriorView::refreshBanner);
    connect(&room.layout(), &RoomPaneLayout::changed, this, &RoomInteriorView::refreshLayout);
    connect(&room.layout(), &RoomPaneLayout::focusedChanged, this, &RoomInteriorView::layoutPanes);
    connect(&room.sheets(), &RoomSheetState::activeSheetChanged, this,
            &RoomInteriorView::refreshSheet);
    // The signals only tell of later changes, so the state the room already has is read once here.
    refreshHeader();
    refreshBanner();
    refreshLayout();
}

RoomInteriorView::~RoomInteriorView()
{
    // The order matters. The dialog was made for the window, not as a child of this view, so
    // deleting the children below is not relied on to reach it. Those children are deleted by hand
    // because QWidget's own destructor would do it only after m_room, a member, had been
    // destroyed.
    closeSheet();
    m_room->presence().disappear();
    // The panes and the caption read the open room to the end: they go before it does.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QWidget *RoomInteriorView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("room.header"));
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(24, 24, 24, 12);
    stack->setSpacing(8);
    m_hero
        = new TWPageHero(QStringLiteral("Room"), QString(), QString(), 1, focusedChatWidth, header);
    m_hero->setObjectName(QStringLiteral("room.hero"));
    m_hero->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_hero, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu is built anew for each request, so it reflects the room's summary at that
        // moment, and it deletes itself on closing.
        QMenu *menu = makeHeaderMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        RowLifetime::popupMenu(menu, m_hero->mapToGlobal(at), m_hero);
    });
    stack->addWidget(m_hero);

    auto *status = new QHBoxLayout;
    status->setSpacing(12);
    // Who takes the room's messages, said where the person reads the room's name.
    m_coordinator = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, header);
    m_coordinator->setObjectName(QStringLiteral("room.coordinator"));
    m_coordinator->setTextFormat(Qt::PlainText);
    status->addWidget(m_coordinator);
    status->addStretch(1);
    // The bar, count, token caption and Complete pill share this parent, so refreshHeader hides
    // them together when the board has no tasks. The pill therefore needs both a complete board
    // and at least one task to be seen.
    m_progress = new QWidget(header);
    m_progress->setObjectName(QStringLiteral("room.progress"));
    auto *group = new QHBoxLayout(m_progress);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    m_bar = new TWProgressBar(0, Tokens::accent, m_progress);
    m_bar->setObjectName(QStringLiteral("room.progressBar"));
    m_bar->setFixedWidth(progressBarWidth);
    group->addWidget(m_bar);
    TypeToken counts = Tokens::typeCaption;
    // Digits of equal width keep the count from shifting sideways while showProgress steps through
    // the numbers.
    counts.monospaced = true;
    m_counts = new TWText(QString(), counts, Tokens::inkTertiary, m_progress);
    m_counts->setObjectName(QStringLiteral("room.progressText"));
    m_counts->setTextFormat(Qt::PlainText);
    group->addWidget(m_counts);
    m_tokens = m_services.tokensCaption(*m_room, m_progress);
    // The caption is optional: with a null from the factory the group simply has one item fewer.
    if (m_tokens)
        group->addWidget(m_tokens);
    m_complete = new TWStatusPill(QStringLiteral("Complete"), TWStatus::Success, m_progress);
    m_complete->setObjectName(QStringLiteral("room.completePill"));
    group->addWidget(m_complete);
    status->addWidget(m_progress);
    auto *divider = new TWDivider(Qt::Vertical, header);
    divider->setFixedHeight(14);
    status->addWidget(divider);
    m_toggles = new RoomPaneToggles(header);
    m_toggles->setObjectName(QStringLiteral("room.paneToggles"));
    connect(m_toggles, &RoomPaneToggles::layoutStateChanged, this,
            [this](const RoomLayoutState &layout) { m_room->layout().setState(layout); });
    status->addWidget(m_toggles);
    stack->addLayout(status);
    return header;
}

QWidget *RoomInteriorView::errorBanner() const
{
    return m_banner;
}

TWText *RoomInteriorView::errorText() const
{
    return m_banner->text();
}

QPushButton *RoomInteriorView::dismissButton() const
{
    return m_banner->dismissButton();
}

QWidget *RoomInteriorView::buildBanner()
{
    m_banner = new RoomErrorBanner(QStringLiteral("room"), this);
    // Dismissing does not hide the banner directly. The room is told, and the banner follows the
    // model's error when errorChanged brings refreshBanner round.
    connect(m_banner, &RoomErrorBanner::dismissed, this,
            [this] { m_room->header().dismissError(); });
    return m_banner;
}

QMenu *RoomInteriorView::makeHeaderMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("room.headerMenu"));
    // The actions keep this plain pointer, so the menu must not outlive the view. A menu parented
    // to the view itself is deleted in the destructor, before the room.
    OpenRoom *room = m_room.get();
    menu->addAction(QStringLiteral("Copy Room ID"), menu, [room] { room->header().copyRoomID(); });
    // Archive and Clear are offered only when the room has a summary, which also supplies the
    // title in the Archive text. Without one the menu holds just the copy action.
    if (const std::optional<WorkPackageSummaryDTO> summary = room->summary().summary) {
        menu->addSeparator();
        QAction *archive
            = menu->addAction(QStringLiteral("Archive “%1”").arg(summary->displayTitle()), menu,
                              [room] { room->header().requestArchive(); });
        archive->setIcon(kitIcon(QStringLiteral("archivebox"), 14, Tokens::ink));
        QAction *clear = menu->addAction(QStringLiteral("Clear conversation"), menu,
                                         [room] { room->header().requestClearConversation(); });
        clear->setIcon(kitIcon(QStringLiteral("trash"), 14, Tokens::danger));
        clear->setProperty("destructive", true);
    }
    return menu;
}

void RoomInteriorView::refreshCoordinator()
{
    // Without a coordinator line the label is hidden as well as emptied; the stretch beside it
    // keeps the progress group at the right.
    const std::optional<QString> coordinator = m_room->cast().coordinatorLine();
    m_coordinator->setVisible(coordinator.has_value());
    m_coordinator->setText(coordinator.value_or(QString()));
}

void RoomInteriorView::refreshHeader()
{
    const OpenRoom &room = *m_room;
    const RoomSummary summary = room.summary();
    m_hero->titleView()->setText(summary.title);
    m_hero->ledeView()->setText(summary.subtitle);
    m_hero->setToolTip(summary.objective);
    refreshCoordinator();

    const WPTaskRollup progress = room.board().progress();
    const bool complete = room.board().complete();
    m_progress->setVisible(progress.total >= 1);
    // showProgress divides by the total, so it must not be called with zero tasks.
    if (progress.total >= 1) {
        showProgress(progress);
        m_bar->setTint(complete ? Tokens::success : Tokens::accent);
        m_counts->setColor(complete ? Tokens::success : Tokens::inkTertiary);
        m_counts->setToolTip(QStringLiteral("Tasks on ") + room.board().title());
    }
    m_complete->setVisible(complete);
    // Set only after showProgress, which compares the old value with the new one to tell whether
    // the count moved. Set earlier, every change would look like no change and the bar would jump.
    m_shownDone = progress.done;
    // While an easing runs, it keeps these two values itself. Otherwise they take the board's
    // counts and become the starting point of the next easing.
    if (!Motion::running(m_bar)) {
        m_shownCount = progress.done;
        m_shownTotal = progress.total;
    }
    layoutPanes();
}

// Shows the counts at once or eases towards them. The first call, with m_shownDone still empty,
// and a change of the total alone with nothing running are shown directly; a changed done count is
// eased.
void RoomInteriorView::showProgress(const WPTaskRollup &progress)
{
    const qint64 total = progress.total;
    const qint64 done = progress.done;
    const double fraction = double(done) / double(total);
    const auto show = [this, total](double barFraction, qint64 count) {
        m_bar->setFraction(barFraction);
        m_counts->setText(QStringLiteral("%1 / %2 tasks").arg(count).arg(total));
    };
    const bool moved = m_shownDone && *m_shownDone != done;
    if (!moved && !Motion::running(m_bar)) {
        show(fraction, done);
        return;
    }
    // Passing this check without a move means the total changed during an easing, say from 8 to
    // 10. The easing then starts again from where the bar stands, towards the new fraction.
    if (!moved && m_shownTotal == total)
        return; // the easing under way already ends here
    // The bar and the count ease together from where they stand, the count stepping through
    // each whole number on the way.
    const double fromFraction = m_bar->fraction();
    const qint64 fromCount = m_shownCount;
    m_shownTotal = total;
    Motion::ease(
        m_bar, Tokens::motionStandard, 0, 1,
        [this, show, fromFraction, fraction, fromCount, done](qreal t) {
            // Going from 2 of 8 to 4 of 8, at t = 0.5 the count is 2 + 1 = 3 and the bar stands at
            // 0.25 + 0.25 * 0.5 = 0.375. Storing the count lets an interrupted easing go on from
            // the number on screen.
            m_shownCount = fromCount + qRound64(double(done - fromCount) * t);
            show(fromFraction + (fraction - fromFraction) * t, m_shownCount);
        },
        [] {});
}

void RoomInteriorView::refreshBanner()
{
    const std::optional<QString> &error = m_room->model().error();
    m_banner->setError(error);
}

void RoomInteriorView::refreshLayout()
{
    // The handle gets the new state before the panes are placed; layoutPanes passes it the content
    // width but not the state.
    m_handle->setLayoutState(m_room->layout().state());
    layoutPanes();
}

// Fits the room's layout to the area's width, hands the result to the pane buttons, then places
// one pane or both. It can be called at any time and as often as needed, since it derives
// everything from the current width and state.
void RoomInteriorView::layoutPanes()
{
    if (!m_panes || !m_conversation || !m_board || !m_handle)
        return;
    const double width = m_panes->width();
    const RoomLayoutState &layout = m_room->layout().state();
    m_fit = layout.fit(width);
    m_toggles->setFit(m_fit);
    m_toggles->setLayoutState(layout);
    m_handle->setContentWidth(width);
    const QRect area = m_panes->rect();
    // Side by side needs both a chat width and two panes in the fit. In any other case one pane
    // gets the area: the board if it comes first, otherwise the chat, also when the fit lists no
    // pane.
    if (!m_fit.chatWidth || m_fit.panes.size() != 2) {
        m_handle->hide();
        if (!m_fit.panes.isEmpty() && m_fit.panes.first() == RoomPane::Board) {
            m_conversation->hide();
            // The board can be a plain widget from the constructor or another type from the
            // factory, so the cast may fail and the width is then not passed on. Alone, the board
            // is given no fixed width.
            if (auto *pane = qobject_cast<RoomBoardPane *>(m_board))
                pane->setBoardWidth(std::nullopt);
            m_board->setGeometry(area);
            m_board->show();
            return;
        }
        m_board->hide();
        QRect chat = area;
        // A focused chat is capped and centred. In an area 1000 wide it becomes 760 wide and
        // starts at (1000 - 760) / 2 = 120.
        if (m_room->layout().focused() && chat.width() > focusedChatWidth) {
            chat.setWidth(focusedChatWidth);
            chat.moveLeft((area.width() - focusedChatWidth) / 2);
        }
        m_conversation->setGeometry(chat);
        m_conversation->show();
        return;
    }
    const int chatWidth = int(*m_fit.chatWidth);
    const int handleWidth = int(RoomLayoutState::splitHandleWidth);
    m_conversation->setGeometry(0, 0, chatWidth, area.height());
    // The chat width was cut to whole pixels, and the board takes what is left after the chat and
    // handle, so no gap opens at the right edge. The limit at zero keeps a very narrow area from
    // giving a negative width.
    const int boardWidth = qMax(0, area.width() - chatWidth - handleWidth);
    if (auto *pane = qobject_cast<RoomBoardPane *>(m_board))
        pane->setBoardWidth(boardWidth);
    m_handle->setGeometry(chatWidth, 0, handleWidth, area.height());
    m_board->setGeometry(chatWidth + handleWidth, 0, boardWidth, area.height());
    m_conversation->show();
    m_handle->show();
    m_board->show();
}

void RoomInteriorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, while disappear() is called once, from the destructor.
    m_room->presence().appear();
    layoutPanes();
}

void RoomInteriorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

// One dialog at a time, replaced when the sheet's identity changes; closing it by any means
// clears every field that opens one.
void RoomInteriorView::refreshSheet()
{
    const std::optional<BoardSheet> sheet = m_room->sheets().activeSheet();
    const QString id = sheet ? sheet->id() : QString();
    // The same id with its dialog still there needs no work, nor does no sheet when none was open.
    // If the id matches but the dialog has gone, m_sheet is null and the sheet is made again.
    if (id == m_sheetId && (m_sheet || id.isEmpty()))
        return;
    closeSheet();
    if (!sheet)
        return;
    QDialog *dialog = makeSheet(*sheet);
    if (!dialog) {
        // Nothing to show for it here: the request goes.
        m_room->sheets().dismissSheet();
        return;
    }
    m_sheetId = id;
    m_sheet = dialog;
    markRoomSheet(dialog, id);
    // Any way of finishing the dialog ends here. The member and id are cleared before
    // dismissSheet, so a refreshSheet set off by that call finds nothing open and returns early. A
    // dialog that is no longer the current one is ignored.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_sheet != dialog)
            return;
        m_sheet = nullptr;
        m_sheetId.clear();
        dialog->deleteLater();
        m_room->sheets().dismissSheet();
    });
    dialog->open();
}

void RoomInteriorView::closeSheet()
{
    // The members are cleared first, so nothing that runs while the dialog is being hidden can
    // take it for the current sheet.
    QDialog *dialog = m_sheet;
    m_sheet = nullptr;
    m_sheetId.clear();
    if (!dialog)
        return;
    // Drops the finished handler. Otherwise replacing one sheet with another could run
    // dismissSheet and clear the request for the new one.
    dialog->disconnect(this);
    dialog->hide();
    // Deletion waits for the event loop, because this can run inside a callback of the dialog
    // itself, such as a team pick.
    dialog->deleteLater();
}

QDialog *RoomInteriorView::makeSheet(const BoardSheet &sheet)
{
    OpenRoom &room = *m_room;
    QWidget *host = window();
    switch (sheet.kind) {
    case BoardSheet::Kind::FileDefect: {
        const OpenRoom::Inputs &inputs = room.inputs();
        // The sheets' callbacks hold a guarded pointer, since a dialog awaiting deletion can
        // outlast the room.
        QPointer<OpenRoom> owner = &room;
        return m_services.defects.fileDefect({inputs.api, inputs.workspaceId, sheet.card,
                                              [owner](const QString &) {
                                                  if (owner)
                                                      owner->sheets().setFilingDefect(std::nullopt);
                                              }},
                                             host);
    }
    case BoardSheet::Kind::TeamPrompt: {
        QPointer<OpenRoom> owner = &room;
        auto pick = m_services.pickTeam;
        auto recruit = m_services.recruit;
        // A function rather than a string, so each call reads the room's present title. It gives
        // an empty name when the room is gone or its summary is not known yet.
        const auto name = [owner] {
            const RoomSummary summary = owner ? owner->summary() : RoomSummary {};
            return summary.known ? summary.title : QString();
        };
        return m_services.setup.teamPicker({room.roomID(), name, room.model(),
                                            room.services().recipes, room.services().roster,
                                            [recruit] { recruit(); },
                                            [owner, pick](const QString &teamId) {
                                                if (!owner)
                                                    return;
                                                // The request is cleared before the pick is passed
                                                // on. That may already close the picker through
                                                // refreshSheet, so pick is a copy held by this
                                                // callback and does not rely on the view.
                                                owner->sheets().setPendingTeamChange(std::nullopt);
                                                pick(*owner, teamId);
                                            }},
                                           host);
    }
    case BoardSheet::Kind::ChangeTeam:
        return m_services.changeTeam(room, sheet.request, host);
    case BoardSheet::Kind::ClearBoard:
        return m_services.clearBoard(room, host);
    }
    // Reached only for a kind without a case above; refreshSheet takes null as nothing to show and
    // dismisses the request.
    return nullptr;
}
