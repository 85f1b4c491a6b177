#pragma once

#include <QEasingCurve>
#include <QObject>

#include <chrono>

class ShimmerClock;

// A value moving to a target over a duration on the frame clock (the injected clock, ticking
// only while something moves), eased by a curve; with no duration it jumps. The board's one-shot
// motions use it: the arrival glow and its fade, the lane count's bump, the refusal's fade and a
// new summary line's sweep.
class BoardTransition final : public QObject
{
    Q_OBJECT
public:
    BoardTransition(ShimmerClock &frames, qreal value, QObject *parent = nullptr);
    ~BoardTransition() override;

    qreal value() const { return m_value; }
    qreal target() const { return m_to; }
    bool isRunning() const { return m_running; }
    // Moves from where the value is now.
    void animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve &curve);
    // From a given start (a sweep that begins again).
    void animate(qreal from, qreal to, std::chrono::milliseconds duration,
                 const QEasingCurve &curve);
    void jumpTo(qreal value);

Q_SIGNALS:
    void valueChanged(qreal value);

private:
    void step();
    void stop();

    ShimmerClock &m_frames;
    qreal m_value;
    qreal m_from = 0;
    qreal m_to = 0;
    std::chrono::milliseconds m_duration {0};
    std::chrono::milliseconds m_startedAt {0};
    QEasingCurve m_curve;
    bool m_running = false;
};
