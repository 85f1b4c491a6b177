/*
 * Paints a room's pulse as a capsule and moves it with four animations: breath, ping, change and
 * presence. follow() fetches the scope's state from the registry and place() takes the anchor from
 * the host; both call present(), which decides between shown and hidden, while reposition() turns
 * anchor, eased size and m_presence into a geometry. m_state is the latest state taken over,
 * m_drawn what the capsule shows and m_previous what it eases from. The ring is a sibling widget,
 * so moves, hiding and destruction of the chip have to be carried over to it by hand.
 */
#include "room_pulse_chip.h"

#include "ui/kit/tokens.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int pulseDotArea = 14;
constexpr int pulseLeading = 8;
constexpr int pulseTrailing = 12;
constexpr int pulseVertical = 6;
constexpr int pulseSpacing = 8;
constexpr TypeToken pulseTitleType {11, QFont::Medium};
constexpr TypeToken pulseSubtitleType {12, QFont::Normal};

// The ring at its widest: 3.6 times its 6 px radius, and half its pen.
constexpr qreal ringReach = 6 * 3.6 + 0.75;

QColor mixed(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

// The sonar ring of a ping, beside the chip in its host rather than inside it: it grows well past
// the capsule, which would clip it. It takes no clicks.
class RoomPulseChip::SonarRing final : public QWidget
{
public:
    SonarRing(const RoomPulseChip &chip, QWidget *host)
        : QWidget(host)
        , m_chip(chip)
    {
        setObjectName(QStringLiteral("chat.pulseRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // The reach of 22.35 is rounded up to 23 on each side of the centre, with 2 to spare: a 48
        // px square that holds the widest ring uncut.
        const int side = 2 * int(std::ceil(ringReach)) + 2;
        resize(side, side);
    }

    void centreOn(QPointF centre)
    {
        move(qRound(centre.x() - width() / 2.0), qRound(centre.y() - height() / 2.0));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const std::optional<qreal> out = m_chip.pingProgress();
        if (!out)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_chip.m_presence);
        // The radius grows from 6 to 21.6 while the edge fades from 0.7 to 0; at 0.5 they are 13.8
        // and 0.35. The ring is therefore invisible by the time it is hidden.
        const qreal ring = 6 * (1 + 2.6 * *out);
        QColor edge = Tokens::accent.resolve(this);
        edge.setAlphaF(0.7 * (1 - *out));
        p.setPen(QPen(edge, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).center(), ring, ring);
    }

private:
    const RoomPulseChip &m_chip;
};

// The registry is held by reference and must outlive the chip. The state is looked up with m_scope
// because `scope` has been moved from by then.
RoomPulseChip::RoomPulseChip(QString scope, RoomPulseRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_registry(registry)
    , m_state(registry.state(m_scope))
    , m_drawn(m_state)
    , m_previous(m_state)
    , m_breath(new QVariantAnimation(this))
    , m_ping(new QVariantAnimation(this))
    , m_change(new QVariantAnimation(this))
    , m_presenceMotion(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("chat.pulseChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dot breathes between 0.4 and 1 for ever, 1.8 s each way.
    m_breath->setStartValue(0.0);
    m_breath->setEndValue(1.0);
    m_breath->setDuration(1800);
    m_breath->setEasingCurve(QEasingCurve::InOutSine);
    // finished comes when a run reaches its end, not when stop() cuts it short, so the loop renews
    // itself here and hideEvent() can still end it. With the direction turned first, start() sets
    // out from the end just reached: 0 to 1, then 1 to 0.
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
    connect(m_ping, &QVariantAnimation::valueChanged, this, &RoomPulseChip::placeRing);
    // The last valueChanged arrives while the ping still counts as running, so it takes finished
    // to make placeRing() hide the ring.
    connect(m_ping, &QVariantAnimation::finished, this, &RoomPulseChip::placeRing);
    // A change eases in; the capsule's width follows.
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    m_change->setDuration(changeMilliseconds);
    m_change->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_change, &QVariantAnimation::valueChanged, this, &RoomPulseChip::reposition);
    // Showing fades in from the bottom edge, hiding fades out towards it.
    m_presenceMotion->setDuration(changeMilliseconds);
    m_presenceMotion->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_presenceMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_presence = value.toReal();
                reposition();
            });
    // One animation serves both directions; m_wanted tells them apart, so only a completed fade
    // out hides the widget.
    connect(m_presenceMotion, &QVariantAnimation::finished, this, [this] {
        if (!m_wanted)
            hide();
    });
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, qRound(0.18 * 255)));
    shadow->setBlurRadius(16); // a blur of twice the shadow's 8 px radius
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    connect(&registry, &RoomPulseRegistry::statesChanged, this, &RoomPulseChip::follow);
    setAccessibleName(m_state.title + QStringLiteral(". ") + m_state.subtitle);
    m_wanted = m_state.phase != RoomPulse::Phase::Hidden;
    m_presence = m_wanted ? 1 : 0;
    setVisible(m_wanted);
}

