#pragma once

#include "ui/rooms/interior/models/room_team_change.h"

#include <QDialog>
#include <QString>

#include <optional>

class QPushButton;
class OpenRoom;
class TWText;

// The confirmation in front of a change of the room's team: with a new team's name it asks to
// change the team, without one to remove it, and warns what the change does. Return confirms,
// Escape cancels.
class RoomTeamChangeCard final : public QDialog
{
    Q_OBJECT
public:
    RoomTeamChangeCard(const QString &currentTeamName, const std::optional<QString> &newTeamName,
                       QWidget *parent = nullptr);

    TWText *titleText() const { return m_title; }
    TWText *messageText() const { return m_message; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    TWText *m_title;
    TWText *m_message;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

// The card for the room's pending team change, over the room's names: cancelling drops the
// request; confirming drops it (the card closes at once) and then runs the change.
RoomTeamChangeCard *makeRoomTeamChangeCard(OpenRoom &room, RoomTeamChange::Services services,
                                           QWidget *parent);
