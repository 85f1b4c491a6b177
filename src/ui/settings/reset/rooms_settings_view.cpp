/*
 * Turns the model's state into widgets and clicks into model calls, keeping little state besides
 * the open sheet. Model changes come back through one signal, which reruns refresh() over the
 * whole view, so the click handlers never update a widget themselves. Deleting goes round the same
 * loop: the button asks the model, the model raises its flag, refresh() sees the flag and opens
 * the typed sheet, and the sheet's confirmation starts the run. When the flag falls, refresh()
 * closes a sheet that is still on screen.
 */
#include "rooms_settings_view.h"

#include "api/api_client.h"
#include "models/rooms_settings_model.h"
#include "rooms/work_packages_service.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A caption-sized text led by a symbol, in one colour.
QWidget *symbolLine(const QString &symbol, TWText *text, const DynamicColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new TWSymbolView(symbol, 12, line);
    icon->setColor(color);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    // The text arrives with another parent; moving it under the line lets hiding the line hide
    // symbol and text together.
    text->setParent(line);
    row->addWidget(text, 1);
    return line;
}

QPushButton *bordered(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Inside a dialog a push button is auto-default unless told otherwise, and Return could then
    // press it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The model keeps a reference to the service that m_rooms owns, so m_rooms has to stay declared
// before m_model: it is then built first and destroyed last.
RoomsSettingsView::RoomsSettingsView(APIClient &api, QString workspaceId,
                                     WorkspaceCapabilities capabilities, bool embedded,
                                     RecipeStore &recipes, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_rooms(std::make_unique<APIWorkPackagesService>(api, std::move(workspaceId)))
    , m_model(std::make_unique<RoomsSettingsModel>(*m_rooms, recipes, defaults, capabilities))
{
    setObjectName(QStringLiteral("settings.rooms"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Embedded, the groups go straight into this widget; otherwise into a plain widget inside a
    // pane made here.
    QWidget *stack = this;
    SettingsPane *pane = nullptr;
    if (!embedded) {
        pane = new SettingsPane(
            {QStringLiteral("Rooms"), SettingsScope::Workspace, std::nullopt, std::nullopt, true},
            this);
        outer->addWidget(pane);
        stack = new QWidget(pane);
        pane->addContent(stack);
    }
    // A widget has only one layout, so the embedded form reuses outer, whose margins are already
    // zero. A fresh layout starts with the style's margins and needs them cleared.
    auto *column = stack == this ? outer : new QVBoxLayout(stack);
    if (stack != this)
        column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Both groups are created as children of this view; adding them to the column moves them under
    // stack where that is a different widget.
    column->addWidget(buildResetGroup());
    column->addWidget(buildDangerGroup());

    m_status = makeSettingsText({}, Tokens::typeCaption, Tokens::inkSecondary, stack);
    m_status->setObjectName(QStringLiteral("settings.roomsStatus"));
    column->addWidget(m_status);
    m_failure = makeSettingsText({}, Tokens::typeCaption, Tokens::danger, stack);
    m_failure->setObjectName(QStringLiteral("settings.roomsFailure"));
    m_failureRow
        = symbolLine(QStringLiteral("exclamationmark.triangle"), m_failure, Tokens::danger, stack);
    column->addWidget(m_failureRow);
    column->addStretch(1);

    connect(m_model.get(), &RoomsSettingsModel::changed, this, &RoomsSettingsView::refresh);
    // This and refresh() use the buttons and texts built above, so they come after them. The model
    // starts out loading, so the first refresh shows that state before the load begins.
    applyColors();
    refresh();
    // The load belongs to the view: it ends with it.
    QCoro::connect(m_model->load(), this, [] {});
}

// The sheet goes before the model its Cancel reports to.
RoomsSettingsView::~RoomsSettingsView()
{
    // As a child widget the sheet would otherwise go in the base class destructor, which runs only
    // after the members, the model among them, are destroyed. With no sheet open this deletes
    // null, which does nothing.
    delete m_sheet;
}

QWidget *RoomsSettingsView::buildResetGroup()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Reset room settings"),
         QStringLiteral("Forgets which team each room is cast with, and each room's remembered "
                        "layout. The rooms themselves, their tasks, and their chat are untouched "
                        "— every room will ask for a team again next time you open it."),
         nullptr},
        this);
    auto *line = new QWidget(group);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_reset = bordered(QStringLiteral("Reset room settings"), QStringLiteral("settings.roomsReset"),
                       line);
    row->addWidget(m_reset);
    row->addStretch(1);
    m_bindings = makeSettingsText({}, Tokens::typeCaption, Tokens::inkTertiary, line);
    m_bindings->setObjectName(QStringLiteral("settings.roomsBindings"));
    m_bindings->setWordWrap(false);
    row->addWidget(m_bindings);
    group->addWidget(line);
    // Runs at once, without a confirmation; the new count and the status line arrive through the
    // model's changed signal.
    connect(m_reset, &QPushButton::clicked, m_model.get(), &RoomsSettingsModel::resetRoomSettings);
    return group;
}

QWidget *RoomsSettingsView::buildDangerGroup()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Danger zone"),
         QStringLiteral("Deletes the rooms themselves from the workspace, along with their tasks "
                        "and chat. Owner-only. There is no undo."),
         nullptr},
        this);
    group->contentLayout()->setSpacing(8);
    auto *line = new QWidget(group);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_deleteAll = bordered(QStringLiteral("Delete all rooms…"),
                           QStringLiteral("settings.roomsDeleteAll"), line);
    tintSettingsButton(m_deleteAll, Tokens::danger, false);
    row->addWidget(m_deleteAll);
    row->addStretch(1);
    m_roomsCaption = makeSettingsText({}, Tokens::typeCaption, Tokens::inkTertiary, line);
    m_roomsCaption->setObjectName(QStringLiteral("settings.roomsCount"));
    m_roomsCaption->setWordWrap(false);
    row->addWidget(m_roomsCaption);
    group->addWidget(line);
    m_ownerNote = makeSettingsText({}, Tokens::typeCaption, Tokens::inkTertiary, group);
    m_ownerNote->setObjectName(QStringLiteral("settings.roomsOwnerNote"));
    m_ownerRow = symbolLine(QStringLiteral("info.circle"), m_ownerNote, Tokens::inkTertiary, group);
    group->addWidget(m_ownerRow);
    // Only asks: no room is deleted by this click, and the sheet opens only if the model raises
    // its flag.
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { m_model->requestDeleteAll(); });
    return group;
}

