/*
 * Renders Mermaid sources and SVG markup through one web page and hands back images with a display
 * size. A diagram goes from `enqueue` into the pending queue, then through `renderJob` and
 * `callPage` to `finish`, which files it as cached or failed and starts the next one. The
 * rendering flag is raised just before a job is popped and lowered in `finish`; the job's key
 * stays in `m_inFlight` from queueing until then. SVG calls share the page and the reply parsing
 * but go past the queue and the cache.
 */
#include "ui/artifacts/mermaid_renderer.h"

#include <QCryptographicHash>
#include <QPointer>

#include <cmath>

MermaidRenderer::MermaidRenderer(std::unique_ptr<MermaidPage> page, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
{ }

MermaidRenderer::~MermaidRenderer() = default;

QString MermaidRenderer::cacheKey(const QString &source, bool isDark)
{
    QByteArray bytes = isDark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    bytes.append('\x01');
    bytes.append(source.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString MermaidRenderer::hexString(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    const QColor rgb = color.toRgb();
    // Rounds to the nearest of 0 to 255, so 0.02 becomes 5.1, then 5, and the zero padding below
    // prints it as "05".
    const auto channel = [](float value) { return int(std::lround(double(value) * 255.0)); };
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QJsonObject MermaidRenderer::themeVariables(bool isDark)
{
    const ColorScheme scheme = isDark ? ColorScheme::Dark : ColorScheme::Light;
    const auto hex
        = [scheme](const DynamicColor &color) { return hexString(color.resolve(scheme)); };
    return {
        {QStringLiteral("background"), QStringLiteral("transparent")},
        {QStringLiteral("primaryColor"), hex(Tokens::surface)},
        {QStringLiteral("primaryTextColor"), hex(Tokens::ink)},
        {QStringLiteral("primaryBorderColor"), hex(Tokens::accent)},
        {QStringLiteral("secondaryColor"), hex(Tokens::card)},
        {QStringLiteral("tertiaryColor"), hex(Tokens::cardRaised)},
        {QStringLiteral("lineColor"), hex(Tokens::inkSecondary)},
        {QStringLiteral("textColor"), hex(Tokens::ink)},
        {QStringLiteral("mainBkg"), hex(Tokens::surface)},
        {QStringLiteral("nodeBorder"), hex(Tokens::accent)},
        {QStringLiteral("clusterBkg"), hex(Tokens::canvas)},
        {QStringLiteral("clusterBorder"), hex(Tokens::hairline)},
        {QStringLiteral("titleColor"), hex(Tokens::ink)},
        {QStringLiteral("edgeLabelBackground"), hex(Tokens::canvas)},
    };
}

std::optional<QSize> MermaidRenderer::displaySize(double width, double height)
{
    // The comparisons are negated so that NaN, which is not greater than zero, is turned away as
    // well; infinity passes them and needs the finite check.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    // Scales the height by the same factor as the width: 1360 by 500 becomes 680 by 250. Narrower
    // pictures are never enlarged.
    if (width > widestImage)
        return QSize(widestImage, int(std::lround(widestImage / width * height)));
    return QSize(int(std::lround(width)), int(std::lround(height)));
}

std::optional<MermaidPicture> MermaidRenderer::pictureFromReply(const QJsonObject &reply)
{
    const QJsonValue width = reply.value(QStringLiteral("width"));
    const QJsonValue height = reply.value(QStringLiteral("height"));
    if (!width.isDouble() || !height.isDouble())
        return std::nullopt;
    const std::optional<QSize> size = displaySize(width.toDouble(), height.toDouble());
    if (!size)
        return std::nullopt;
    const QString png = reply.value(QStringLiteral("png")).toString();
    const QLatin1String prefix("data:image/png;base64,");
    // A missing or non-string "png" reads as an empty string and stops here, before any decoding.
    if (!png.startsWith(prefix))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(png.mid(prefix.size()).toLatin1()), "PNG"))
        return std::nullopt;
    return MermaidPicture {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), *size};
}

std::optional<MermaidPicture> MermaidRenderer::attachment(const QString &source, bool isDark)
{
    const QString key = cacheKey(source, isDark);
    const auto found = m_cache.constFind(key);
    if (found == m_cache.constEnd())
        return std::nullopt;
    // Touching changes `m_order` and not `m_cache`, so the iterator is still valid on the next
    // line.
    touch(key);
    return *found;
}

void MermaidRenderer::enqueue(const QString &source, bool isDark)
{
    const QString key = cacheKey(source, isDark);
    // A key sits in `m_inFlight` while it waits as well as while it renders, so this check alone
    // covers both and `m_pending` never holds a key twice.
    if (m_cache.contains(key) || m_failed.contains(key) || m_inFlight.contains(key))
        return;
    if (source.trimmed().isEmpty())
        return;
    m_inFlight.insert(key);
    m_pending.push_back({key, source, isDark});
    drainQueue();
}

void MermaidRenderer::drainQueue()
{
    // The flag is shared with other users of the page, so returning here loses nothing: the job
    // stays in `m_pending` until a later call, such as the one at the end of `finish`.
    if (isRendering() || m_pending.empty())
        return;
    setRendering(true);
    Job job = std::move(m_pending.front());
    m_pending.pop_front();
    renderJob(std::move(job));
}

QCoro::Task<> MermaidRenderer::renderJob(Job job)
{
    // The renderer may be destroyed while the page works. The coroutine owns `job` by value, but
    // it may call `finish` only if the renderer still exists.
    QPointer<MermaidRenderer> self(this);
    const QJsonArray arguments {job.source, themeVariables(job.isDark)};
    QCoro::Task<std::optional<MermaidPicture>> rendering
        = callPage(QStringLiteral("twRender"), arguments);
    std::optional<MermaidPicture> picture = co_await std::move(rendering);
    if (self)
        self->finish(job.key, std::move(picture));
}

QCoro::Task<std::optional<MermaidPicture>> MermaidRenderer::callPage(QString function,
                                                                     QJsonArray arguments)
{
    QPointer<MermaidRenderer> self(this);
    QCoro::Task<std::optional<QJsonObject>> calling = m_page->call(function, arguments);
    const std::optional<QJsonObject> reply = co_await std::move(calling);
    // No reply and an unusable reply both end as an empty picture, which `finish` records as a
    // failure for a queued diagram.
    if (!self || !reply)
        co_return std::nullopt;
    co_return pictureFromReply(*reply);
}

void MermaidRenderer::finish(const QString &key, std::optional<MermaidPicture> picture)
{
    // The key and the flag are released and the result is filed before `changed` goes out, so a
    // directly connected listener sees the finished state. The queue moves on only after that.
    m_inFlight.remove(key);
    setRendering(false);
    if (picture) {
        m_cache.insert(key, *picture);
        // Removing the key first keeps one entry per cached picture in `m_order`, which `evict`
        // relies on when it compares that list's length with the limit.
        m_order.removeAll(key);
        m_order.append(key);
        evict();
    } else {
        m_failed.insert(key);
    }
    Q_EMIT changed();
    drainQueue();
}

void MermaidRenderer::touch(const QString &key)
{
    m_order.removeAll(key);
    m_order.append(key);
}

void MermaidRenderer::evict()
{
    // The front is the least recently used key, so a 41st picture pushes out the first. An evicted
    // diagram is not marked failed and can be queued again.
    while (m_order.size() > cacheLimit)
        m_cache.remove(m_order.takeFirst());
}

bool MermaidRenderer::rendersSVG() const
{
    return m_page->available();
}

QCoro::Task<std::optional<QImage>> MermaidRenderer::renderSVG(QString markup)
{
    QCoro::Task<std::optional<MermaidPicture>> rendering = renderSVGPicture(std::move(markup));
    const std::optional<MermaidPicture> picture = co_await std::move(rendering);
    if (!picture)
        co_return std::nullopt;
    co_return picture->image;
}

QCoro::Task<std::optional<MermaidPicture>> MermaidRenderer::renderSVGPicture(QString markup)
{
    QCoro::Task<std::optional<MermaidPicture>> calling
        = callPage(QStringLiteral("twRenderSVG"), QJsonArray {markup});
    co_return co_await std::move(calling);
}

bool MermaidRenderer::isFailed(const QString &source, bool isDark) const
{
    return m_failed.contains(cacheKey(source, isDark));
}

bool MermaidRenderer::isInFlight(const QString &source, bool isDark) const
{
    return m_inFlight.contains(cacheKey(source, isDark));
}
