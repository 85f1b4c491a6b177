/*
 * Judges whether each feed reading looks blank and groups consecutive blank readings with the same
 * reason into episodes. A reading goes through blankReason() in record(), which extends the open
 * episode, starts another or closes it; only the last episode in the list can be open. Opening a
 * scope closes that episode too and moves the row-build baselines. Separately, an application-wide
 * event filter keeps the occlusion flag current, and each new scope's first reading copies it.
 */
#include "feed_probe.h"

#include "tallowin_kit/clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace {

// Refreshes the probe whenever a window is shown, hidden or exposed.
class WindowVisibilityFilter final : public QObject
{
public:
    WindowVisibilityFilter(DiscussionFeedProbe &probe)
        : QObject(&probe)
        , m_probe(&probe)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (m_probe && watched->isWindowType())
                QMetaObject::invokeMethod(
                    m_probe,
                    [probe = m_probe] {
                        if (probe)
                            probe->refreshOcclusion();
                    },
                    Qt::QueuedConnection);
            break;
        default:
            break;
        }
        // The event is only watched; returning true would keep it from every window.
        return false;
    }

private:
    QPointer<DiscussionFeedProbe> m_probe;
};

} // namespace

std::optional<QString> DiscussionFeedProbe::Reading::blankReason() const
{
    if (viewportHeight <= 1)
        return std::nullopt;
    // The 8 is slack for small offsets. With a viewport of 600 and content of 2000, a sentinel at
    // 595 passes, while one at 580 is below 592 and counts as parked. This test comes first, so it
    // wins when nothing is drawn either.
    if (viewportHeight <= contentHeight && sentinelInViewport < viewportHeight - 8)
        return QStringLiteral("parkedPastEnd");
    const bool noPlaceholder = placeholder == QLatin1String("none");
    if (drawnRows == 0 && rawEvents > 0 && noPlaceholder)
        return QStringLiteral("nothingDrawn");
    // A scope gets 750 ms to build its first row; at exactly 750 it is not blank yet, and without
    // an opening time it is never judged.
    if (drawnRows > 0 && noPlaceholder && rowBuildsThisScope == 0 && scopeOpenedAt
        && scopeOpenedAt->msecsTo(at) > 750)
        return QStringLiteral("nothingMaterialized");
    return std::nullopt;
}

QList<QWindow *> DiscussionFeedProbe::allWindows()
{
    return QGuiApplication::allWindows();
}

DiscussionFeedProbe::DiscussionFeedProbe(const TallowinKit::Clock &clock, WindowList windows,
                                         QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_windows = std::move(windows);
}

void DiscussionFeedProbe::record(const Reading &reading)
{
    const std::optional<QString> reason = reading.blankReason();
    if (!reason) {
        closeEpisode(reading.at);
        return;
    }
    // The gap between the sentinel and the viewport's bottom, or the content's end when the
    // content is shorter. Viewport 600, content 2000 and sentinel 450 give 150; a sentinel below
    // that edge gives 0.
    const double overshoot = std::max(0.0,
                                      reading.contentHeight < reading.viewportHeight
                                          ? reading.contentHeight - reading.sentinelInViewport
                                          : reading.viewportHeight - reading.sentinelInViewport);
    // Only a loss of height counts: a delta of -120 gives 120, and growth gives 0.
    const double shrink = std::max(0.0, -reading.contentDelta);
    // Same reason, still open: sizes and counts take the newest values, the worst figures keep
    // their maximum, row builds add up, and the gap and occlusion flags stay true once set.
    if (!m_episodes.isEmpty() && !m_episodes.last().endedAt
        && m_episodes.last().reason == *reason) {
        Episode &open = m_episodes.last();
        ++open.samples;
        open.worstOvershoot = std::max(open.worstOvershoot, overshoot);
        open.viewportHeight = reading.viewportHeight;
        open.contentHeight = reading.contentHeight;
        open.rawEvents = reading.rawEvents;
        open.visibleRows = reading.visibleRows;
        open.drawnRows = reading.drawnRows;
        open.followTail = reading.followTail;
        open.hasGap = reading.hasGap;
        open.typingRows = reading.typingRows;
        open.gapEverArmed = open.gapEverArmed || reading.hasGap;
        open.worstShrink = std::max(open.worstShrink, shrink);
        open.rowBuildsDuring += reading.rowBuildsSinceLastSample;
        open.windowOccluded = open.windowOccluded || reading.windowOccluded;
        return;
    }
    // A changed reason ends the old episode at the very time the new one starts, which keeps at
    // most one open.
    closeEpisode(reading.at);
    Episode episode;
    episode.reason = *reason;
    episode.startedAt = reading.at;
    episode.samples = 1;
    episode.worstOvershoot = overshoot;
    episode.viewportHeight = reading.viewportHeight;
    episode.contentHeight = reading.contentHeight;
    episode.rawEvents = reading.rawEvents;
    episode.visibleRows = reading.visibleRows;
    episode.drawnRows = reading.drawnRows;
    episode.placeholder = reading.placeholder;
    episode.followTail = reading.followTail;
    episode.hasGap = reading.hasGap;
    episode.typingRows = reading.typingRows;
    episode.gapEverArmed = reading.hasGap;
    episode.worstShrink = shrink;
    if (reading.scopeOpenedAt)
        episode.scopeAgeMsAtStart = reading.scopeOpenedAt->msecsTo(reading.at);
    episode.rowBuildsDuring = reading.rowBuildsSinceLastSample;
    episode.windowOccluded = reading.windowOccluded;
    m_episodes.append(episode);
    // The oldest go first, so the episode just appended survives.
    if (m_episodes.size() > maximumEpisodes)
        m_episodes.remove(0, m_episodes.size() - maximumEpisodes);
}

void DiscussionFeedProbe::closeEpisode(const QDateTime &at)
{
    if (!m_episodes.isEmpty() && !m_episodes.last().endedAt)
        m_episodes.last().endedAt = at;
}

void DiscussionFeedProbe::beginScope(const QString &scope)
{
    const QDateTime now = m_clock.now();
    Reading fresh;
    fresh.scope = scope;
    fresh.scopeOpenedAt = now;
    fresh.windowOccluded = m_windowIsOccluded;
    fresh.at = now;
    m_latest = fresh;
    // The total keeps running across scopes; counts per scope and per sample are differences from
    // these two marks.
    m_scopeBuildBaseline = m_totalRowBuilds;
    m_lastSampleBuildCount = m_totalRowBuilds;
    closeEpisode(now);
}

void DiscussionFeedProbe::startOcclusionTracking()
{
    if (m_occlusionObserver)
        return;
    // Read once up front, since the filter only reports later changes.
    refreshOcclusion();
    auto *filter = new WindowVisibilityFilter(*this);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(filter);
    m_occlusionObserver = filter;
}

void DiscussionFeedProbe::refreshOcclusion()
{
    const QList<QWindow *> windows = m_windows();
    // One visible, exposed window is enough to clear the flag. Null entries are skipped, and an
    // empty list counts as occluded.
    m_windowIsOccluded = std::none_of(windows.cbegin(), windows.cend(), [](QWindow *window) {
        return window && window->isVisible() && window->isExposed();
    });
}
