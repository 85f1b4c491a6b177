#include "message_body_view.h"

#include "markdown_writer.h"

#include "foundation/pool_work.h"
#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The link of a cut body's note; it never leaves the view.
const QUrl &wholeBodyLink()
{
    static const QUrl link(QStringLiteral("tallowin-body:whole"));
    return link;
}

// The weights of what a body lays out, `MarkdownLayoutSize`'s.
using BodySize = MarkdownLayoutSize;
constexpr qsizetype blockCost = MarkdownLayoutSize::blockCost;
constexpr qsizetype frameCost = MarkdownLayoutSize::frameCost;

qsizetype ownCostOf(const MarkdownInline &part)
{
    return MarkdownLayoutSize::ownCostOf(part);
}

bool isFramed(const MarkdownBlock &block)
{
    return MarkdownLayoutSize::isFramed(block);
}

QString bodyLeftOf(const QString &text, qsizetype size)
{
    QString out = text.left(std::max<qsizetype>(size, 0));
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

// The lines of a literal that fit `budget`, its line breaks weighed as blocks.
QString literalLeftOf(const QString &literal, qsizetype budget)
{
    qsizetype end = 0;
    for (; end < literal.size() && budget > 0; ++end)
        budget -= literal.at(end) == u'\n' ? blockCost + 1 : 1;
    return bodyLeftOf(literal, end);
}

// The first `budget` of each kind of content, in reading order.
QList<MarkdownInline> cutBody(const QList<MarkdownInline> &parts, qsizetype budget)
{
    QList<MarkdownInline> out;
    for (const MarkdownInline &part : parts) {
        if (budget <= 0)
            break;
        const qsizetype size
            = part.text().size() + ownCostOf(part) + MarkdownLayoutSize::of(part.children()).cost;
        if (size <= budget) {
            out.append(part);
        } else {
            const qsizetype left = budget - ownCostOf(part);
            if (left <= 0)
                break;
            MarkdownInline partial = part;
            // An inline holds text or inlines, never both.
            if (!part.text().isEmpty())
                partial.editText() = bodyLeftOf(part.text(), left);
            if (!part.children().isEmpty())
                partial.editChildren() = cutBody(part.children(), left - partial.text().size());
            out.append(partial);
        }
        budget -= size;
    }
    return out;
}

MarkdownDocument cutBody(const MarkdownDocument &blocks, qsizetype budget)
{
    MarkdownDocument out;
    for (const MarkdownBlock &block : blocks) {
        if (budget <= 0)
            break;
        const qsizetype size = MarkdownLayoutSize::of(block).cost;
        if (size <= budget) {
            out.append(block);
            budget -= size;
            continue;
        }
        budget -= blockCost + (isFramed(block) ? frameCost : 0);
        if (budget <= 0)
            break;
        MarkdownBlock partial = block;
        partial.rare.edit().literal = literalLeftOf(block.literal(), budget);
        // A block holds inlines or blocks, never both.
        if (!block.inlines().isEmpty())
            partial.editInlines() = cutBody(block.inlines(), budget);
        if (!block.children().isEmpty())
            partial.editChildren() = cutBody(block.children(), budget);
        qsizetype left = budget;
        partial.editItems().clear();
        for (const MarkdownBlock::Item &item : block.items()) {
            if (left <= blockCost)
                break;
            left -= blockCost;
            partial.editItems().append({cutBody(item.blocks, left), item.checked});
            left -= MarkdownLayoutSize::of(item.blocks).cost;
        }
        partial.editRows().clear();
        left = budget;
        for (const QList<QList<MarkdownInline>> &row : block.rows()) {
            const qsizetype rowCost = MarkdownLayoutSize::ofRow(row).cost;
            if (rowCost > left)
                break;
            partial.editRows().append(row);
            left -= rowCost;
        }
        out.append(partial);
        break;
    }
    return out;
}

// A row's rendering holds blocks enough for the cut: each costs a block at least, and its
// characters besides.
static_assert(MessageBodyView::layoutCut <= MarkdownContentCache::headCharacters
              && MessageBodyView::layoutCut <= MarkdownContentCache::headBlocks * blockCost);

// The beginning of a long Markdown body and a note that offers the rest.
MarkdownDocument shownPart(const MarkdownRendering &rendering)
{
    const MarkdownDocument &document = rendering.document;
    const BodySize size = MarkdownLayoutSize::of(document);
    if (!rendering.headOnly && size.cost <= MessageBodyView::layoutCut)
        return document;
    MarkdownDocument out = cutBody(document, MessageBodyView::layoutCut);
    MarkdownInline link = MarkdownInline::holding(
        MarkdownInline::Kind::Link,
        {MarkdownInline::ofText(QStringLiteral("Show the whole message"))});
    link.target.edit().destination = wholeBodyLink().toString();
    QList<MarkdownInline> note {MarkdownInline::ofText(QStringLiteral("… ")), link};
    // A rest not counted yet is not guessed at.
    if (rendering.restCharacters >= 0) {
        const qsizetype hidden
            = size.characters + rendering.restCharacters - MarkdownLayoutSize::of(out).characters;
        note.append(MarkdownInline::ofText(QStringLiteral(" (%1 more characters)").arg(hidden)));
    }
    out.append(MarkdownBlock::ofInlines(std::move(note)));
    return out;
}

// A plain body (one too deep for Markdown, already cut to its first characters) keeps the lines
// a Markdown body could show: each is a block of its own.
QString shownPlain(const QString &text)
{
    constexpr qsizetype mostLines = MessageBodyView::layoutCut / blockCost;
    qsizetype end = -1;
    for (qsizetype line = 0; line < mostLines; ++line) {
        end = text.indexOf(u'\n', end + 1);
        if (end < 0)
            return text;
    }
    return text.left(end) + QStringLiteral("\n… [truncated]");
}

// The widest a body's view gets: that of the widest screen (0, none known, keeps every column).
int widestScreen()
{
    int widest = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        widest = std::max(widest, screen->geometry().width());
    return widest;
}

// What `read` gives of `document` laid out at `width` (-1: unwrapped), the document then put back
// at its own page. Read in place: a copy would hold a long body's text and layout twice. The view
// hears nothing of the sizes on the way; it hears of its own page being laid out again as ever.
template<typename Read> auto readAtWidth(QTextDocument &document, qreal width, const Read &read)
{
    const QSizeF page = document.pageSize();
    const QSignalBlocker quiet(document.documentLayout());
    document.setTextWidth(width);
    const auto result = read(document);
    document.setPageSize(page);
    return result;
}

} // namespace

