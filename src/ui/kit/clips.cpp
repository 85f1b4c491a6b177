/*
 * Shows GIF and silent video clips in widgets that play a clip a set number of times and then emit
 * `finished`. The caches keep each asset they load under its name and share it with the views; a
 * GIF asset holds frame delays, a video asset a URL and a poster. Showing a view starts a run with
 * a fresh cancellation token and hiding it cancels that run, so a view shown again begins from the
 * start. Under reduced motion a still picture is held for a given time instead. Media players are
 * emptied before they are deleted.
 */
#include "ui/kit/clips.h"

#include "ui/kit/kit_logging.h"
#include "ui/kit/tokens.h"
#include "ui/kit/video_frame_image.h"

#include <QCoroTask>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <chrono>
#include <utility>

using namespace std::chrono;

// `plays` counts completed runs. A count below 1 is taken as 1, so with `n` = 0 the clip still
// plays through once.
bool TWClipLoop::spent(int plays) const
{
    switch (kind) {
    case Kind::Count:
        return plays >= qMax(n, 1);
    case Kind::Once:
        return plays > 0;
    case Kind::Forever:
        break;
    }
    return false;
}

// A missing delay, or one of 10 ms or less, becomes 100 ms: 10 gives 100, 11 stays 11.
TallowinKit::Milliseconds gifFrameDelay(std::optional<int> delayMs)
{
    const milliseconds fallback {100};
    if (!delayMs)
        return fallback;
    const milliseconds delay {*delayMs};
    return delay >= 11ms ? delay : fallback;
}

std::shared_ptr<TWGIFAsset> TWGIFAsset::open(const QString &path, const QString &id)
{
    QImageReader reader(path, "gif");
    if (!reader.canRead())
        return nullptr;
    auto asset = std::shared_ptr<TWGIFAsset>(new TWGIFAsset);
    asset->m_id = id;
    asset->m_path = path;
    const QSize size = reader.size();
    asset->m_pixelSize = size.isValid() ? QSizeF(size) : QSizeF(0, 0);
    // Walk the frames once for their delays; the pixels are decoded again when shown.
    while (reader.canRead()) {
        const QImage frame = reader.read();
        // A frame that fails to decode ends the walk; those before it still make a usable asset,
        // and a file that yields none gives null.
        if (frame.isNull())
            break;
        const int delay = reader.nextImageDelay();
        asset->m_delays.append(
            gifFrameDelay(delay > 0 ? std::optional<int>(delay) : std::optional<int>()));
    }
    if (asset->m_delays.isEmpty())
        return nullptr;
    return asset;
}

TWGIFCache::TWGIFCache(QString root)
    : m_root(std::move(root))
{ }

std::shared_ptr<TWGIFAsset> TWGIFCache::load(const QString &name)
{
    if (auto it = m_assets.constFind(name); it != m_assets.constEnd())
        return *it;
    const QString path = m_root + QLatin1Char('/') + name + QStringLiteral(".gif");
    if (!QFile::exists(path))
        return nullptr;
    // Only a successful open is kept, so a missing or unreadable file is tried again on the next
    // call.
    auto asset = TWGIFAsset::open(path, name);
    if (asset)
        m_assets.insert(name, asset);
    return asset;
}

TWGIFView::TWGIFView(std::shared_ptr<TWGIFAsset> asset, TWClipLoop loop,
                     TallowinKit::Milliseconds reducedMotionHold, TallowinKit::Sleeper &sleeper,
                     QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_loop(loop)
    , m_hold(reducedMotionHold)
    , m_sleeper(sleeper)
{ }

TWGIFView::~TWGIFView()
{
    if (m_life)
        m_life->cancel();
}

QSize TWGIFView::sizeHint() const
{
    if (!m_asset || m_asset->pixelSize().isEmpty())
        return {120, 90};
    return m_asset->pixelSize().toSize();
}

void TWGIFView::showEvent(QShowEvent *)
{
    // Cancelled first, so that two runs do not step the index at once.
    if (m_life)
        m_life->cancel();
    m_life = TallowinKit::Cancellation::create();
    play(m_life);
}

void TWGIFView::hideEvent(QHideEvent *)
{
    if (m_life)
        m_life->cancel();
    m_life.reset();
}

void TWGIFView::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    Q_EMIT indexChanged(index);
    update();
}

