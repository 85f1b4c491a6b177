#pragma once

#include <QString>

class RoomsNav;
class WorkPackagesViewModel;

// What the open room's header offers: its menu's copy, archive and clear-conversation entries
// (the two last asked of the rooms navigation, which the shell answers with its dialogs) and the
// error banner's dismissal.
class RoomHeaderActions
{
public:
    RoomHeaderActions(WorkPackagesViewModel &model, RoomsNav &nav, QString roomID);

    // Puts the room's id on the clipboard.
    void copyRoomID();
    // Each asks nothing while the rooms list does not have the room.
    void requestArchive();
    void requestClearConversation();
    // Drops the rooms model's error text.
    void dismissError();

private:
    WorkPackagesViewModel &m_model;
    RoomsNav &m_nav;
    QString m_roomID;
};
