/*
 * Closes a window when a plain Escape press reaches it, through an event filter that installs
 * itself and is the window's child, so it lives exactly as long as needed.
 */
#include "ui/kit/escape_closes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Sees the key presses that reach the window itself: those its controls let go by.
class EscapeCloser final : public QObject
{
public:
    explicit EscapeCloser(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Escape with a modifier, such as Shift, passes through untouched.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                m_window->close();
                // Ends the press here, before the window's own handler.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

void closeOnEscape(QWidget *window)
{
    new EscapeCloser(window);
}
