/*
 * Shows a lane's rule status as a small button, fills its menu and keeps its popover in step with
 * the board. Menu choices do not open the popover directly: they call openLaneRules on the board,
 * and followOpen, run on laneHeaderChanged, creates or closes the popover to match. When the
 * popover goes away by itself, its closed signal carries that back to the board. The same menu
 * items also serve the header's own menu through RoomLaneRules.
 */
#include "ui/rooms/lane_rules/room_lane_rules_menu.h"

#include "rooms/board/room_board_rule_wording.h"
#include "rooms/board/room_board_view_model.h"
#include "rooms/supervision/room_rules_store.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using namespace RoomBoardRules;
using Tab = RoomLaneRulesPopover::Tab;

namespace {

RoomBoardViewModel::RulesTab boardTab(Tab tab)
{
    return tab == Tab::Rules ? RoomBoardViewModel::RulesTab::Rules
                             : RoomBoardViewModel::RulesTab::Activity;
}

Tab popoverTab(RoomBoardViewModel::RulesTab tab)
{
    return tab == RoomBoardViewModel::RulesTab::Rules ? Tab::Rules : Tab::Activity;
}

} // namespace

void RoomLaneRulesMenuItems::addTo(QMenu &menu) const
{
    // Each action gets its own copy of the open callback, so it still works after this items
    // object, often a temporary, is gone.
    const auto openOn = [this](Tab tab) { return [open = open, tab] { open(tab); }; };
    QAction *rules = menu.addAction(status.total == 0 ? QStringLiteral("Add a Rule…")
                                                      : QStringLiteral("Rules…"));
    QObject::connect(rules, &QAction::triggered, &menu, openOn(Tab::Rules));
    if (status.total != 0) {
        QAction *activity = menu.addAction(QStringLiteral("Rule Activity…"));
        QObject::connect(activity, &QAction::triggered, &menu, openOn(Tab::Activity));
    }
    // The paused count is a disabled entry: it informs and cannot be chosen.
    if (status.paused >= 1) {
        menu.addSeparator();
        QAction *paused = menu.addAction(
            status.paused == 1 ? QStringLiteral("1 rule paused")
                               : QStringLiteral("%1 rules paused").arg(status.paused));
        paused->setEnabled(false);
    }
}

RoomLaneRulesMenu::RoomLaneRulesMenu(Scope scope, RoomBoardViewModel &board, RoomRulesStore &store,
                                     RoomRulesRunner &runner, HelpLinks &help, QWidget *parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_board(board)
    , m_store(store)
    , m_runner(runner)
    , m_help(help)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("rules.laneMenu.") + m_scope.lane);
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    // The menu is refilled each time it is about to show, so its items match the status at that
    // moment.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_menu->clear();
        RoomLaneRulesMenuItems {m_scope, status(), [this](Tab tab) { open(tab); }}.addTo(*m_menu);
    });
    connect(&m_board, &RoomBoardViewModel::laneHeaderChanged, this, [this] {
        refresh();
        followOpen();
    });
    connect(&m_store, &RoomRulesStore::rulesChanged, this, &RoomLaneRulesMenu::refresh);
    refresh();
}

QString RoomLaneRulesMenu::summaryText(int total, int paused, const Scope &scope)
{
    const QString lane
        = scope.kind == Scope::Kind::Board ? QStringLiteral("this board") : laneTitle(scope.lane);
    // Without rules the paused count is ignored. With 3 rules, 1 of them paused, the text is "3
    // rules on", the lane's title, then "· 1 paused".
    if (total < 1)
        return QStringLiteral("Add a rule to ") + lane;
    QString text = (total == 1 ? QStringLiteral("1 rule") : QStringLiteral("%1 rules").arg(total))
        + QStringLiteral(" on ") + lane;
    if (paused > 0)
        text += QStringLiteral(" · %1 paused").arg(paused);
    return text;
}

