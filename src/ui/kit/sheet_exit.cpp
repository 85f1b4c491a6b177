#include "ui/kit/sheet_exit.h"

#include <QDialog>
#include <QPointer>

void leaveSheet(QDialog &sheet, const std::function<void()> &tellOpener)
{
    const QPointer<QDialog> alive(&sheet);
    tellOpener();
    // The opener may have deleted it, or hidden it already; a hidden one is left alone, so an
    // opener closing the sheet from its news is not told twice.
    if (alive && alive->isVisible())
        alive->QDialog::reject();
}
