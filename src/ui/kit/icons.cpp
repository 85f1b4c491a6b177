#include "ui/kit/icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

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
} // namespace

bool hasKitIcon(const QString &name)
{
    return renderer(name) != nullptr;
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
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = kitIconPixmap(name, qCeil(side), color, dpr);
    if (pixmap.isNull())
        return;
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

void TWSymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor color = m_color ? m_color->resolve(this) : palette().color(QPalette::WindowText);
    paintKitIcon(p, QRectF(rect()), m_name, color);
}
