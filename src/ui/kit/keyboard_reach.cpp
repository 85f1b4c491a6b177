#include "ui/kit/keyboard_reach.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace {

bool isModalWindow(const QWidget *widget)
{
    return widget->isWindow() && widget->windowModality() != Qt::NonModal
        && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip;
}

// Whether `modal` keeps input from `window`: every other window for an application-modal one,
// the windows it stands over for a window-modal one.
bool blocks(const QWidget *modal, const QWidget *window)
{
    if (modal == window || modal->isAncestorOf(window))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget *up = modal->parentWidget(); up; up = up->parentWidget())
        if (up->window() == window)
            return true;
    return false;
}

} // namespace

KeyboardReach::KeyboardReach(QApplication &app)
{
    app.installEventFilter(this);
}

bool KeyboardReach::clicksOnReturn(QObject *watched, const QEvent *event) const
{
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return false;
    // In a dialog a push button is clicked by Return through its own rule already.
    if (const auto *push = qobject_cast<QPushButton *>(button))
        return !push->autoDefault() && !push->isDefault();
    return true;
}

bool KeyboardReach::eventFilter(QObject *watched, QEvent *event)
{
    if (clicksOnReturn(watched, event)) {
        static_cast<QAbstractButton *>(watched)->click();
        return true;
    }
    // Every object's events pass here, some while it is still being built or taken down (a
    // child's arrival is told to its parent from the child's constructor): only the events
    // acted on let the object be asked anything.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (isModalWindow(widget))
            modalShown(widget);
        break;
    case QEvent::Hide:
        if (isModalWindow(widget))
            modalGone(widget);
        break;
    case QEvent::WindowActivate:
        if (widget->isWindow())
            blockedActivated(widget);
        break;
    default:
        break;
    }
    return false;
}

void KeyboardReach::modalShown(QWidget *modal)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == modal || modal->isAncestorOf(focus)))
        focus = nullptr;
    m_opened.removeIf(
        [modal](const Opened &opened) { return !opened.modal || opened.modal == modal; });
    m_opened.append(Opened {modal, focus});
}

void KeyboardReach::modalGone(QWidget *modal)
{
    const auto it = std::find_if(m_opened.begin(), m_opened.end(),
                                 [modal](const Opened &opened) { return opened.modal == modal; });
    if (it == m_opened.end())
        return;
    const QPointer<QWidget> focus = it->focus;
    m_opened.erase(it);
    if (!focus)
        return;
    // Set at once, so the window's own activation (now or when the window manager gets to it)
    // gives the focus back there; and again once the window is active, should the activation
    // have gone elsewhere.
    const auto giveBack = [focus] {
        const QWidget *modal = QApplication::activeModalWidget();
        if (focus && focus->isVisible() && focus->isEnabled()
            && !(modal && blocks(modal, focus->window())))
            focus->setFocus(Qt::OtherFocusReason);
    };
    giveBack();
    QTimer::singleShot(0, focus, giveBack);
}

void KeyboardReach::blockedActivated(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !blocks(modal, window))
        return;
    QPointer<QWidget> held = modal;
    QTimer::singleShot(0, modal, [held] {
        if (held && held->isVisible()) {
            held->raise();
            held->activateWindow();
        }
    });
}
