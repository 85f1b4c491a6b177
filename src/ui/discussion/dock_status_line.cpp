/*
 * Paints the runs of a work line into an off-screen pixmap and copies that to the widget, so an
 * overlong line can fade out without erasing what lies behind it. Text widths are measured with
 * the fonts used for painting, and DockInlineLine turns them into the one layout that resizing,
 * painting and the fade test share. Runs, tint and the stalled flag are fixed at construction, so
 * a changed state needs a new widget.
 */
#include "dock_status_line.h"

#include "ui/kit/tokens.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

const DynamicColor lineSecondary {"#6F7D8F", "#8E8E93"};
const DynamicColor amber {"#F5B84B", "#FF9F0A"};

} // namespace

DockStatusLine::DockStatusLine(QList<DockInlineLine::Run> runs, QColor tint, bool stalled,
                               QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_runs(std::move(runs))
    , m_tint(std::move(tint))
    , m_stalled(stalled)
    , m_trailing(trailing)
{
    setFixedHeight(DockInlineLine::lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reparenting makes this widget the owner; the QPointer turns null if the trailing widget is
    // deleted earlier, hence the checks before each use.
    if (m_trailing)
        m_trailing->setParent(this);
    QStringList texts;
    for (const DockInlineLine::Run &run : m_runs)
        texts << run.text;
    // Joined without a separator because painting adds no gap either: any spacing must be part of
    // the run texts.
    setAccessibleName(texts.join(QString()));
}

QFont DockStatusLine::fontOf(DockInlineLine::Kind kind) const
{
    return kind == DockInlineLine::Kind::State ? kitFont(Tokens::typeCaption)
                                               : kitFont(Tokens::typeBadge);
}

QColor DockStatusLine::colorOf(DockInlineLine::Kind kind) const
{
    switch (kind) {
    case DockInlineLine::Kind::State:
        return m_tint;
    case DockInlineLine::Kind::Step:
        // Only the step run reacts to stalling; separators and tasks keep the secondary colour.
        return (m_stalled ? amber : lineSecondary).resolve(this);
    case DockInlineLine::Kind::Separator:
    case DockInlineLine::Kind::Task:
        break;
    }
    return lineSecondary.resolve(this);
}

double DockStatusLine::lineWidth() const
{
    double width = 0;
    // Must add up the same advances as paintEvent(), or the fade test would disagree with the
    // drawn text.
    for (const DockInlineLine::Run &run : m_runs)
        width += QFontMetricsF(fontOf(run.kind)).horizontalAdvance(run.text);
    return width;
}

double DockStatusLine::trailingWidth() const
{
    return m_trailing ? m_trailing->sizeHint().width() : 0;
}

DockInlineLine::Layout DockStatusLine::currentLayout() const
{
    return DockInlineLine::layout(width(), lineWidth(), trailingWidth());
}

bool DockStatusLine::isFading() const
{
    return DockInlineLine::fades(lineWidth(), currentLayout().available);
}

QSize DockStatusLine::sizeHint() const
{
    // A width of 1e6 acts as unlimited room. Rounding up keeps the last fraction of text: 100.4 of
    // text, 6 of spacing and 20 trailing give 127.
    const DockInlineLine::Layout spread = DockInlineLine::layout(1e6, lineWidth(), trailingWidth());
    return {int(std::ceil(lineWidth() + spread.spacing + trailingWidth())),
            DockInlineLine::lineHeight};
}

QSize DockStatusLine::minimumSizeHint() const
{
    // The text may shrink to nothing, but the trailing widget keeps its width.
    return {int(trailingWidth()), DockInlineLine::lineHeight};
}

void DockStatusLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_trailing)
        return;
    const DockInlineLine::Layout placed = currentLayout();
    const QSize natural = m_trailing->sizeHint();
    m_trailing->setGeometry(int(placed.textWidth + placed.spacing),
                            (height() - natural.height()) / 2, natural.width(), natural.height());
}

void DockStatusLine::paintEvent(QPaintEvent *)
{
    const DockInlineLine::Layout placed = currentLayout();
    const int textWidth = int(std::floor(placed.textWidth));
    // With no room for text there is nothing to draw, and a painter can't begin on an empty
    // pixmap.
    if (textWidth <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels but painted in logical ones: at ratio 2, 100 by 16 becomes 200 by 32.
    QPixmap line(QSize(textWidth, height()) * ratio);
    line.setDevicePixelRatio(ratio);
    line.fill(Qt::transparent);
    {
        QPainter painter(&line);
        painter.setRenderHint(QPainter::TextAntialiasing);
        qreal x = 0;
        for (const DockInlineLine::Run &run : m_runs) {
            const QFont font = fontOf(run.kind);
            painter.setFont(font);
            painter.setPen(colorOf(run.kind));
            const QFontMetricsF metrics(font);
            // Centres each run by its own font: height 16, ascent 11 and descent 3 put the
            // baseline at 12.
            const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
            painter.drawText(QPointF(x, baseline), run.text);
            x += metrics.horizontalAdvance(run.text);
        }
        if (isFading()) {
            QLinearGradient fade(0, 0, textWidth, 0);
            fade.setColorAt(0, Qt::black);
            fade.setColorAt(DockInlineLine::fadeStart, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            // DestinationIn multiplies the drawn pixels by the gradient's alpha, so the black
            // itself never shows.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(QRectF(0, 0, textWidth, height()), fade);
        }
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, line);
}
