/*
 * Builds the room-setup dialogs and returns them without showing them, each a child of the window
 * passed in. The wizard wraps a form whose busy state follows the rooms view model, and that state
 * also decides whether the sheet may be dismissed. The team picker lists the deployed teams and
 * closes before it reports a choice. Callbacks are copied out of the request into the connections,
 * because the request is gone by the time a button is clicked. Webhooks and remote agents are
 * handed on to a separate integrations object.
 */
#include "ui/rooms/setup/room_setup_sheets.h"

#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/rooms/setup/room_team_picker.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Escape belongs to the form (it cancels only while it may); the window's own close button
// cancels as the form's Cancel does, and only while it may.
class FormSheet final : public QDialog
{
public:
    using QDialog::QDialog;
    // Set by newRoomWizard once the form exists. While it is null, neither Escape nor the close
    // button dismisses the sheet.
    CreateWorkPackageForm *form = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QDialog would reject on Escape even while a room is being created, so the key is handled
        // here and never reaches the base class. Accepting the event also keeps it from travelling
        // on to the parent.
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
        // The event is refused in every case, so the window does not close by itself. When closing
        // is allowed, reject() ends the dialog with the same result as the form's Cancel.
        event->ignore();
        if (form && !form->creating())
            reject();
    }
};

} // namespace

RoomSetupSheets::RoomSetupSheets() = default;
RoomSetupSheets::~RoomSetupSheets() = default;

// Takes ownership of the integrations. Until it has been given some, webhooks and remoteAgents
// return nullptr, so their callers must be ready for no dialog.
void RoomSetupSheets::useIntegrations(std::unique_ptr<RoomIntegrationSheets> integrations)
{
    m_integrations = std::move(integrations);
}

QDialog *RoomSetupSheets::webhooks(const WorkPackageSummaryDTO &room, QWidget *window)
{
    return m_integrations ? m_integrations->webhooks(room, window) : nullptr;
}

QDialog *RoomSetupSheets::remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window)
{
    return m_integrations ? m_integrations->remoteAgents(room, window) : nullptr;
}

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
    // The wizard asks for no team, so each draft goes out with the skip choice. This handler only
    // passes the draft on; it does not close the sheet.
    QObject::connect(
        form, &CreateWorkPackageForm::created, sheet,
        [onCreate](const WorkPackageDraft &draft) { onCreate(draft, NewRoomTeamChoice::skip()); });
    const WorkPackagesViewModel *rooms = &request.rooms;
    // The form is the connection's context, so the connection ends with it and the captured
    // pointer is not used after the form is destroyed.
    QObject::connect(rooms, &WorkPackagesViewModel::creatingChanged, form,
                     [form, rooms] { form->setCreating(rooms->creating()); });
    // The signal tells only of later changes, so the present state is read once here; a sheet
    // built while a creation is running then starts out busy.
    form->setCreating(rooms->creating());
    return sheet;
}

// Calls `show` at once and again whenever the summaries or the selected content change. The lambda
// holds copies of the name reader and of `show`, so the request itself need not outlive this call.
// The connections end with `context`, which lets `show` use a pointer to that object, as the
// picker does with its title.
void RoomTeamPickerRequest::followName(QObject *context,
                                       const std::function<void(const QString &)> &show) const
{
    const Required<QString()> name = roomName;
    const auto reread = [name, show] { show(name()); };
    QObject::connect(&rooms, &WorkPackagesViewModel::summariesChanged, context, reread);
    QObject::connect(&rooms, &WorkPackagesViewModel::selectedContentChanged, context, reread);
    reread();
}

QDialog *RoomSetupSheets::teamPicker(RoomTeamPickerRequest request, QWidget *window)
{
    auto *sheet = new QDialog(window);
    sheet->setObjectName(QStringLiteral("roomTeamPicker"));
    sheet->setWindowTitle(QStringLiteral("Choose a team"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *title = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, sheet);
    // The title contains the room's name, so plain text makes a name such as "<b>x</b>" appear as
    // typed instead of being read as markup.
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    request.followName(title, [title](const QString &name) {
        title->setText(name.isEmpty() ? QStringLiteral("Choose a team")
                                      : QStringLiteral("Choose a team for “%1”").arg(name));
    });
    // Read once, while the sheet is built: the title follows later changes, the list of teams does
    // not.
    const QList<DeployedTeam> teams = request.recipes.deployedTeams();
    // An empty list only adds this line; the build button and Cancel are still offered below it.
    if (teams.isEmpty()) {
        auto *none = new TWText(QStringLiteral("No team is deployed yet."), Tokens::typeCallout,
                                Tokens::inkSecondary, sheet);
        column->addWidget(none);
    }
    const auto onPick = request.onPick;
    for (const DeployedTeam &team : teams) {
        auto *button = new QPushButton(team.name, sheet);
        button->setObjectName(QStringLiteral("roomTeamPicker.team.") + team.id);
        // Copied because `teams` is local to this function, while the click comes after it has
        // returned.
        const QString id = team.id;
        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, onPick, id] {
            // Accepting first hides the sheet before the callback runs, so whatever the callback
            // opens does not compete with it. The build button keeps the same order.
            sheet->accept();
            onPick(id);
        });
        column->addWidget(button);
    }
    auto *row = new QHBoxLayout;
    auto *recruit = new QPushButton(RoomTeamPicker::buildTeamTitle(), sheet);
    recruit->setObjectName(QStringLiteral("roomTeamPicker.recruit"));
    const auto onRecruit = request.onRecruit;
    QObject::connect(recruit, &QPushButton::clicked, sheet, [sheet, onRecruit] {
        sheet->accept();
        onRecruit();
    });
    row->addWidget(recruit);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    // Cancel rejects the dialog and runs neither callback.
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    row->addWidget(cancel);
    column->addLayout(row);
    return sheet;
}