MessageBodyView::MessageBodyView(MarkdownRendering rendering, MarkdownTheme::Kind theme,
                                 QWidget *parent)
    : MessageTextView(theme, parent)
    , m_rendering(std::move(rendering))
    , m_selection(new MessageBodySelection(*this, this))
{
    setObjectName(QStringLiteral("chat.messageBody"));
    joinSelection(m_selection, 0);
    connect(this, &QTextBrowser::anchorClicked, this, &MessageBodyView::openLink);
    write();
}

MessageBodyView::~MessageBodyView()
{
    // Its stretches go after it: none of them reaches the selection over a body half gone.
    if (m_tail)
        m_tail->setSelection(nullptr);
    delete m_selection;
    m_selection = nullptr;
}

bool MessageBodyView::isOwnLink(const QUrl &url)
{
    return url == wholeBodyLink();
}

void MessageBodyView::openLink(const QUrl &url)
{
    if (!isOwnLink(url)) {
        Q_EMIT linkClicked(url);
        return;
    }
    if (m_whole || readsWhole())
        return;
    if (m_rendering.source.size() > MarkdownContentCache::readAtOnce) {
        // The beginning stays shown until the whole is read.
        const quint64 read = ++m_reads;
        m_wholeRead = read;
        std::function<WholeBody()> work = [head = m_rendering] { return readWhole(head); };
        QCoro::connect(runOnPool(*QThreadPool::globalInstance(), std::move(work)), this,
                       [this, read](WholeBody whole) {
                           if (m_wholeRead != read)
                               return;
                           m_wholeRead = 0;
                           showWhole(std::move(whole));
                       });
        return;
    }
    // The head and its layout go before the whole is parsed: the two are never held at once.
    dropHead();
    showWhole(readWhole(m_rendering));
}

