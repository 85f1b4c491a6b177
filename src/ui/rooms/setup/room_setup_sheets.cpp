#include "ui/rooms/setup/room_setup_sheets.h"

#include "rooms/work_packages_view_model.h"
#include "ui/rooms/create_work_package_form.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Escape belongs to the form (it cancels only while it may); the window's own close button
// cancels as the form's Cancel does, and only while it may.
class FormSheet final : public QDialog
{
public:
    using QDialog::QDialog;
    CreateWorkPackageForm *form = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            if (form && !form->creating())
                reject();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        if (form && !form->creating())
            reject();
    }
};

} // namespace

QDialog *RoomSetupSheets::newRoomWizard(NewRoomWizardRequest request, QWidget *window)
{
    auto *sheet = new FormSheet(window);
    sheet->setObjectName(QStringLiteral("newRoomSheet"));
    sheet->setWindowTitle(QStringLiteral("New room"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    CreateWorkPackageForm::Options options;
    options.title = QStringLiteral("New room");
    options.subtitle
        = QStringLiteral("Describe what the room is for; agents work it on its board.");
    options.icon = QStringLiteral("square.stack.3d.up");
    options.primaryLabel = QStringLiteral("Create room");
    auto *form = new CreateWorkPackageForm(options, sheet);
    form->setMinimumWidth(520);
    sheet->form = form;
    layout->addWidget(form);
    QObject::connect(form, &CreateWorkPackageForm::cancelled, sheet, &QDialog::reject);
    auto onCreate = request.onCreate;
    QObject::connect(
        form, &CreateWorkPackageForm::created, sheet,
        [onCreate](const WorkPackageDraft &draft) { onCreate(draft, NewRoomTeamChoice::skip()); });
    const WorkPackagesViewModel *rooms = &request.rooms;
    QObject::connect(rooms, &WorkPackagesViewModel::creatingChanged, form,
                     [form, rooms] { form->setCreating(rooms->creating()); });
    form->setCreating(rooms->creating());
    return sheet;
}
