/*
 * Draws the kit's small status marks: a tinted pill, an icon with a line of text, a plain dot, a
 * breathing dot and a progress bar. Colours come from tokens resolved while painting, save for a
 * dot given a colour of its own, so a repaint is enough to pick up a new scheme. Setters store the
 * new state and ask for that repaint; where the text decides the widget's size, they announce a
 * new size hint as well.
 */
#include "ui/kit/status_views.h"

#include "ui/kit/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

const DynamicColor &statusColor(TWStatus status)
{
    // With no default here, Neutral breaks out to the final return, which also gives a value
    // outside the enum the neutral tone.
    switch (status) {
    case TWStatus::Success:
        return Tokens::success;
    case TWStatus::Warning:
        return Tokens::warning;
    case TWStatus::Error:
        return Tokens::danger;
    case TWStatus::Info:
        return Tokens::info;
    case TWStatus::Neutral:
        break;
    }
    return Tokens::inkTertiary;
}

qreal breathe(std::chrono::milliseconds elapsed, std::chrono::milliseconds period)
{
    // A zero period would divide by zero below; zero or negative times count as rest.
    if (elapsed <= elapsed.zero() || period <= period.zero())
        return 0;
    // Half a cosine wave turned upside down, so the speed is zero at both ends. With a period of
    // 900, 225 ms gives about 0.15, 450 ms gives 0.5 and 900 ms gives 1.
    return (1.0 - std::cos(M_PI * double(elapsed.count()) / double(period.count()))) / 2.0;
}

TWStatusPill::TWStatusPill(const QString &text, TWStatus status, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_status(status)
{
    setFont(kitFont(Tokens::typeBadge));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text + QStringLiteral(" status"));
}

void TWStatusPill::setStatus(const QString &text, TWStatus status)
{
    if (text == m_text && status == m_status)
        return;
    m_text = text;
    m_status = status;
    setAccessibleName(text + QStringLiteral(" status"));
    // The size policy is Fixed and the hint depends on the text, so the layout must be told to ask
    // again or the pill keeps its old width.
    updateGeometry();
    update();
}

QSize TWStatusPill::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 16 and 4 are the 8 px sides and 2 px top and bottom that paintEvent takes off again
    // before drawing the text; change them together.
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 4};
}

void TWStatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = statusColor(m_status).resolve(this);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(tone, 0.12));
    // A radius of half the height turns the ends into half circles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(tone);
    p.drawText(r.adjusted(8, 2, -8, -2), Qt::AlignCenter, m_text);
}

QString PrivacySignal::text() const
{
    switch (m_kind) {
    case Kind::Synced:
    case Kind::RefreshError:
        // These two kinds return the caller's label as it is; the others have fixed wording and
        // ignore m_label.
        return m_label;
    case Kind::CloudWorkspace:
        return QStringLiteral("Cloud workspace");
    case Kind::CachedOnThisMac:
        return QStringLiteral("Cached on this computer");
    case Kind::CachingOff:
        return QStringLiteral("Caching off");
    case Kind::OfflineCached:
        return QStringLiteral("Offline \u2014 showing cached copy");
    case Kind::OfflineNoCache:
        return QStringLiteral("Offline \u2014 no cached copy");
    }
    return {};
}

const DynamicColor &PrivacySignal::tone() const
{
    switch (m_kind) {
    case Kind::RefreshError:
    case Kind::OfflineCached:
        return Tokens::warning;
    case Kind::OfflineNoCache:
        return Tokens::danger;
    default:
        return Tokens::inkTertiary;
    }
}

TWPrivacySignalView::TWPrivacySignalView(const PrivacySignal &signal, QWidget *parent)
    : QWidget(parent)
    , m_signal(signal)
{
    setFont(kitFont(Tokens::typeCaption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(signal.text());
}

void TWPrivacySignalView::setSignal(const PrivacySignal &signal)
{
    // Equality covers both kind and label, so a new label on the same kind still gets through.
    if (signal == m_signal)
        return;
    m_signal = signal;
    setAccessibleName(signal.text());
    updateGeometry();
    update();
}

QSize TWPrivacySignalView::sizeHint() const
{
    const QFontMetrics fm(font());
    // A 12 px icon, a 4 px gap, then the text, which paintEvent therefore starts at x = 16. The
    // height never drops below the icon's.
    return {12 + 4 + fm.horizontalAdvance(m_signal.text()), qMax(fm.height(), 12)};
}

void TWPrivacySignalView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = m_signal.tone().resolve(this);
    const qreal cy = height() / 2.0;
    paintKitIcon(p, QRectF(0, cy - 6, 12, 12), QStringLiteral("lock.shield"), tone);
    p.setPen(tone);
    p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_signal.text());
}

