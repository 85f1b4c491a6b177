/*
 * Builds the typed confirmation for emptying the shown board and runs the clear behind it. The
 * sheet's confirm callback awaits confirmClearBoard, which drops the clearing flag when the model
 * is done; that change closes the sheet. The room is held weakly, since it may go while the clear
 * is awaited.
 */
#include "clear_board_sheet.h"

#include "rooms/work_packages_view_model.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/lobby/room_context_menu.h"
#include "ui/settings/typed_confirm_sheet.h"

QString clearedBoardID(const OpenRoom &room)
{
    return room.model().selectedBoardID().value_or(room.roomID());
}

QCoro::Task<> confirmClearBoard(QPointer<OpenRoom> room)
{
    if (!room)
        co_return;
    room->selection().select(std::nullopt, std::nullopt);
    QPointer<WorkPackagesViewModel> model = &room->model();
    // The board's ID is worked out before the wait begins, so choosing another board meanwhile
    // does not redirect the clear.
    QCoro::Task<> clearing = model->clear(clearedBoardID(*room), true);
    co_await std::move(clearing);
    // The room may have gone during the wait; its pointer is then null and there is no flag left
    // to drop.
    if (room)
        room->sheets().setClearingBoard(false);
}

TypedConfirmSheet *makeClearBoardSheet(OpenRoom &room, QWidget *parent)
{
    TypedConfirmSheet::Options options;
    options.title = roomClearConfirmTitle(true, room.board().title());
    options.tint = Tokens::danger;
    options.message = QStringLiteral(
        "This permanently deletes this board’s conversation and every card on it. The board "
        "stays, empty. Agents are told the board has been cleared. This cannot be undone.");
    options.confirmLabel = QStringLiteral("Clear board");
    options.expectedName = QStringLiteral("DELETE");
    options.fieldCaption = QStringLiteral("Type “DELETE” to confirm");
    options.progressLabel = QStringLiteral("Clearing the board…");
    QPointer<OpenRoom> owner = &room;
    options.onConfirm = [owner]() -> QCoro::Task<> {
        QCoro::Task<> confirming = confirmClearBoard(owner);
        co_await std::move(confirming);
    };
    auto *sheet = new TypedConfirmSheet(std::move(options), parent);
    sheet->setObjectName(QStringLiteral("room.clearBoardSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    QPointer<TypedConfirmSheet> shown = sheet;
    // The flag is the sheet's state: a dropped flag (the clear ended) closes the sheet, and a
    // closed sheet drops the flag.
    QObject::connect(&room.sheets(), &RoomSheetState::clearingBoardChanged, sheet, [owner, shown] {
        // The visibility check keeps a sheet that is already closed from being accepted again when
        // its own closing drops the flag.
        if (owner && shown && !owner->sheets().clearingBoard() && shown->isVisible())
            shown->accept();
    });
    // QDialog emits finished for accept and reject alike, so cancelling drops the flag too.
    QObject::connect(sheet, &QDialog::finished, &room, [owner] {
        if (owner)
            owner->sheets().setClearingBoard(false);
    });
    return sheet;
}
