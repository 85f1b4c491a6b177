/*
 * Paints a capsule holding a dot, a title, a count badge and a chevron, with a glow behind it.
 * Setters store a changed value and ask for a repaint, and a relayout where the width depends on
 * it. Motion is worked out at paint time from two elapsed timers, one for the glow and one for the
 * wiggle, so the frame timer merely requests repaints. The injected clock feeds only the
 * escalation, which decides in cadenceTick() when a wiggle starts.
 */
#include "ui/discussion/waiting_questions_pill.h"

#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// Room around the capsule for the glow and the wiggle.
constexpr int glowMargin = WaitingQuestionsPill::glowInset;
constexpr int pillHeight = 34;

} // namespace

// The clock is kept by reference, so it must outlive the pill. No motion starts here; that waits
// for showEvent().
WaitingQuestionsPill::WaitingQuestionsPill(int count, bool showing, std::optional<QString> label,
                                           std::chrono::milliseconds escalateAfter,
                                           const TallowinKit::Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_showing(showing)
    , m_label(std::move(label))
    , m_clock(clock)
    , m_escalation(escalateAfter)
    , m_frames(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // About 30 repaints a second. A late frame skips ahead rather than slowing the glow, since
    // breath() reads elapsed time.
    m_frames->setInterval(33);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAccessibleName(title());
}

void WaitingQuestionsPill::setCount(int count)
{
    if (m_count == count)
        return;
    // Stored before title() is read, because the title is built from the count. The size policy is
    // fixed, so a new width takes effect only through updateGeometry().
    m_count = count;
    setAccessibleName(title());
    updateGeometry();
    update();
}

void WaitingQuestionsPill::setShowing(bool showing)
{
    if (m_showing == showing)
        return;
    // Only the chevron's direction changes, and sizeHint() does not depend on it, so no relayout
    // is asked for.
    m_showing = showing;
    update();
}

void WaitingQuestionsPill::setLabel(const std::optional<QString> &label)
{
    if (m_label == label)
        return;
    m_label = label;
    setAccessibleName(title());
    updateGeometry();
    update();
}

QString WaitingQuestionsPill::title() const
{
    return waitingPillTitle(m_count, m_label);
}

void WaitingQuestionsPill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each appearance restarts the wait before nudging.
    m_escalation.appeared(m_clock.now());
    if (reduceMotion(this))
        return;
    // The flag and its timer are set on the first animated show and survive hiding, so a pill
    // shown again picks up the glow in phase instead of from its low point.
    if (!m_breathing) {
        m_breathing = true;
        m_breathClock.start();
    }
    m_frames->start();
}

void WaitingQuestionsPill::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames->stop();
}

void WaitingQuestionsPill::cadenceTick()
{
    if (m_escalation.tick(m_clock.now(), reduceMotion(this))) {
        // start() also restarts a running timer, so a new nudge begins the wiggle from zero.
        m_nudgeClock.start();
        update();
    }
}

qreal WaitingQuestionsPill::breath() const
{
    if (!m_breathing || reduceMotion(this))
        return 0;
    // Eases up and down over 2.6 s each way, for as long as the pill is shown.
    const qint64 period = breathPeriod.count();
    // One cycle is 5200 ms, up then down. At 6500 ms `within` is 1300 and progress 0.5 on the way
    // up; at 3900 ms it is (5200 - 3900) / 2600, again 0.5, on the way down.
    const qint64 within = m_breathClock.elapsed() % (2 * period);
    const qreal progress
        = within < period ? qreal(within) / period : qreal(2 * period - within) / period;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(progress);
}

qreal WaitingQuestionsPill::glowOpacity() const
{
    // Rests at 0.45 when breath() is 0 and peaks at 0.85.
    return 0.45 + (0.85 - 0.45) * breath();
}

qreal WaitingQuestionsPill::glowRadius() const
{
    return 10 + (18 - 10) * breath();
}

QSize WaitingQuestionsPill::sizeHint() const
{
    QFont titleFont = kitFont(Tokens::typeCaption, QFont::DemiBold);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title());
    QFont badgeFont = kitFont({11, QFont::Bold});
    const int badgeWidth
        = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(QString::number(m_count)) + 12);
    // The same steps paintEvent() walks from left to right, ending with 4 spare after the chevron;
    // change both together. A title of 100 and a badge of 20 give 179, so the widget is 227 by 82
    // with the margins.
    const int content = 12 + 7 + 8 + titleWidth + 8 + badgeWidth + 8 + 12 + 4;
    return {content + 2 * glowMargin, pillHeight + 2 * glowMargin};
}

void WaitingQuestionsPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    const QRectF capsule(glowMargin, glowMargin, width() - 2 * glowMargin, pillHeight);

    // The wiggle: rotated about the centre, then shifted.
    if (m_nudgeClock.isValid() && !reduceMotion(this)) {
        const WaitingPillNudge nudge
            = waitingPillNudge(std::chrono::milliseconds(m_nudgeClock.elapsed()));
        p.translate(capsule.center() + QPointF(nudge.dx, 0));
        p.rotate(nudge.rot);
        p.translate(-capsule.center());
        // While the frame timer runs it already brings the next paint. Otherwise each paint books
        // another 16 ms on, and the chain ends once the nudge length has passed.
        if (m_nudgeClock.elapsed() < waitingPillNudgeLength.count() && !m_frames->isActive())
            QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
    }

    // The glow: soft rings of the accent below the capsule, 4 down.
    const qreal radius = glowRadius();
    const qreal opacity = glowOpacity();
    const int rings = 8;
    // Each ring is faint and they overlap, so the colour builds up towards the capsule. At the
    // widest, radius 18 reaches 9 past the edge plus the shift of 4, 13 below, well inside the
    // margin of 24.
    for (int i = rings; i >= 1; --i) {
        const qreal spread = radius * i / rings;
        QPainterPath ring;
        const QRectF r
            = capsule.translated(0, 4).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
        ring.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(ring, withAlpha(accent, opacity * 0.5 / rings));
    }

    QPainterPath shape;
    shape.addRoundedRect(capsule, pillHeight / 2.0, pillHeight / 2.0);
    QLinearGradient gradient(capsule.topLeft(), capsule.bottomLeft());
    gradient.setColorAt(0, accent.lighter(112));
    gradient.setColorAt(1, accent.darker(108));
    p.fillPath(shape, gradient);
    p.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
    p.drawPath(shape);

    qreal x = capsule.left() + 12;
    const qreal mid = capsule.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x + 3.5, mid), 3.5, 3.5);
    x += 7 + 8;

    const QFont titleFont = kitFont(Tokens::typeCaption, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title());
    p.drawText(QRectF(x, capsule.top(), titleWidth + 1, pillHeight), Qt::AlignVCenter, title());
    x += titleWidth + 8;

    QFont badgeFont = kitFont({11, QFont::Bold});
    const QString number = QString::number(m_count);
    // At least as wide as it is high: a digit 7 wide asks for 19 and gets 20, which makes a
    // circle.
    const qreal badgeWidth = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(number) + 12);
    const QRectF badge(x, mid - 10, badgeWidth, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 0.22));
    p.drawRoundedRect(badge, 10, 10);
    p.setFont(badgeFont);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, number);
    x += badgeWidth + 8;

    // The chevron is drawn last, so the lower opacity touches nothing else.
    p.setOpacity(0.8);
    paintKitIcon(p, QRectF(x, mid - 6, 12, 12),
                 m_showing ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"),
                 Qt::white);
}
