/*
 * Builds the settings column once and then redraws it through refresh(), which reads the session's
 * selection, the store's capabilities and this view's own busy, renaming and notice state. Signals
 * from the session and the store, edits in the two name fields and the end of each request all
 * lead there. A request is a coroutine that clears the error line, raises the busy flag, awaits
 * the session and reports the outcome. Reset and deletion reach theirs through a sheet that asks
 * for the workspace name. State is set before setBusy(), because that call redraws it.
 */
#include "workspace_settings_view.h"

#include "api/workspace_session.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_texts.h"
#include "settings_primitives.h"
#include "typed_confirm_sheet.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// Inside a QDialog a QPushButton is auto-default unless told otherwise, and Enter in a text field
// would then press one. Turning that off keeps Enter in a name field from triggering Cancel, Save
// or Create.
QPushButton *symbolButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Groups the mode leaves out keep null pointers, which refresh() tests before touching the widgets
// inside. Full builds all four groups, RenameOnly the name group alone and ResetOnly the reset
// group alone; the empty state, the error line and the create sheet exist in each mode.
WorkspaceSettingsView::WorkspaceSettingsView(WorkspaceSession &workspaces, SettingsStore &store,
                                             Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_workspaces(workspaces)
    , m_store(store)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("settings.workspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("shippingbox");
    empty.title = QStringLiteral("No workspace selected");
    empty.message = QStringLiteral("Create or choose a workspace to manage its settings.");
    empty.actionTitle = QStringLiteral("Create workspace");
    // The last typed name stays in the field.
    empty.action = [this] { m_createSheet->open(); };
    m_empty = new TWEmptyState(empty, this);
    layout->addWidget(m_empty);

    if (mode != Mode::ResetOnly)
        layout->addWidget(m_nameGroup = buildNameGroup());
    if (mode == Mode::Full)
        layout->addWidget(m_switchGroup = buildSwitchGroup());
    if (mode != Mode::RenameOnly)
        layout->addWidget(m_resetGroup = buildResetGroup());
    if (mode == Mode::Full)
        layout->addWidget(m_dangerGroup = buildDangerGroup());

    m_error = makeSettingsText({}, Tokens::typeCaption, Tokens::danger, this);
    m_error->setObjectName(QStringLiteral("settings.workspaceError"));
    m_error->hide();
    layout->addWidget(m_error);
    // Has to precede the first refresh(), which sets the Create button's state without a null
    // check.
    buildCreateSheet();

    connect(&workspaces, &WorkspaceSession::selectedChanged, this, &WorkspaceSettingsView::refresh);
    // Rows come first: refresh() pairs row i with workspace i, so the rows must match the new list
    // before it runs.
    connect(&workspaces, &WorkspaceSession::workspacesChanged, this, [this] {
        rebuildWorkspaceRows();
        refresh();
    });
    // A changed role alters which of the rename, reset and delete controls can be used, so it
    // needs a redraw as well.
    connect(&store, &SettingsStore::capabilitiesChanged, this, &WorkspaceSettingsView::refresh);
    rebuildWorkspaceRows();
    refresh();
}

// Holds one row for reading the name and one for editing it; m_renaming decides in refresh() which
// of them is visible. The role pill starts as Viewer just until the constructor's refresh() sets
// the real label.
SettingsGroup *WorkspaceSettingsView::buildNameGroup()
{
    auto *group
        = new SettingsGroup({QStringLiteral("This workspace"), std::nullopt, nullptr}, this);
    group->contentLayout()->setSpacing(12);

    m_nameRow = new QWidget(group);
    auto *nameRow = new QHBoxLayout(m_nameRow);
    nameRow->setContentsMargins(0, 0, 0, 0);
    m_name = new TWText({}, Tokens::typeBodyLarge, Tokens::ink, m_nameRow);
    m_name->setObjectName(QStringLiteral("settings.workspaceName"));
    nameRow->addWidget(m_name, 1);
    m_rename = symbolButton(QStringLiteral("Rename"), QStringLiteral("settings.workspaceRename"),
                            m_nameRow);
    nameRow->addWidget(m_rename);
    group->addWidget(m_nameRow);

    m_editRow = new QWidget(group);
    auto *editRow = new QHBoxLayout(m_editRow);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(8);
    m_renameField = new QLineEdit(m_editRow);
    m_renameField->setObjectName(QStringLiteral("settings.workspaceNameField"));
    m_renameField->setAccessibleName(QStringLiteral("Workspace name"));
    m_renameField->setPlaceholderText(QStringLiteral("Workspace name"));
    limitText(m_renameField, nameLimit);
    editRow->addWidget(m_renameField, 1);
    m_save
        = symbolButton(QStringLiteral("Save"), QStringLiteral("settings.workspaceSave"), m_editRow);
    editRow->addWidget(m_save);
    auto *cancel = symbolButton(QStringLiteral("Cancel"),
                                QStringLiteral("settings.workspaceRenameCancel"), m_editRow);
    cancel->setFlat(true);
    editRow->addWidget(cancel);
    group->addWidget(m_editRow);

    auto *roleRow = new QHBoxLayout;
    roleRow->setSpacing(8);
    roleRow->addWidget(
        new TWText(QStringLiteral("Your role"), Tokens::typeBody, Tokens::inkSecondary, group));
    m_role = new TWStatusPill(QStringLiteral("Viewer"), TWStatus::Info, group);
    m_role->setObjectName(QStringLiteral("settings.workspaceRole"));
    roleRow->addWidget(m_role);
    roleRow->addStretch();
    group->contentLayout()->addLayout(roleRow);

    connect(m_rename, &QPushButton::clicked, this, [this] {
        // Each edit starts from the current name, so text left over from a cancelled one does not
        // come back.
        if (const std::optional<WorkspaceDTO> &selected = m_workspaces.selected())
            m_renameField->setText(selected->name);
        m_renaming = true;
        refresh();
        // Focus follows refresh(), which has made the edit row visible by then.
        m_renameField->setFocus();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_renaming = false;
        refresh();
    });
    // Save depends on whether the trimmed text is empty, so each edit has to evaluate it again.
    connect(m_renameField, &QLineEdit::textChanged, this, &WorkspaceSettingsView::refresh);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const std::optional<WorkspaceDTO> &selected = m_workspaces.selected())
            QCoro::connect(runRename(*selected, trimmed(m_renameField->text())), this, [] {});
    });
    return group;
}

