#include "ui/kit/row_lifetime.h"

#include <QApplication>
#include <QDrag>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

constexpr char usesProperty[] = "tallowin.rowUses";
constexpr char retiredProperty[] = "tallowin.rowRetired";

int usesOf(const QWidget *widget)
{
    return widget->property(usesProperty).toInt();
}

// Takes `widget` out of `layout` or of the layout nested in it that holds it.
bool takeOut(QLayout &layout, QWidget *widget)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (item->widget() == widget) {
            delete layout.takeAt(i);
            return true;
        }
        if (QLayout *nested = item->layout(); nested && takeOut(*nested, widget))
            return true;
    }
    return false;
}

// Deletes each retired widget among `widgets` that nothing inside uses any more.
void deleteFreed(const QList<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &widget : widgets) {
        if (widget && RowLifetime::isRetired(widget) && !RowLifetime::inUse(widget))
            widget->deleteLater();
    }
}

// Holds a row while one menu shows.
class MenuHold final : public QObject
{
public:
    MenuHold(QMenu *menu, QWidget *row)
        : QObject(menu)
        , m_row(row)
    {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (m_row)
                m_use.emplace(m_row);
        });
        // The chosen action is triggered after this, while the row is still there: what the use
        // ending frees is deleted from the event loop.
        connect(menu, &QMenu::aboutToHide, this, [this] { m_use.reset(); });
    }

    const QWidget *row() const { return m_row; }

private:
    QPointer<QWidget> m_row;
    std::optional<RowLifetime::Use> m_use;
};

} // namespace

namespace RowLifetime {

Use::Use(QWidget *used)
    : m_used(used)
{
    if (!m_used)
        return;
    m_used->setProperty(usesProperty, usesOf(m_used) + 1);
    // A widget emits this before its children go, so a use ending with them never reaches it.
    QObject::connect(m_used, &QObject::destroyed, &m_guard, [this] { m_used = nullptr; });
}

Use::~Use()
{
    if (!m_used)
        return;
    m_used->setProperty(usesProperty, std::max(usesOf(m_used) - 1, 0));
    QList<QPointer<QWidget>> around;
    for (QWidget *up = m_used; up; up = up->parentWidget())
        around.append(up);
    // Once the event that ended the use is done with the row.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [around] { deleteFreed(around); }, Qt::QueuedConnection);
}

Qt::DropAction runDrag(QDrag &drag, Qt::DropActions actions)
{
    const Use use(qobject_cast<QWidget *>(drag.source()));
    return drag.exec(actions);
}

QAction *runMenu(QMenu &menu, const QPoint &at, QWidget *row)
{
    const Use use(row);
    return menu.exec(at);
}

void holdWhileShown(QMenu *menu, QWidget *row)
{
    // One hold per menu and row: a menu shown again holds again.
    for (QObject *child : menu->children()) {
        if (const auto *hold = dynamic_cast<const MenuHold *>(child); hold && hold->row() == row)
            return;
    }
    new MenuHold(menu, row);
}

void popupMenu(QMenu *menu, const QPoint &at, QWidget *row)
{
    holdWhileShown(menu, row);
    menu->popup(at);
}

void retire(QWidget *row)
{
    if (!row || isRetired(row))
        return;
    row->setProperty(retiredProperty, true);
    if (QWidget *parent = row->parentWidget(); parent && parent->layout())
        takeOut(*parent->layout(), row);
    // Hidden with the focus in it, it would pass the focus on to the next widget of its window,
    // and a scroll area there would scroll to it.
    if (QWidget *focused = QApplication::focusWidget();
        focused && (focused == row || row->isAncestorOf(focused)))
        focused->clearFocus();
    row->hide();
    if (!inUse(row))
        row->deleteLater();
}

bool inUse(const QWidget *widget)
{
    if (usesOf(widget) > 0)
        return true;
    const QList<QWidget *> inside = widget->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(),
                       [](const QWidget *child) { return usesOf(child) > 0; });
}

bool isRetired(const QWidget *widget)
{
    return widget->property(retiredProperty).toBool();
}

} // namespace RowLifetime
