#pragma once

#include "foundation/hook.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace TallowinKit {
class Clock;
}

// The feed's diagnostic probe: samples from the conversation screen, runs of blank samples
// grouped into episodes (the newest 20 kept), row-build counters restarted per scope, and
// whether any application window shows. Main thread; the composition root owns the one probe.
class DiscussionFeedProbe final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumEpisodes = 20;

    struct Reading
    {
        QString scope;
        double viewportHeight = 0;
        double sentinelInViewport = 0;
        double contentHeight = 0;
        bool atBottom = true;
        bool followTail = true;
        bool hasGap = false;
        int rawEvents = 0;
        int visibleRows = 0;
        int drawnRows = 0;
        int unknownDrops = 0;
        QString placeholder = QStringLiteral("none");
        QString phase = QStringLiteral("loading");
        bool switchingScope = false;
        int typingRows = 0;
        int arcRows = 0;
        double contentDelta = 0;
        bool hasGeometry = false;
        std::optional<QDateTime> scopeOpenedAt;
        int rowBuildsSinceLastSample = 0;
        int rowBuildsThisScope = 0;
        bool windowOccluded = false;
        QDateTime at;

        // "parkedPastEnd", "nothingDrawn", "nothingMaterialized" or none.
        std::optional<QString> blankReason() const;
    };

    struct Episode
    {
        QString reason;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
        int samples = 0;
        double worstOvershoot = 0;
        double viewportHeight = 0;
        double contentHeight = 0;
        int rawEvents = 0;
        int visibleRows = 0;
        int drawnRows = 0;
        QString placeholder;
        bool followTail = false;
        bool hasGap = false;
        bool gapEverArmed = false;
        int typingRows = 0;
        double worstShrink = 0;
        std::optional<qint64> scopeAgeMsAtStart;
        int rowBuildsDuring = 0;
        bool windowOccluded = false;
    };

    using WindowList = std::function<QList<QWindow *>()>;
    static QList<QWindow *> allWindows();

    // `windows` lists the application's windows (all of them by default).
    explicit DiscussionFeedProbe(const TallowinKit::Clock &clock, WindowList windows = {},
                                 QObject *parent = nullptr);

    void record(const Reading &reading);
    // The screen keeps its newest reading here between samples.
    void setLatest(const Reading &reading) { m_latest = reading; }
    // A geometry sample was taken: row builds are counted from here.
    void markSampled() { m_lastSampleBuildCount = m_totalRowBuilds; }
    void closeEpisode(const QDateTime &at);
    void beginScope(const QString &scope);
    // Counts one row the feed built.
    void noteRowBuild() { ++m_totalRowBuilds; }

    // Follows the windows' visibility from now on; a second call changes nothing.
    void startOcclusionTracking();
    void refreshOcclusion();

    const std::optional<Reading> &latest() const { return m_latest; }
    const QList<Episode> &episodes() const { return m_episodes; }
    int totalRowBuilds() const { return m_totalRowBuilds; }
    int lastSampleBuildCount() const { return m_lastSampleBuildCount; }
    int scopeBuildBaseline() const { return m_scopeBuildBaseline; }
    bool windowIsOccluded() const { return m_windowIsOccluded; }
    bool isTrackingOcclusion() const { return m_occlusionObserver != nullptr; }

private:
    const TallowinKit::Clock &m_clock;
    // The application's windows unless the owner says otherwise.
    Hook<QList<QWindow *>()> m_windows {allWindows};
    std::optional<Reading> m_latest;
    QList<Episode> m_episodes;
    int m_totalRowBuilds = 0;
    int m_lastSampleBuildCount = 0;
    int m_scopeBuildBaseline = 0;
    bool m_windowIsOccluded = false;
    QPointer<QObject> m_occlusionObserver;
};
