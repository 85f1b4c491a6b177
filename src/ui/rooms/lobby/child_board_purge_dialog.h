#pragma once

#include "foundation/hook.h"
#include "rooms/ports/child_board_purge_confirming.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TWDialogCenter;

// The question before a room's child boards are deleted, as the kit's destructive dialog in the
// main window: it names each board with its card count, and only "Delete" deletes.
class ChildBoardPurgeDialog final : public ChildBoardPurgeConfirming
{
public:
    // `window` gives the window the dialog is addressed to (none: the key window).
    ChildBoardPurgeDialog(TWDialogCenter &dialogs, Required<QWidget *()> window);

    QCoro::Task<bool> confirmPurge(QString roomTitle, QList<Board> boards) override;

    // The dialog's wording.
    static QString title(const QString &roomTitle);
    static QString body(const QList<Board> &boards);

private:
    QPointer<TWDialogCenter> m_dialogs;
    Required<QWidget *()> m_window;
};
