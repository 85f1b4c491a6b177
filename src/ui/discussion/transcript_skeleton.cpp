/*
 * Builds a static tree of placeholder chat rows and paints their bubbles. The constructor asks
 * transcriptSkeletonRows() for the rows, then gives each one a bubble filled with TWSkeleton bars,
 * and an avatar placeholder if the row isn't the person's own. The bars share one ShimmerClock and
 * take their row's phase. Only the outer widget keeps an accessible name, so the name clearing
 * must come after the tree is complete.
 */
#include "ui/discussion/transcript_skeleton.h"

#include "ui/discussion/models/waiting_pill_model.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A bubble's backing: top corners 16, the corner towards its sender square.
class SkeletonBubble final : public QWidget
{
public:
    SkeletonBubble(bool mine, QWidget *parent)
        : QWidget(parent)
        , m_mine(mine)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps a one-pixel outline inside the widget: at width 100 the path
        // runs from 0.5 to 99.5 and its stroke covers 0 to 100.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = 16;
        QPainterPath path;
        path.moveTo(r.left() + radius, r.top());
        // The outline runs clockwise. Qt measures angles anticlockwise from three o'clock, so 90
        // with a sweep of -90 goes from the top of the corner circle to its right side. arcTo()
        // also draws the straight edge leading to the arc.
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        if (m_mine) {
            // A line straight into the corner leaves it square; the other bottom corner gets the
            // arc.
            path.lineTo(r.bottomRight());
            path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
        } else {
            path.arcTo(
                QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0,
                -90);
            path.lineTo(r.bottomLeft());
        }
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.closeSubpath();
        if (m_mine) {
            p.fillPath(path, withAlpha(Tokens::accent.resolve(this), 0.35));
        } else {
            p.fillPath(path, Tokens::surface.resolve(this));
            p.setPen(QPen(Tokens::hairline.resolve(this), 1));
            p.drawPath(path);
        }
    }

private:
    bool m_mine;
};

} // namespace

TranscriptSkeleton::TranscriptSkeleton(int bubbles, const QString &label, ShimmerClock &shimmer,
                                       QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(label);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(0);
    // The stretch takes the spare height above the block, which pushes the rows to the bottom.
    outer->addStretch(1);
    auto *block = new QWidget(this);
    block->setMaximumWidth(760);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(16, 16, 16, 28);
    column->setSpacing(0);
    for (const TranscriptSkeletonRow &row : transcriptSkeletonRows(bubbles)) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 12);
        line->setSpacing(8);
        auto *bubble = new SkeletonBubble(row.mine, block);
        auto *lines = new QVBoxLayout(bubble);
        lines->setContentsMargins(12, 12, 12, 12);
        lines->setSpacing(4);
        if (!row.mine) {
            // Bubbles from others start with one extra bar. The added pixel makes the gap below it
            // 5 instead of the layout's 4.
            lines->addWidget(new TWSkeleton(shimmer, 8, 84, 10, row.phase, bubble));
            lines->addSpacing(1);
        }
        for (const int width : row.lines)
            lines->addWidget(new TWSkeleton(shimmer, 8, width, 12, row.phase, bubble));
        if (row.mine) {
            // The fixed 48 pixels keep a gap on the far side even when the stretch has shrunk to
            // nothing. The other branch mirrors this order.
            line->addSpacing(48);
            line->addStretch(1);
            line->addWidget(bubble, 0, Qt::AlignBottom);
        } else {
            line->addWidget(new TWSkeleton(shimmer, 17, 34, 34, row.phase, block), 0,
                            Qt::AlignBottom);
            line->addWidget(bubble, 0, Qt::AlignBottom);
            line->addStretch(1);
            line->addSpacing(48);
        }
        column->addLayout(line);
    }
    outer->addWidget(block, 0, Qt::AlignHCenter);
    // findChildren() searches all levels, so nested bars are included as well as the block and
    // bubbles.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(QString());
}