// Runs as a coroutine from `showEvent`, one sleep per frame. After each sleep the view may be
// gone, which `self` tells, or hidden, which the token tells; either ends the run without
// `finished`. The token is taken by value because `m_life` is replaced or reset while the run
// sleeps.
QCoro::Task<> TWGIFView::play(TallowinKit::CancellationToken token)
{
    QPointer<TWGIFView> self(this);
    const int frames = m_asset ? int(m_asset->delays().size()) : 0;
    if (frames == 0) {
        Q_EMIT finished();
        co_return;
    }
    if (reduceMotion(this)) {
        setIndex(frames / 2);
        co_await m_sleeper.sleep(m_hold, token);
        if (!self || TallowinKit::isCancelled(token))
            co_return;
        Q_EMIT finished();
        co_return;
    }
    int plays = 0;
    const QList<milliseconds> delays = m_asset->delays();
    while (true) {
        for (int i = 0; i < frames; ++i) {
            setIndex(i);
            co_await m_sleeper.sleep(delays[i], token);
            if (!self || TallowinKit::isCancelled(token))
                co_return;
        }
        ++plays;
        if (m_loop.spent(plays)) {
            Q_EMIT finished(); // the last frame stays on show
            co_return;
        }
    }
}

// The reader gives frames in order, so it stays open and `m_readerNext` is the frame it gives
// next. After frame 3 it is 4: asking for 4 reads one more, asking for 0 opens the file again. The
// last result is kept, so repainting the same index decodes nothing.
QImage TWGIFView::decode(int index)
{
    if (index == m_frameIndex)
        return m_frame;
    if (!m_reader || index < m_readerNext) {
        m_reader = std::make_unique<QImageReader>(m_asset->path(), "gif");
        m_readerNext = 0;
    }
    QImage image;
    while (m_readerNext <= index && m_reader->canRead()) {
        image = m_reader->read();
        ++m_readerNext;
    }
    // If the file ran out before `index`, the frame is null and nothing is drawn for it.
    m_frame = m_readerNext == index + 1 ? image : QImage();
    m_frameIndex = index;
    return m_frame;
}

void TWGIFView::paintEvent(QPaintEvent *)
{
    if (!m_asset || m_index < 0 || m_index >= m_asset->delays().size())
        return;
    const QImage frame = decode(m_index);
    if (frame.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits whole and centred: a 120 x 90 frame in a 200 x 90 view starts at x = 40.
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.drawImage(target, frame);
}

namespace {

// Qt 6.4's GStreamer player, deleted with its media still loaded, tears its decoder down from
// its base class's destructor and calls back into the part of it already gone: every player
// lets go of its media before it goes.
void letGoOfMedia(QMediaPlayer *player)
{
    player->stop();
    player->setSource(QUrl());
}

// The same from inside one of the player's own signals, where its media can't be unloaded yet.
void endPlayerSoon(QMediaPlayer *player)
{
    // With the player as context, the call is dropped if its parent deletes the player first.
    QTimer::singleShot(0, player, [player] {
        letGoOfMedia(player);
        player->deleteLater();
    });
}

} // namespace

TWVideoAsset::TWVideoAsset(const QUrl &url, const QString &id, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_url(url)
{ }

TWVideoAsset::~TWVideoAsset()
{
    // Runs while the children still exist, and also finds a poster player already handed to
    // `endPlayerSoon` but not yet deleted.
    for (QMediaPlayer *player : findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly))
        letGoOfMedia(player);
}

void TWVideoAsset::loadPoster()
{
    // A failed attempt clears `m_posterPlayer` and leaves the poster null, so a later call tries
    // again.
    if (m_posterPlayer || !m_poster.isNull())
        return;
    m_posterPlayer = new QMediaPlayer(this);
    auto *sink = new QVideoSink(m_posterPlayer);
    m_posterPlayer->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (!m_posterPlayer || !frame.isValid())
            return;
        m_poster = videoFrameImage(frame);
        m_posterPlayer->stop();
        // The member is cleared at once although the player lives on for a moment: later frames
        // from it are then ignored.
        endPlayerSoon(std::exchange(m_posterPlayer, nullptr));
        Q_EMIT posterChanged();
    });
    connect(m_posterPlayer, &QMediaPlayer::errorOccurred, this, [this] {
        qCDebug(lcUiKit) << "clips: no poster for" << m_id;
        if (m_posterPlayer)
            endPlayerSoon(std::exchange(m_posterPlayer, nullptr));
    });
    m_posterPlayer->setSource(m_url);
    m_posterPlayer->pause(); // decodes the first frame without playing
}

