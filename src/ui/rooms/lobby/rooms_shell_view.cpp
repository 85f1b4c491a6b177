/*
 * Puts the controller's state on screen: an error banner above a stack of three pages, plus
 * dialogs and modal sheets. The controller's signals lead to matching refresh methods, which read
 * the current value back from it and change only the widgets. User actions go the other way, as
 * calls on the controller, whose signals then bring the result back. Because a dismissal can
 * re-enter a refresh, m_dialogIdentity, m_sheet and m_sheetId are brought up to date before the
 * controller is told. The view owns the controller and also tells it when the section appears and
 * disappears.
 */
#include "ui/rooms/lobby/rooms_shell_view.h"

#include "rooms/work_packages_view_model.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/interior/room_error_banner.h"
#include "ui/rooms/lobby/lobby_conversation_pane.h"
#include "ui/rooms/lobby/room_context_menu.h"
#include "ui/rooms/setup/room_setup_sheets.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These values are indexes into m_pages and must follow the order of the addWidget calls in the
// constructor.
enum Page { GridPage, LobbyPage, OpenRoomPage };

// The banner's wash of the danger colour with a hairline under it.
QString identityOf(const TWDialogSpec &spec)
{
    // The unit separator keeps neighbouring fields apart, so "ab" + "c" and "a" + "bc" give
    // different strings. It also makes the result non-empty for any spec, which leaves the empty
    // string free to mean "no dialog". Fields not listed here do not make a dialog count as
    // changed.
    return spec.key + QChar(0x1F) + spec.scope.value_or(QString()) + QChar(0x1F) + spec.title
        + QChar(0x1F) + spec.body + QChar(0x1F)
        + (spec.entry ? spec.entry->initial : QStringLiteral("-"));
}

} // namespace

RoomsShellView::RoomsShellView(Services services, std::unique_ptr<RoomsShellController> controller,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("rooms.shell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBanner());
    m_pages = new QStackedWidget(this);
    RoomsShellController *shell = m_controller.get();
    m_lobby = new RoomsLobby(m_services.lobby,
                             {.onOpen = [shell](const QString &roomId) { shell->openRoom(roomId); },
                              .onNewRoom = [shell] { shell->setShowCreate(true); }},
                             m_pages);
    m_pages->addWidget(m_lobby);
    // The lobby's conversation is built when the lobby is first shown.
    m_lobbyHolder = new QWidget(m_pages);
    m_lobbyHolder->setObjectName(QStringLiteral("rooms.lobbyHolder"));
    (new QVBoxLayout(m_lobbyHolder))->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_lobbyHolder);
    m_roomHolder = new QWidget(m_pages);
    m_roomHolder->setObjectName(QStringLiteral("rooms.roomHolder"));
    auto *holder = new QVBoxLayout(m_roomHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_roomHolder);
    column->addWidget(m_pages, 1);

    m_dialog = new TWDialogRequester(m_services.dialogs, this);
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        // The dialog ended (or was taken back): every dialog request goes with it.
        if (!m_dialog->spec() && !m_dialogIdentity.isEmpty()) {
            // Cleared first, so a dialogChanged raised by the dismissal compares empty with empty
            // and stops. When refreshDialog itself takes the dialog back, the identity is already
            // empty and no dismissal is sent.
            m_dialogIdentity.clear();
            m_controller->dismissRoomDialog();
        }
    });
    connect(m_controller.get(), &RoomsShellController::pageChanged, this,
            &RoomsShellView::refreshPage);
    connect(m_controller.get(), &RoomsShellController::bannerChanged, this,
            &RoomsShellView::refreshBanner);
    connect(m_controller.get(), &RoomsShellController::lobbyChanged, this,
            &RoomsShellView::refreshLobby);
    connect(m_controller.get(), &RoomsShellController::dialogChanged, this,
            &RoomsShellView::refreshDialog);
    connect(m_controller.get(), &RoomsShellController::sheetChanged, this,
            &RoomsShellView::refreshSheet);
    // The signals report only later changes, so the present page, banner and lobby are fetched
    // once here.
    refreshPage();
    refreshBanner();
    refreshLobby();
}

