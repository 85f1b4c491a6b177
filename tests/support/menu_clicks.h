#pragma once

#include "task_runner.h"
#include "ui/memory/add_to_collection_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace TestSupport {

// A right click at `at`: the press and release, and the context-menu request a window system
// delivers with them.
inline void rightClick(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &request);
}

// A left click on a shown menu's item, where the person sees it; false when the menu does not
// show or lacks the item.
inline bool clickMenuItem(QMenu *menu, QAction *item)
{
    if (!menu || !item || !waitUntil([&] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// Opens the menu bar's menu `title` (such as "&Go") with a click, as the person opens it, and
// clicks its enabled item `text`; false when the menu or the item does not show.
inline bool chooseFromMenuBar(QMenuBar *bar, const QString &title, const QString &text)
{
    QMenu *menu = nullptr;
    for (QMenu *each : bar->findChildren<QMenu *>()) {
        if (each->title() == title)
            menu = each;
    }
    if (!menu)
        return false;
    bool clicked = false;
    // The bar's click opens the menu; the item is clicked once it shows.
    QTimer::singleShot(0, bar, [&] {
        for (QAction *item : menu->actions()) {
            if (item->text() == text && item->isEnabled()) {
                clicked = clickMenuItem(menu, item);
                return;
            }
        }
    });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    return waitUntil([&] { return clicked; });
}

// Opens a button's own menu with a click, as the person opens it, and clicks its enabled item
// `text`; false when the menu or the item does not show.
inline bool chooseFromButtonMenu(QToolButton *button, const QString &text)
{
    QMenu *menu = button ? button->menu() : nullptr;
    if (!menu)
        return false;
    bool clicked = false;
    // The button's click opens the menu, in a loop of its own; the item is clicked once it shows.
    QTimer::singleShot(0, button, [&] {
        for (QAction *item : menu->actions()) {
            if (item->text() == text && item->isEnabled()) {
                clicked = clickMenuItem(menu, item);
                return;
            }
        }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return waitUntil([&] { return clicked; });
}

// In an object's open menu: a click on "Add to Collection", then, once the collections came,
// on the collection's item. False when any step does not show.
inline bool addToCollectionThroughMenu(QMenu *objectMenu, const QString &collectionId)
{
    if (!objectMenu)
        return false;
    auto *submenu = objectMenu->findChild<AddToCollectionMenu *>();
    if (!submenu || !clickMenuItem(objectMenu, submenu->menuAction()))
        return false;
    if (!waitUntil([&] { return submenu->isVisible() && submenu->itemFor(collectionId); }))
        return false;
    return clickMenuItem(submenu, submenu->itemFor(collectionId));
}

} // namespace TestSupport
