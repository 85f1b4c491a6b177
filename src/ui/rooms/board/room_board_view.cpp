/*
 * Draws a room's board from its view model and keeps the view in step with the model's signals.
 * Board changes go through a full refresh, which picks the placeholder or the lanes, matches the
 * lane widgets to the columns and hands each lane its column. Changes in the agents' live state
 * take a lighter path that only ticks the existing lanes, as does a one-second loop that runs
 * between show and hide. The refusal panel, assign sheet and delete dialog each follow their own
 * pending value in the model.
 */
#include "ui/rooms/board/room_board_view.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "diagnostics/help/help_surface.h"
#include "rooms/board/card_work_summary_store.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/board/board_motion.h"
#include "ui/rooms/board/board_wheel.h"
#include "ui/rooms/board/room_board_assign_sheet.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_skeleton.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

using namespace std::chrono_literals;

constexpr int refusalWidth = 420;
constexpr int refusalInset = 16;

} // namespace

// The model is built from members of m_services, so m_services has to stay declared before m_model
// in the class.
RoomBoardView::RoomBoardView(RoomBoardServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_model({m_services.dispatches, m_services.interrupted, m_services.claims, m_services.clock,
               m_services.sleeper})
{
    setObjectName(QStringLiteral("board"));
    m_stack = new QStackedLayout(this);
    m_skeleton = new RoomBoardSkeleton(m_services.frames, {3, 2, 1, 2}, {2, 1, 3, 1, 2},
                                       QStringLiteral("Loading board"));
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(buildContent());
    // Index 0 is the placeholder and index 1 the content; refresh() relies on this order.
    m_stack->setCurrentIndex(1);

    // The panel is a child of the view but not of the stack, so it floats over the content and
    // placeRefusal() has to position it by hand.
    m_refusal = new RoomRuleRefusalPanel(m_services.help, this);
    auto *fade = new QGraphicsOpacityEffect(m_refusal);
    m_refusal->setGraphicsEffect(fade);
    m_refusal->hide();
    m_refusalFade = new BoardTransition(m_services.frames, 0, this);
    connect(m_refusalFade, &BoardTransition::valueChanged, this, [this, fade](qreal opacity) {
        fade->setOpacity(opacity);
        // A new refusal can arrive while the last one is fading out. Asking the model as well as
        // the opacity keeps the panel from being hidden under it.
        if (opacity <= 0 && !m_model.refusal())
            m_refusal->hide();
    });

    m_assign = new RoomBoardAssignSheet(m_model, &m_services.recipes, this);
    m_deleteDialog = new TWDialogRequester(m_services.dialogs, this);
    // When the dialog goes away by itself, the model still holds the pending card and has to be
    // told. When followDelete() took the dialog down, nothing is pending any more and this does
    // nothing, so the two don't call each other in circles.
    connect(m_deleteDialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_deleteDialog->spec() && m_model.pendingDelete())
            m_model.dismissDelete();
    });

    for (auto signal : {&RoomBoardViewModel::boardChanged, &RoomBoardViewModel::arrivalsChanged,
                        &RoomBoardViewModel::composingChanged, &RoomBoardViewModel::hoverChanged,
                        &RoomBoardViewModel::laneHeaderChanged})
        connect(&m_model, signal, this, &RoomBoardView::refresh);
    // A drag changes how lanes are painted, not which cards they hold, so a repaint is enough.
    connect(&m_model, &RoomBoardViewModel::dragChanged, this, [this] {
        for (RoomBoardLaneView *lane : std::as_const(m_lanes))
            lane->update();
    });
    // The live parts of the cards follow the agents' live state and summaries.
    connect(&m_services.working, &AgentWorkingRegistry::changed, this, &RoomBoardView::tickNow);
    connect(&m_services.activity, &AgentActivityRegistry::changed, this, &RoomBoardView::tickNow);
    connect(&m_services.horizons, &AgentHorizonRegistry::changed, this, &RoomBoardView::tickNow);
    connect(&m_services.summaries, &CardWorkSummaryStore::entriesChanged, this,
            &RoomBoardView::tickNow);
    connect(&m_model, &RoomBoardViewModel::refusalChanged, this, &RoomBoardView::followRefusal);
    connect(&m_model, &RoomBoardViewModel::pendingAssignChanged, this,
            &RoomBoardView::followAssign);
    connect(&m_model, &RoomBoardViewModel::pendingDeleteChanged, this,
            &RoomBoardView::followDelete);
    refresh();
}

RoomBoardView::~RoomBoardView()
{
    if (m_ticking)
        m_ticking->cancel();
}

