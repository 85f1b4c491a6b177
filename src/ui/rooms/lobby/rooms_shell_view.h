#pragma once

#include "foundation/hook.h"
#include "ui/rooms/lobby/models/rooms_shell_controller.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QDialog;
class QPushButton;
class QStackedWidget;
class RoomErrorBanner;
class RoomSetupSheets;
class TWDialogCenter;
class TWDialogRequester;
class TWText;

// The Rooms destination of one workspace: the rooms model's error banner over the page the
// rooms navigation selects (the grid of every room, the lobby conversation, or an open room,
// built fresh for each room id), with the room dialogs through the kit's dialog centre and one
// window-modal sheet at a time. The decisions are its controller's.
class RoomsShellView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        RoomsLobby::Services lobby;
        TWDialogCenter &dialogs;
        RoomSetupSheets &setup;
        // The lobby's conversation screen, in the workspace scope.
        Required<QWidget *(QWidget *parent)> lobbyConversation;
        // The open room's page, made for each room id.
        Required<QWidget *(const QString &roomId, QWidget *parent)> roomPage;
    };

    RoomsShellView(Services services, std::unique_ptr<RoomsShellController> controller,
                   QWidget *parent = nullptr);
    ~RoomsShellView() override;

    RoomsShellController &controller() { return *m_controller; }
    RoomsLobby *lobby() const { return m_lobby; }
    QWidget *lobbyPane() const { return m_lobbyPane; }
    QWidget *roomPage() const { return m_roomPage; }
    QString roomPageId() const { return m_roomPageId; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *banner() const;
    TWText *bannerText() const;
    QPushButton *dismissButton() const;
    QDialog *sheet() const { return m_sheet; }
    QString sheetId() const { return m_sheetId; }
    TWDialogRequester &dialog() const { return *m_dialog; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildBanner();
    void refreshPage();
    void refreshBanner();
    void refreshLobby();
    void refreshDialog();
    void refreshSheet();
    void closeSheet();
    QDialog *makeSheet(const RoomSheet &sheet);
    QDialog *makeClearSheet(const WorkPackageSummaryDTO &room);

    Services m_services;
    std::unique_ptr<RoomsShellController> m_controller;
    RoomErrorBanner *m_banner = nullptr;
    QStackedWidget *m_pages = nullptr;
    RoomsLobby *m_lobby = nullptr;
    QWidget *m_lobbyHolder = nullptr;
    QWidget *m_lobbyPane = nullptr;
    QWidget *m_roomHolder = nullptr;
    QWidget *m_roomPage = nullptr;
    QString m_roomPageId;
    TWDialogRequester *m_dialog = nullptr;
    QString m_dialogIdentity;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
};