LaneRuleStatus RoomLaneRulesMenu::status() const
{
    // A lane the board has no status for gets a default-constructed one, so callers need no empty
    // case.
    return m_board.laneStatus(m_scope.lane).value_or(LaneRuleStatus {});
}

bool RoomLaneRulesMenu::isOpen() const
{
    return m_board.rulesLane() == m_scope.lane;
}

bool RoomLaneRulesMenu::isShown() const
{
    return status().total != 0 || m_board.hoveredLaneHeader() == m_scope.lane || isOpen();
}

const DynamicColor &RoomLaneRulesMenu::tint() const
{
    // Paused is tested first, so one paused rule among three gives the warning colour rather than
    // the accent.
    const LaneRuleStatus now = status();
    if (now.paused >= 1)
        return Tokens::warning;
    if (now.total != 0)
        return Tokens::accent;
    return Tokens::inkTertiary;
}

void RoomLaneRulesMenu::refresh()
{
    const LaneRuleStatus now = status();
    const QString summary = summaryText(now.total, now.paused, m_scope);
    setToolTip(summary);
    setAccessibleName(summary);
    // While not shown, the button keeps its 20 by 20 place in the header but lets the mouse
    // through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isShown());
    update();
}

void RoomLaneRulesMenu::open(Tab tab)
{
    // The zero timer lets the menu's triggered signal return before the board changes. Tab and
    // lane are set in the same deferred call, which is dropped if this button is destroyed first.
    QTimer::singleShot(0, this,
                       [this, tab] { m_board.openLaneRules(boardTab(tab), m_scope.lane); });
}

void RoomLaneRulesMenu::followOpen()
{
    const RoomRulesBinding *binding = m_board.rulesBinding();
    // A popover is made only when none exists and the board has a binding; without a binding
    // nothing opens.
    if (isOpen() && !m_popover && binding) {
        m_popover = new RoomLaneRulesPopover(m_scope, m_store, m_runner, *binding,
                                             popoverTab(m_board.rulesTab()), m_help, this);
        // The popover deletes itself on close, and the QPointer then becomes null, which allows a
        // new one to be made.
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_popover, &RoomLaneRulesPopover::closed, this, [this] {
            // Only a close that began in the popover is passed to the board. When the board closed
            // the lane first, isOpen() is already false and nothing is sent back.
            if (isOpen())
                m_board.closeLaneRules();
        });
        m_popover->showBelow(this);
    } else if (!isOpen() && m_popover) {
        m_popover->close();
    }
}

void RoomLaneRulesMenu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isShown())
        return QWidget::mousePressEvent(event);
    RowLifetime::popupMenu(m_menu, mapToGlobal(QPoint(0, height())), this);
}

void RoomLaneRulesMenu::paintEvent(QPaintEvent *)
{
    if (!isShown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tint().resolve(this);
    // The tinted background is drawn only for a lane with rules; the bare ellipsis marks one
    // without.
    if (status().total != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.12));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    paintKitIcon(painter, QRectF(rect()).adjusted(4, 4, -4, -4), QStringLiteral("ellipsis"), color);
}

RoomLaneRules::RoomLaneRules(RoomRulesStore &store, RoomRulesRunner &runner, HelpLinks &help)
    : m_store(store)
    , m_runner(runner)
    , m_help(help)
{ }

QWidget *RoomLaneRules::makeControl(const Scope &scope, RoomBoardViewModel &board, QWidget *parent)
{
    return new RoomLaneRulesMenu(scope, board, m_store, m_runner, m_help, parent);
}

void RoomLaneRules::addMenuItems(QMenu &menu, const Scope &scope, const LaneRuleStatus &status,
                                 RoomBoardViewModel &board)
{
    // The header's own menu sets the tab and the lane in one step.
    RoomLaneRulesMenuItems {
        scope, status,
        [&board, lane = scope.lane](Tab tab) { board.openLaneRules(boardTab(tab), lane); }}
        .addTo(menu);
}
