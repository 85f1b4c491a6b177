/*
 * Turns journal deliverables into small pictures and tracks a phase for each preview key.
 * requestPreview marks a key as loading and starts a coroutine that tries the disk cache, else
 * fetches the content, draws it by kind and saves the result. complete then records the picture or
 * the failure, and trim limits how many pictures stay in memory. Phase changes go through setPhase
 * or trim, and both emit phaseChanged after the map is updated, so a listener reads the new state.
 * Coroutines can outlast the store, so they check a QPointer after waiting.
 */
#include "ui/journal/journal_preview_store.h"

#include "discussion/discussion_service.h"
#include "memory/artifacts/object_artifact.h"
#include "ui/journal/ports/journal_html_thumbnailing.h"
#include "ui/journal/ports/mermaid_rendering.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

// The HTML, SVG and sleeper objects are kept by reference and must outlive the store. Without a
// cache directory the disk steps return at once and pictures live in memory alone.
JournalPreviewStore::JournalPreviewStore(std::optional<QString> cacheDirectory,
                                         JournalHTMLThumbnailing &html, MermaidRendering &svg,
                                         TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_cacheDirectory(std::move(cacheDirectory))
    , m_html(html)
    , m_svg(svg)
    , m_sleeper(sleeper)
{ }

std::optional<QString> JournalPreviewStore::standardCacheDirectory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (caches.isEmpty())
        return std::nullopt;
    return QDir(caches).filePath(QStringLiteral("JournalPreviews"));
}

// An unknown key gives a default-constructed phase and adds no entry to the map.
JournalPreviewStore::Phase JournalPreviewStore::phase(const QString &key) const
{
    return m_phases.value(key);
}

bool JournalPreviewStore::makesThumbnails(const JournalPreviewKind &kind) const
{
    switch (kind.kind) {
    case JournalPreviewKind::Case::Image:
    case JournalPreviewKind::Case::Pdf:
        return true;
    case JournalPreviewKind::Case::Html:
        return m_html.snapshotsHTML();
    case JournalPreviewKind::Case::Svg:
        return m_svg.rendersSVG();
    case JournalPreviewKind::Case::Text:
    case JournalPreviewKind::Case::None:
        break;
    }
    return false;
}

// Work starts from the idle phase alone, so repeated calls for a loading, ready or failed key do
// nothing. A trimmed key has no entry any more and can be asked for again.
void JournalPreviewStore::requestPreview(const QString &workspaceId, const JournalDeliverable &item,
                                         const JournalPreviewKind &kind, bool dark, APIClient &api)
{
    // A kind this build cannot draw keeps the tile's text card, with no failure to show.
    if (!kind.renderable() || !makesThumbnails(kind))
        return;
    const QString key = JournalDigest::previewKey(workspaceId, item, dark);
    if (phase(key).kind != Phase::Case::Idle)
        return;
    if (m_inFlight.contains(key))
        return;
    // The key must be marked before the coroutine starts: QCoro tasks run at once, so a disk hit
    // can reach complete, which removes the mark, before this call returns.
    m_inFlight.insert(key);
    setPhase(key, {Phase::Case::Loading, {}});
    renderAndComplete(key, workspaceId, item, kind, dark, &api);
}

// The arguments are taken by value because the coroutine may resume after the caller's references
// are gone.
QCoro::Task<> JournalPreviewStore::renderAndComplete(QString key, QString workspaceId,
                                                     JournalDeliverable item,
                                                     JournalPreviewKind kind, bool dark,
                                                     APIClient *api)
{
    QPointer<JournalPreviewStore> self(this);
    QCoro::Task<std::optional<QImage>> rendering = render(key, workspaceId, item, kind, dark, api);
    const std::optional<QImage> image = co_await std::move(rendering);
    if (self)
        self->complete(key, image);
}

