#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QImageReader;
class QVideoSink;

// How often a clip plays: max(n, 1) times, once, or without end.
struct TWClipLoop
{
    enum class Kind { Count, Once, Forever };
    Kind kind = Kind::Once;
    int n = 1;

    static TWClipLoop count(int n) { return {Kind::Count, n}; }
    static TWClipLoop once() { return {Kind::Once, 1}; }
    static TWClipLoop forever() { return {Kind::Forever, 0}; }
    // Whether the policy is spent after `plays` finished plays.
    bool spent(int plays) const;
    bool operator==(const TWClipLoop &other) const = default;
};

// A frame's duration from the delay the file gives (Qt reports one per frame): at least 11 ms
// stands, anything shorter or missing is 100 ms.
TallowinKit::Milliseconds gifFrameDelay(std::optional<int> delayMs);

// An animated GIF parsed once (frame count, delays, first-frame size); frames are decoded as
// they are shown.
class TWGIFAsset
{
public:
    static std::shared_ptr<TWGIFAsset> open(const QString &path, const QString &id);

    QString id() const { return m_id; }
    QString path() const { return m_path; }
    const QList<TallowinKit::Milliseconds> &delays() const { return m_delays; }
    QSizeF pixelSize() const { return m_pixelSize; }

private:
    QString m_id;
    QString m_path;
    QList<TallowinKit::Milliseconds> m_delays;
    QSizeF m_pixelSize;
};

// GIF assets by resource name under a folder (the kit's clips in the resources by default).
// Only successful loads are kept. The composition root makes one.
class TWGIFCache
{
public:
    explicit TWGIFCache(QString root = QStringLiteral(":/kit/clips"));
    std::shared_ptr<TWGIFAsset> load(const QString &name);

private:
    QString m_root;
    QHash<QString, std::shared_ptr<TWGIFAsset>> m_assets;
};

// Plays a GIF under a loop policy and reports its end once; under reduce motion it shows the
// middle frame for the hold and then reports. Leaving the screen cancels without reporting.
class TWGIFView : public QWidget
{
    Q_OBJECT
public:
    TWGIFView(std::shared_ptr<TWGIFAsset> asset, TWClipLoop loop,
              TallowinKit::Milliseconds reducedMotionHold, TallowinKit::Sleeper &sleeper,
              QWidget *parent = nullptr);
    ~TWGIFView() override;

    int index() const { return m_index; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void finished();
    void indexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> play(TallowinKit::CancellationToken token);
    void setIndex(int index);
    QImage decode(int index);

    std::shared_ptr<TWGIFAsset> m_asset;
    TWClipLoop m_loop;
    TallowinKit::Milliseconds m_hold;
    TallowinKit::Sleeper &m_sleeper;
    int m_index = 0;
    TallowinKit::CancellationToken m_life;
    std::unique_ptr<QImageReader> m_reader;
    int m_readerNext = 0;
    QImage m_frame;
    int m_frameIndex = -1;
};

// A movie by resource name; its poster (first frame) arrives after loading.
class TWVideoAsset : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage poster READ poster NOTIFY posterChanged)
public:
    TWVideoAsset(const QUrl &url, const QString &id, QObject *parent = nullptr);
    ~TWVideoAsset() override;

    QString id() const { return m_id; }
    QUrl url() const { return m_url; }
    QImage poster() const { return m_poster; }
    void loadPoster();

Q_SIGNALS:
    void posterChanged();

private:
    QString m_id;
    QUrl m_url;
    QImage m_poster;
    QMediaPlayer *m_posterPlayer = nullptr;
};

// Video assets keyed by name alone (the first extension asked for wins).
class TWVideoCache
{
public:
    explicit TWVideoCache(QString root = QStringLiteral(":/kit/clips"));
    ~TWVideoCache();
    std::shared_ptr<TWVideoAsset> load(const QString &name, const QString &ext);

private:
    QString m_root;
    QHash<QString, std::shared_ptr<TWVideoAsset>> m_assets;
};

// Plays a muted movie under a loop policy and reports its end; under reduce motion it stays
// on its poster for the hold and then reports.
class TWVideoView : public QWidget
{
    Q_OBJECT
public:
    TWVideoView(std::shared_ptr<TWVideoAsset> asset, TWClipLoop loop, bool fill,
                TallowinKit::Milliseconds reducedMotionHold, TallowinKit::Sleeper &sleeper,
                QWidget *parent = nullptr);
    ~TWVideoView() override;

    int completed() const { return m_completed; }
    bool isPlaying() const;
    QSize sizeHint() const override { return {320, 180}; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleItemEnd();
    QCoro::Task<> holdThenFinish(TallowinKit::CancellationToken token);

    std::shared_ptr<TWVideoAsset> m_asset;
    TWClipLoop m_loop;
    bool m_fill;
    TallowinKit::Milliseconds m_hold;
    TallowinKit::Sleeper &m_sleeper;
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
    QImage m_frame; // the movie's latest frame, drawn instead of the poster
    int m_completed = 0;
    TallowinKit::CancellationToken m_life;
};
