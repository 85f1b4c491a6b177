#pragma once

#include "rooms/board/room_board_view_model.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QPoint>
#include <QWidget>

#include <optional>

class AgentAvatar;
class BoardTransition;
class CardRestartPauseMark;
class CardWorkBar;
class CardWorkSummaryInterest;
class CardWorkSummaryLine;
class CoordinatorPickupBar;
class IncomingCardMark;
class QHBoxLayout;
class QMenu;
class TWClampedText;
class TWText;
struct RoomBoardServices;

// A small capsule on a card: a symbol and one line in its colour on a 12 % wash (files open on a
// click; defects only explain themselves).
class RoomBoardChip final : public QAbstractButton
{
    Q_OBJECT
public:
    RoomBoardChip(const QString &symbol, const QString &text, const DynamicColor &color,
                  QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    DynamicColor m_color;
};

// One card of a lane: its title, who has it and their live work, warnings about a card handed
// off or sent but never picked up, the block reason, its marks, files and defects. It is the
// drag source of a move, shows a delete button while hovered, carries the card's context menu
// and announces the card to accessibility. Everything it shows comes from the board's model;
// texts from the server and agents are plain text.
class RoomBoardCardRow final : public QWidget
{
    Q_OBJECT
public:
    RoomBoardCardRow(RoomBoardViewModel &model, RoomBoardServices &services,
                     QWidget *parent = nullptr);
    ~RoomBoardCardRow() override;

    void setCard(const RoomBoardTask &card, const QString &lane);
    const RoomBoardTask &card() const { return m_card; }
    const QString &lane() const { return m_lane; }
    // Re-reads the model and the live state at `now`.
    void refresh(const QDateTime &now);
    // Entering its lane: slides in from 28 px to the left while it fades in (not under reduce
    // motion); the lane's list adds the offset to the place it lays the card out at.
    void sweepIn();
    qreal entranceOffset() const;
    // How strongly it glows as a card that just arrived (0 none).
    qreal glowLevel() const;
    // The context menu, not yet shown (a popup the row owns until it closes).
    QMenu *makeContextMenu();

    TWClampedText *titleText() const { return m_title; }
    TWText *statusText() const { return m_status; }
    TWText *agentName() const { return m_name; }
    CoordinatorPickupBar *pickupBar() const { return m_pickup; }
    CardWorkBar *workBar() const { return m_workBar; }
    CardWorkSummaryLine *summaryLine() const { return m_summary; }
    QWidget *blockedSection() const { return m_blocked; }
    TWText *blockerReason() const { return m_reason; }
    TWText *blockedSince() const { return m_since; }
    QWidget *notPickedUpRow() const { return m_notPickedUp; }
    TWText *notPickedUpText() const { return m_notPickedUpText; }
    CardRestartPauseMark *pauseMark() const { return m_pause; }
    IncomingCardMark *incomingMark() const { return m_incoming; }
    QList<RoomBoardChip *> fileChips() const { return m_fileChips; }
    QList<RoomBoardChip *> defectChips() const { return m_defectChips; }
    QAbstractButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void glowChanged();
    void entranceMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *buildStatusRow();
    QWidget *buildBlockedSection();
    QWidget *buildNotPickedUp();
    void setAgent(const std::optional<DiscussionAgent> &agent);
    void setChips(const RoomBoardTask &card);
    void placeDeleteButton();
    QList<bool> shownParts() const;
    void startDrag();

    RoomBoardViewModel &m_model;
    RoomBoardServices &m_services;
    RoomBoardTask m_card;
    QString m_lane;
    std::optional<RoomBoardViewModel::CardFacts> m_facts;
    TWClampedText *m_title;
    QWidget *m_statusRow = nullptr;
    QHBoxLayout *m_statusLayout = nullptr;
    AgentAvatar *m_avatar = nullptr;
    std::optional<DiscussionAgent> m_avatarAgent;
    TWText *m_name = nullptr;
    TWText *m_status = nullptr;
    CardWorkSummaryInterest *m_interest = nullptr;
    CoordinatorPickupBar *m_pickup;
    CardWorkBar *m_workBar;
    CardWorkSummaryLine *m_summary;
    QWidget *m_blocked = nullptr;
    QWidget *m_reasonRow = nullptr;
    TWText *m_reason = nullptr;
    TWText *m_since = nullptr;
    QWidget *m_notPickedUp = nullptr;
    TWText *m_notPickedUpText = nullptr;
    CardRestartPauseMark *m_pause;
    IncomingCardMark *m_incoming;
    QWidget *m_files;
    QWidget *m_defects;
    QList<RoomBoardChip *> m_fileChips;
    QList<RoomBoardChip *> m_defectChips;
    QList<RoomBoardFile> m_shownFiles;
    QList<RoomBoardDefect> m_shownDefects;
    QAbstractButton *m_delete;
    BoardTransition *m_glow;
    BoardTransition *m_entrance;
    std::optional<QPoint> m_pressedAt;
};