// Leaves the rows empty for rebuildWorkspaceRows() to fill. They get a layout with nothing else in
// it, because refresh() takes each item there for a row and its index for a workspace index; the
// button below therefore sits in a layout of its own.
SettingsGroup *WorkspaceSettingsView::buildSwitchGroup()
{
    auto *group
        = new SettingsGroup({QStringLiteral("Switch workspace"), std::nullopt, nullptr}, this);
    m_rows = new QWidget(group);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    group->addWidget(m_rows);
    m_newWorkspace = symbolButton(QStringLiteral("New workspace"),
                                  QStringLiteral("settings.workspaceNew"), group);
    auto *below = new QVBoxLayout;
    below->setContentsMargins(0, 8, 0, 0);
    below->addWidget(m_newWorkspace, 0, Qt::AlignLeft);
    group->contentLayout()->addLayout(below);
    connect(m_newWorkspace, &QPushButton::clicked, this, [this] {
        // This button starts with an empty field, whereas the empty state's action opens the same
        // sheet with its text untouched.
        m_createField->clear();
        m_createSheet->open();
    });
    return group;
}

SettingsGroup *WorkspaceSettingsView::buildResetGroup()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Reset discussion"),
         QStringLiteral("Clears every discussion message and pending approval request in this "
                        "workspace. Memory, sources, tasks, and agents are left untouched. This "
                        "affects everyone in the workspace and cannot be undone."),
         nullptr},
        this);
    group->contentLayout()->setSpacing(8);
    m_reset = symbolButton(QStringLiteral("Reset discussions…"),
                           QStringLiteral("settings.workspaceReset"), group);
    tintSettingsButton(m_reset, Tokens::warning, false);
    group->contentLayout()->addWidget(m_reset, 0, Qt::AlignLeft);
    m_resetNote = new TWText(QStringLiteral("Only the workspace owner can reset discussions."),
                             Tokens::typeCaption, Tokens::inkTertiary, group);
    group->addWidget(m_resetNote);
    m_notice = new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, group);
    m_notice->setObjectName(QStringLiteral("settings.workspaceResetNotice"));
    group->addWidget(m_notice);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // Drops the previous result and redraws, so that an old count is not on show while the
        // user is asked to confirm a new reset.
        m_resetNotice.reset();
        refresh();
        openResetSheet();
    });
    return group;
}

