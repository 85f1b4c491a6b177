#pragma once

#include "rooms/board/room_board_view_model.h"
#include "tallowin_kit/cancellation.h"
#include "ui/rooms/board/room_board_services.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class BoardTransition;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class RoomBoardAssignSheet;
class RoomBoardLaneView;
class RoomBoardSkeleton;
class RoomRuleRefusalPanel;
class TWDialogRequester;
class TWText;

// The board half of a room's screen: a horizontally scrolling row of 260 px lanes (To Do, In
// Progress, Blocked, Done and, while it holds cards, Failed), after the room's Steps column
// when it follows a workflow; the loading placeholder while the board is fetched; the empty and
// no-match texts; the refusal panel at the bottom for 8 s; the sheet asking who takes a card
// moved into In Progress; and the in-window dialog before a card is deleted. The room sets its
// inputs and itself as the owner on the model; the board acts only through its owner. Live parts of
// the cards are redrawn every second while the board is shown. Shift with the wheel, a sideways
// wheel and a touchpad's sideways swipe move the row of lanes wherever the pointer is over it.
class RoomBoardView final : public QWidget
{
    Q_OBJECT
public:
    explicit RoomBoardView(RoomBoardServices services, QWidget *parent = nullptr);
    ~RoomBoardView() override;

    RoomBoardViewModel &model() { return m_model; }
    const RoomBoardServices &services() const { return m_services; }
    // The room's workflow steps, shown before the lanes while set.
    void setSteps(std::optional<RoomBoardSteps> steps);

    RoomBoardSkeleton *skeleton() const { return m_skeleton; }
    QScrollArea *lanesArea() const { return m_scroll; }
    TWText *emptyText() const { return m_emptyText; }
    RoomRuleRefusalPanel *refusalPanel() const { return m_refusal; }
    RoomBoardAssignSheet *assignSheet() const { return m_assign; }
    QWidget *stepsColumn() const { return m_stepsColumn; }
    QList<RoomBoardLaneView *> lanes() const { return m_lanes; }
    RoomBoardLaneView *lane(const QString &key) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Sideways turns over the lanes move the row of lanes (see `boardSidewaysTurn`).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();
    void refresh();
    void rebuildLanes(const QList<RoomBoardColumn> &columns);
    void followRefusal();
    void placeRefusal();
    void followAssign();
    void followDelete();
    QCoro::Task<> tickWhileShown(TallowinKit::CancellationToken token);
    // Redraws the cards' live parts (work bars, summaries, ages).
    void tickNow();

    RoomBoardServices m_services;
    RoomBoardViewModel m_model;
    QStackedLayout *m_stack = nullptr;
    RoomBoardSkeleton *m_skeleton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    TWText *m_emptyText = nullptr;
    QWidget *m_stepsColumn = nullptr;
    QList<RoomBoardLaneView *> m_lanes;
    RoomRuleRefusalPanel *m_refusal = nullptr;
    BoardTransition *m_refusalFade = nullptr;
    RoomBoardAssignSheet *m_assign = nullptr;
    TWDialogRequester *m_deleteDialog = nullptr;
    TallowinKit::CancellationToken m_ticking;
};
