/*
 * Turns SVG resources into tinted pixmaps, icons and a small widget. Plain icons are parsed whole
 * and drawn in one colour, while layered symbols have their source text rewritten for weight and
 * split into two tones. Both routes keep the parsed drawings in a static hash and the finished
 * pixmaps in the application-wide QPixmapCache, so a repeated paint normally costs a lookup. Icons
 * and the widget hold colour tokens and resolve them at paint time, so a change of scheme needs no
 * new icon.
 */
#include "ui/kit/icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>

namespace {
QString iconPath(const QString &name)
{
    return QStringLiteral(":/kit/icons/%1.svg").arg(name);
}

// Parsed symbols, kept for the run: the resources never change.
QSvgRenderer *renderer(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> parsed;
    auto it = parsed.constFind(name);
    if (it != parsed.constEnd())
        return it->get();
    std::shared_ptr<QSvgRenderer> r;
    if (!name.isEmpty() && QFile::exists(iconPath(name))) {
        r = std::make_shared<QSvgRenderer>(iconPath(name));
        if (!r->isValid())
            r.reset();
    }
    parsed.insert(name, r);
    return r.get();
}
// The symbol's source with every stroke scaled to the weight, split into its two tones.
struct SymbolLayers
{
    std::shared_ptr<QSvgRenderer> primary;
    std::shared_ptr<QSvgRenderer> secondary; // none for a one-tone symbol
};

// The reference points into the hash, where a later insertion may move entries, so use it before
// asking for another symbol. A failed load is kept as empty layers.
const SymbolLayers &symbolLayers(const QString &name, SymbolWeight weight)
{
    static QHash<QString, SymbolLayers> parsed;
    // Each weight has its own entry because the strokes are changed in the source before parsing.
    const QString key = name + (weight == SymbolWeight::Thin ? QStringLiteral(":thin") : QString());
    auto it = parsed.constFind(key);
    if (it != parsed.constEnd())
        return *it;
    SymbolLayers layers;
    QFile file(iconPath(name));
    if (!name.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QString source = QString::fromUtf8(file.readAll());
        // Thin strokes are under half the regular width, as the design's thin weight is.
        static const QRegularExpression strokeWidth(QStringLiteral("stroke-width=\"([0-9.]+)\""));
        if (weight == SymbolWeight::Thin) {
            QString thinned;
            qsizetype from = 0;
            // Copies the text between matches and writes each width anew, so 1.5 becomes 0.6. Only
            // a quoted plain number matches; a width with a unit, or one set in a style, keeps its
            // value.
            for (const QRegularExpressionMatch &m : strokeWidth.globalMatch(source)) {
                thinned += source.mid(from, m.capturedStart() - from);
                thinned
                    += QStringLiteral("stroke-width=\"%1\"").arg(m.captured(1).toDouble() * 0.4);
                from = m.capturedEnd();
            }
            source = thinned + source.mid(from);
        }
        // Only self-closing shapes can be moved to the second tone. An element written with a
        // separate closing tag stays in the primary layer whatever its class.
        static const QRegularExpression element(
            QStringLiteral("<(path|circle|rect|line|ellipse|polyline)[^>]*/>"));
        // Matching runs over the untouched source while the copy is cut, so the match positions
        // stay right.
        QString primary = source;
        QString secondary;
        for (const QRegularExpressionMatch &m : element.globalMatch(source)) {
            if (!m.captured(0).contains(QLatin1String("class=\"secondary\"")))
                continue;
            primary.remove(m.captured(0));
            secondary += m.captured(0);
        }
        const auto parse = [](const QString &svg) {
            auto r = std::make_shared<QSvgRenderer>(svg.toUtf8());
            return r->isValid() ? r : nullptr;
        };
        layers.primary = parse(primary);
        if (!secondary.isEmpty()) {
            // Reuses everything up to the first closing bracket as the root tag, so both layers
            // share its view box and line up. The file must therefore open with its svg tag, and
            // secondary shapes inherit nothing from a group around them.
            const qsizetype close = source.indexOf(u'>');
            layers.secondary = parse(source.left(close + 1) + secondary + QStringLiteral("</svg>"));
        }
    }
    return *parsed.insert(key, layers);
}

// The SVG's own colours do not matter, only its coverage: SourceIn keeps the drawn alpha and
// replaces the colour. A pixel half covered takes the given colour at half its alpha.
QImage tintedLayer(QSvgRenderer &renderer, int px, const QColor &color)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

} // namespace

