/*
 * Draws two thin progress bars on the shared frame clock and works out what the first of them
 * shows. CardWorkBar reads the registries into a Look at each refresh and passes its fill, tint
 * and animation to a WorkHorizonBar, which subscribes to the clock only while it is visible and
 * has a highlight to move. CoordinatorPickupBar needs no data: it times its sweep from the moment
 * it is shown. Both drawn bars unsubscribe when hidden.
 */
#include "ui/rooms/board/card_work_bar.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"
#include "ui/agents/horizon_track.h"
#include "ui/kit/skeletons.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

WorkHorizonBar::WorkHorizonBar(ShimmerClock &frames, int height, QWidget *parent)
    : QWidget(parent)
    , m_frames(frames)
    , m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    connect(&m_frames, &ShimmerClock::tick, this, [this] {
        if (highlighting())
            update();
    });
}

void WorkHorizonBar::setFill(int fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    followFrames();
    update();
}

void WorkHorizonBar::setTint(const DynamicColor &tint, qreal opacity)
{
    m_tint = tint;
    m_opacity = opacity;
    update();
}

void WorkHorizonBar::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    followFrames();
    update();
}

qreal WorkHorizonBar::filledWidth(int fill, qreal width)
{
    if (fill < 1)
        return 0;
    // At a width of 100, a fill of 1 would be 1 pixel and is raised to 2, while a fill of 250 is
    // held to 100.
    return std::max(2.0, std::clamp(fill, 0, 100) * width / 100.0);
}

bool WorkHorizonBar::highlighting() const
{
    return m_animate && !::reduceMotion(this) && m_fill >= 1;
}

void WorkHorizonBar::followFrames()
{
    // The setters can run while the bar is hidden; showEvent then comes back here to subscribe.
    if (isVisible() && highlighting())
        m_frames.subscribe(this);
    else
        m_frames.unsubscribe(this);
}

void WorkHorizonBar::showEvent(QShowEvent *)
{
    followFrames();
}

void WorkHorizonBar::hideEvent(QHideEvent *)
{
    m_frames.unsubscribe(this);
}

void WorkHorizonBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), m_height);
    const qreal filled = filledWidth(m_fill, track.width());
    paintHorizonTrack(painter, track, filled, withAlpha(m_tint.resolve(this), m_opacity), this);
    if (!highlighting() || filled <= 0)
        return;
    const qreal highlight = std::max(16.0, filled / 2.0);
    const double seconds = m_frames.now().count() / 1000.0;
    // The phase comes from the clock's own time, not from a start time, so bars on the same clock
    // sweep in step.
    const double phase = std::fmod(seconds, sweepPeriodSeconds) / sweepPeriodSeconds;
    // With 100 filled the highlight is 50 wide and x runs from -50 to 100. It is outside the fill
    // at both ends, so the restart doesn't show.
    const qreal x = (filled + highlight) * phase - highlight;
    QLinearGradient gradient(x, 0, x + highlight, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.5, withAlpha(Qt::white, 0.5));
    gradient.setColorAt(1, Qt::transparent);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, filled, m_height), m_height / 2.0, m_height / 2.0);
    // Keeps the highlight inside the rounded filled part, off the empty track.
    painter.setClipPath(capsule);
    painter.fillRect(QRectF(x, 0, highlight, m_height), gradient);
}

CardWorkBar::CardWorkBar(AgentWorkingRegistry &working, AgentActivityRegistry &activity,
                         AgentHorizonRegistry &horizons, ShimmerClock &frames, QWidget *parent)
    : QWidget(parent)
    , m_working(working)
    , m_activity(activity)
    , m_horizons(horizons)
    , m_bar(new WorkHorizonBar(frames, 4))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this widget the bar's parent, which then owns and deletes it.
    layout->addWidget(m_bar);
    setAccessibleName(QString());
}

void CardWorkBar::setAgentID(const QString &agentID)
{
    // Only stores the id; the look stays that of the previous agent until the next refresh.
    m_agentID = agentID;
}

std::optional<CardWorkBar::Look> CardWorkBar::content(AgentWorkingRegistry &working,
                                                      AgentActivityRegistry &activity,
                                                      const AgentHorizonRegistry &horizons,
                                                      const QString &agentID, const QDateTime &now)
{
    const std::optional<QDateTime> since = working.entry(agentID, now);
    if (!since)
        return std::nullopt;
    const AgentActivityLine::Line line = AgentActivityLine::make(
        AgentActivityLine::working(working, activity, horizons, agentID, *since, now));
    if (!line.horizonFill || line.isUnobserved)
        return std::nullopt;
    // The highlight runs only while the agent makes progress: a stale line or one awaiting a
    // background task keeps its fill but stands still.
    return Look {*line.horizonFill, line.isStale, line.horizonProvisional,
                 !line.isStale && !line.isAwaitingBackgroundTask};
}

void CardWorkBar::refresh(const QDateTime &now)
{
    m_look = m_agentID.isEmpty() ? std::nullopt
                                 : content(m_working, m_activity, m_horizons, m_agentID, now);
    // Without a look the bar keeps its last fill and tint, so hasContent is what tells whether it
    // means anything.
    if (!m_look)
        return;
    m_bar->setFill(m_look->fill);
    m_bar->setTint(m_look->stale ? Tokens::warning : Tokens::accent,
                   m_look->provisional ? 0.5 : 1.0);
    m_bar->setAnimate(m_look->animate);
}

CoordinatorPickupBar::CoordinatorPickupBar(ShimmerClock &frames, QWidget *parent)
    : QWidget(parent)
    , m_frames(frames)
{
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    connect(&m_frames, &ShimmerClock::tick, this, [this] {
        if (isVisible())
            update();
    });
}

qreal CoordinatorPickupBar::segmentOffset(qreal width, double elapsed, bool reduce)
{
    if (reduce)
        return 0;
    // A negative elapsed time counts as 0, and whole sweeps drop out: 2.4 s is 0.8 s into the
    // second sweep, so t is 0.5.
    const double t = std::fmod(std::max(elapsed, 0.0), sweepSeconds) / sweepSeconds;
    const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
    // At a width of 100 the offset goes from -35, just outside the left edge, through 32.5 halfway
    // to 100, just past the right edge.
    return -0.35 * width + eased * 1.35 * width;
}

void CoordinatorPickupBar::showEvent(QShowEvent *)
{
    // Taken anew at each show, so the sweep begins at the left rather than partway.
    m_shownAt = m_frames.now();
    if (!::reduceMotion(this))
        m_frames.subscribe(this);
}

void CoordinatorPickupBar::hideEvent(QHideEvent *)
{
    m_frames.unsubscribe(this);
}

void CoordinatorPickupBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    // Cuts the segment to the track's rounded shape while it enters and leaves.
    painter.setClipPath(capsule);
    painter.fillPath(capsule, Tokens::hairline.resolve(this));
    const double elapsed = (m_frames.now() - m_shownAt).count() / 1000.0;
    const qreal x = segmentOffset(w, elapsed, ::reduceMotion(this));
    QPainterPath segment;
    segment.addRoundedRect(QRectF(x, 0, 0.35 * w, h), h / 2, h / 2);
    painter.fillPath(segment, Tokens::accent.resolve(this));
}
