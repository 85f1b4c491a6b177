#include "project_details_sheet.h"

#include <QFileDialog>

ProjectDetailsSheet::ProjectDetailsSheet(
    HostedProjectDTO project, HostedProjectsServicing &service, TWDialogCenter &dialogs,
    std::function<void(const std::optional<HostedProjectDTO> &)> onClose, QWidget *parent)
    : QDialog(parent)
    , m_project(std::move(project))
    , m_service(service)
    , m_onClose(std::move(onClose))
{
    Q_UNUSED(dialogs)
}

ProjectDetailsSheet::~ProjectDetailsSheet() = default;

std::optional<TWDialogSpec> ProjectDetailsSheet::confirmDialog()
{
    return std::nullopt;
}

QCoro::Task<> ProjectDetailsSheet::load()
{
    co_return;
}

QCoro::Task<> ProjectDetailsSheet::run(Call call)
{
    Q_UNUSED(call)
    co_return;
}

QCoro::Task<> ProjectDetailsSheet::exportData()
{
    co_return;
}

QCoro::Task<> ProjectDetailsSheet::rollback()
{
    co_return;
}

void ProjectDetailsSheet::reject()
{
    // Done is the only way out; the opener closes the sheet.
}

void ProjectDetailsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

QFileDialog *ProjectDetailsSheet::saveDialog() const
{
    return m_saveDialog;
}