MessageBodyView::WholeBody MessageBodyView::readWhole(const MarkdownRendering &rendering)
{
    MarkdownRendering whole = MarkdownContentCache::whole(rendering);
    MarkdownStretches stretches(whole.document);
    return {std::move(whole), std::move(stretches)};
}

void MessageBodyView::dropHead()
{
    if (!m_rendering.headOnly)
        return;
    m_rendering.document = {};
    m_selection->reset();
    document()->clear();
    forgetMeasures();
}

void MessageBodyView::showWhole(WholeBody whole)
{
    dropHead();
    m_rendering = std::move(whole.rendering);
    m_plan = std::move(whole.stretches);
    m_whole = true;
    write();
    Q_EMIT wholeShown();
}

void MessageBodyView::setRendering(MarkdownRendering rendering, MarkdownTheme::Kind theme)
{
    // A stand-in for a body read further here (its head counted, or all of it) tells nothing new.
    if (rendering.restCharacters < 0 && m_rendering.restCharacters >= 0
        && rendering.source == m_rendering.source)
        rendering = m_rendering;
    if (rendering == m_rendering && theme == this->theme())
        return;
    // The same body keeps what it has parsed: all of it, once shown whole. A head counted now
    // for the body being read whole leaves the read going on.
    if (rendering != m_rendering) {
        if (!readsWhole() || rendering.source != m_rendering.source) {
            m_whole = false;
            m_wholeRead = 0;
        }
        m_rendering = std::move(rendering);
        m_plan.reset();
    }
    setTheme(theme);
    write();
}

void MessageBodyView::forgetMeasures()
{
    m_heights.clear();
    m_natural.reset();
}

void MessageBodyView::dropTail()
{
    if (!m_tail)
        return;
    // A stretch's menu may still be on the stack.
    m_tail->hide();
    m_tail->deleteLater();
    m_tail = nullptr;
    m_first = {};
    m_firstShared = {};
    setViewportMargins(0, 0, 0, 0);
}

void MessageBodyView::write()
{
    forgetMeasures();
    dropTail();
    const MarkdownTheme look = freshTheme();
    if (m_rendering.kind == MarkdownRendering::Kind::Plain) {
        writePlainBody(*document(), shownPlain(m_rendering.plain), look);
    } else if (!m_whole) {
        writeMarkdown(*document(), shownPart(m_rendering), look, {}, widestScreen());
    } else {
        // Shown whole, a long body keeps its first stretch here and the rest below it.
        if (!m_plan)
            m_plan = MarkdownStretches(m_rendering.document);
        MarkdownStretches stretches = *m_plan;
        qsizetype cost = 0;
        for (qsizetype i = 0; i < stretches.count(); ++i)
            cost += stretches.costOf(i);
        // A body laid out within one turn's cost is laid out at once, as one document: its
        // stretches would stand at estimated heights for nothing.
        if (stretches.count() < 2 || cost <= MessageBodyTail::turnCost) {
            writeMarkdown(*document(), m_rendering.document, look, {}, widestScreen());
        } else {
            MarkdownStretch first = stretches.stretch(m_rendering.document, 0);
            // A first stretch sharing no table with the tail is written before the tail weighs
            // the rest, so the two never hold the heap at once.
            const bool shares = first.join.rowsBelow;
            if (!shares)
                writeMarkdown(*document(), first.document, look, first.join, widestScreen());
            m_tail = new MessageBodyTail(m_rendering.document, std::move(stretches), theme(),
                                         m_counts, *this, this);
            if (shares) {
                // Kept to be written again for each width it is laid out at.
                m_first = std::move(first);
                m_firstShared = m_tail->sharedColumns(0, viewport()->width());
                writeFirst(*document(), look, viewport()->width());
            }
            m_tail->setSelection(m_selection);
            connect(m_tail, &MessageBodyTail::heightChanged, this, &MessageBodyView::tailChanged);
            connect(m_tail, &MessageBodyTail::linkClicked, this, &MessageBodyView::openLink);
            connect(m_tail, &MessageBodyTail::highlighted, this, &QTextBrowser::highlighted);
            connect(m_tail, &MessageBodyTail::menuRequested, this, [this](const QPoint &at) {
                Q_EMIT customContextMenuRequested(m_tail->mapTo(this, at));
            });
            placeTail();
            m_tail->show();
        }
    }
    applyTextColor(look);
    m_selection->reset();
    updateGeometry();
}

