#pragma once

#include "rooms/board/room_board_rules.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"
#include "ui/rooms/ports/room_lane_rules_controls.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class HelpLinks;
class QMenu;
class RoomBoardViewModel;
class RoomRulesRunner;
class RoomRulesStore;

// The items of a lane's rules menu: "Add a Rule…" or "Rules…", "Rule Activity…" while the lane
// has rules, and how many of them are paused.
struct RoomLaneRulesMenuItems
{
    RoomBoardRules::Scope scope;
    RoomBoardRules::LaneRuleStatus status;
    std::function<void(RoomLaneRulesPopover::Tab)> open;

    void addTo(QMenu &menu) const;
};

// The small ellipsis in a lane header: how many rules the lane has and whether any is held up
// (amber when one is paused, accent while it has rules, muted otherwise), out of sight on a
// rule-less lane until the pointer is over the header; its menu opens the lane's rules popover
// on the rules or the activity tab. The board keeps which lane's popover is open and its tab.
class RoomLaneRulesMenu final : public QWidget
{
    Q_OBJECT
public:
    RoomLaneRulesMenu(RoomBoardRules::Scope scope, RoomBoardViewModel &board, RoomRulesStore &store,
                      RoomRulesRunner &runner, HelpLinks &help, QWidget *parent = nullptr);

    // The help text and accessible name of the button.
    static QString summaryText(int total, int paused, const RoomBoardRules::Scope &scope);

    RoomBoardRules::LaneRuleStatus status() const;
    // Shown and taking clicks: it has rules, the pointer is over its header, or it is open.
    bool isShown() const;
    // The colour the ellipsis is drawn in now.
    const DynamicColor &tint() const;
    QMenu *menu() const { return m_menu; }
    RoomLaneRulesPopover *popover() const { return m_popover; }
    // Sets the tab, then opens the popover on the next turn of the event loop.
    void open(RoomLaneRulesPopover::Tab tab);

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool isOpen() const;
    void refresh();
    void followOpen();

    const RoomBoardRules::Scope m_scope;
    RoomBoardViewModel &m_board;
    RoomRulesStore &m_store;
    RoomRulesRunner &m_runner;
    HelpLinks &m_help;
    QMenu *m_menu;
    QPointer<RoomLaneRulesPopover> m_popover;
};

// The lane rules' controls of one room's board, over the rule store and the room's runner: the
// menu in each lane header and the items of the header's context menu. The room's screen makes
// one with its runner and hands it to the board.
class RoomLaneRules final : public RoomLaneRulesControls
{
public:
    RoomLaneRules(RoomRulesStore &store, RoomRulesRunner &runner, HelpLinks &help);

    QWidget *makeControl(const RoomBoardRules::Scope &scope, RoomBoardViewModel &board,
                         QWidget *parent) override;
    void addMenuItems(QMenu &menu, const RoomBoardRules::Scope &scope,
                      const RoomBoardRules::LaneRuleStatus &status,
                      RoomBoardViewModel &board) override;

private:
    RoomRulesStore &m_store;
    RoomRulesRunner &m_runner;
    HelpLinks &m_help;
};