QPixmap kitSymbolPixmap(const QString &name, int side, const QColor &primary,
                        const QColor &secondary, SymbolWeight weight, qreal devicePixelRatio)
{
    const SymbolLayers &layers = symbolLayers(name, weight);
    if (!layers.primary || side <= 0)
        return {};
    // Everything that affects the pixels has to be in the key, or one look would be served for
    // another. The prefix keeps these entries apart from the plain icons in the same cache.
    const QString key = QStringLiteral("tw-symbol:%1:%2:%3:%4:%5:%6")
                            .arg(name)
                            .arg(side)
                            .arg(quint64(primary.rgba64()), 0, 16)
                            .arg(quint64(secondary.rgba64()), 0, 16)
                            .arg(int(weight))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // Rounded up so that a fractional scale does not lose a pixel: side 18 at 1.25 gives 22.5,
    // hence 23.
    const int px = qCeil(side * devicePixelRatio);
    QImage image = tintedLayer(*layers.primary, px, primary);
    if (layers.secondary) {
        QPainter p(&image);
        // Draws the second tone beneath what is already there, so the primary stays on top where
        // they overlap.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.drawImage(0, 0, tintedLayer(*layers.secondary, px, secondary));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// True only if the file exists and parses as SVG; the parsed result is kept for later drawing.
bool hasKitIcon(const QString &name)
{
    return renderer(name) != nullptr;
}

namespace {

// Draws a kit symbol in its token's colour under the scheme on show when it is drawn.
class KitIconEngine final : public QIconEngine
{
public:
    KitIconEngine(QString name, int side, DynamicColor color)
        : m_name(std::move(name))
        , m_side(side)
        , m_color(std::move(color))
    { }

    QIconEngine *clone() const override { return new KitIconEngine(m_name, m_side, m_color); }

    // The icon never grows beyond its own side and is always square: with side 20, a request for
    // 24 by 16 gives 16 by 16, and one for 64 by 64 gives 20 by 20.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({size.width(), size.height(), m_side});
        return {side, side};
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min({rect.width(), rect.height(), m_side});
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        paintKitIcon(*painter, QRectF(square), m_name, colorIn(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        const QSize drawn = actualSize(size, mode, state);
        return kitIconPixmap(m_name, drawn.width(), colorIn(mode), scale);
    }

private:
    // Resolved on each call instead of stored, with no widget at hand to ask for its scheme. Only
    // the Disabled mode is dimmed; Active and Selected look like Normal.
    QColor colorIn(QIcon::Mode mode) const
    {
        const QColor color = m_color.resolve(schemeOf(nullptr));
        return mode == QIcon::Disabled ? withAlpha(color, 0.45) : color;
    }

    QString m_name;
    int m_side;
    DynamicColor m_color;
};

} // namespace

// The QIcon owns the engine. An unknown name still gives an icon that is not null but draws
// nothing, so use hasKitIcon to find out beforehand.
QIcon kitIcon(const QString &name, int side, const DynamicColor &color)
{
    return QIcon(new KitIconEngine(name, side, color));
}

QPixmap kitIconPixmap(const QString &name, int side, const QColor &color, qreal devicePixelRatio)
{
    QSvgRenderer *r = renderer(name);
    if (!r || side <= 0)
        return {};
    // Painting asks for the same few tinted symbols over and over: render each once.
    const QString key = QStringLiteral("tw-icon:%1:%2:%3:%4")
                            .arg(name)
                            .arg(side)
                            .arg(quint64(color.rgba64()), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int px = qCeil(side * devicePixelRatio);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, px, px));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void paintKitIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    // Rendering at the device's own ratio keeps the symbol sharp on dense screens.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = kitIconPixmap(name, qCeil(side), color, dpr);
    if (pixmap.isNull())
        return;
    // The pixmap's side is rounded up, so the whole of it is fitted into the exact square: a side
    // of 15.5 draws a 16-unit pixmap into 15.5, centred in the rectangle.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

TWSymbolView::TWSymbolView(const QString &name, int side, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A repaint is enough, as the size hint depends on the side and not on the symbol.
void TWSymbolView::setSymbol(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void TWSymbolView::setColor(const DynamicColor &color)
{
    m_color = color;
    update();
}

QSize TWSymbolView::sizeHint() const
{
    return {m_side, m_side};
}

void TWSymbolView::setSecondaryColor(const DynamicColor &color)
{
    m_secondaryColor = color;
    update();
}

void TWSymbolView::setWeight(SymbolWeight weight)
{
    if (weight == m_weight)
        return;
    m_weight = weight;
    update();
}

void TWSymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor color = m_color ? m_color->resolve(this) : palette().color(QPalette::WindowText);
    // With one colour and the regular weight the symbol is drawn whole, secondary shapes included.
    // Otherwise the layered route is needed, and a thin symbol without a second colour uses the
    // first for both tones.
    if (!m_secondaryColor && m_weight == SymbolWeight::Regular) {
        paintKitIcon(p, QRectF(rect()), m_name, color);
        return;
    }
    const QColor secondary = m_secondaryColor ? m_secondaryColor->resolve(this) : color;
    const int side = qMin(width(), height());
    const QPixmap pixmap
        = kitSymbolPixmap(m_name, side, color, secondary, m_weight, devicePixelRatioF());
    p.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), pixmap,
                 QRectF(pixmap.rect()));
}
