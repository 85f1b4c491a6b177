/*
 * Shows the create-room form in a sheet when the navigation raises its request, and turns the
 * draft it sends into a new room. answerRequests() allows one sheet at a time, create() runs as a
 * coroutine with up to three waits, and close() follows both success and failure. While the
 * request runs, the form's creating flag holds off Cancel, Escape and the window's close button.
 */
#include "ui/rooms/new_room_sheet.h"

#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "ui/rooms/create_work_package_form.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Escape belongs to the form (it cancels only while it may); the dialog never rejects itself.
class Sheet final : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QDialog would reject itself on Escape without asking whether a room is being created, so
        // a press that the form's own shortcut didn't take stops here.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // The window's own close button cancels as the form's Cancel does, and only while it may.
    void closeEvent(QCloseEvent *event) override
    {
        // The close is ignored in each case; the sheet goes only through close(), which the form's
        // cancelled signal reaches.
        event->ignore();
        if (auto *form = findChild<CreateWorkPackageForm *>(); form && !form->creating())
            Q_EMIT form->cancelled();
    }
};

std::optional<QString> given(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

NewRoomSheet::NewRoomSheet(RoomServices &rooms, QWidget *window)
    : QObject(window)
    , m_rooms(rooms)
    , m_window(window)
{
    connect(&rooms.nav, &RoomsNav::requestsChanged, this, &NewRoomSheet::answerRequests);
}

NewRoomSheet::~NewRoomSheet()
{
    delete m_sheet;
}

void NewRoomSheet::answerRequests()
{
    if (!m_rooms.nav.createRequested)
        return;
    // Lowered before the checks, so a request that comes while a sheet is up, or without a model,
    // is dropped and not kept for later.
    m_rooms.nav.createRequested = false;
    if (!m_sheet && m_rooms.workPackages() && m_window)
        present();
}

void NewRoomSheet::present()
{
    auto *sheet = new Sheet(m_window);
    sheet->setObjectName(QStringLiteral("newRoomSheet"));
    sheet->setWindowTitle(QStringLiteral("New room"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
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
    layout->addWidget(form);
    connect(form, &CreateWorkPackageForm::cancelled, this, &NewRoomSheet::close);
    connect(form, &CreateWorkPackageForm::created, this,
            [this](const WorkPackageDraft &draft) { create(draft); });
    m_sheet = sheet;
    m_form = form;
    sheet->show();
}

void NewRoomSheet::close()
{
    // This can run inside a signal of the form, a child of the sheet, so deletion waits for the
    // event loop. The pointers are cleared now, which lets the next request open a new sheet.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet.clear();
    m_form.clear();
}

// The draft is taken by value because the signal's reference ends while the coroutine still waits.
QCoro::Task<> NewRoomSheet::create(WorkPackageDraft draft)
{
    QPointer<NewRoomSheet> self(this);
    QPointer<WorkPackagesViewModel> model = m_rooms.workPackages();
    if (!model)
        co_return;
    const QString objective = WorkPackageDraftRules::trimmedBlanksAndLineBreaks(draft.objective);
    model->setCreating(true);
    if (m_form)
        m_form->setCreating(true);
    // Only the objective is trimmed; the band and tags stay with the draft.
    WorkPackageCreation room {
        objective,   draft.criteria, given(draft.name), given(draft.subtitle), given(draft.summary),
        std::nullopt};
    QCoro::Task<APIResult<TallowinKit::MemoryObjectDTO>> creating = model->service().create(room);
    const APIResult<TallowinKit::MemoryObjectDTO> created = co_await std::move(creating);
    // Either object may have gone during a wait, so both are checked after each one before a
    // member is used.
    if (!model || !self)
        co_return;
    std::optional<QString> roomId;
    if (created) {
        model->setError(std::nullopt);
        QCoro::Task<> loading = model->load();
        co_await std::move(loading);
        if (!model || !self)
            co_return;
        roomId = created.value().id;
        model->setSelectedProgramID(roomId);
        QCoro::Task<> selecting = model->select(*roomId);
        co_await std::move(selecting);
        if (!model || !self)
            co_return;
    } else {
        model->setError(WorkPackagesViewModel::errorText(created.error()));
    }
    model->setCreating(false);
    close();
    // Only success sets roomId, so a failure leaves the navigation where it was.
    if (roomId)
        m_rooms.nav.setSelection(RoomSelection::room(*roomId));
}
