#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <ostream>

namespace TestSupport {

// The roads by which a person leaves a sheet: its own way out (Done, Cancel, Close), Escape,
// and the window manager's close, each sent as the real event to the real widget.
enum class SheetRoad { OwnWayOut, Escape, WindowClose };

inline const char *sheetRoadName(SheetRoad road)
{
    switch (road) {
    case SheetRoad::OwnWayOut:
        return "OwnWayOut";
    case SheetRoad::Escape:
        return "Escape";
    case SheetRoad::WindowClose:
        return "WindowClose";
    }
    return "";
}

inline void PrintTo(SheetRoad road, std::ostream *out)
{
    *out << sheetRoadName(road);
}

// Leaves `sheet` by `road`; `own` is its way out, clicked with the mouse. The window manager's
// close reaches the sheet's window as the window system hands it on: a close event to the
// QWindow, which the widget may refuse.
inline void leaveSheetBy(SheetRoad road, QDialog *sheet, QAbstractButton *own)
{
    switch (road) {
    case SheetRoad::OwnWayOut:
        if (own)
            QTest::mouseClick(own, Qt::LeftButton);
        break;
    case SheetRoad::Escape:
        QTest::keyClick(QApplication::focusWidget()
                                && sheet->isAncestorOf(QApplication::focusWidget())
                            ? QApplication::focusWidget()
                            : static_cast<QWidget *>(sheet),
                        Qt::Key_Escape);
        break;
    case SheetRoad::WindowClose:
        if (QWindow *window = sheet->windowHandle()) {
            QCloseEvent close;
            QApplication::sendEvent(window, &close);
        }
        break;
    }
}

} // namespace TestSupport
