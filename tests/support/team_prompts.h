#pragma once

#include "ui/kit/kit_text.h"
#include "ui/rooms/setup/room_team_picker.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace TestSupport {

// Counts the room team pickers ("Who's in …?") that come on screen anywhere in the program, and
// keeps what each one's title read as it came.
class TeamPrompts final : public QObject
{
public:
    TeamPrompts() { qApp->installEventFilter(this); }
    int shown = 0;
    QStringList titlesShown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<RoomTeamPicker *>(watched)) {
            ++shown;
            if (auto *title = watched->findChild<TWText *>("room.teamMenu.title"))
                titlesShown << title->text();
        }
        return false;
    }
};

} // namespace TestSupport
