#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A sheet is any class of the screens that is a QDialog, directly or through another sheet. A
// person leaves one by its own Done or Cancel, by Escape and by the window manager's close, all
// of which reach its `reject()` (the window's close through `closeEvent`): an override of either
// that neither leaves through the kit's `leaveSheet` nor hands on to the dialog's own way out
// (`QDialog::reject`, `QDialog::done`, `QDialog::closeEvent`, or `reject()` from a close) keeps
// the sheet on screen, and a window-modal one locks its window.

// The sheet classes the sources declare, by name, sorted.
QStringList sheetClasses(const QMap<QString, QString> &sources);

struct StuckExit
{
    QString sheet;
    QString member; // "reject" or "closeEvent"
    int line = 0;
    bool operator==(const StuckExit &) const = default;
};

// The overrides of `reject()` and `closeEvent` of `sheets` defined in the C++ text that do not
// leave, in line order.
QList<StuckExit> stuckExits(const QString &source, const QStringList &sheets);