QCoro::Task<std::optional<QImage>> JournalPreviewStore::render(QString key, QString workspaceId,
                                                               JournalDeliverable item,
                                                               JournalPreviewKind kind, bool dark,
                                                               APIClient *api)
{
    if (std::optional<QImage> cached = fromDisk(key))
        co_return cached;
    QPointer<JournalPreviewStore> self(this);
    DiscussionService files(*api);
    QCoro::Task<APIResult<QByteArray>> fetch = files.artifactContent(workspaceId, item.id);
    const APIResult<QByteArray> content = co_await std::move(fetch);
    // A kind without a byte limit counts as limit 0, so any non-empty content is refused. The
    // store is checked first, as it may have gone during the fetch.
    if (!self || !content || content.value().size() > kind.byteLimit().value_or(0))
        co_return std::nullopt;
    const QByteArray &bytes = content.value();
    std::optional<QImage> thumbnail;
    switch (kind.kind) {
    case JournalPreviewKind::Case::Html: {
        const auto text = ObjectArtifact::decodeUTF8Prefix(bytes, *kind.byteLimit());
        if (!text)
            co_return std::nullopt;
        // This picture is used as it comes, without a fitThumbnail call here;
        // JournalHTMLThumbnailer has already fitted its own.
        QCoro::Task<std::optional<QImage>> snapshot = self->m_html.snapshot(text->first, dark);
        thumbnail = co_await std::move(snapshot);
        break;
    }
    case JournalPreviewKind::Case::Image: {
        QBuffer buffer;
        // The data must be set before the buffer is opened, since QBuffer ignores setData while
        // open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (image.isNull())
            co_return std::nullopt;
        thumbnail = fitThumbnail(image, false);
        break;
    }
    case JournalPreviewKind::Case::Svg: {
        const auto text = ObjectArtifact::decodeUTF8Prefix(bytes, bytes.size());
        if (!text)
            co_return std::nullopt;
        MermaidRendering &renderer = self->m_svg;
        TallowinKit::Sleeper &sleeper = self->m_sleeper;
        const TallowinKit::CancellationToken going = self->m_lifetime.token();
        // The renderer's one page is taken in turn.
        while (renderer.isRendering()) {
            QCoro::Task<bool> pause = sleeper.sleep(renderBusyRecheck, going);
            co_await std::move(pause);
            if (!self)
                co_return std::nullopt;
        }
        // Nothing waits between the last busy check and this line, so no other coroutine on the
        // thread can claim the renderer in between.
        renderer.setRendering(true);
        QCoro::Task<std::optional<QImage>> drawing = renderer.renderSVG(text->first);
        const std::optional<QImage> drawn = co_await std::move(drawing);
        // The flag is lowered before the result or the store is checked, so a failed drawing or a
        // vanished store does not leave the renderer marked busy. The renderer must therefore
        // outlive the drawing.
        renderer.setRendering(false);
        renderer.drainQueue();
        if (!drawn)
            co_return std::nullopt;
        thumbnail = fitThumbnail(*drawn, false);
        break;
    }
    case JournalPreviewKind::Case::Pdf:
        thumbnail = pdfThumbnail(bytes);
        break;
    case JournalPreviewKind::Case::Text:
    case JournalPreviewKind::Case::None:
        break;
    }
    if (!self || !thumbnail)
        co_return std::nullopt;
    // The tag leaves out the appearance, so the light and dark pictures of one item share a file
    // prefix. A picture that came from disk returned earlier and is not written again.
    self->storeOnDisk(*thumbnail, key, workspaceId + QLatin1Char('|') + item.id + QLatin1Char('|'));
    co_return thumbnail;
}

void JournalPreviewStore::complete(const QString &key, const std::optional<QImage> &image)
{
    m_inFlight.remove(key);
    // A failed key is not put in m_order, so trim leaves it alone and its failed phase makes
    // requestPreview return early.
    if (!image) {
        setPhase(key, {Phase::Case::Failed, {}});
        return;
    }
    setPhase(key, Phase::ofImage(*image));
    m_order.append(key);
    trim();
}

void JournalPreviewStore::trim()
{
    // Pictures go in the order they were completed, however recently they were shown.
    while (m_order.size() > heldImages) {
        const QString oldest = m_order.takeFirst();
        // A dropped picture reads from disk when it is asked for again.
        if (m_phases.remove(oldest) > 0)
            Q_EMIT phaseChanged(oldest);
    }
}