TWDot::TWDot(int diameter, const DynamicColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_token(fill)
{
    setFixedSize(diameter, diameter);
}

void TWDot::setFill(const DynamicColor &fill)
{
    m_token = fill;
    // fill() prefers a valid m_colour, so it has to be cleared for the new token to show.
    m_colour = QColor();
    update();
}

void TWDot::setFill(const QColor &fill)
{
    if (fill == m_colour)
        return;
    m_colour = fill;
    update();
}

void TWDot::setRing(const DynamicColor &ring, qreal width)
{
    m_ring = ring;
    m_ringWidth = width;
    update();
}

QColor TWDot::fill() const
{
    // Resolved on each call, so a token fill follows the scheme while a colour of its own stays
    // put.
    return m_colour.isValid() ? m_colour : m_token.resolve(this);
}

void TWDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill());
    if (!m_ring) {
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(rect()));
        return;
    }
    painter.setPen(QPen(m_ring->resolve(this), m_ringWidth));
    // A pen is centred on the outline, so the ellipse shrinks by half the ring's width to keep the
    // stroke inside the widget. At diameter 10 with a ring of 2, the ellipse runs from 1 to 9 and
    // the stroke reaches 0 and 10.
    const qreal half = m_ringWidth / 2;
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

TWWorkingDot::TWWorkingDot(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    m_animation->setStartValue(0);
    // The range equals the duration, so the animated value is simply the milliseconds elapsed in
    // this loop. 1800 is twice the 900 passed to breathe(): the pulse rises, falls back to 0 and
    // the next loop starts without a jump.
    m_animation->setEndValue(1800);
    m_animation->setDuration(1800);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulse = breathe(std::chrono::milliseconds(v.toInt()), std::chrono::milliseconds(900));
        update();
    });
}

void TWWorkingDot::showEvent(QShowEvent *)
{
    // If motion is reduced at this point the animation doesn't start, and m_pulse stays at 0.
    if (!reduceMotion(this))
        m_animation->start();
}

void TWWorkingDot::hideEvent(QHideEvent *)
{
    m_animation->stop();
    // Stopping leaves the last pulse in place; the reset makes the next show begin at rest.
    m_pulse = 0;
}

void TWWorkingDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    const qreal glow = 2.0 + 2.5 * m_pulse;
    const qreal opacity = 0.7 + 0.3 * m_pulse;
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    // The glow: fading rings out to the shadow radius.
    QRadialGradient gradient(c, 3.5 + glow);
    // Puts the full glow colour at the core's edge, as a share of the whole radius: 3.5 / 5.5,
    // about 0.64, at rest and 3.5 / 8, about 0.44, at the peak.
    gradient.setColorAt(3.5 / (3.5 + glow), withAlpha(accent, 0.85));
    gradient.setColorAt(1, withAlpha(accent, 0));
    p.setBrush(gradient);
    p.drawEllipse(c, 3.5 + glow, 3.5 + glow);
    // The core goes on after the glow, covering the gradient's middle.
    p.setBrush(accent);
    p.drawEllipse(c, 3.5, 3.5);
}

qreal clampedFraction(double fraction)
{
    // NaN needs its own test: it fails every comparison and would otherwise be returned as it
    // came.
    if (std::isnan(fraction) || fraction >= 1)
        return 1;
    if (fraction < 0)
        return 0;
    return fraction;
}

TWProgressBar::TWProgressBar(double fraction, const DynamicColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_tint(tint)
{
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TWProgressBar::setFraction(double fraction)
{
    if (fraction == m_fraction)
        return;
    // Kept unclamped, so fraction() returns what the caller passed; only fillWidth() clamps it.
    m_fraction = fraction;
    update();
}

void TWProgressBar::setTint(const DynamicColor &tint)
{
    m_tint = tint;
    update();
}

qreal TWProgressBar::fillWidth() const
{
    return width() * clampedFraction(m_fraction);
}

void TWProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(Tokens::cardRaised.resolve(this));
    p.drawRoundedRect(QRectF(rect()), r, r);
    const qreal w = fillWidth();
    // At zero only the track shows. A fraction of 0.25 on a 120 px bar fills 30 px.
    if (w > 0) {
        p.setBrush(m_tint.resolve(this));
        p.drawRoundedRect(QRectF(0, 0, w, height()), r, r);
    }
}
