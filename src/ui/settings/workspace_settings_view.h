#pragma once

#include "api/api_envelope.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SettingsGroup;
class SettingsStore;
class TWEmptyState;
class TWStatusPill;
class TWText;
class WorkspaceSession;
class QDialog;

// The current workspace's settings: its name (renamed by an owner or admin) and the user's
// role, the switch to another workspace or a new one, the reset of its discussions and its
// deletion (the owner's, each behind the typed workspace name). Embedded in another pane, in
// one of three modes. Every failure shows on the error line; a forbidden answer lowers the
// stored role to viewer.
class WorkspaceSettingsView final : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Full, RenameOnly, ResetOnly };

    static constexpr int nameLimit = 120;

    WorkspaceSettingsView(WorkspaceSession &workspaces, SettingsStore &store, Mode mode,
                          QWidget *parent = nullptr);

    QPushButton *renameButton() const { return m_rename; }
    QLineEdit *renameField() const { return m_renameField; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *newWorkspaceButton() const { return m_newWorkspace; }
    TWText *nameLabel() const { return m_name; }
    TWStatusPill *rolePill() const { return m_role; }
    TWText *resetOwnerNote() const { return m_resetNote; }
    TWText *deleteOwnerNote() const { return m_deleteNote; }
    TWText *resetNotice() const { return m_notice; }
    TWText *errorLine() const { return m_error; }
    TWEmptyState *emptyState() const { return m_empty; }
    // The sheet on screen, none when closed.
    TypedConfirmSheet *resetSheet() const { return m_resetSheet; }
    TypedConfirmSheet *deleteSheet() const { return m_deleteSheet; }
    QDialog *createSheet() const { return m_createSheet; }
    QLineEdit *createField() const { return m_createField; }
    QPushButton *createButton() const { return m_create; }
    bool isBusy() const { return m_busy; }

private:
    SettingsGroup *buildNameGroup();
    SettingsGroup *buildSwitchGroup();
    SettingsGroup *buildResetGroup();
    SettingsGroup *buildDangerGroup();
    void buildCreateSheet();
    void rebuildWorkspaceRows();
    void refresh();
    void setBusy(bool busy);
    void showError(const std::optional<QString> &text);
    void openResetSheet();
    void openDeleteSheet();

    QCoro::Task<> runRename(WorkspaceDTO workspace, QString name);
    QCoro::Task<> runCreate(QString name);
    QCoro::Task<> runReset(WorkspaceDTO workspace);
    QCoro::Task<> runDelete(WorkspaceDTO workspace);

    WorkspaceSession &m_workspaces;
    SettingsStore &m_store;
    Mode m_mode;
    bool m_busy = false;
    bool m_renaming = false;
    std::optional<QString> m_resetNotice;

    TWEmptyState *m_empty = nullptr;
    SettingsGroup *m_nameGroup = nullptr;
    SettingsGroup *m_switchGroup = nullptr;
    SettingsGroup *m_resetGroup = nullptr;
    SettingsGroup *m_dangerGroup = nullptr;
    QWidget *m_nameRow = nullptr;
    QWidget *m_editRow = nullptr;
    TWText *m_name = nullptr;
    QPushButton *m_rename = nullptr;
    QLineEdit *m_renameField = nullptr;
    QPushButton *m_save = nullptr;
    TWStatusPill *m_role = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_newWorkspace = nullptr;
    QPushButton *m_reset = nullptr;
    TWText *m_resetNote = nullptr;
    TWText *m_notice = nullptr;
    QPushButton *m_delete = nullptr;
    TWText *m_deleteNote = nullptr;
    TWText *m_error = nullptr;
    QDialog *m_createSheet = nullptr;
    QLineEdit *m_createField = nullptr;
    QPushButton *m_create = nullptr;
    QPointer<TypedConfirmSheet> m_resetSheet;
    QPointer<TypedConfirmSheet> m_deleteSheet;
};
