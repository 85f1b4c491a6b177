#pragma once

#include "task_runner.h"
#include "ui/chrome/dizuri_sidebar.h"

#include <QListView>
#include <QTest>

#include <chrono>

namespace TestSupport {

// The room's row in the window's sidebar once its list holds it, scrolled into view; an invalid
// index when no sidebar shows or the row does not come within the bound.
inline QModelIndex sidebarRoomRow(QWidget *window, const QString &roomId,
                                  std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    auto *sidebar = window ? window->findChild<TWDizuriSidebar *>() : nullptr;
    if (!sidebar)
        return {};
    QListView *list = sidebar->roomsList();
    QModelIndex row;
    waitUntil(
        [&] {
            for (int i = 0; i < list->model()->rowCount(); ++i) {
                const QModelIndex index = list->model()->index(i, 0);
                if (index.data(RoomListModel::RoomIdRole).toString() == roomId)
                    row = index;
            }
            return row.isValid();
        },
        bound);
    if (row.isValid())
        list->scrollTo(row);
    return row;
}

// A click on the room's row, as a person opens a room; false when the row does not come.
inline bool clickSidebarRoom(QWidget *window, const QString &roomId,
                             std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    const QModelIndex row = sidebarRoomRow(window, roomId, bound);
    if (!row.isValid())
        return false;
    QListView *list = window->findChild<TWDizuriSidebar *>()->roomsList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    return true;
}

} // namespace TestSupport
