#pragma once

#include "rooms/board/room_board_view_model.h"

#include <QAbstractButton>
#include <QDialog>

#include <optional>

class QGridLayout;
class PersonaReading;
class TWText;

// One member of the room's cast on the assign sheet: avatar, name, role and how much it runs,
// outlined in its colour when it is the coordinator and dimmed while offline.
class RoomBoardAssigneeTile final : public QAbstractButton
{
    Q_OBJECT
public:
    RoomBoardAssigneeTile(const RoomBoardViewModel::AssigneeTile &tile,
                          const PersonaReading *recipes, QWidget *parent = nullptr);

    const RoomBoardViewModel::AssigneeTile &tile() const { return m_tile; }
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RoomBoardViewModel::AssigneeTile m_tile;
};

// "Who takes this?": the sheet a card moved from To Do into In Progress waits on. Choosing a
// tile moves the card with that agent; Cancel, Escape or closing the sheet moves nothing.
class RoomBoardAssignSheet final : public QDialog
{
    Q_OBJECT
public:
    RoomBoardAssignSheet(RoomBoardViewModel &model, const PersonaReading *recipes,
                         QWidget *parent = nullptr);

    // The tiles and the waiting card's title, from the model.
    void refresh();
    QList<RoomBoardAssigneeTile *> tiles() const { return m_tiles; }
    TWText *cardTitle() const { return m_cardTitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RoomBoardViewModel &m_model;
    const PersonaReading *m_recipes;
    TWText *m_cardTitle;
    QGridLayout *m_grid;
    QList<RoomBoardAssigneeTile *> m_tiles;
    QList<RoomBoardViewModel::AssigneeTile> m_shown;
};
