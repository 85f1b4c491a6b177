#include "message_body_tail.h"

#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPaintEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

void BodyLayoutCounts::add(qint64 laidOut)
{
    ++measurements;
    characters += laidOut;
    largest = std::max(largest, laidOut);
}

MarkdownSeam markdownSeamAfter(QTextDocument &laidOut, const QString &word)
{
    const QTextBlock block = laidOut.lastBlock();
    const QTextLayout *layout = block.layout();
    const qreal height = laidOut.size().height();
    if (!layout || layout->lineCount() == 0)
        return {};
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const qreal left = layout->lineAt(0).x() - block.blockFormat().textIndent();
    const qreal top = laidOut.documentLayout()->blockBoundingRect(block).top() + last.y();
    MarkdownSeam seam {last.x() + last.horizontalAdvance() - left,
                       int(std::lround(std::ceil(height) - top))};
    if (word.isEmpty())
        return seam;
    // The line alone with the word after it, in the room the line had.
    QTextCursor line(&laidOut);
    line.setPosition(block.position() + last.textStart());
    line.setPosition(block.position() + last.textStart() + last.textLength(),
                     QTextCursor::KeepAnchor);
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(laidOut.defaultFont());
    probe.setDefaultTextOption(laidOut.defaultTextOption());
    QTextCursor into(&probe);
    // A piece's first line goes on a line begun above: it keeps the indent standing for that.
    const qreal indent = layout->lineCount() == 1 ? block.blockFormat().textIndent() : 0;
    QTextBlockFormat alone;
    alone.setTextIndent(indent);
    into.setBlockFormat(alone);
    into.insertFragment(line.selection());
    into.insertText(word, line.charFormat());
    probe.setTextWidth(last.width() + indent);
    probe.size();
    if (probe.firstBlock().layout()->lineCount() != 1)
        seam.x = -1;
    return seam;
}

MessageStretchView::MessageStretchView(MarkdownTheme::Kind theme, QWidget *parent)
    : MessageTextView(theme, parent)
{
    setObjectName(QStringLiteral("chat.messageBodyStretch"));
}

void MessageStretchView::write(MarkdownStretch stretch, int width, MarkdownSharedColumns shared,
                               MarkdownSeam above)
{
    m_stretch = std::move(stretch);
    m_above = m_stretch.join.paragraphAbove ? above : MarkdownSeam {};
    m_stretch.join.seam = m_above.x;
    m_shared = std::move(shared);
    m_shared.width = width;
    m_writtenWidth = width;
    const MarkdownTheme look = freshTheme();
    writeMarkdown(*document(), m_stretch.document, look, m_stretch.join, width, m_shared);
    applyTextColor(look);
    written();
}

int MessageStretchView::heightAt(int width)
{
    // A table is the only frame the writer makes.
    if (width != m_writtenWidth && !document()->rootFrame()->childFrames().isEmpty())
        write(std::move(m_stretch), width, std::move(m_shared));
    // The text view lays its document out at its own width; a new width lays it out again.
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    return int(std::ceil(document()->size().height()));
}

bool MessageStretchView::isWrittenFor(int width, const MarkdownSeam &above) const
{
    if (!m_stretch.join.paragraphAbove)
        return true;
    return width == m_writtenWidth && above == m_above;
}

int MessageStretchView::overlap() const
{
    if (m_stretch.join.rowsAbove)
        return markdownTableSeam;
    return m_above.goesOn() ? m_above.line : 0;
}

namespace {

// Where the first line of `block` starts, in its document.
qreal firstLineX(const QTextBlock &block)
{
    const QTextLayout *layout = block.layout();
    return layout && layout->lineCount() > 0 ? layout->position().x() + layout->lineAt(0).x() : 0;
}

} // namespace

void MessageStretchView::maskSeams(const MarkdownSeam &below)
{
    const QRegion whole(rect());
    QRegion shown = whole;
    if (m_above.goesOn()) {
        // The line's start is the stretch above's.
        const int seam = int(std::ceil(firstLineX(document()->firstBlock())));
        shown -= QRect(0, 0, seam, m_above.line);
    }
    if (below.goesOn()) {
        // Its end is the next stretch's.
        const QTextBlock last = document()->lastBlock();
        const qreal left = firstLineX(last) - last.blockFormat().textIndent();
        const int seam = int(std::ceil(left + below.x));
        shown -= QRect(seam, height() - below.line, std::max(0, width() - seam), below.line);
    }
    if (shown == whole) {
        if (!mask().isEmpty())
            clearMask();
    } else if (mask() != shown) {
        setMask(shown);
    }
}

namespace {

// How far past what is on screen stretches are written ahead, in screens; and past how many
// screens a written one is let go.
constexpr int aheadScreens = 1;
constexpr int keptScreens = 3;

} // namespace

