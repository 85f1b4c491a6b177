#pragma once

#include "foundation/hook.h"
#include "ui/teams/persona_library/models/persona_library_controller.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

// "Send <persona> to a room": the workspace's rooms, each with the team it holds (the persona
// joins it) or none (the persona leads a new team there), picked by a click; and "Cancel". A pick
// calls its handler, then closes the sheet; Cancel and Escape only close it.
class SendToRoomSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;

    SendToRoomSheet(const QString &personaName,
                    const QList<PersonaLibraryController::RoomChoice> &rooms,
                    Required<void(const QString &roomId)> onPick, QWidget *parent = nullptr);

    // A room's row: its title, then what the persona joins there.
    static QString rowText(const QString &personaName,
                           const PersonaLibraryController::RoomChoice &room);
    QPushButton *cancelButton() const { return m_cancel; }

private:
    const Required<void(const QString &)> m_onPick;
    QPushButton *m_cancel = nullptr;
};
