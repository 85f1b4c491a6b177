/*
 * Drives one pulse per aura between 0 at rest and 1 at the peak, and derives ring and glow from
 * it. The animation feeds `setPulse`, which stores the value and asks two widgets to repaint: the
 * ring, a child lying over the avatar, and the nearest ancestor marked as a glow host. That host
 * then calls `paintGlows` from its own paint event, which finds the auras below it and reads their
 * pulse back. An aura with no marked ancestor still shows its ring, but its breathing redraws no
 * glow.
 */
#include "working_aura.h"

#include "ui/kit/tokens.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {

// Linear from `rest` at pulse 0 to `peak` at pulse 1: `between(0.9, 1.08, 0.5)` gives 0.99.
qreal between(qreal rest, qreal peak, qreal pulse)
{
    return rest + (peak - rest) * pulse;
}

// The ring, over the avatar; clicks pass through.
class AuraRing final : public QWidget
{
public:
    // The aura is the ring's parent and deletes it, so the plain back pointer holds as long as the
    // ring can paint.
    explicit AuraRing(WorkingAura *aura)
        : QWidget(aura)
        , m_aura(aura)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_aura->isActive())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal size = m_aura->auraSize();
        const qreal line = WorkingAura::ringWidth(size);
        QPen pen(withAlpha(Tokens::accent.resolve(this), WorkingAura::ringOpacity(m_aura->pulse())),
                 line);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // The pen straddles the circle's path, so half its width is taken off the radius. At size
        // 40 the line is 2.4 and the resting radius 18.8, which puts the outer edge at 20, the
        // widget's border.
        const qreal radius = (size - line) / 2 * WorkingAura::ringScale(m_aura->pulse());
        painter.drawEllipse(QRectF(rect()).center(), radius, radius);
    }

private:
    WorkingAura *m_aura;
};

} // namespace

WorkingAuraHost::WorkingAuraHost(QWidget *parent)
    : QWidget(parent)
{
    // `setPulse` looks for this property on its ancestors; without it the glow would not follow
    // the breathing.
    setProperty(WorkingAura::glowHostProperty, true);
}

void WorkingAuraHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    WorkingAura::paintGlows(this, painter);
}

WorkingAura::Layer WorkingAura::innerGlow(qreal pulse)
{
    return {0.5, 1.5, 0.32, between(0.9, 1.08, pulse), between(0.6, 1.0, pulse)};
}

WorkingAura::Layer WorkingAura::outerHalo(qreal pulse)
{
    return {0.3, 1.85, 0.5, between(0.94, 1.14, pulse), between(0.42, 0.8, pulse)};
}

qreal WorkingAura::ringOpacity(qreal pulse)
{
    return between(0.55, 0.9, pulse);
}

qreal WorkingAura::ringScale(qreal pulse)
{
    return between(1.0, 1.05, pulse);
}

qreal WorkingAura::ringWidth(qreal size)
{
    // The floor applies below size 20, where 6% would be thinner than 1.2.
    return std::max(0.06 * size, 1.2);
}

WorkingAura::WorkingAura(QWidget *avatar, int size, bool active, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_active(active)
{
    setFixedSize(size, size);
    // Reparenting hands the avatar to the aura, which deletes it with its other children.
    avatar->setParent(this);
    avatar->setGeometry(0, 0, size, size);
    m_ring = new AuraRing(this);
    m_ring->setGeometry(0, 0, size, size);
    m_ring->raise();
    m_breath.setStartValue(0.0);
    m_breath.setEndValue(1.0);
    m_breath.setDuration(1600);
    m_breath.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_breath, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPulse(value.toReal()); });
    // Forth and back, forever: each leg 1.6 s.
    connect(&m_breath, &QVariantAnimation::finished, this, [this] {
        if (!m_active)
            return;
        // A finished leg turns round, so the pulse runs 0 to 1 and then 1 to 0 without a jump.
        m_breath.setDirection(m_breath.direction() == QAbstractAnimation::Forward
                                  ? QAbstractAnimation::Backward
                                  : QAbstractAnimation::Forward);
        m_breath.start();
    });
}

bool WorkingAura::isBreathing() const
{
    return m_breath.state() == QAbstractAnimation::Running;
}

void WorkingAura::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    animate(active);
}

void WorkingAura::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor starts nothing, so an aura created active begins to breathe here, and one
    // shown again restarts from rest.
    animate(m_active);
}

void WorkingAura::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_breath.stop();
}

void WorkingAura::animate(bool on)
{
    m_breath.stop();
    if (!on || reduceMotion(this)) {
        // The next activation starts from rest.
        setPulse(0);
        return;
    }
    // The last run may have been stopped on its way back; starting in that direction would begin
    // at the peak.
    m_breath.setDirection(QAbstractAnimation::Forward);
    m_breath.start();
}

void WorkingAura::setPulse(qreal pulse)
{
    m_pulse = pulse;
    if (m_ring)
        m_ring->update();
    // The widget painting the glow behind its children.
    for (QWidget *host = parentWidget(); host; host = host->parentWidget()) {
        if (host->property(glowHostProperty).toBool()) {
            host->update();
            // The nearest host is enough, and its update redraws the children above the glow too.
            break;
        }
    }
}

void WorkingAura::paintGlow(QPainter &painter, const QPointF &center) const
{
    if (!m_active)
        return;
    const QColor accent = Tokens::accent.resolve(this);
    for (const Layer &layer : {innerGlow(m_pulse), outerHalo(m_pulse)}) {
        // A disc blurred by `blur`: full inside radius - blur, fading out to radius + blur.
        const qreal radius = layer.frame * m_size / 2 * layer.scale;
        const qreal blur = layer.blur * m_size;
        const qreal outer = radius + blur;
        QRadialGradient gradient(center, outer);
        const QColor fill = withAlpha(accent, layer.fillOpacity * layer.opacity);
        gradient.setColorAt(0, fill);
        // The inner glow of size 40 at the peak has radius 32.4 and blur 12.8, so the gradient
        // ends at 45.2 and stays full up to 19.6 / 45.2, about 0.43. The clamp keeps the stop in
        // range should a blur exceed its radius.
        gradient.setColorAt(std::max(0.0, (radius - blur) / outer), fill);
        gradient.setColorAt(1, withAlpha(accent, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(center, outer, outer);
    }
}

void WorkingAura::paintGlows(QWidget *host, QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The search is recursive, so auras nested deep in rows are found, and `mapTo` can rely on the
    // host being their ancestor.
    for (const WorkingAura *aura : host->findChildren<WorkingAura *>()) {
        if (aura->isActive() && aura->isVisible())
            aura->paintGlow(painter,
                            QRectF(QRect(aura->mapTo(host, QPoint(0, 0)), aura->size())).center());
    }
    painter.restore();
}
