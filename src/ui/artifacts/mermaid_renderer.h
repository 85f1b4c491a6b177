#pragma once

#include "tallowin_kit/clock.h"
#include "ui/journal/ports/mermaid_rendering.h"
#include "ui/kit/tokens.h"
#include "ui/web/mermaid_page.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <deque>
#include <memory>

// A rendered diagram or drawing: its pixels at twice the display size, with alpha, and the size
// it is shown at (no wider than 680).
struct MermaidPicture
{
    QImage image;
    QSize displaySize;
};

// Turns Mermaid diagrams and SVG markup into pictures in one offscreen page, taken in turn
// (`isRendering` is its lock). Diagrams are queued, rendered one at a time and cached per source
// and appearance, 40 at most, least recently shown evicted first; a diagram that fails stays
// failed for the run. `changed` follows every finished diagram. Main thread; one per program
// (UIContext).
class MermaidRenderer final
    : public QObject
    , public MermaidRendering
{
    Q_OBJECT
public:
    static constexpr int cacheLimit = 40;
    static constexpr int widestImage = 680;

    explicit MermaidRenderer(std::unique_ptr<MermaidPage> page, QObject *parent = nullptr);
    ~MermaidRenderer() override;

    // SHA-256 hex of "dark" or "light", U+0001, then the source as given.
    static QString cacheKey(const QString &source, bool isDark);
    // "#RRGGBB" of a colour in sRGB; "#000000" for one that has none.
    static QString hexString(const QColor &color);
    static QJsonObject themeVariables(bool isDark);
    // The display size of a reply's width and height; none unless both are positive.
    static std::optional<QSize> displaySize(double width, double height);
    // The picture a page's reply describes; none when it lacks a size or readable pixels.
    static std::optional<MermaidPicture> pictureFromReply(const QJsonObject &reply);

    // The cached picture, marked as most recently shown; none until rendered.
    std::optional<MermaidPicture> attachment(const QString &source, bool isDark);
    // Every cached picture by its cache key, recency untouched: a copy any thread may read.
    QHash<QString, MermaidPicture> cachedPictures() const { return m_cache; }
    // Queues the diagram unless cached, failed, queued or blank, and starts the queue.
    void enqueue(const QString &source, bool isDark);
    void drainQueue() override;

    bool rendersSVG() const override;
    QCoro::Task<std::optional<QImage>> renderSVG(QString markup) override;
    // The drawing with its display size; callers hold the page lock around it.
    QCoro::Task<std::optional<MermaidPicture>> renderSVGPicture(QString markup);

    bool isFailed(const QString &source, bool isDark) const;
    bool isInFlight(const QString &source, bool isDark) const;
    int pendingCount() const { return int(m_pending.size()); }

Q_SIGNALS:
    void changed();

private:
    struct Job
    {
        QString key;
        QString source;
        bool isDark;
    };

    QCoro::Task<> renderJob(Job job);
    QCoro::Task<std::optional<MermaidPicture>> callPage(QString function, QJsonArray arguments);
    void finish(const QString &key, std::optional<MermaidPicture> picture);
    void touch(const QString &key);
    void evict();

    std::unique_ptr<MermaidPage> m_page;
    QHash<QString, MermaidPicture> m_cache;
    QStringList m_order;
    QSet<QString> m_failed;
    QSet<QString> m_inFlight;
    std::deque<Job> m_pending;
};