// The ring paints through a reference to the chip and must not outlive it. If the host deleted the
// ring first, the QPointer is null and this does nothing.
RoomPulseChip::~RoomPulseChip()
{
    delete m_ring;
}

// An equal state has to end here: going on would restart the easing although nothing changed for
// this scope.
void RoomPulseChip::follow()
{
    const RoomPulse::State next = m_registry.state(m_scope);
    if (next == m_state)
        return;
    const bool entersCheck
        = next.phase == RoomPulse::Phase::Checking && m_state.phase != RoomPulse::Phase::Checking;
    m_state = next;
    if (entersCheck) {
        ++m_pingID;
        if (!reduceMotion(this)) {
            // start() does nothing on a running animation, so a check entered during an earlier
            // ping needs the stop() to begin again from 0.
            m_ping->stop();
            m_ping->start();
        }
    }
    setAccessibleName(m_state.title + QStringLiteral(". ") + m_state.subtitle);
    if (m_state.phase != RoomPulse::Phase::Hidden) {
        // A chip coming in shows its pulse at once; a shown one eases into the new one.
        const bool onScreen = isVisible() && m_presence > 0;
        // A chip still fading out counts as on screen and eases from what it shows. Otherwise both
        // states are equal and there is nothing to blend.
        m_previous = onScreen ? m_drawn : m_state;
        m_drawn = m_state;
        m_change->stop();
        if (onScreen && !reduceMotion(this))
            m_change->start();
    }
    present();
    updateGeometry();
    update();
}

bool RoomPulseChip::isEasing() const
{
    return m_change->state() == QAbstractAnimation::Running
        || m_presenceMotion->state() == QAbstractAnimation::Running;
}

std::optional<qreal> RoomPulseChip::pingProgress() const
{
    if (m_ping->state() != QAbstractAnimation::Running)
        return std::nullopt;
    return m_ping->currentValue().toReal();
}

void RoomPulseChip::place(QPoint bottomCentre, int edge, bool allowed)
{
    m_anchor = bottomCentre;
    m_edge = edge;
    m_allowed = allowed;
    present();
    reposition();
}

void RoomPulseChip::present()
{
    const bool wanted = m_allowed && m_state.phase != RoomPulse::Phase::Hidden;
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    m_presenceMotion->stop();
    const qreal target = wanted ? 1.0 : 0.0;
    // This comes before the visibility test because the fade needs a visible widget. Under a
    // hidden host isVisible() stays false even now, and the presence jumps to its target.
    if (wanted)
        show();
    if (reduceMotion(this) || !isVisible()) {
        m_presence = target;
        if (!wanted)
            hide();
        reposition();
        return;
    }
    // Starting from the current presence avoids a jump on reversal: a fade out broken off at 0.6
    // returns from 0.6 to 1.
    m_presenceMotion->setStartValue(m_presence);
    m_presenceMotion->setEndValue(target);
    m_presenceMotion->start();
}

// With a chip 44 px high, the anchor's y at 500 and the edge at 520, the resting top is 456 and
// the way down 64: presence 0.25 puts the top at 504, presence 0 at 520. An edge above the resting
// top gives no shift. x follows the current width, so the capsule stays centred while it widens.
void RoomPulseChip::reposition()
{
    const QSize size = sizeHint();
    const int rest = m_anchor.y() - size.height();
    // Out of sight the chip lies just past its container's bottom edge.
    const int offset = qRound((1 - m_presence) * std::max(0, m_edge - rest));
    setGeometry(m_anchor.x() - size.width() / 2, rest + offset, size.width(), size.height());
    placeRing();
    update();
}

QPointF RoomPulseChip::dotCentre() const
{
    return {pulseLeading + pulseDotArea / 2.0, height() / 2.0};
}

QWidget *RoomPulseChip::ring() const
{
    return m_ring && m_ring->isVisible() ? m_ring.data() : nullptr;
}