RoomsShellView::~RoomsShellView()
{
    // Sheets are created with the window as their parent, not this view, so they would not go away
    // with it.
    closeSheet();
}

QWidget *RoomsShellView::buildBanner()
{
    m_banner = new RoomErrorBanner(QStringLiteral("rooms"), this);
    connect(m_banner, &RoomErrorBanner::dismissed, this, [this] { m_controller->dismissError(); });
    return m_banner;
}

QWidget *RoomsShellView::banner() const
{
    return m_banner;
}

TWText *RoomsShellView::bannerText() const
{
    return m_banner->text();
}

QPushButton *RoomsShellView::dismissButton() const
{
    return m_banner->dismissButton();
}

void RoomsShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show event, including the one Qt sends when a minimised window is restored.
    // The controller can therefore get appear twice with no disappear in between.
    m_controller->appear();
}

// Switching to another section makes isVisibleTo false, and hiding the window makes its isVisible
// false; both report disappear. A minimised window still counts as visible in Qt, so neither test
// holds and the controller hears nothing.
void RoomsShellView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden with its window (the window minimised) is still on Rooms.
    if (!isVisibleTo(window()) || !window()->isVisible())
        m_controller->disappear();
}

void RoomsShellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

void RoomsShellView::refreshPage()
{
    const RoomSelection &selection = m_controller->services().nav.selection();
    switch (selection.kind) {
    case RoomSelection::Kind::AllRooms:
        m_pages->setCurrentIndex(GridPage);
        break;
    case RoomSelection::Kind::Lobby:
        // Created on the first visit and then kept, so the conversation pane survives moves to
        // other pages, unlike a room's page.
        if (!m_lobbyPane) {
            m_lobbyPane = new LobbyConversationPane(m_controller->services().router,
                                                    m_services.lobbyConversation(m_lobbyHolder),
                                                    m_lobbyHolder);
            m_lobbyHolder->layout()->addWidget(m_lobbyPane);
        }
        m_pages->setCurrentIndex(LobbyPage);
        break;
    case RoomSelection::Kind::Room:
        // Each room gets a page of its own, with fresh state.
        if (!m_roomPage || m_roomPageId != selection.id) {
            // Going from room A to room B destroys A's page before B's is made, while a repeated
            // signal for A keeps the page. Deleting null on the first visit does nothing.
            delete m_roomPage;
            m_roomPageId = selection.id;
            m_roomPage = m_services.roomPage(selection.id, m_roomHolder);
            m_roomHolder->layout()->addWidget(m_roomPage);
        }
        m_pages->setCurrentIndex(OpenRoomPage);
        break;
    }
    // Leaving for the grid or the lobby also ends the room's page, so coming back to the same room
    // builds a new one. The stack has already switched by then.
    if (!selection.isRoom() && m_roomPage) {
        delete m_roomPage;
        m_roomPage = nullptr;
        m_roomPageId.clear();
    }
}

void RoomsShellView::refreshBanner()
{
    const std::optional<QString> text = m_controller->bannerText();
    m_banner->setError(text);
}

void RoomsShellView::refreshLobby()
{
    m_lobby->setState(m_controller->lobbyState());
}

void RoomsShellView::refreshDialog()
{
    const std::optional<TWDialogSpec> spec = m_controller->roomDialog();
    const QString identity = spec ? identityOf(*spec) : QString();
    if (identity == m_dialogIdentity)
        return;
    // Stored before setSpec, because the specChanged handler reads it to tell a dialog that ended
    // from one withdrawn here.
    m_dialogIdentity = identity;
    m_dialog->setSpec(spec);
}

