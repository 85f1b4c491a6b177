/*
 * Runs a callback once on a widget's next paint event, through an event filter object that then
 * deletes itself.
 */
#include "ui/kit/next_paint.h"

#include <QEvent>
#include <QWidget>

namespace {

// Lives as the widget's child until its next paint.
class NextPaintWatch final : public QObject
{
public:
    NextPaintWatch(QWidget *widget, std::function<void()> done)
        : QObject(widget)
        , m_done(std::move(done))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done) {
            watched->removeEventFilter(this);
            // Emptied before the call, so another paint before the deferred deletion can't run it
            // twice.
            const std::function<void()> done = std::exchange(m_done, {});
            // Deferred because the object is still inside its own event filter.
            deleteLater();
            done();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_done;
};

} // namespace

void onNextPaint(QWidget *widget, std::function<void()> done)
{
    if (widget)
        new NextPaintWatch(widget, std::move(done));
}
