#pragma once

#include "rooms/board/room_board_view_model.h"

#include <QHash>
#include <QWidget>

class BoardTransition;
class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class RoomBoardCardRow;
class RoomRuleRefusalPanel;
class ShimmerClock;
class TWText;
struct RoomBoardServices;

// One digit place of a lane count changing from one number to another, places aligned on the
// units: the digit shown before and after (a null character where the number has no digit
// there), and whether it rolls (only a place whose digit changes does).
struct LaneCountDigit
{
    QChar from;
    QChar to;
    bool rolls() const { return from != to; }
    bool operator==(const LaneCountDigit &) const = default;
};
// The places from the highest to the units.
QList<LaneCountDigit> laneCountDigits(int from, int to);

// The card count in a lane header: accent and scaled 1.35 while the lane has just received a
// card, tertiary otherwise; a new number rolls in from below digit by digit over 0.2 s, the
// digits that stay standing still (at once under reduce motion); spoken as "<count> tasks".
class RoomBoardLaneCount final : public QWidget
{
    Q_OBJECT
public:
    RoomBoardLaneCount(ShimmerClock &frames, QWidget *parent = nullptr);

    void setCount(int count, bool bumped);
    int count() const { return m_count; }
    bool bumped() const { return m_bumped; }
    qreal scale() const;
    // How far a new number has rolled in over the one before it (1 at rest).
    qreal rolled() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardTransition *m_scale;
    BoardTransition *m_roll;
    int m_count = -1;
    int m_rolledFrom = -1;
    bool m_bumped = false;
};

// One lane of a room's board, 260 px wide: its header (dot, title, count and the lane rules'
// slot), the cards of its current page under it with the empty caption or the pager, the
// add-card control at the foot of To Do's last page; a drop target for cards dragged from other
// lanes, outlined in the accent while a card may land here. However much room the cards at the
// window's foot take, it keeps `keptHeight` in sight: its header and a card.
class RoomBoardLaneView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int laneWidth = 260;
    static constexpr int keptHeight = 132;

    RoomBoardLaneView(RoomBoardViewModel &model, RoomBoardServices &services, QString key,
                      QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    // Shows the lane's cards (as the search leaves them) and its state from the model.
    void refresh(const RoomBoardColumn &column, const QDateTime &now);
    // Re-reads the live state of the rows on show.
    void tick(const QDateTime &now);

    QList<RoomBoardCardRow *> rows() const;
    QWidget *header() const { return m_header; }
    RoomBoardLaneCount *countBadge() const { return m_count; }
    TWText *titleText() const { return m_title; }
    QWidget *rulesSlot() const { return m_rulesSlot; }
    QWidget *emptyPlaceholder() const { return m_empty; }
    QWidget *pager() const { return m_pager; }
    QAbstractButton *newerButton() const { return m_newer; }
    QAbstractButton *olderButton() const { return m_older; }
    TWText *pageText() const { return m_pageText; }
    QAbstractButton *addCardButton() const { return m_addButton; }
    QLineEdit *addCardField() const { return m_addField; }
    RoomRuleRefusalPanel *addRefusalPanel() const { return m_addRefusal; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildList();
    QWidget *buildPager();
    QWidget *buildAddCard();
    void refreshHeader(const RoomBoardColumn &column);
    void refreshRows(const QList<RoomBoardTask> &cards, const QDateTime &now);
    void refreshAddCard(bool shown);
    void showHeaderMenu(const QPoint &at);
    // Brings the add-card field into view in every scroll area around it, once the layouts
    // have settled.
    void revealAddField();

    RoomBoardViewModel &m_model;
    RoomBoardServices &m_services;
    const QString m_key;
    QWidget *m_header = nullptr;
    TWText *m_title = nullptr;
    RoomBoardLaneCount *m_count = nullptr;
    QWidget *m_rulesSlot = nullptr;
    QWidget *m_rulesControl = nullptr;
    bool m_rulesBound = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QHash<QString, RoomBoardCardRow *> m_rows;
    QList<RoomBoardCardRow *> m_order;
    QWidget *m_pager = nullptr;
    QAbstractButton *m_newer = nullptr;
    QAbstractButton *m_older = nullptr;
    TWText *m_pageText = nullptr;
    RoomBoardViewModel::LanePage m_page;
    QWidget *m_addCard = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QWidget *m_composer = nullptr;
    QLineEdit *m_addField = nullptr;
    RoomRuleRefusalPanel *m_addRefusal = nullptr;
    bool m_revealQueued = false;
};