void MessageBodyView::writeFirst(QTextDocument &into, const MarkdownTheme &look, int width) const
{
    MarkdownSharedColumns shared = m_firstShared;
    shared.width = width;
    writeMarkdown(into, m_first.document, look, m_first.join, widestScreen(), shared);
}

bool MessageBodyView::isLaidOutAt(int width) const
{
    return document()->textWidth() == width && document()->pageSize().width() == width;
}

MarkdownSeam MessageBodyView::seamAt(int width, const QString &word) const
{
    QTextDocument *own = document();
    if (isLaidOutAt(width))
        return markdownSeamAfter(*own, word);
    return readAtWidth(
        *own, width, [&word](QTextDocument &laidOut) { return markdownSeamAfter(laidOut, word); });
}

void MessageBodyView::placeTail()
{
    if (!m_tail)
        return;
    const int width = std::max(1, this->width());
    const int own = ownHeightForWidth(width);
    const int tail = m_tail->heightForWidth(width);
    // The tail's first stretch may draw its first line on the own document's last.
    const int reach = m_tail->reachAt(width);
    if (viewportMargins().bottom() != tail - reach)
        setViewportMargins(0, 0, 0, tail - reach);
    const QRect box(0, own - reach, width, tail);
    if (m_tail->geometry() != box)
        m_tail->setGeometry(box);
}

void MessageBodyView::tailChanged()
{
    if (width() > 0) {
        const int wanted = heightForWidth(width());
        if (wanted != height())
            setFixedHeight(wanted);
        placeTail();
    }
    updateGeometry();
    Q_EMIT heightChanged();
}

int MessageBodyView::ownHeightForWidth(int width) const
{
    for (qsizetype i = 0; i < m_heights.size(); ++i) {
        if (m_heights.at(i).first == width) {
            if (i > 0)
                m_heights.move(i, 0);
            return m_heights.first().second;
        }
    }
    // At the width the view lays its own document out, its own layout answers (finished if
    // still partial); at another it is laid out there and put back.
    QTextDocument *own = document();
    const auto heightOf = [this](QTextDocument &laidOut) {
        m_counts.add(laidOut.characterCount());
        return int(std::ceil(laidOut.size().height()));
    };
    if (isLaidOutAt(width)) {
        m_heights.prepend({width, heightOf(*own)});
    } else if (firstFollowsWidth()) {
        // A table shared with the tail is written for the width it is measured at, on a copy
        // of the first stretch.
        const std::unique_ptr<QTextDocument> copy(own->clone());
        writeFirst(*copy, MarkdownTheme::of(theme(), ColorScheme::Light), width);
        copy->setTextWidth(width);
        m_heights.prepend({width, heightOf(*copy)});
    } else {
        m_heights.prepend({width, readAtWidth(*own, width, heightOf)});
    }
    if (m_heights.size() > keptHeights)
        m_heights.removeLast();
    return m_heights.first().second;
}

int MessageBodyView::heightForWidth(int width) const
{
    return ownHeightForWidth(width)
        + (m_tail ? m_tail->heightForWidth(width) - m_tail->reachAt(width) : 0);
}

