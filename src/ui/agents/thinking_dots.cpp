/*
 * Paints three dots whose opacity and size rise and fall with time. Each pose is computed from the
 * elapsed time alone, so the timer merely asks for repaints and a late frame does not shift the
 * wave. The first show starts the clock; each show starts the timer and each hide stops it.
 */
#include "ui/agents/thinking_dots.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>

#include <cmath>

using namespace std::chrono_literals;

ThinkingDotPose thinkingDotPose(int index, std::chrono::milliseconds elapsed)
{
    // Dot 2 at 500 ms has run for 500 - 360 = 140 ms; until its turn comes it rests.
    const std::chrono::milliseconds local = elapsed - index * ThinkingDots::stagger;
    if (local <= 0ms)
        return {0.3, 0.6};
    const qint64 period = 2 * ThinkingDots::swing.count();
    const qint64 within = local.count() % period;
    const qreal swing = qreal(ThinkingDots::swing.count());
    // Up, then back down: 900 ms in, progress is (1200 - 900) / 600 = 0.5, which gives opacity
    // 0.65 and scale 0.8.
    const qreal progress
        = within < ThinkingDots::swing.count() ? within / swing : (period - within) / swing;
    const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress);
    return {0.3 + 0.7 * eased, 0.6 + 0.4 * eased};
}

ThinkingDots::ThinkingDots(QColor color, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size)
    , m_frames(new QTimer(this))
{
    setAccessibleName(QStringLiteral("Thinking"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames->setInterval(33);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ThinkingDots::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

ThinkingDotPose ThinkingDots::pose(int index) const
{
    if (!m_animating)
        return {0.3, 0.6};
    return thinkingDotPose(index, std::chrono::milliseconds(m_since.elapsed()));
}

QSize ThinkingDots::sizeHint() const
{
    // For dots of size 5 the last one starts at 17, so the widget is 22 wide and 5 high.
    return {int(std::ceil(dotLeft(2) + m_size)), int(std::ceil(m_size))};
}

void ThinkingDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock is not restarted on a later show, so the wave goes on from the time passed since
    // the first.
    if (!m_animating) {
        m_animating = true;
        m_since.start();
    }
    m_frames->start();
}

void ThinkingDots::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames->stop();
}

void ThinkingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal top = (height() - m_size) / 2;
    for (int i = 0; i < 3; ++i) {
        const ThinkingDotPose dot = pose(i);
        const qreal side = m_size * dot.scale;
        const QPointF centre(dotLeft(i) + m_size / 2, top + m_size / 2);
        painter.setOpacity(dot.opacity);
        painter.setBrush(m_color);
        painter.drawEllipse(centre, side / 2, side / 2);
    }
}
