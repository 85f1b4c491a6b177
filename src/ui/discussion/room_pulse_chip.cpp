#include "room_pulse_chip.h"

#include "ui/kit/tokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int pulseDotArea = 14;
constexpr int pulseLeading = 8;
constexpr int pulseTrailing = 12;
constexpr int pulseVertical = 6;
constexpr int pulseSpacing = 8;
constexpr TypeToken pulseTitleType {11, QFont::Medium};
constexpr TypeToken pulseSubtitleType {12, QFont::Normal};

} // namespace

RoomPulseChip::RoomPulseChip(QString scope, RoomPulseRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_registry(registry)
    , m_state(registry.state(m_scope))
    , m_breath(new QVariantAnimation(this))
    , m_ping(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("chat.pulseChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dot breathes between 0.4 and 1 for ever, 1.8 s each way.
    m_breath->setStartValue(0.0);
    m_breath->setEndValue(1.0);
    m_breath->setDuration(1800);
    m_breath->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_breath, &QVariantAnimation::finished, m_breath, [this] {
        m_breath->setDirection(m_breath->direction() == QAbstractAnimation::Forward
                                   ? QAbstractAnimation::Backward
                                   : QAbstractAnimation::Forward);
        m_breath->start();
    });
    connect(m_breath, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // A ping grows and fades once in 1 s.
    m_ping->setStartValue(0.0);
    m_ping->setEndValue(1.0);
    m_ping->setDuration(1000);
    m_ping->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ping, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&registry, &RoomPulseRegistry::statesChanged, this, &RoomPulseChip::follow);
    setAccessibleName(m_state.title + QStringLiteral(". ") + m_state.subtitle);
    setVisible(m_state.phase != RoomPulse::Phase::hidden);
}

void RoomPulseChip::follow()
{
    const RoomPulse::State next = m_registry.state(m_scope);
    if (next == m_state)
        return;
    const bool entersCheck
        = next.phase == RoomPulse::Phase::checking && m_state.phase != RoomPulse::Phase::checking;
    m_state = next;
    if (entersCheck) {
        ++m_pingID;
        if (!reduceMotion(this)) {
            m_ping->stop();
            m_ping->start();
        }
    }
    setAccessibleName(m_state.title + QStringLiteral(". ") + m_state.subtitle);
    setVisible(m_state.phase != RoomPulse::Phase::hidden);
    updateGeometry();
    update();
}

QSize RoomPulseChip::sizeHint() const
{
    const QFontMetrics title(kitFont(pulseTitleType));
    const QFontMetrics subtitle(kitFont(pulseSubtitleType));
    const int text = std::max(title.horizontalAdvance(m_state.title),
                              subtitle.horizontalAdvance(m_state.subtitle));
    const int height = std::max(pulseDotArea, title.height() + 1 + subtitle.height());
    return {pulseLeading + pulseDotArea + pulseSpacing + text + pulseTrailing,
            height + 2 * pulseVertical};
}

void RoomPulseChip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!reduceMotion(this) && m_breath->state() != QAbstractAnimation::Running)
        m_breath->start();
}

void RoomPulseChip::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No frames for a chip nobody sees; showing it breathes again.
    m_breath->stop();
}

void RoomPulseChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    p.setPen(QPen(Tokens::hairline.resolve(this), 0.5));
    p.setBrush(Tokens::cardRaised.resolve(this));
    p.drawRoundedRect(capsule, radius, radius);

    const QPointF centre(pulseLeading + pulseDotArea / 2.0, height() / 2.0);
    const QColor blue = Tokens::accent.resolve(this);
    const QColor dot
        = m_state.phase == RoomPulse::Phase::needsHuman ? Tokens::warning.resolve(this) : blue;
    if (m_state.phase == RoomPulse::Phase::checking
        && m_ping->state() == QAbstractAnimation::Running) {
        const qreal out = m_ping->currentValue().toReal();
        const qreal ring = 6 * (1 + 2.6 * out);
        QColor edge = blue;
        edge.setAlphaF(0.7 * (1 - out));
        p.setPen(QPen(edge, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, ring, ring);
    }
    const qreal breath = reduceMotion(this) ? 1.0 : m_breath->currentValue().toReal();
    QColor fill = dot;
    fill.setAlphaF(0.4 + 0.6 * breath);
    const qreal r = 4 * (0.8 + 0.2 * breath);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, r, r);

    const qreal textX = pulseLeading + pulseDotArea + pulseSpacing;
    const QFontMetrics titleMetrics(kitFont(pulseTitleType));
    const QFontMetrics subtitleMetrics(kitFont(pulseSubtitleType));
    const qreal top = (height() - (titleMetrics.height() + 1 + subtitleMetrics.height())) / 2.0;
    p.setFont(kitFont(pulseTitleType));
    p.setPen(Tokens::ink.resolve(this));
    p.drawText(QPointF(textX, top + titleMetrics.ascent()), m_state.title);
    p.setFont(kitFont(pulseSubtitleType));
    p.setPen(Tokens::inkTertiary.resolve(this));
    p.drawText(QPointF(textX, top + titleMetrics.height() + 1 + subtitleMetrics.ascent()),
               m_state.subtitle);
}