// Brings the ring in line with the ping, the chip's position and its visibility. It depends on
// m_drawn, so a change to another phase takes the ring away at the next call, even before the ping
// has run out.
void RoomPulseChip::placeRing()
{
    const bool pinging = m_drawn.phase == RoomPulse::Phase::Checking
        && m_ping->state() == QAbstractAnimation::Running && isVisible();
    if (!pinging || !parentWidget()) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring || m_ring->parentWidget() != parentWidget()) {
        delete m_ring;
        m_ring = new SonarRing(*this, parentWidget());
    }
    m_ring->centreOn(QPointF(pos()) + dotCentre());
    m_ring->show();
    m_ring->raise();
    m_ring->update();
}

// The longer text sets the width: 100 px of text give 8 + 14 + 8 + 100 + 12 = 142.
QSize RoomPulseChip::sizeOf(const RoomPulse::State &state) const
{
    const QFontMetrics title(kitFont(pulseTitleType));
    const QFontMetrics subtitle(kitFont(pulseSubtitleType));
    const int text = std::max(title.horizontalAdvance(state.title),
                              subtitle.horizontalAdvance(state.subtitle));
    const int height = std::max(pulseDotArea, title.height() + 1 + subtitle.height());
    return {pulseLeading + pulseDotArea + pulseSpacing + text + pulseTrailing,
            height + 2 * pulseVertical};
}

// Only the width eases, from 142 to 202 by way of 172 at halfway; the height is the new state's at
// once.
QSize RoomPulseChip::sizeHint() const
{
    const QSize to = sizeOf(m_drawn);
    if (m_change->state() != QAbstractAnimation::Running)
        return to;
    const QSize from = sizeOf(m_previous);
    const qreal t = m_change->currentValue().toReal();
    return {qRound(from.width() + (to.width() - from.width()) * t), to.height()};
}

QColor RoomPulseChip::dotColour(const RoomPulse::State &state) const
{
    return state.phase == RoomPulse::Phase::NeedsHuman ? Tokens::warning.resolve(this)
                                                       : Tokens::accent.resolve(this);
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
    // The chip no longer counts as visible here, so this hides the ring, which would otherwise
    // stay behind in the host.
    placeRing();
    // No frames for a chip nobody sees; showing it breathes again.
    m_breath->stop();
}

void RoomPulseChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_presence);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    p.setPen(QPen(Tokens::hairline.resolve(this), 0.5));
    p.setBrush(Tokens::cardRaised.resolve(this));
    p.drawRoundedRect(capsule, radius, radius);

    const bool changing = m_change->state() == QAbstractAnimation::Running;
    // A stopped animation can still hold a value from midway, so it is read only while running.
    const qreal t = changing ? m_change->currentValue().toReal() : 1.0;
    const QPointF centre = dotCentre();
    const QColor dot = mixed(dotColour(m_previous), dotColour(m_drawn), t);
    const qreal breath = reduceMotion(this) ? 1.0 : m_breath->currentValue().toReal();
    QColor fill = dot;
    fill.setAlphaF(0.4 + 0.6 * breath);
    const qreal r = 4 * (0.8 + 0.2 * breath);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, r, r);

    // The texts cross-fade while a change eases in.
    if (changing && t < 1.0)
        drawTexts(p, m_previous, 1 - t);
    drawTexts(p, m_drawn, t);
}

// `opacity` multiplies the painter's own, which keeps the cross-fade within the chip's fade:
// presence 0.5 and opacity 0.4 give 0.2. Without save() and restore() the second call would start
// from the first one's opacity.
void RoomPulseChip::drawTexts(QPainter &p, const RoomPulse::State &state, qreal opacity) const
{
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const qreal textX = pulseLeading + pulseDotArea + pulseSpacing;
    const QFontMetrics titleMetrics(kitFont(pulseTitleType));
    const QFontMetrics subtitleMetrics(kitFont(pulseSubtitleType));
    const qreal top = (height() - (titleMetrics.height() + 1 + subtitleMetrics.height())) / 2.0;
    p.setFont(kitFont(pulseTitleType));
    p.setPen(Tokens::ink.resolve(this));
    p.drawText(QPointF(textX, top + titleMetrics.ascent()), state.title);
    p.setFont(kitFont(pulseSubtitleType));
    p.setPen(Tokens::inkTertiary.resolve(this));
    p.drawText(QPointF(textX, top + titleMetrics.height() + 1 + subtitleMetrics.ascent()),
               state.subtitle);
    p.restore();
}
