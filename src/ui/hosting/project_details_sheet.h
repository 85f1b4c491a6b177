#pragma once

#include "foundation/hook.h"
#include "hosting/hosted_projects_service.h"
#include "ui/kit/dialog_spec.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFileDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TWDialogCenter;
class TWDialogRequester;
class TWLoader;
class TWProgressBar;
class TWStatusPill;
class TWText;

// The window-modal sheet in which the person manages one hosted project: its link, who may
// open it, its visitors' saved data (export included), its versions, and unpublishing,
// publishing again, deleting and restoring it. It keeps its own copy of the project, which
// follows the server's answers; it never writes to the store and hands its copy back through
// `onClose` as the person leaves it (Done, Escape, the window's close), then leaves the screen. Its
// confirmations show inside its own window: the opener attaches the sheet to the dialog centre's
// hosts (the shell's `UIContext::attachWindow`). 480 wide. Main thread.
class ProjectDetailsSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    static inline const QString failedText = QStringLiteral("That didn't work. Try again.");
    static inline const QString exportFailedText = QStringLiteral("Couldn't export the data.");
    static inline const QString rollbackFailedText
        = QStringLiteral("Couldn't restore that version.");

    enum class Confirm { MakePublic, Unpublish, Delete };
    using Call = std::function<QCoro::Task<APIResult<HostedProjectDTO>>()>;

    ProjectDetailsSheet(HostedProjectDTO project, HostedProjectsServicing &service,
                        TWDialogCenter &dialogs,
                        Required<void(const std::optional<HostedProjectDTO> &)> onClose,
                        QWidget *parent = nullptr);
    ~ProjectDetailsSheet() override;

    const HostedProjectDTO &project() const { return m_project; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<Confirm> confirming() const { return m_confirming; }
    bool publicAllowed() const { return m_publicAllowed; }
    // The dialog `confirming` names, none when no confirmation is open.
    std::optional<TWDialogSpec> confirmDialog();

    // Each starts its own task; the returned one ends when the work has.
    QCoro::Task<> load();
    QCoro::Task<> run(Call call);
    QCoro::Task<> exportData();
    QCoro::Task<> rollback();

    // The export's save panel while it is open.
    QFileDialog *saveDialog() const;

    // Every way out: hands the copy back, then hides (`leaveSheet`).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start(Call call);
    void confirm(std::optional<Confirm> which);
    void writeExport(const QByteArray &bytes, const QString &path);
    void buildHeader(QVBoxLayout *column);
    void buildBlocks(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void rebuildVersions();
    void refresh();

    HostedProjectDTO m_project;
    HostedProjectsServicing &m_service;
    Required<void(const std::optional<HostedProjectDTO> &)> m_onClose;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<Confirm> m_confirming;
    bool m_publicAllowed = false;
    bool m_loadedOnce = false;
    TWDialogRequester *m_requester = nullptr;
    QPointer<QFileDialog> m_saveDialog;
    // Shared with the running tasks: the sheet may go while they wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    TWText *m_name = nullptr;
    TWStatusPill *m_pill = nullptr;
    TWLoader *m_loader = nullptr;
    TWText *m_link = nullptr;
    QWidget *m_deletedBlock = nullptr;
    QWidget *m_accessBlock = nullptr;
    TWText *m_accessLine = nullptr;
    QPushButton *m_makePrivate = nullptr;
    QPushButton *m_makePublic = nullptr;
    QWidget *m_dataBlock = nullptr;
    TWText *m_dataAmount = nullptr;
    TWProgressBar *m_dataBar = nullptr;
    TWText *m_fillMessage = nullptr;
    TWText *m_formResponses = nullptr;
    QCheckBox *m_visitorWrites = nullptr;
    QWidget *m_versionsBlock = nullptr;
    QVBoxLayout *m_versionRows = nullptr;
    TWText *m_noVersions = nullptr;
    TWText *m_restoreNote = nullptr;
    TWText *m_newVersionNote = nullptr;
    TWText *m_errorLine = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_unpublish = nullptr;
    QPushButton *m_republish = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_done = nullptr;
    // The versions the rows were last built for.
    std::optional<QList<HostedDeploymentDTO>> m_shownVersions;
    HostedProjectState m_shownState = HostedProjectState::Unknown;
    std::optional<QString> m_shownPrevious;
};
