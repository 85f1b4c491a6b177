/*
 * Stops the application-wide caret blink after a spell without input and restores it on the next,
 * using an event filter on the application and one single-shot timer.
 */
#include "ui/kit/caret_rest.h"

#include <QApplication>
#include <QEvent>

CaretRest::CaretRest(QApplication &app)
    : m_app(app)
    , m_flashTime(QApplication::cursorFlashTime())
{
    m_rest.setSingleShot(true);
    m_rest.setTimerType(Qt::VeryCoarseTimer);
    m_rest.setInterval(restAfter);
    connect(&m_rest, &QTimer::timeout, this, &CaretRest::rest);
    m_rest.start();
    app.installEventFilter(this);
}

CaretRest::~CaretRest()
{
    if (m_resting)
        QApplication::setCursorFlashTime(m_flashTime);
}

bool CaretRest::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        // A timer that has fired reports -1 remaining, so the restart below also covers waking
        // from rest.
        if (m_resting) {
            m_resting = false;
            QApplication::setCursorFlashTime(m_flashTime);
        }
        // Restarted at most once a second: a burst of keys costs no timer each.
        if (m_rest.remainingTime() < restAfter.count() - 1000)
            m_rest.start();
        break;
    default:
        break;
    }
    // Only watches: the event goes on to its receiver.
    return false;
}

void CaretRest::rest()
{
    if (m_resting || m_flashTime <= 0)
        return;
    // Read again here, so a blink rate changed since construction is the one put back.
    m_flashTime = QApplication::cursorFlashTime();
    m_resting = true;
    QApplication::setCursorFlashTime(0);
}
