#include "message_body_view.h"

#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>

#include <algorithm>
#include <memory>

namespace {

// The link of a cut body's note; it never leaves the view.
const QUrl &wholeBodyLink()
{
    static const QUrl link(QStringLiteral("tallowin-body:whole"));
    return link;
}

// What a body's parts weigh against the cut: their characters, and for every block, list item,
// table row and cell, code line, quote or table (which the document holds as a frame) and styled
// inline a cost of its own, so a body of blocks without text is cut as well as one of long text.
// Its characters count each block's break as one, as a copy of the text holds it.
constexpr qsizetype blockCost = 20;
constexpr qsizetype frameCost = 200;
// A styled run, code span, link or break is a format range of its paragraph's layout.
constexpr qsizetype inlineCost = 4;

struct BodySize
{
    qsizetype characters = 0;
    qsizetype cost = 0;

    BodySize &operator+=(const BodySize &other)
    {
        characters += other.characters;
        cost += other.cost;
        return *this;
    }
};

qsizetype ownCostOf(const MarkdownInline &part)
{
    return part.kind == MarkdownInline::Kind::Text ? 0 : inlineCost;
}

BodySize bodySizeOf(const QList<MarkdownInline> &parts)
{
    BodySize size;
    for (const MarkdownInline &part : parts) {
        size += {part.text.size(), part.text.size() + ownCostOf(part)};
        size += bodySizeOf(part.children);
    }
    return size;
}

bool isFramed(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::BlockQuote
        || block.kind == MarkdownBlock::Kind::Table;
}

BodySize bodySizeOf(const MarkdownDocument &blocks);

BodySize rowSizeOf(const QList<QList<MarkdownInline>> &row)
{
    BodySize size {1, blockCost};
    for (const QList<MarkdownInline> &cell : row) {
        size += {1, blockCost};
        size += bodySizeOf(cell);
    }
    return size;
}

// Each line of a code or HTML block is a block of the document.
qsizetype literalCostOf(const QString &literal)
{
    return literal.size() + blockCost * literal.count(u'\n');
}

BodySize bodySizeOf(const MarkdownBlock &block)
{
    BodySize size {1 + block.literal.size(),
                   blockCost + (isFramed(block) ? frameCost : 0) + literalCostOf(block.literal)};
    // A rule is drawn as a line of characters.
    if (block.kind == MarkdownBlock::Kind::ThematicBreak)
        size.cost += markdownRuleLength;
    size += bodySizeOf(block.inlines);
    size += bodySizeOf(block.children);
    for (const MarkdownBlock::Item &item : block.items) {
        size += {1, blockCost};
        size += bodySizeOf(item.blocks);
    }
    for (const QList<QList<MarkdownInline>> &row : block.rows)
        size += rowSizeOf(row);
    return size;
}

// (The parser keeps documents shallow, so these walks stay shallow too.)
BodySize bodySizeOf(const MarkdownDocument &blocks)
{
    BodySize size;
    for (const MarkdownBlock &block : blocks)
        size += bodySizeOf(block);
    return size;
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
        const qsizetype size = part.text.size() + ownCostOf(part) + bodySizeOf(part.children).cost;
        if (size <= budget) {
            out.append(part);
        } else {
            const qsizetype left = budget - ownCostOf(part);
            if (left <= 0)
                break;
            MarkdownInline partial = part;
            partial.text = bodyLeftOf(part.text, left);
            partial.children = cutBody(part.children, left - partial.text.size());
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
        const qsizetype size = bodySizeOf(block).cost;
        if (size <= budget) {
            out.append(block);
            budget -= size;
            continue;
        }
        budget -= blockCost + (isFramed(block) ? frameCost : 0);
        if (budget <= 0)
            break;
        MarkdownBlock partial = block;
        partial.literal = literalLeftOf(block.literal, budget);
        partial.inlines = cutBody(block.inlines, budget);
        partial.children = cutBody(block.children, budget);
        qsizetype left = budget;
        partial.items.clear();
        for (const MarkdownBlock::Item &item : block.items) {
            if (left <= blockCost)
                break;
            left -= blockCost;
            partial.items.append({cutBody(item.blocks, left), item.checked});
            left -= bodySizeOf(item.blocks).cost;
        }
        partial.rows.clear();
        left = budget;
        for (const QList<QList<MarkdownInline>> &row : block.rows) {
            const qsizetype rowCost = rowSizeOf(row).cost;
            if (rowCost > left)
                break;
            partial.rows.append(row);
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
    const BodySize size = bodySizeOf(document);
    if (!rendering.headOnly && size.cost <= MessageBodyView::layoutCut)
        return document;
    MarkdownDocument out = cutBody(document, MessageBodyView::layoutCut);
    const qsizetype hidden
        = size.characters + rendering.restCharacters - bodySizeOf(out).characters;
    MarkdownInline link {.kind = MarkdownInline::Kind::Link,
                         .destination = wholeBodyLink().toString(),
                         .children = {{.text = QStringLiteral("Show the whole message")}}};
    out.append(
        MarkdownBlock {.inlines = {{.text = QStringLiteral("… ")},
                                   link,
                                   {.text = QStringLiteral(" (%1 more characters)").arg(hidden)}}});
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

} // namespace

MessageBodyView::MessageBodyView(MarkdownRendering rendering, MarkdownTheme::Kind theme,
                                 QWidget *parent)
    : QTextBrowser(parent)
    , m_rendering(std::move(rendering))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("chat.messageBody"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    // Only the text area's own fill goes: a style sheet would also blank the window colour the
    // light or dark appearance is read from.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    document()->setDefaultFont(kitFont(Tokens::typeBody));
    connect(this, &QTextBrowser::anchorClicked, this, &MessageBodyView::openLink);
    write();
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
    m_whole = true;
    m_rendering = MarkdownContentCache::whole(m_rendering);
    write();
    Q_EMIT wholeShown();
}

QMimeData *MessageBodyView::createMimeDataFromSelection() const
{
    // Only the characters written: the breaks put into long runs stay out of a copy.
    auto *data = new QMimeData;
    data->setText(textCursor().selection().toPlainText().remove(QChar(markdownRunBreak)));
    return data;
}

void MessageBodyView::setRendering(MarkdownRendering rendering, MarkdownTheme::Kind theme)
{
    if (rendering == m_rendering && theme == m_theme)
        return;
    // The same body keeps what it has parsed: all of it, once shown whole.
    if (rendering != m_rendering) {
        m_whole = false;
        m_rendering = std::move(rendering);
    }
    m_theme = theme;
    write();
}

void MessageBodyView::forgetMeasures()
{
    m_heights.clear();
    m_natural.reset();
}

void MessageBodyView::write()
{
    forgetMeasures();
    m_scheme = schemeOf(this);
    const MarkdownTheme theme = MarkdownTheme::of(m_theme, m_scheme);
    if (m_rendering.kind == MarkdownRendering::Kind::Rich)
        writeMarkdown(*document(), m_whole ? m_rendering.document : shownPart(m_rendering), theme);
    else
        writePlainBody(*document(), shownPlain(m_rendering.plain), theme);
    applyTextColor(theme);
    updateGeometry();
}

void MessageBodyView::applyTextColor(const MarkdownTheme &theme)
{
    // The layout draws a list item's marker in the palette's text colour, whatever the
    // characters' own: it is the body's colour, on either bubble.
    if (palette().color(QPalette::Text) == theme.body)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Text, theme.body);
    setPalette(own);
}

void MessageBodyView::recolor()
{
    const ColorScheme scheme = schemeOf(this);
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    const MarkdownTheme theme = MarkdownTheme::of(m_theme, scheme);
    recolorMarkdown(*document(), theme);
    applyTextColor(theme);
}

int MessageBodyView::heightForWidth(int width) const
{
    for (qsizetype i = 0; i < m_heights.size(); ++i) {
        if (m_heights.at(i).first == width) {
            if (i > 0)
                m_heights.move(i, 0);
            return m_heights.first().second;
        }
    }
    // Measured on a copy: the view lays its own document out lazily, so its size can still be
    // that of an earlier width.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(width);
    ++m_measurements;
    m_charactersMeasured += copy->characterCount();
    m_largestMeasured = std::max(m_largestMeasured, qint64(copy->characterCount()));
    m_heights.prepend({width, int(std::ceil(copy->size().height()))});
    if (m_heights.size() > keptHeights)
        m_heights.removeLast();
    return m_heights.first().second;
}

QSize MessageBodyView::sizeHint() const
{
    // As wide as the text's longest line, so a bubble fits a short message; a layout narrower
    // than that wraps it. Kept apart from the widths a layout tries.
    if (!m_natural) {
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(-1);
        const int width = std::max(1, int(std::ceil(copy->idealWidth())));
        copy->setTextWidth(width);
        m_measurements += 2;
        m_charactersMeasured += 2 * qint64(copy->characterCount());
        m_largestMeasured = std::max(m_largestMeasured, qint64(copy->characterCount()));
        m_natural = QSize(width, int(std::ceil(copy->size().height())));
    }
    return *m_natural;
}

QSize MessageBodyView::minimumSizeHint() const
{
    return {0, 0};
}

QVariant MessageBodyView::loadResource(int type, const QUrl &name)
{
    // Bodies are written by agents: nothing they name is fetched, local or remote.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return {};
}

void MessageBodyView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
    // The text view takes a new font into its document: the text wraps anew.
    if (event->type() == QEvent::FontChange) {
        forgetMeasures();
        updateGeometry();
    }
}

void MessageBodyView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
    const int wanted = heightForWidth(viewport()->width());
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}

void MessageBodyView::paintEvent(QPaintEvent *event)
{
    QTextBrowser::paintEvent(event);
    if (m_rendering.kind != MarkdownRendering::Kind::Rich)
        return;
    // The quotes' bars, beside the blocks in the part drawn.
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.translate(-offset);
    paintMarkdownQuotes(painter, *document(), QRectF(event->rect().translated(offset)),
                        MarkdownTheme::of(m_theme, m_scheme));
}
