#pragma once

#include "app/settings/workspace_role.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class APIClient;
class QPushButton;
class RecipeStore;
class RoomsSettingsModel;
class TWText;
class TypedConfirmSheet;
class QEvent;
class UserDefaults;
class WorkPackagesService;

// The rooms' two resets, least destructive first: forgetting on this computer which team each
// room is cast with and how each room was laid out, and the owner's deletion of every open room
// behind the typed "delete all rooms". Embedded (the Reset pane) it is a plain stack; on its own
// it is framed as a pane. The model does the work; this view shows it and presents the sheet.
class RoomsSettingsView final : public QWidget
{
    Q_OBJECT
public:
    // The layouts are forgotten in `defaults`; the room-team bindings in `recipes`.
    RoomsSettingsView(APIClient &api, QString workspaceId, WorkspaceCapabilities capabilities,
                      bool embedded, RecipeStore &recipes, UserDefaults &defaults,
                      QWidget *parent = nullptr);
    ~RoomsSettingsView() override;

    // The role after the store's capabilities change.
    void setCapabilities(const WorkspaceCapabilities &capabilities);

    RoomsSettingsModel &model() const { return *m_model; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }
    TWText *bindingsCaption() const { return m_bindings; }
    TWText *roomsCaption() const { return m_roomsCaption; }
    TWText *ownerNote() const { return m_ownerNote; }
    TWText *statusLine() const { return m_status; }
    TWText *failureLine() const { return m_failure; }
    // The sheet on screen, none when closed.
    TypedConfirmSheet *deleteAllSheet() const { return m_sheet; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildResetGroup();
    QWidget *buildDangerGroup();
    void applyColors();
    void refresh();
    void openDeleteAllSheet();

    const std::unique_ptr<WorkPackagesService> m_rooms;
    const std::unique_ptr<RoomsSettingsModel> m_model;
    QPushButton *m_reset = nullptr;
    QPushButton *m_deleteAll = nullptr;
    TWText *m_bindings = nullptr;
    TWText *m_roomsCaption = nullptr;
    TWText *m_ownerNote = nullptr;
    TWText *m_status = nullptr;
    TWText *m_failure = nullptr;
    QWidget *m_ownerRow = nullptr;
    QWidget *m_failureRow = nullptr;
    QPointer<TypedConfirmSheet> m_sheet;
};