MessageBodyTail::MessageBodyTail(const MarkdownDocument &document, MarkdownStretches stretches,
                                 MarkdownTheme::Kind theme, BodyLayoutCounts &counts,
                                 const MessageBodyFirstStretch &first, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_stretches(std::move(stretches))
    , m_theme(theme)
    , m_bounds(document, m_stretches, kitFont(Tokens::typeBody),
               MarkdownTheme::of(theme, ColorScheme::Light))
    , m_counts(counts)
    , m_first(first)
    , m_heights(m_stretches.count())
{
    setObjectName(QStringLiteral("chat.messageBodyTail"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString MessageBodyTail::firstWordOf(qsizetype stretch) const
{
    // The paragraph's piece is the stretch's first leaf, inside the quotes and items it goes on.
    const MarkdownStretch part = m_stretches.stretch(m_document, stretch);
    const MarkdownDocument *blocks = &part.document;
    while (!blocks->isEmpty()) {
        const MarkdownBlock &first = blocks->first();
        if (first.kind == MarkdownBlock::Kind::Paragraph) {
            QString text;
            for (const MarkdownInline &inline_ : first.inlines()) {
                if (inline_.kind == MarkdownInline::Kind::Text)
                    text += inline_.text();
                else if (inline_.kind == MarkdownInline::Kind::SoftBreak)
                    text += u' ';
                else
                    break;
                if (text.size() > 64)
                    break;
            }
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            const qsizetype end = breaks.toNextBoundary();
            return end > 0 ? text.left(end) : text;
        }
        if (!first.children().isEmpty())
            blocks = &first.children();
        else if (!first.items().isEmpty())
            blocks = &first.items().first().blocks;
        else
            break;
    }
    return {};
}

std::optional<MarkdownSeam> MessageBodyTail::seamAbove(qsizetype stretch, int width) const
{
    if (!goesOnAParagraph(stretch))
        return MarkdownSeam {};
    if (stretch == 1)
        return m_first.seamAt(width, firstWordOf(1));
    if (heightAt(stretch - 1, width) < 0)
        return std::nullopt;
    return m_seamsBelow.value(stretch - 1);
}

int MessageBodyTail::reachAt(int width) const
{
    return heightAt(1, width) >= 0 ? m_firstLine.reach : 0;
}

bool MessageBodyTail::layOut(qsizetype stretch, int width, qsizetype &spent, bool &changed)
{
    // A piece of a paragraph goes on the line the stretch above ends on: those above it that
    // are not laid out at this width yet are laid out first, each within the turn.
    qsizetype from = stretch;
    while (from > 1 && goesOnAParagraph(from) && heightAt(from - 1, width) < 0)
        --from;
    for (qsizetype at = from; at <= stretch; ++at) {
        if (spent >= turnCost)
            return false;
        const MarkdownSeam above = seamAbove(at, width).value_or(MarkdownSeam {});
        MessageStretchView *view = liveStretch(at);
        if (!view) {
            view = make(at, width, above);
            m_live.emplace(at, view);
        } else if (!view->isWrittenFor(width, above)) {
            view->write(m_stretches.stretch(m_document, at), width, sharedColumns(at, width),
                        above);
        }
        const int height = view->heightAt(width) - view->overlap();
        m_counts.add(view->document()->characterCount());
        spent += m_stretches.costOf(at);
        if (height != m_tops.at(at + 1) - m_tops.at(at) || (at == 1 && above.goesOn()))
            changed = true;
        m_heights[at] = {width, height};
        // (A stretch never goes on a paragraph past the body's end.)
        if (view->stretch().join.paragraphGoesOn)
            m_seamsBelow.insert(at, markdownSeamAfter(*view->document(), firstWordOf(at + 1)));
        if (at == 1) {
            m_firstLine = {above.goesOn() ? above.line : 0,
                           int(std::ceil(firstLineX(view->document()->firstBlock())))};
        }
    }
    return true;
}

qsizetype MessageBodyTail::measuredStretches() const
{
    return std::count_if(m_heights.cbegin() + 1, m_heights.cend(),
                         [width = width()](const Height &height) { return height.width == width; });
}

MessageStretchView *MessageBodyTail::liveStretch(qsizetype stretch) const
{
    const auto live = m_live.find(stretch);
    return live == m_live.end() ? nullptr : live->second;
}

int MessageBodyTail::heightAt(qsizetype stretch, int width) const
{
    const Height &height = m_heights.at(stretch);
    return height.width == width ? height.height : -1;
}

const QList<int> &MessageBodyTail::boundsAt(int width) const
{
    for (qsizetype i = 0; i < m_boundsAt.size(); ++i) {
        if (m_boundsAt.at(i).first == width) {
            if (i > 0)
                m_boundsAt.move(i, 0);
            return m_boundsAt.first().second;
        }
    }
    QList<int> bounds(m_stretches.count());
    for (qsizetype stretch = 1; stretch < m_stretches.count(); ++stretch)
        bounds[stretch] = m_bounds.heightOf(stretch, width);
    m_boundsAt.prepend({width, std::move(bounds)});
    if (m_boundsAt.size() > keptBounds)
        m_boundsAt.removeLast();
    return m_boundsAt.first().second;
}

int MessageBodyTail::standingHeight(qsizetype stretch, int width) const
{
    const int height = heightAt(stretch, width);
    return height >= 0 ? height : boundsAt(width).at(stretch);
}

int MessageBodyTail::heightForWidth(int width) const
{
    // What is laid out at this width stands as it is, the rest at its bound, each stretch as the
    // tops stand it, so the last one ends where the tail does.
    qint64 height = reachAt(width);
    for (qsizetype stretch = 1; stretch < m_stretches.count(); ++stretch)
        height += standingHeight(stretch, width);
    return int(height);
}

QSize MessageBodyTail::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

void MessageBodyTail::retop()
{
    const int width = this->width();
    m_tops.resize(m_stretches.count() + 1);
    // Above the first stretch stands the line it shares with the body's own document.
    int top = reachAt(width);
    m_tops[0] = 0;
    for (qsizetype stretch = 1; stretch < m_stretches.count(); ++stretch) {
        m_tops[stretch] = top;
        top += standingHeight(stretch, width);
    }
    m_tops[m_stretches.count()] = top;
    m_topsWidth = width;
}

void MessageBodyTail::place()
{
    // Left of the seam, the line the first stretch shares with the body's own document is the
    // body's.
    const int reach = reachAt(width());
    if (reach > 0) {
        QRegion shown(rect());
        shown -= QRect(0, 0, m_firstLine.start, reach);
        if (mask() != shown)
            setMask(shown);
    } else if (!mask().isEmpty()) {
        clearMask();
    }
    for (const auto &[stretch, view] : m_live) {
        const int overlap = view->overlap();
        const QRect box(0, m_tops.at(stretch) - overlap, width(),
                        m_tops.at(stretch + 1) - m_tops.at(stretch) + overlap);
        if (view->geometry() != box)
            view->setGeometry(box);
        // Laid out at another width, its seams are not known here yet.
        if (heightAt(stretch, width()) >= 0)
            view->maskSeams(m_seamsBelow.value(stretch));
        else if (!view->mask().isEmpty())
            view->clearMask();
        if (view->isHidden())
            view->show();
    }
}

MessageStretchView *MessageBodyTail::make(qsizetype stretch, int width, const MarkdownSeam &above)
{
    auto *view = new MessageStretchView(m_theme, this);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &at) { Q_EMIT menuRequested(view->mapTo(this, at)); });
    connect(view, &QTextBrowser::anchorClicked, this, &MessageBodyTail::linkClicked);
    connect(view, &QTextBrowser::highlighted, this, &MessageBodyTail::highlighted);
    // Written once it is shown at its width, so its text is laid out there alone.
    view->setGeometry(0, m_tops.at(stretch), width,
                      std::max(1, m_tops.at(stretch + 1) - m_tops.at(stretch)));
    view->show();
    view->write(m_stretches.stretch(m_document, stretch), width, sharedColumns(stretch, width),
                above);
    view->joinSelection(m_selection, stretch);
    return view;
}

void MessageBodyTail::writeStretch(qsizetype stretch, QTextDocument &into, int widest) const
{
    const MarkdownStretch part = m_stretches.stretch(m_document, stretch);
    writeMarkdown(into, part.document, MarkdownTheme::of(m_theme, schemeOf(this)), part.join,
                  widest);
}

MarkdownText MessageBodyTail::stretchText(qsizetype stretch) const
{
    const MarkdownStretch part = m_stretches.stretch(m_document, stretch);
    return markdownPlainText(part.document, part.join);
}

bool MessageBodyTail::goesOnATable(qsizetype stretch) const
{
    return m_stretches.goesOnATable(stretch);
}

MarkdownSharedColumns MessageBodyTail::sharedColumns(qsizetype stretch, int width) const
{
    MarkdownSharedColumns shared {width, std::nullopt, std::nullopt};
    if (const MarkdownColumns *above = m_bounds.columnsAt(m_stretches.firstLeafOf(stretch)))
        shared.above = *above;
    if (stretch + 1 < m_stretches.count()) {
        if (const MarkdownColumns *below
            = m_bounds.columnsAt(m_stretches.firstLeafOf(stretch + 1) - 1))
            shared.below = *below;
    }
    return shared;
}

qsizetype MessageBodyTail::stretchAt(QPoint at) const
{
    const qsizetype under = stretchAt(at.y());
    // The next stretch draws its first line on this one's last, right of the seam.
    const MessageStretchView *next = liveStretch(under + 1);
    if (next && !next->stretch().join.rowsAbove && next->overlap() > 0
        && next->geometry().contains(at)
        && (next->mask().isEmpty() || next->mask().contains(at - next->pos())))
        return under + 1;
    return under;
}

qsizetype MessageBodyTail::stretchAt(int y) const
{
    if (m_tops.size() < 2)
        return 1;
    const auto after = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend() - 1, y);
    return std::clamp<qsizetype>((after - m_tops.cbegin()) - 1, 1, m_stretches.count() - 1);
}

void MessageBodyTail::fill()
{
    // The scroll that keeps the line read in place lays out nothing more this turn.
    if (m_keepingPlace)
        return;
    m_fillPosted = false;
    const int width = this->width();
    if (!isVisible() || width <= 0 || m_stretches.count() < 2)
        return;
    const QRect seen = visibleRegion().boundingRect();
    if (m_topsWidth != width)
        retop();
    if (seen.isEmpty()) {
        place();
        return;
    }
    const int screen = std::max(seen.height(), 200);
    const auto firstAt = [this](int y) {
        const auto after = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend() - 1, y);
        return std::max<qsizetype>(1, (after - m_tops.cbegin()) - 1);
    };
    qsizetype spent = 0;
    bool changed = false;
    bool more = false;
    // What is on screen first, then what lies a screen below and above it.
    const QRect ahead = seen.adjusted(0, -aheadScreens * screen, 0, aheadScreens * screen);
    for (const QRect &band : {seen, ahead}) {
        for (qsizetype stretch = firstAt(band.top());
             stretch < m_stretches.count() && m_tops.at(stretch) <= band.bottom() && !more;
             ++stretch) {
            MessageStretchView *view = liveStretch(stretch);
            if (view && heightAt(stretch, width) >= 0)
                continue;
            if (!layOut(stretch, width, spent, changed)) {
                more = true;
                break;
            }
        }
    }
    // The line read at the top of the scroll area stays where it is on screen: what was laid
    // out above it moved it by as much as those stretches' heights changed.
    int moved = 0;
    if (changed) {
        // (What the tail reaches up over the body's own document moves the tail up by as much.)
        const qsizetype read = seen.top() > 0 ? stretchAt(seen.top()) : 0;
        const int before = read > 0 ? m_tops.at(read) - m_tops.at(1) : 0;
        retop();
        moved = read > 0 ? m_tops.at(read) - m_tops.at(1) - before : 0;
    }
    // Those far off screen are let go; a later turn writes them again.
    const QRect kept = seen.adjusted(0, -keptScreens * screen, 0, keptScreens * screen);
    for (auto live = m_live.begin(); live != m_live.end();) {
        const bool far
            = m_tops.at(live->first + 1) < kept.top() || m_tops.at(live->first) > kept.bottom();
        if (far && !live->second->isPressed()) {
            live->second->hide();
            live->second->deleteLater();
            live = m_live.erase(live);
        } else {
            ++live;
        }
    }
    place();
    if (changed)
        Q_EMIT heightChanged();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(m_scrolling.data()); area && moved != 0) {
        const QScopedValueRollback keeping(m_keepingPlace, true);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + moved);
    }
    if (more || changed)
        fillLater();
}