void JournalPreviewStore::setPhase(const QString &key, const Phase &phase)
{
    // value alone cannot tell a missing key from one that holds a default phase; contains makes
    // the first such phase be stored and announced.
    if (m_phases.value(key) == phase && m_phases.contains(key))
        return;
    m_phases.insert(key, phase);
    Q_EMIT phaseChanged(key);
}

QString JournalPreviewStore::digest(const QString &text)
{
    // Keeps the first 12 bytes of the hash, which gives 24 hex characters that are fit for a file
    // name.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(12).toHex());
}

// Scales the image to cover the whole canvas and crops the overflow, evenly on both sides or, with
// topAligned, from the bottom alone. An empty image comes back unchanged.
QImage JournalPreviewStore::fitThumbnail(const QImage &image, bool topAligned)
{
    const qreal w = image.width() / image.devicePixelRatio();
    const qreal h = image.height() / image.devicePixelRatio();
    if (w <= 0 || h <= 0)
        return image;
    QImage canvas(thumbnailPixels, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return image;
    canvas.fill(Qt::transparent);
    const qreal width = thumbnailPixels.width();
    const qreal height = thumbnailPixels.height();
    // The larger ratio wins so that no gap is left: on a canvas of 400 by 300, an image of 800 by
    // 400 gets max(0.5, 0.75) = 0.75, is drawn 600 by 300 and starts at x = -100.
    const qreal s = std::max(width / w, height / h);
    const QRectF target((width - w * s) / 2, topAligned ? 0 : (height - h * s) / 2, w * s, h * s);
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    // Set after painting, because the target above is in pixels; a ratio of 2 set earlier would
    // make the painter double its coordinates.
    canvas.setDevicePixelRatio(2);
    return canvas;
}

std::optional<QImage> JournalPreviewStore::pdfThumbnail(const QByteArray &bytes)
{
    // Declared before the document so that it is destroyed after it, as the document reads from
    // it.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    // The page's size follows its crop box.
    const QSizeF box = document.pagePointSize(0);
    if (box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    const int width = thumbnailPixels.width();
    // The page is rendered at the full thumbnail width with its own proportions: for a width of
    // 400, a page of 612 by 792 points becomes 518 px high. The maximum keeps a very flat page at
    // least 1 px high.
    const QImage page = document.render(
        0, QSize(width, std::max(1, int(std::lround(width * box.height() / box.width())))));
    if (page.isNull())
        return std::nullopt;
    return fitThumbnail(page, true);
}

std::optional<QImage> JournalPreviewStore::fromDisk(const QString &key) const
{
    if (!m_cacheDirectory)
        return std::nullopt;
    // The key's digest ends the file name, so a lookup needs no object tag.
    const QString suffix = QLatin1Char('-') + digest(key) + QStringLiteral(".png");
    const QDir folder(*m_cacheDirectory);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(suffix))
            continue;
        QImage image(folder.filePath(name), "PNG");
        // A file that no longer reads as a picture counts as absent.
        if (image.isNull())
            return std::nullopt;
        // PNG does not carry the device pixel ratio, so it is set again to match what fitThumbnail
        // returns.
        image.setDevicePixelRatio(2);
        return image;
    }
    return std::nullopt;
}

void JournalPreviewStore::storeOnDisk(const QImage &image, const QString &key,
                                      const QString &objectTag) const
{
    if (!m_cacheDirectory)
        return;
    // Failures are let go: the picture is still shown, and rendered again after a trim.
    QDir folder(*m_cacheDirectory);
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    const QString prefix = digest(objectTag) + QLatin1Char('-');
    const QString name = prefix + digest(key) + QStringLiteral(".png");
    // An output keeps one file: another version, size or appearance replaces it.
    for (const QString &other : folder.entryList(QDir::Files)) {
        if (other.startsWith(prefix) && other != name)
            folder.remove(other);
    }
    // QSaveFile writes to a temporary file until commit, so a cancelled or failed write leaves no
    // half-written picture under the final name.
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