TWVideoCache::TWVideoCache(QString root)
    : m_root(std::move(root))
{ }

TWVideoCache::~TWVideoCache() = default;

std::shared_ptr<TWVideoAsset> TWVideoCache::load(const QString &name, const QString &ext)
{
    if (auto it = m_assets.constFind(name); it != m_assets.constEnd())
        return *it;
    const QString path = m_root + QLatin1Char('/') + name + QLatin1Char('.') + ext;
    if (!QFile::exists(path))
        return nullptr;
    // A resource path becomes a `qrc` URL: `:/clips/a.mp4` gives `qrc:/clips/a.mp4`.
    const QUrl url = path.startsWith(QLatin1String(":/")) ? QUrl(QStringLiteral("qrc") + path)
                                                          : QUrl::fromLocalFile(path);
    auto asset = std::make_shared<TWVideoAsset>(url, name);
    m_assets.insert(name, asset);
    asset->loadPoster();
    return asset;
}

// The asset must not be null, as painting and playback both use it.
TWVideoView::TWVideoView(std::shared_ptr<TWVideoAsset> asset, TWClipLoop loop, bool fill,
                         TallowinKit::Milliseconds reducedMotionHold, TallowinKit::Sleeper &sleeper,
                         QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_loop(loop)
    , m_fill(fill)
    , m_hold(reducedMotionHold)
    , m_sleeper(sleeper)
{
    connect(m_asset.get(), &TWVideoAsset::posterChanged, this, [this] { update(); });
}

TWVideoView::~TWVideoView()
{
    if (m_life)
        m_life->cancel();
    if (m_player)
        letGoOfMedia(m_player);
}

bool TWVideoView::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void TWVideoView::showEvent(QShowEvent *)
{
    if (m_life)
        m_life->cancel();
    m_life = TallowinKit::Cancellation::create();
    m_completed = 0;
    if (reduceMotion(this)) {
        holdThenFinish(m_life); // stays on the poster
        return;
    }
    // The view draws the frames itself: Qt's video widget draws through a window of its own on
    // the software path, whose backing store it never frees.
    m_sink = new QVideoSink(this);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // Skipping invalid frames keeps the last picture on show.
        if (!frame.isValid())
            return;
        m_frame = videoFrameImage(frame);
        update();
    });
    m_player = new QMediaPlayer(this); // no audio output: always silent
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    handleItemEnd();
            });
    m_player->setSource(m_asset->url());
    m_player->play();
}

void TWVideoView::hideEvent(QHideEvent *)
{
    if (m_life)
        m_life->cancel();
    m_life.reset();
    if (m_player) {
        letGoOfMedia(m_player);
        std::exchange(m_player, nullptr)->deleteLater();
    }
    if (m_sink) {
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    // Dropped so that the next showing starts on the poster rather than on the old frame.
    m_frame = QImage();
}

void TWVideoView::resizeEvent(QResizeEvent *)
{
    update();
}

// With a count of 2, the first end makes `m_completed` 1 and rewinds; the second makes it 2 and
// emits `finished`, leaving the last picture in `m_frame` until the view is hidden.
void TWVideoView::handleItemEnd()
{
    ++m_completed;
    if (!m_loop.spent(m_completed)) {
        m_player->setPosition(0);
        m_player->play();
        return;
    }
    Q_EMIT finished();
}

// Takes the place of playback under reduced motion; a view hidden or deleted during the hold emits
// nothing.
QCoro::Task<> TWVideoView::holdThenFinish(TallowinKit::CancellationToken token)
{
    QPointer<TWVideoView> self(this);
    co_await m_sleeper.sleep(m_hold, token);
    if (!self || TallowinKit::isCancelled(token))
        co_return;
    Q_EMIT finished();
}

void TWVideoView::paintEvent(QPaintEvent *)
{
    // The poster until the movie's first frame.
    const QImage image = m_frame.isNull() ? m_asset->poster() : m_frame;
    if (image.isNull())
        return;
    QPainter p(this);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Filling covers the view and crops: a 100 x 100 image in a 200 x 100 view becomes 200 x 200
    // at y = -50. Otherwise it stays 100 x 100 at x = 50.
    const QSize scaled = image.size().scaled(
        size(), m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    p.drawImage(
        QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled),
        image);
}