// The role in here decides both the owner note and whether deletion is allowed; refresh() reads
// the two from the model.
void RoomsSettingsView::setCapabilities(const WorkspaceCapabilities &capabilities)
{
    m_model->setCapabilities(capabilities);
}

// The icons are drawn in a colour when they are made, so a palette change has to make them again.
void RoomsSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void RoomsSettingsView::applyColors()
{
    m_reset->setIcon(kitIcon(QStringLiteral("arrow.counterclockwise"), 14, Tokens::ink));
    m_deleteAll->setIcon(kitIcon(QStringLiteral("trash"), 14, Tokens::danger));
}

// Redraws everything from the model and can run any number of times. For the sheet it compares the
// model's flag with m_sheet: flag up and no sheet opens one, flag down with a visible sheet
// accepts it. The visibility test matters on Cancel: the dialog is already hidden when the flag
// falls, but still exists until its deferred deletion, and must not be closed a second time.
void RoomsSettingsView::refresh()
{
    const RoomsSettingsModel &model = *m_model;
    m_reset->setEnabled(!model.isBusy());
    m_bindings->setText(RoomsSettingsTexts::bindingsCaption(model.bindingCount()));
    m_deleteAll->setEnabled(model.canDeleteAll());
    // The loading state goes in with the count, so that an empty list still being loaded does not
    // read as a workspace without rooms.
    m_roomsCaption->setText(
        RoomsSettingsTexts::roomsCaption(model.isLoading(), int(model.rooms().size())));
    const std::optional<QString> note = RoomsSettingsTexts::ownerNote(model.capabilities().role);
    m_ownerNote->setText(note.value_or(QString()));
    // The row is hidden, not just the text, or the owner would see a lone symbol.
    m_ownerRow->setVisible(note.has_value());
    m_status->setText(model.status().value_or(QString()));
    m_status->setVisible(model.status().has_value());
    m_failure->setText(model.failure().value_or(QString()));
    m_failureRow->setVisible(model.failure().has_value());

    if (model.isDeleteAllShown() && !m_sheet)
        openDeleteAllSheet();
    else if (!model.isDeleteAllShown() && m_sheet && m_sheet->isVisible())
        m_sheet->accept();
}

void RoomsSettingsView::openDeleteAllSheet()
{
    // Read once for the sheet's wording: with four rooms at opening the message keeps saying four,
    // while the run goes by the list as it stands when it starts.
    const int count = int(m_model->rooms().size());
    // A guarded pointer, as the sheet's action may be called when the model is already gone; it
    // then finishes without doing anything.
    QPointer<RoomsSettingsModel> model(m_model.get());
    m_sheet = new TypedConfirmSheet(
        {QStringLiteral("Delete all rooms"), Tokens::danger,
         RoomsSettingsTexts::deleteAllMessage(count),
         RoomsSettingsTexts::deleteAllConfirmLabel(count), QStringLiteral("delete all rooms"),
         QStringLiteral("Type “delete all rooms” to confirm"), std::nullopt,
         [model]() -> QCoro::Task<> {
             if (!model)
                 co_return;
             // The captured pointer is used for the last time here, before any wait of this
             // coroutine, so resuming does not depend on the model still existing.
             QCoro::Task<> running = model->deleteAll();
             co_await running;
         }},
        this);
    // Closing only hides a dialog; each opening makes a fresh sheet.
    connect(m_sheet, &QDialog::finished, m_sheet, &QObject::deleteLater);
    // Cancel (or the window's own close) lowers the flag; a run already going keeps going.
    connect(m_sheet, &QDialog::rejected, m_model.get(), &RoomsSettingsModel::dismissDeleteAll);
    // Returns at once; the outcome comes through the signals connected above.
    m_sheet->open();
}
