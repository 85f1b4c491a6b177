/*
 * Eases one number from a start to an end on the frame clock and emits valueChanged at each step.
 * animate notes the start time and subscribes to the clock; step works the value out from the
 * elapsed time, and stop unsubscribes when the end is reached or a jump cuts in.
 */
#include "ui/rooms/board/board_motion.h"

#include "ui/kit/skeletons.h"

#include <algorithm>

BoardTransition::BoardTransition(ShimmerClock &frames, qreal value, QObject *parent)
    : QObject(parent)
    , m_frames(frames)
    , m_value(value)
    , m_to(value)
{
    connect(&m_frames, &ShimmerClock::tick, this, [this] {
        if (m_running)
            step();
    });
}

BoardTransition::~BoardTransition()
{
    m_frames.unsubscribe(this);
}

void BoardTransition::animateTo(qreal target, std::chrono::milliseconds duration,
                                const QEasingCurve &curve)
{
    animate(m_value, target, duration, curve);
}

void BoardTransition::animate(qreal from, qreal to, std::chrono::milliseconds duration,
                              const QEasingCurve &curve)
{
    // step divides by the duration, so zero or less must not reach it.
    if (duration.count() <= 0) {
        jumpTo(to);
        return;
    }
    m_from = from;
    m_to = to;
    m_duration = duration;
    m_curve = curve;
    m_startedAt = m_frames.now();
    m_running = true;
    m_frames.subscribe(this);
    m_value = from;
    Q_EMIT valueChanged(m_value);
}

void BoardTransition::jumpTo(qreal value)
{
    stop();
    m_to = value;
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(m_value);
}

void BoardTransition::step()
{
    const qreal t = std::clamp(
        qreal((m_frames.now() - m_startedAt).count()) / qreal(m_duration.count()), 0.0, 1.0);
    m_value = m_from + (m_to - m_from) * m_curve.valueForProgress(t);
    if (t >= 1.0) {
        // Lands exactly on the target whatever the curve returns, and stops before the signal so
        // that a listener can start the next motion.
        m_value = m_to;
        stop();
    }
    Q_EMIT valueChanged(m_value);
}

void BoardTransition::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_frames.unsubscribe(this);
}
