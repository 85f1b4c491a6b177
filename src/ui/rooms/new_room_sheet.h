#pragma once

#include "rooms/work_package_draft.h"
#include "ui/rooms/create_work_package_form.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;
struct RoomServices;

// Answers the Rooms navigation's request for a new room until the rooms shell takes it over: a
// window-modal sheet over the main window with the full create-room form. Its draft is sent as
// a new room through the selected workspace's rooms model, which then opens it; a failure stays
// in the model's error and the sheet closes either way.
class NewRoomSheet final : public QObject
{
    Q_OBJECT
public:
    NewRoomSheet(RoomServices &rooms, QWidget *window);
    ~NewRoomSheet() override;

    // The sheet on screen, none while closed.
    QDialog *sheet() const { return m_sheet; }
    CreateWorkPackageForm *form() const { return m_form; }

private:
    void answerRequests();
    void present();
    void close();
    QCoro::Task<> create(WorkPackageDraft draft);

    RoomServices &m_rooms;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_sheet;
    QPointer<CreateWorkPackageForm> m_form;
};
