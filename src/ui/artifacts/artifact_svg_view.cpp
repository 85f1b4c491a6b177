/*
 * Turns SVG bytes into a picture through a renderer shared with other users, and shows a skeleton,
 * the picture or a notice from one stacked layout. setFile starts a coroutine that waits for the
 * renderer, draws, and hands the result to present, which swaps the visible widget and asks for a
 * new height. A generation number tells the latest request from older ones, so a late result can't
 * replace a newer one. Resizing scales the stored image again without another drawing.
 */
#include "ui/artifacts/artifact_svg_view.h"

#include "memory/artifacts/object_artifact.h"
#include "ui/kit/icons.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>

namespace {

constexpr int skeletonHeight = 240;
constexpr qreal cornerRadius = 10;

QWidget *makeNotice(QWidget *parent)
{
    auto *notice = new QWidget(parent);
    notice->setObjectName(QStringLiteral("artifactSvgNotice"));
    notice->setAutoFillBackground(true);
    QPalette palette = notice->palette();
    palette.setColor(QPalette::Window, Tokens::surface.resolve(parent));
    notice->setPalette(palette);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("doc"), 14, notice);
    symbol->setColor(Tokens::inkTertiary);
    auto *text = new QLabel(QStringLiteral("This image couldn't be displayed."), notice);
    text->setTextFormat(Qt::PlainText);
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, Tokens::inkSecondary.resolve(parent));
    text->setPalette(textPalette);
    row->addWidget(symbol);
    row->addWidget(text, 1);
    return notice;
}

} // namespace

ArtifactSVGView::ArtifactSVGView(MermaidRenderer &renderer, TallowinKit::Sleeper &sleeper,
                                 ShimmerClock &shimmer, QWidget *parent)
    : QWidget(parent)
    , m_renderer(renderer)
    , m_sleeper(sleeper)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_skeleton = new TWSkeleton(shimmer, cornerRadius, std::nullopt, skeletonHeight, 0, this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("artifactSvgPicture"));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice = makeNotice(this);
    // QStackedLayout makes the first widget added the current one, so the skeleton has to go in
    // first.
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(m_picture);
    m_stack->addWidget(m_notice);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ArtifactSVGView::setFile(const QByteArray &data, bool isDark, const QString &filename)
{
    // Set before the key check, so a new name is announced even when no drawing is needed.
    m_picture->setAccessibleName(filename);
    const TaskKey key {data.size(), isDark};
    if (m_key == key)
        return;
    m_key = key;
    // Raising the generation makes any drawing still under way stale. The coroutine runs on
    // without its Task, and text that can't be decoded reaches present before this call returns.
    rasterize(data, ++m_generation);
}

QCoro::Task<> ArtifactSVGView::rasterize(QByteArray data, quint64 generation)
{
    // The view may be destroyed during any wait, so members are touched only after self is
    // checked.
    QPointer<ArtifactSVGView> self(this);
    const auto text = ObjectArtifact::decodeUTF8Prefix(data, data.size());
    if (!text) {
        present(std::nullopt);
        co_return;
    }
    // Taken as local references because the code after a wait may run when the view is gone. The
    // renderer must therefore outlive the view.
    MermaidRenderer &renderer = m_renderer;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    // The page is shared with the diagrams and the journal's thumbnails: wait for it in turn.
    while (renderer.isRendering()) {
        QCoro::Task<bool> pause = sleeper.sleep(pageRecheck, going);
        co_await std::move(pause);
        if (!self || self->m_generation != generation)
            co_return;
    }
    // No wait lies between the last isRendering check and this claim, so nothing else on the main
    // thread can take the renderer in between.
    renderer.setRendering(true);
    QCoro::Task<std::optional<MermaidPicture>> drawing = renderer.renderSVGPicture(text->first);
    std::optional<MermaidPicture> picture = co_await std::move(drawing);
    // Released before the stale check: a drawing that is no longer wanted must still free the
    // renderer, or everyone waiting on the flag would wait on.
    renderer.setRendering(false);
    renderer.drainQueue();
    if (self && self->m_generation == generation)
        self->present(std::move(picture));
}

void ArtifactSVGView::present(std::optional<MermaidPicture> picture)
{
    m_failed = !picture;
    if (!picture) {
        m_image.reset();
        m_stack->setCurrentWidget(m_notice);
    } else {
        m_image = picture->image;
        m_displaySize = picture->displaySize;
        m_stack->setCurrentWidget(m_picture);
        fitImage();
    }
    // The height for a given width depends on which state is shown, so the layout must ask again.
    updateGeometry();
}

int ArtifactSVGView::heightForWidth(int width) const
{
    // A 400 × 300 drawing in a width of 800 gives 800 × 300 / 400 = 600. A display width of zero
    // falls through rather than dividing by it.
    if (m_image && m_displaySize.width() > 0)
        return int(qreal(width) * m_displaySize.height() / m_displaySize.width());
    if (m_failed)
        return m_notice->sizeHint().height();
    return skeletonHeight;
}

void ArtifactSVGView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitImage();
}

// The drawing across the full width, proportions kept, with rounded corners and an outline.
void ArtifactSVGView::fitImage()
{
    if (!m_image || width() <= 0 || m_displaySize.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    const QSize shown(width(), heightForWidth(width()));
    // Sized in device pixels to stay sharp: 800 × 600 at a ratio of 2 is 1600 × 1200, while
    // painting below stays in logical units.
    QPixmap pixmap(shown * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    // Half a pixel in on each side, so the one-pixel outline lies wholly inside the pixmap.
    const QRectF frame = QRectF(QPointF(0, 0), QSizeF(shown)).adjusted(0.5, 0.5, -0.5, -0.5);
    corners.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.setClipPath(corners);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(shown)), *m_image);
    // The outline's outer half falls outside the clip path and would be cut off.
    painter.setClipping(false);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(corners);
    painter.end();
    m_picture->setPixmap(pixmap);
}