QSize MessageBodyView::sizeHint() const
{
    // As wide as the text's longest line, so a bubble fits a short message; a layout narrower
    // than that wraps it. Kept apart from the widths a layout tries.
    if (!m_natural) {
        // Unwrapped, the text is as tall as at its natural width: no line wraps at either.
        m_natural = readAtWidth(*document(), -1, [this](QTextDocument &unwrapped) {
            m_counts.add(unwrapped.characterCount());
            return QSize(std::max(1, int(std::ceil(unwrapped.idealWidth()))),
                         int(std::ceil(unwrapped.size().height())));
        });
        const int width = m_natural->width();
        // A layout asks the height at the natural width too.
        if (std::none_of(m_heights.cbegin(), m_heights.cend(),
                         [width](const auto &kept) { return kept.first == width; }))
            m_heights.append({width, m_natural->height()});
    }
    if (!m_tail)
        return *m_natural;
    const int width = m_natural->width();
    return {width, m_natural->height() + m_tail->heightForWidth(width) - m_tail->reachAt(width)};
}

qsizetype MessageBodyView::partCount() const
{
    return m_tail ? m_tail->stretches() + 1 : 1;
}

MessageTextView *MessageBodyView::partView(qsizetype part) const
{
    if (part == 0)
        return const_cast<MessageBodyView *>(this);
    return m_tail ? m_tail->liveStretch(part) : nullptr;
}

void MessageBodyView::writeWholePart(qsizetype part, QTextDocument &into) const
{
    const MarkdownTheme look = MarkdownTheme::of(theme(), schemeOf(this));
    if (m_tail)
        m_tail->writeStretch(part, into);
    else if (m_rendering.kind == MarkdownRendering::Kind::Plain)
        writePlainBody(into, shownPlain(m_rendering.plain), look);
    else
        writeMarkdown(into, m_whole ? m_rendering.document : shownPart(m_rendering), look);
}

std::optional<MarkdownText> MessageBodyView::wholePartText(qsizetype part) const
{
    // A body of one part is its own document, written already.
    if (!m_tail)
        return std::nullopt;
    return m_tail->stretchText(part);
}

bool MessageBodyView::goesOnATable(qsizetype part) const
{
    return part > 0 && m_tail && m_tail->goesOnATable(part);
}

bool MessageBodyView::goesOnAParagraph(qsizetype part) const
{
    return part > 0 && m_tail && m_tail->goesOnAParagraph(part);
}

BodyPoint MessageBodyView::pointAt(const MessageTextView &view, QPointF at) const
{
    const QPoint here = view.viewport()->mapTo(this, at.toPoint());
    // Left of the seam on the line the tail's first stretch shares with the own document, the
    // point is the own document's (the tail leaves that side out of its shape).
    const bool inTail = m_tail && here.y() >= m_tail->y()
        && (m_tail->mask().isEmpty() || m_tail->mask().contains(here - m_tail->pos()));
    if (!inTail) {
        const int shown = cursorForPosition(viewport()->mapFrom(this, here)).position();
        return {0, m_selection->wholePosition(*this, shown)};
    }
    const int y = here.y() - m_tail->y();
    if (y >= m_tail->height())
        return {m_tail->stretches(), BodyPoint::end};
    const qsizetype stretch = m_tail->stretchAt(QPoint(here.x(), y));
    const MessageStretchView *under = m_tail->liveStretch(stretch);
    if (!under)
        return {stretch, 0};
    const int shown = under->cursorForPosition(under->viewport()->mapFrom(this, here)).position();
    return {stretch, m_selection->wholePosition(*under, shown)};
}

QSize MessageBodyView::minimumSizeHint() const
{
    return {0, 0};
}

void MessageBodyView::changeEvent(QEvent *event)
{
    MessageTextView::changeEvent(event);
    // The text view takes a new font into its document: the text wraps anew.
    if (event->type() == QEvent::FontChange) {
        forgetMeasures();
        updateGeometry();
    }
}

void MessageBodyView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    const int width = this->width();
    if (firstFollowsWidth() && m_firstShared.width != viewport()->width()) {
        m_firstShared.width = viewport()->width();
        const MarkdownTheme look = freshTheme();
        writeFirst(*document(), look, viewport()->width());
        applyTextColor(look);
        written();
    }
    placeTail();
    // The viewport's resizes come here too, as the tail's height moves its bottom margin: the
    // document is laid out again only for a new width, never for a new height.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    const int wanted = heightForWidth(width);
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}