void MessageBodyTail::fillLater()
{
    if (m_fillPosted)
        return;
    m_fillPosted = true;
    QTimer::singleShot(0, this, &MessageBodyTail::fill);
}

void MessageBodyTail::watchScrolling()
{
    // The scroll area the body is read in: what comes on screen is laid out as it scrolls, before
    // it is painted.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(above);
        if (!area || area == parentWidget())
            continue;
        if (m_scrolling == area)
            return;
        if (m_scrolling)
            disconnect(m_scrolling, nullptr, this, nullptr);
        m_scrolling = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageBodyTail::fill);
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &MessageBodyTail::fill);
        return;
    }
}

void MessageBodyTail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    retop();
    place();
    fillLater();
}

void MessageBodyTail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchScrolling();
    fillLater();
}

void MessageBodyTail::paintEvent(QPaintEvent *event)
{
    // A part on screen with no stretch written yet is written on the next turn.
    if (m_topsWidth != width())
        return fillLater();
    for (const auto &[stretch, view] : m_live) {
        if (view->geometry().intersects(event->rect()) && heightAt(stretch, width()) < 0)
            return fillLater();
    }
    const QRect seen = event->rect();
    const auto after = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend() - 1, seen.top());
    for (qsizetype stretch = std::max<qsizetype>(1, (after - m_tops.cbegin()) - 1);
         stretch < m_stretches.count() && m_tops.at(stretch) <= seen.bottom(); ++stretch) {
        if (!liveStretch(stretch))
            return fillLater();
    }
}