SettingsGroup *WorkspaceSettingsView::buildDangerGroup()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Danger zone"),
         QStringLiteral("Deleting a workspace permanently removes its memory, credentials, and "
                        "member access. This affects everyone in the workspace and cannot be "
                        "undone."),
         nullptr},
        this);
    group->contentLayout()->setSpacing(8);
    // The label contains the workspace name, so it stays empty here and refresh() writes it.
    m_delete = symbolButton({}, QStringLiteral("settings.workspaceDelete"), group);
    tintSettingsButton(m_delete, Tokens::danger, false);
    group->contentLayout()->addWidget(m_delete, 0, Qt::AlignLeft);
    m_deleteNote = new TWText(QStringLiteral("Only the workspace owner can delete this workspace."),
                              Tokens::typeCaption, Tokens::inkTertiary, group);
    group->addWidget(m_deleteNote);
    connect(m_delete, &QPushButton::clicked, this, &WorkspaceSettingsView::openDeleteSheet);
    return group;
}

// The sheet is a child of this view and is hidden on closing, not deleted. One instance therefore
// serves both buttons that open it, and runCreate() can use m_createSheet without a null check.
void WorkspaceSettingsView::buildCreateSheet()
{
    m_createSheet = new QDialog(this);
    m_createSheet->setObjectName(QStringLiteral("settings.workspaceCreateSheet"));
    m_createSheet->setWindowModality(Qt::WindowModal);
    m_createSheet->setWindowTitle(QStringLiteral("New workspace"));
    m_createSheet->setFixedWidth(380);
    auto *column = new QVBoxLayout(m_createSheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new TWText(QStringLiteral("New workspace"), Tokens::typeHeadline, Tokens::ink,
                                 m_createSheet));
    m_createField = new QLineEdit(m_createSheet);
    m_createField->setObjectName(QStringLiteral("settings.workspaceCreateField"));
    m_createField->setAccessibleName(QStringLiteral("Workspace name"));
    m_createField->setPlaceholderText(QStringLiteral("Workspace name"));
    limitText(m_createField, nameLimit);
    column->addWidget(m_createField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = symbolButton(QStringLiteral("Cancel"),
                                QStringLiteral("settings.workspaceCreateCancel"), m_createSheet);
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    m_create = symbolButton(QStringLiteral("Create"), QStringLiteral("settings.workspaceCreate"),
                            m_createSheet);
    tintSettingsButton(m_create, Tokens::accent, true);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    // Rejecting just hides the sheet; the typed name stays in the field.
    connect(cancel, &QPushButton::clicked, m_createSheet, &QDialog::reject);
    connect(m_createField, &QLineEdit::textChanged, this, &WorkspaceSettingsView::refresh);
    // The sheet stays open here. runCreate() closes it on success, so after a failure the name is
    // still there for another try.
    connect(m_create, &QPushButton::clicked, this,
            [this] { QCoro::connect(runCreate(trimmed(m_createField->text())), this, [] {}); });
}

// Replaces the whole set of rows, and does nothing in the modes without a switcher. New rows carry
// no Current mark, so a caller has to run refresh() afterwards, as both callers do.
void WorkspaceSettingsView::rebuildWorkspaceRows()
{
    if (!m_rowsLayout)
        return;
    // Old rows must leave the layout before new ones are added, since a leftover would shift the
    // indexes refresh() relies on.
    clearLayout(*m_rowsLayout, ClearedWidgets::DeleteNow);
    for (const WorkspaceDTO &workspace : m_workspaces.workspaces()) {
        auto *row = new TWListRow({workspace.name, workspace.slug, std::nullopt, false}, m_rows);
        row->setObjectName(QStringLiteral("settings.workspaceRow.") + workspace.id);
        m_rowsLayout->addWidget(row);
        // The handler keeps its own copy of the workspace, so it does not depend on an element of
        // the session's list.
        connect(row, &TWListRow::clicked, this, [this, workspace] {
            m_workspaces.select(workspace);
            QPointer<WorkspaceSettingsView> self(this);
            // Adopting the role is queued, so it happens in a later turn of the event loop, once
            // select() and the row's click handler have returned. The QPointer covers the view
            // being destroyed in between.
            QMetaObject::invokeMethod(
                this,
                [self, workspace] {
                    if (self)
                        self->m_store.adoptRole(workspace);
                },
                Qt::QueuedConnection);
        });
    }
}

// Derives the whole display from the current state and not from what changed, so it can be called
// for any reason and repeatedly. It never writes to the two name fields: their textChanged signals
// lead back here, and writing would also overwrite what the user is typing.
void WorkspaceSettingsView::refresh()
{
    const std::optional<WorkspaceDTO> &selected = m_workspaces.selected();
    const WorkspaceCapabilities capabilities = m_store.capabilities();
    m_empty->setVisible(!selected);
    // The list includes groups this mode did not build, hence the null test. With no workspace
    // selected the groups are hidden and the empty state stands alone.
    for (SettingsGroup *group : {m_nameGroup, m_switchGroup, m_resetGroup, m_dangerGroup}) {
        if (group)
            group->setVisible(selected.has_value());
    }
    const QString name = selected ? selected->name : QString();
    if (m_nameGroup) {
        m_name->setText(name);
        m_nameRow->setVisible(!m_renaming);
        m_editRow->setVisible(m_renaming);
        m_rename->setVisible(capabilities.canRename());
        // The test is on the trimmed text: three spaces count as empty and keep Save disabled,
        // while " Acme " enables it and is sent as "Acme".
        m_save->setEnabled(!trimmed(m_renameField->text()).isEmpty() && !m_busy);
        m_role->setStatus(WorkspaceRoles::label(capabilities.role), TWStatus::Info);
    }
    if (m_rowsLayout) {
        for (int i = 0; i < m_rowsLayout->count(); ++i) {
            // The cast holds because rebuildWorkspaceRows() puts nothing but TWListRow widgets
            // into this layout, in list order. With workspaces A, B and C and B selected, i = 1
            // matches and gets the Current mark, while rows 0 and 2 are set without it.
            auto *row = static_cast<TWListRow *>(m_rowsLayout->itemAt(i)->widget());
            const WorkspaceDTO &workspace = m_workspaces.workspaces().at(i);
            // Compared by id, so two workspaces with the same name are still told apart.
            const bool current = selected && selected->id == workspace.id;
            row->setContent({workspace.name, workspace.slug,
                             current ? std::optional(QStringLiteral("Current")) : std::nullopt,
                             current});
        }
    }
    if (m_resetGroup) {
        // Unlike the rename button, which is hidden from those who may not use it, this one stays
        // visible but disabled, and the note below gives the reason.
        m_reset->setEnabled(capabilities.isOwner() && !m_busy);
        m_resetNote->setVisible(!capabilities.isOwner());
        m_notice->setText(m_resetNotice.value_or(QString()));
        m_notice->setVisible(m_resetNotice.has_value());
    }
    if (m_dangerGroup) {
        // Rewritten at each refresh, so the label follows both a rename and a change of selection.
        m_delete->setText(
            literalButtonText(QStringLiteral("Delete ") + name + QStringLiteral("…")));
        m_delete->setEnabled(capabilities.isOwner() && !m_busy);
        m_deleteNote->setVisible(!capabilities.isOwner());
    }
    // Stands outside the group tests because the create sheet exists in each mode.
    m_create->setEnabled(!trimmed(m_createField->text()).isEmpty() && !m_busy);
}

// One flag covers all four requests: while a rename runs, Save, Reset, Delete and Create are all
// disabled. The redraw happens even if the flag does not change, and the coroutines count on it to
// show the state they have just set.
void WorkspaceSettingsView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// No value empties and hides the line, which is how each request starts; a value shows it.
void WorkspaceSettingsView::showError(const std::optional<QString> &text)
{
    m_error->setText(text.value_or(QString()));
    m_error->setVisible(text.has_value());
}

// Copies the selected workspace once and uses that copy for the message, the phrase to type and
// the action. If the selection changes while the sheet is open, the reset still goes to the
// workspace the user confirmed. With nothing selected no sheet opens.
void WorkspaceSettingsView::openResetSheet()
{
    const std::optional<WorkspaceDTO> selected = m_workspaces.selected();
    if (!selected)
        return;
    QPointer<WorkspaceSettingsView> self(this);
    const WorkspaceDTO workspace = *selected;
    m_resetSheet = new TypedConfirmSheet(
        {QStringLiteral("Reset discussions"), Tokens::warning,
         QStringLiteral("This permanently clears every discussion message and pending approval "
                        "request in “")
             + workspace.name
             + QStringLiteral("” for all members. Memory, sources, tasks, and agents are kept. "
                              "This cannot be undone."),
         QStringLiteral("Reset discussions"), workspace.name,
         QStringLiteral("Type the workspace name to confirm"), std::nullopt,
         [self, workspace]() -> QCoro::Task<> {
             if (!self)
                 co_return;
             // The named local keeps the task alive in this coroutine's frame for as long as it is
             // awaited.
             QCoro::Task<> running = self->runReset(workspace);
             co_await running;
         }},
        this);
    // Closing deletes the sheet, which sets the QPointer m_resetSheet to null; a null there means
    // that no sheet is open.
    m_resetSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_resetSheet->open();
}

// Works as openResetSheet() does: one copy of the selected workspace supplies the message, the
// phrase and the target, so a later change of selection cannot redirect the deletion.
void WorkspaceSettingsView::openDeleteSheet()
{
    const std::optional<WorkspaceDTO> selected = m_workspaces.selected();
    if (!selected)
        return;
    QPointer<WorkspaceSettingsView> self(this);
    const WorkspaceDTO workspace = *selected;
    m_deleteSheet = new TypedConfirmSheet(
        {QStringLiteral("Delete workspace"), Tokens::danger,
         QStringLiteral("This schedules “") + workspace.name
             + QStringLiteral("” for permanent deletion in 7 days, including all of its memory "
                              "objects, application credentials, and every member's access. "
                              "Until then, the workspace shows a notice with a Restore button "
                              "that cancels the deletion."),
         QStringLiteral("Delete workspace"), workspace.name,
         QStringLiteral("Type the workspace name to confirm"), std::nullopt,
         [self, workspace]() -> QCoro::Task<> {
             if (!self)
                 co_return;
             QCoro::Task<> running = self->runDelete(workspace);
             co_await running;
         }},
        this);
    // Deletion on close nulls m_deleteSheet, which runDelete() tests before using it.
    m_deleteSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_deleteSheet->open();
}

// Parameters are taken by value because they must outlive the call: the coroutine is suspended
// while the request runs, and the session's selection can change meanwhile.
QCoro::Task<> WorkspaceSettingsView::runRename(WorkspaceDTO workspace, QString name)
{
    QPointer<WorkspaceSettingsView> self(this);
    showError(std::nullopt);
    setBusy(true);
    QCoro::Task<APIResult<void>> renaming = m_workspaces.rename(workspace, name);
    const APIResult<void> result = co_await renaming;
    // The view may have been destroyed during the await, so no member may be touched before this
    // check. The other three requests do the same.
    if (!self)
        co_return;
    if (result) {
        // Set before setBusy(false), whose refresh brings the name row back. After a failure the
        // flag stays set, and the edit row remains with the typed text.
        m_renaming = false;
    } else {
        showError(apiErrorMessage(result.error()));
        m_store.noteRefusal(result.error());
    }
    setBusy(false);
}

// Differs from the other three requests in that a failure goes to the error line alone and is not
// passed to noteRefusal().
QCoro::Task<> WorkspaceSettingsView::runCreate(QString name)
{
    QPointer<WorkspaceSettingsView> self(this);
    showError(std::nullopt);
    setBusy(true);
    QCoro::Task<APIResult<void>> creating = m_workspaces.create(name);
    const APIResult<void> result = co_await creating;
    if (!self)
        co_return;
    if (result) {
        m_createSheet->accept();
        // Read after the request has finished, so the role adopted belongs to whichever workspace
        // the session has selected by now.
        if (const std::optional<WorkspaceDTO> &selected = m_workspaces.selected())
            m_store.adoptRole(*selected);
    } else {
        showError(apiErrorMessage(result.error()));
    }
    setBusy(false);
}

// Clears the old notice itself as well, so a second try from a sheet still open after a failure
// starts clean.
QCoro::Task<> WorkspaceSettingsView::runReset(WorkspaceDTO workspace)
{
    QPointer<WorkspaceSettingsView> self(this);
    showError(std::nullopt);
    m_resetNotice.reset();
    setBusy(true);
    QCoro::Task<APIResult<qint64>> resetting = m_workspaces.resetDiscussions(workspace);
    const APIResult<qint64> result = co_await resetting;
    if (!self)
        co_return;
    if (result) {
        // Cancel works while the reset runs, so the sheet may already be gone. After a failure it
        // is left open.
        if (m_resetSheet)
            m_resetSheet->accept();
        const qint64 cleared = *result;
        // A count of 1 gives "Cleared 1 message.", while 0 gives "Cleared 0 messages." and 3 gives
        // "Cleared 3 messages." The setBusy(false) below puts the text on screen.
        m_resetNotice = QStringLiteral("Cleared %1 message%2.")
                            .arg(cleared)
                            .arg(cleared == 1 ? QString() : QStringLiteral("s"));
    } else {
        showError(apiErrorMessage(result.error()));
        m_store.noteRefusal(result.error());
    }
    setBusy(false);
}

// Follows the same steps as runReset(): the sheet is closed on success alone, and a failure goes
// to both the error line and the store.
QCoro::Task<> WorkspaceSettingsView::runDelete(WorkspaceDTO workspace)
{
    QPointer<WorkspaceSettingsView> self(this);
    showError(std::nullopt);
    setBusy(true);
    QCoro::Task<APIResult<void>> removing = m_workspaces.remove(workspace);
    const APIResult<void> result = co_await removing;
    if (!self)
        co_return;
    if (result) {
        if (m_deleteSheet)
            m_deleteSheet->accept();
        // The selection is looked up again after the removal and may be empty; then there is no
        // role to adopt, and refresh() shows the empty state.
        if (const std::optional<WorkspaceDTO> &selected = m_workspaces.selected())
            m_store.adoptRole(*selected);
    } else {
        showError(apiErrorMessage(result.error()));
        m_store.noteRefusal(result.error());
    }
    setBusy(false);
}