// Widgets made here without a parent get one from the layout or scroll area they are put into; the
// returned widget is adopted by the stack.
QWidget *RoomBoardView::buildContent()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("board.lanes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events over a scroll area arrive at its viewport, so the filter sits there to see them
    // before the area scrolls.
    m_scroll->viewport()->installEventFilter(this);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(16, 16, 16, 16);
    m_row->setSpacing(12);
    // The trailing stretch keeps the lanes to the left when the row is wider than they are. Lanes
    // and the Steps column are inserted before it.
    m_row->addStretch(1);
    m_scroll->setWidget(row);
    row->setAutoFillBackground(false); // setWidget turns it on
    stack->addWidget(m_scroll, 1);
    m_emptyText = new TWText(QString(), Tokens::typeCallout, Tokens::inkTertiary);
    m_emptyText->setObjectName(QStringLiteral("board.emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(16, 0, 16, 16);
    stack->addWidget(m_emptyText);
    return content;
}

// Returns null when no lane has the key, as for a lane that is not on the board at the moment.
RoomBoardLaneView *RoomBoardView::lane(const QString &key) const
{
    for (RoomBoardLaneView *lane : m_lanes) {
        if (lane->key() == key)
            return lane;
    }
    return nullptr;
}

void RoomBoardView::setSteps(std::optional<RoomBoardSteps> steps)
{
    RowLifetime::retire(m_stepsColumn);
    m_stepsColumn = nullptr;
    if (!steps)
        return;
    m_stepsColumn = m_services.steps->makeColumn(
        *steps,
        [this](const QString &id) -> std::optional<QString> {
            // The roster is searched on each call rather than copied, so the name given is the one
            // current at that time.
            for (const DiscussionAgent &agent : m_model.roster()) {
                if (agent.agentId == id)
                    return agent.displayName;
            }
            return std::nullopt;
        },
        m_scroll->widget());
    // The column takes index 0, and rebuildLanes() counts on that when it starts the lanes at
    // index 1.
    if (m_stepsColumn)
        m_row->insertWidget(0, m_stepsColumn, 0, Qt::AlignTop);
}

// Matches the lane widgets to the columns by key, reusing those that stay so that their widget
// state survives. Going from A, B, C to A, C, D retires B, takes A and C out of the row and puts
// them back in order, and creates D.
void RoomBoardView::rebuildLanes(const QList<RoomBoardColumn> &columns)
{
    QStringList keys;
    for (const RoomBoardColumn &column : columns)
        keys << column.key;
    QStringList current;
    for (const RoomBoardLaneView *lane : std::as_const(m_lanes))
        current << lane->key();
    // The comparison includes order, so the same lanes in a new order are still laid out again.
    if (keys == current)
        return;
    QHash<QString, RoomBoardLaneView *> kept;
    for (RoomBoardLaneView *lane : std::as_const(m_lanes)) {
        if (keys.contains(lane->key())) {
            // Only the layout lets go of the lane here; the widget keeps its parent and lives on.
            m_row->removeWidget(lane);
            kept.insert(lane->key(), lane);
        } else {
            // A card of it may be dragged, or its menu open.
            RowLifetime::retire(lane);
        }
    }
    m_lanes.clear();
    const int first = m_stepsColumn ? 1 : 0;
    for (const QString &key : std::as_const(keys)) {
        RoomBoardLaneView *lane = kept.value(key);
        if (!lane)
            lane = new RoomBoardLaneView(m_model, m_services, key, m_scroll->widget());
        // With a Steps column and two lanes already placed, the next lane goes to index 1 + 2 = 3,
        // still before the stretch.
        m_row->insertWidget(first + int(m_lanes.size()), lane);
        m_lanes.append(lane);
    }
}

void RoomBoardView::refresh()
{
    m_model.setReduceMotion(::reduceMotion(this));
    m_stack->setCurrentIndex(m_model.loading() ? 0 : 1);
    // The lanes are left as they were while loading, since the placeholder covers them.
    if (m_model.loading())
        return;
    const QList<RoomBoardColumn> columns = m_model.filteredColumns();
    // This has to run before the loop below, which pairs lane i with column i.
    rebuildLanes(columns);
    const QDateTime now = m_services.clock.now();
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_lanes.at(i)->refresh(columns.at(i), now);
    const std::optional<QString> empty = m_model.emptyText();
    m_emptyText->setText(empty.value_or(QString()));
    m_emptyText->setVisible(empty.has_value());
}

void RoomBoardView::followRefusal()
{
    const std::optional<RoomBoardViewModel::Refusal> &refusal = m_model.refusal();
    const std::chrono::milliseconds fade
        = ::reduceMotion(this) ? 0ms : Tokens::motionStandard.duration;
    const QEasingCurve curve(Tokens::motionStandard.curve);
    if (!refusal) {
        // The panel keeps its words while it fades; the valueChanged handler hides it once the
        // opacity reaches zero.
        m_refusalFade->animateTo(0, fade, curve);
        return;
    }
    m_refusal->setRefusal(refusal->title, refusal->words,
                          refusal->help ? helpSurfaceFromRawValue(*refusal->help) : std::nullopt);
    m_refusal->show();
    m_refusal->raise();
    // Placed only after the words are set, because the panel's height depends on them.
    placeRefusal();
    m_refusalFade->animateTo(1, fade, curve);
}

// Centres the panel above the bottom edge. A view 1000 wide gives a 420 wide panel at x = 290; one
// 300 wide gives 268 at x = 16. The width never drops below zero in a very narrow view.
void RoomBoardView::placeRefusal()
{
    const int available = width() - 2 * refusalInset;
    const int panelWidth = qMax(qMin(refusalWidth, available), 0);
    // heightForWidth() is negative for a widget whose height doesn't depend on its width; the size
    // hint is used then.
    const int panelHeight = m_refusal->heightForWidth(panelWidth) > 0
        ? m_refusal->heightForWidth(panelWidth)
        : m_refusal->sizeHint().height();
    m_refusal->setGeometry((width() - panelWidth) / 2, height() - refusalInset - panelHeight,
                           panelWidth, panelHeight);
}

void RoomBoardView::followAssign()
{
    if (m_model.pendingAssign()) {
        m_assign->refresh();
        m_assign->open();
    } else if (m_assign->isVisible()) {
        // Closes the sheet when the pending card went away while it was still open.
        m_assign->accept();
    }
}

void RoomBoardView::followDelete()
{
    const std::optional<RoomBoardTask> &card = m_model.pendingDelete();
    if (!card) {
        m_deleteDialog->setSpec(std::nullopt);
        return;
    }
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("deleteTask");
    spec.symbol = QStringLiteral("trash");
    spec.scope = QStringLiteral("Board");
    spec.title = RoomBoardViewModel::deleteTitle(*card);
    spec.body = RoomBoardViewModel::deleteBody;
    QPointer<RoomBoardView> self(this);
    // The action holds its own copy of the card, so it deletes the one the dialog named even if
    // the model's pending card has changed or been cleared by then. The guarded pointer covers a
    // view destroyed before the button is pressed.
    spec.primary = {QStringLiteral("Delete task"), [self, asked = *card](const QString &) {
                        if (self)
                            self->m_model.confirmDelete(asked);
                    }};
    spec.cancelTitle = QStringLiteral("Cancel");
    m_deleteDialog->setSpec(spec);
}

void RoomBoardView::showEvent(QShowEvent *)
{
    refresh();
    // Cancelling the earlier token first leaves at most one loop ticking.
    if (m_ticking)
        m_ticking->cancel();
    m_ticking = TallowinKit::Cancellation::create();
    tickWhileShown(m_ticking);
}

void RoomBoardView::hideEvent(QHideEvent *)
{
    if (m_ticking)
        m_ticking->cancel();
    m_ticking.reset();
}

bool RoomBoardView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *row = m_scroll->horizontalScrollBar();
        // With 3 lines per notch and a single step of 20, one notch moves the row by 60 pixels.
        const int notch = QApplication::wheelScrollLines() * row->singleStep();
        if (const std::optional<int> step
            = boardSidewaysTurn(*static_cast<QWheelEvent *>(event), notch)) {
            row->setValue(row->value() + *step);
            event->accept();
            // Consuming the event stops the scroll area from handling the same turn again. Turns
            // that give no sideways step go on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoomBoardView::resizeEvent(QResizeEvent *)
{
    if (m_refusal->isVisible())
        placeRefusal();
}

// The token is taken by value, so this loop keeps its own even after m_ticking is replaced or
// reset. The view may be destroyed during a wait, so it is checked after each one before being
// used.
QCoro::Task<> RoomBoardView::tickWhileShown(TallowinKit::CancellationToken token)
{
    QPointer<RoomBoardView> self(this);
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    while (co_await sleeper.sleep(1s, token)) {
        if (!self || token->isCancelled())
            co_return;
        self->tickNow();
    }
}

// Reads the clock once so that all lanes show ages against the same moment. It neither adds nor
// removes lanes.
void RoomBoardView::tickNow()
{
    const QDateTime now = m_services.clock.now();
    for (RoomBoardLaneView *lane : std::as_const(m_lanes))
        lane->tick(now);
}