void RoomsShellView::refreshSheet()
{
    const std::optional<RoomSheet> wanted = m_controller->roomSheet();
    const QString id = wanted ? wanted->id() : QString();
    // Nothing to do if the wanted sheet is already up, or if none is wanted and none is recorded.
    // If the id matches but the dialog has been destroyed, m_sheet is null and the sheet is made
    // again.
    if (id == m_sheetId && (m_sheet || id.isEmpty()))
        return;
    closeSheet();
    if (!wanted)
        return;
    QDialog *sheet = makeSheet(*wanted);
    if (!sheet) {
        // Nothing to show for it here: the request goes as a dismissal would take it.
        m_controller->dismissRoomSheet();
        return;
    }
    m_sheet = sheet;
    m_sheetId = id;
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that has since been replaced must not dismiss the request of its successor.
        if (m_sheet != sheet)
            return;
        // Both are cleared before the dismissal, so a sheetChanged that comes back with no sheet
        // wanted finds nothing left to close.
        m_sheet.clear();
        m_sheetId.clear();
        sheet->deleteLater();
        m_controller->dismissRoomSheet();
    });
    sheet->show();
}

void RoomsShellView::closeSheet()
{
    // The members are cleared first and the dialog is handled through a local guarded pointer.
    // Disconnecting keeps a late finished signal from reaching this view: closing from here
    // replaces or withdraws a sheet and is not a dismissal by the user, so the controller is not
    // told. Deletion waits for the event loop, in case the dialog is still running its own code.
    QPointer<QDialog> sheet = m_sheet;
    m_sheet.clear();
    m_sheetId.clear();
    if (sheet) {
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
}

QDialog *RoomsShellView::makeSheet(const RoomSheet &sheet)
{
    switch (sheet.kind) {
    case RoomSheet::Kind::Create: {
        WorkPackagesViewModel *model = m_controller->model();
        // Without a model there is nothing for the wizard to work on; the null makes refreshSheet
        // dismiss the request.
        if (!model)
            return nullptr;
        // A guarded pointer, as the wizard belongs to the window and its callback could run after
        // this view has destroyed the controller.
        QPointer<RoomsShellController> shell = m_controller.get();
        return m_services.setup.newRoomWizard(
            {*model,
             [shell](const WorkPackageDraft &form, const NewRoomTeamChoice &team) {
                 if (shell)
                     shell->services().createRoom(form, team);
             },
             m_controller->services().recipes, m_controller->services().roster},
            window());
    }
    case RoomSheet::Kind::Clear:
        return makeClearSheet(sheet.room);
    case RoomSheet::Kind::Webhooks:
        return m_services.setup.webhooks(sheet.room, window());
    case RoomSheet::Kind::RemoteAgents:
        return m_services.setup.remoteAgents(sheet.room, window());
    }
    return nullptr;
}

QDialog *RoomsShellView::makeClearSheet(const WorkPackageSummaryDTO &room)
{
    TypedConfirmSheet::Options options;
    options.title = roomClearConfirmTitle(false, room.displayTitle());
    options.tint = Tokens::danger;
    options.message = QStringLiteral(
        "This permanently deletes the room’s conversation, every board in it, and every card. "
        "The room itself stays. Agents are told the room has been cleared. This cannot be "
        "undone.");
    options.confirmLabel = QStringLiteral("Clear conversation");
    // Must be the same word as in the caption below, since that is what the user is told to type.
    options.expectedName = QStringLiteral("DELETE");
    options.fieldCaption = QStringLiteral("Type “DELETE” to confirm");
    options.progressLabel = QStringLiteral("Clearing the conversation…");
    QPointer<RoomsShellController> shell = m_controller.get();
    const QString roomId = room.id;
    // The room's id is copied, so the task does not depend on the sheet request that named it. If
    // the controller is gone by the time of confirming, the task ends without clearing anything;
    // otherwise it finishes only once clearRoom has.
    options.onConfirm = [shell, roomId]() -> QCoro::Task<> {
        if (shell) {
            QCoro::Task<> clearing = shell->clearRoom(roomId);
            co_await std::move(clearing);
        }
    };
    auto *sheet = new TypedConfirmSheet(std::move(options), window());
    sheet->setObjectName(QStringLiteral("rooms.clearSheet"));
    return sheet;
}
