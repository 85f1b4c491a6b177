// A message body from any text, drawn by the body view at a width and in a look from the input.
// The parsed document is cmark-gfm's own tree, node for node (read here through the library's
// iterator); the view's layout keeps the bounds that hold for every shape: what it lays out of a
// long body is cut to a bounded number of characters and blocks, its frames nest no deeper and
// are no more than the body's quotes and tables, and the cut body is never taller than the whole
// one nor costs more memory than a body of its size may.
#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"
#include "ui/kit/tokens.h"

#include "fuzz_support.h"

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// --- The tree, as a list of marks: "(" opens a node, ")" closes it, a leaf is one mark ---

QString alignmentMark(MarkdownBlock::Alignment alignment)
{
    // The letters are the ones libraryMarks writes from the library's alignment bytes, so a
    // table's columns compare as plain text. A column with no alignment is "-" on both sides.
    switch (alignment) {
    case MarkdownBlock::Alignment::Left:
        return QStringLiteral("l");
    case MarkdownBlock::Alignment::Center:
        return QStringLiteral("c");
    case MarkdownBlock::Alignment::Right:
        return QStringLiteral("r");
    case MarkdownBlock::Alignment::None:
        break;
    }
    return QStringLiteral("-");
}

// Leaves write their one mark and `continue`; containers `break` out of the switch to share the
// recursion and the closing mark below it. So "a *b*" gives "text:a ", "(emph", "text:b", ")". A
// new leaf kind that broke instead would gain a ")" the library's list does not have.
void marksOf(const QList<MarkdownInline> &parts, QStringList &out)
{
    for (const MarkdownInline &part : parts) {
        switch (part.kind) {
        case MarkdownInline::Kind::Text:
            out << QStringLiteral("text:") + part.text();
            continue;
        case MarkdownInline::Kind::Code:
            out << QStringLiteral("code:") + part.text();
            continue;
        case MarkdownInline::Kind::RawHtml:
            out << QStringLiteral("html:") + part.text();
            continue;
        case MarkdownInline::Kind::SoftBreak:
            out << QStringLiteral("soft");
            continue;
        case MarkdownInline::Kind::LineBreak:
            out << QStringLiteral("break");
            continue;
        case MarkdownInline::Kind::Emphasis:
            out << QStringLiteral("(emph");
            break;
        case MarkdownInline::Kind::Strong:
            out << QStringLiteral("(strong");
            break;
        case MarkdownInline::Kind::Strikethrough:
            out << QStringLiteral("(strike");
            break;
        case MarkdownInline::Kind::Link:
            out << QStringLiteral("(link ") + part.destination() + u'|' + part.title();
            break;
        case MarkdownInline::Kind::Image:
            out << QStringLiteral("(image ") + part.destination() + u'|' + part.title();
            break;
        }
        marksOf(part.children(), out);
        out << QStringLiteral(")");
    }
}

// Unlike an inline leaf, each block is closed here, even one that holds no nodes: a rule gives
// "(rule" then ")". libraryMarks has to write that ")" by hand, as the library's iterator does not
// leave a leaf.
void marksOf(const MarkdownDocument &blocks, QStringList &out)
{
    for (const MarkdownBlock &block : blocks) {
        switch (block.kind) {
        case MarkdownBlock::Kind::Paragraph:
            out << QStringLiteral("(para");
            marksOf(block.inlines(), out);
            break;
        case MarkdownBlock::Kind::Heading:
            out << QStringLiteral("(heading %1").arg(block.headingLevel);
            marksOf(block.inlines(), out);
            break;
        case MarkdownBlock::Kind::BlockQuote:
            out << QStringLiteral("(quote");
            marksOf(block.children(), out);
            break;
        case MarkdownBlock::Kind::BulletList:
        case MarkdownBlock::Kind::OrderedList:
            // The start number and tightness are part of the mark, so a list that differs only in
            // them is a difference. A tight list beginning at 3 gives "(list ordered 3 1", the
            // bool written as a digit as the library's side spells it.
            out << QStringLiteral("(list %1 %2 %3")
                       .arg(block.kind == MarkdownBlock::Kind::OrderedList ? "ordered" : "bullet")
                       .arg(block.start)
                       .arg(block.tight);
            for (const MarkdownBlock::Item &item : block.items()) {
                // `checked` has three states: unset is an ordinary item, set and false an open
                // task, set and true a done one. The inner dereference is reached only when it is
                // set.
                out << QStringLiteral("(item %1")
                           .arg(item.checked ? (*item.checked ? "checked" : "open") : "plain");
                marksOf(item.blocks, out);
                out << QStringLiteral(")");
            }
            break;
        case MarkdownBlock::Kind::CodeBlock:
            out << QStringLiteral("(code ") + block.info() + u'|' + block.literal();
            break;
        case MarkdownBlock::Kind::HtmlBlock:
            out << QStringLiteral("(html ") + block.literal();
            break;
        case MarkdownBlock::Kind::ThematicBreak:
            out << QStringLiteral("(rule");
            break;
        case MarkdownBlock::Kind::Table: {
            QString aligned;
            for (const MarkdownBlock::Alignment a : block.alignments())
                aligned += alignmentMark(a);
            out << QStringLiteral("(table ") + aligned;
            // A table's header has no mark of its own: libraryMarks writes "(row" for the header
            // and for body rows alike, so rows() has to begin with the header for the lists to
            // match.
            for (const auto &row : block.rows()) {
                out << QStringLiteral("(row");
                for (const auto &cell : row) {
                    out << QStringLiteral("(cell");
                    marksOf(cell, out);
                    out << QStringLiteral(")");
                }
                out << QStringLiteral(")");
            }
            break;
        }
        }
        out << QStringLiteral(")");
    }
}

// The library gives null for a node that carries no literal, such as an emphasis; here that
// becomes an empty string, so callers can append the result without a test.
QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// Node types added by the library's extensions get their numbers when the extensions are
// registered, so they cannot be case labels and are told apart by name. A task item keeps the
// ordinary item type and differs only in its type name.
bool typed(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && qstrcmp(type, name) == 0;
}

// The reader keeps inline markup this many levels deep, and the rest as its text.
constexpr int deepestInline = 32;

QString flatText(cmark_node *node)
{
    QString out;
    cmark_iter *iter = cmark_iter_new(node);
    // Only entering events count, or a container would be visited twice. Containers have no
    // literal and add nothing, so "**a `b`**" comes out as "a b", and either kind of break becomes
    // a newline.
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *current = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER)
            continue;
        const cmark_node_type type = cmark_node_get_type(current);
        out += type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK ? QStringLiteral("\n")
                                                                            : literalOf(current);
    }
    cmark_iter_free(iter);
    return out;
}

bool isInlineContainer(cmark_node *node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_EMPH || type == CMARK_NODE_STRONG || type == CMARK_NODE_LINK
        || type == CMARK_NODE_IMAGE || typed(node, "strikethrough");
}

// cmark-gfm's tree in the same marks, from the library's own iterator (which enters and leaves
// a container, and only enters a leaf).
QStringList libraryMarks(cmark_node *document)
{
    QStringList out;
    cmark_iter *iter = cmark_iter_new(document);
    // The inline containers open around the node.
    int inlineDepth = 0;
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        // The document node gets no marks, since the body's own tree is a bare list of blocks with
        // no node around it.
        if (node == document)
            continue;
        const bool inlineNode = (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE;
        // An inline node that gets here was counted when it was entered: those turned into text
        // have their exit skipped below. That keeps the depth balanced.
        if (event == CMARK_EVENT_EXIT) {
            out << QStringLiteral(")");
            if (inlineNode)
                --inlineDepth;
            continue;
        }
        if (inlineNode && !isInlineContainer(node) && cmark_node_first_child(node)) {
            // An inline of no kind the body knows is its own text.
            out << QStringLiteral("text:") + literalOf(node);
            // Resetting to the node's exit makes that the current event, so the next step moves
            // past it: neither its children nor a closing mark is written.
            cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            continue;
        }
        if (isInlineContainer(node)) {
            // With 30 containers open the next is still opened (31 is below 32); with 31 open the
            // next is written as one text mark of all it holds. So at most 31 nest. The flattened
            // node must skip its exit too, as it was not counted.
            if (inlineDepth + 1 >= deepestInline) {
                out << QStringLiteral("text:") + flatText(node);
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                continue;
            }
            ++inlineDepth;
        }
        switch (type) {
        case CMARK_NODE_TEXT:
            out << QStringLiteral("text:") + literalOf(node);
            break;
        case CMARK_NODE_CODE:
            out << QStringLiteral("code:") + literalOf(node);
            break;
        case CMARK_NODE_HTML_INLINE:
            out << QStringLiteral("html:") + literalOf(node);
            break;
        case CMARK_NODE_SOFTBREAK:
            out << QStringLiteral("soft");
            break;
        case CMARK_NODE_LINEBREAK:
            out << QStringLiteral("break");
            break;
        case CMARK_NODE_EMPH:
            out << QStringLiteral("(emph");
            break;
        case CMARK_NODE_STRONG:
            out << QStringLiteral("(strong");
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE:
            // The address and title are joined by the same "|" as in marksOf, so a link that
            // differs only in its title is still found.
            out << QString::fromLatin1(type == CMARK_NODE_LINK ? "(link " : "(image ")
                    + QString::fromUtf8(cmark_node_get_url(node)) + u'|'
                    + QString::fromUtf8(cmark_node_get_title(node));
            break;
        case CMARK_NODE_PARAGRAPH:
            out << QStringLiteral("(para");
            break;
        case CMARK_NODE_HEADING:
            out << QStringLiteral("(heading %1").arg(cmark_node_get_heading_level(node));
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            out << QStringLiteral("(quote");
            break;
        case CMARK_NODE_LIST:
            out << QStringLiteral("(list %1 %2 %3")
                       .arg(cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? "ordered"
                                                                                 : "bullet")
                       .arg(cmark_node_get_list_start(node))
                       .arg(cmark_node_get_list_tight(node) ? 1 : 0);
            break;
        case CMARK_NODE_ITEM:
            out << QStringLiteral("(item %1")
                       .arg(typed(node, "tasklist")
                                ? (cmark_gfm_extensions_get_tasklist_item_checked(node) ? "checked"
                                                                                        : "open")
                                : "plain");
            break;
        case CMARK_NODE_CODE_BLOCK:
            // A code block is a leaf to the iterator, which brings no exit event for it, so its
            // closing mark is written at once. The same holds for the HTML block and the rule
            // below.
            out << QStringLiteral("(code ") + QString::fromUtf8(cmark_node_get_fence_info(node))
                    + u'|' + literalOf(node)
                << QStringLiteral(")");
            break;
        case CMARK_NODE_HTML_BLOCK:
            out << QStringLiteral("(html ") + literalOf(node) << QStringLiteral(")");
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            out << QStringLiteral("(rule") << QStringLiteral(")");
            break;
        default:
            // The extensions' nodes land in the default case because their types are not
            // constants. Their closing marks come from the exit branch above, as the iterator
            // treats them as containers.
            if (typed(node, "table")) {
                QString aligned;
                const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
                for (uint16_t c = 0; c < cmark_gfm_extensions_get_table_columns(node); ++c) {
                    // A null alignment array counts as 0 for each column and so falls to the
                    // default, "-", as does a byte other than the three letters.
                    switch (alignments ? alignments[c] : 0) {
                    case 'l':
                        aligned += u'l';
                        break;
                    case 'c':
                        aligned += u'c';
                        break;
                    case 'r':
                        aligned += u'r';
                        break;
                    default:
                        aligned += u'-';
                    }
                }
                out << QStringLiteral("(table ") + aligned;
            } else if (typed(node, "table_header") || typed(node, "table_row")) {
                out << QStringLiteral("(row");
            } else if (typed(node, "table_cell")) {
                out << QStringLiteral("(cell");
            } else if (typed(node, "strikethrough")) {
                out << QStringLiteral("(strike");
            } else if (inlineNode) {
                // Last resorts for kinds without a mark of their own: an inline becomes its
                // literal text, a block a paragraph.
                out << QStringLiteral("text:") + literalOf(node);
            } else {
                out << QStringLiteral("(para");
            }
        }
    }
    cmark_iter_free(iter);
    return out;
}

// The block levels of the library's tree: the top is 1, a quote's and an item's blocks the next.
int libraryDepth(cmark_node *document)
{
    // Worked through: in "- a" the list is met at level 0 and counts as 1, the item raises the
    // level without counting itself, and the paragraph counts as 2. "> a" is 2 as well, the quote
    // being 1 and its paragraph 2. A list with one empty item stays at 1.
    int deepest = 0;
    cmark_iter *iter = cmark_iter_new(document);
    int level = 0;
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (node == document || (type & CMARK_NODE_TYPE_MASK) != CMARK_NODE_TYPE_BLOCK)
            continue;
        const bool opens = type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_ITEM;
        if (event == CMARK_EVENT_ENTER) {
            if (type != CMARK_NODE_ITEM)
                deepest = std::max(deepest, level + 1);
            // The level is raised and lowered under the same test, that the node has a child, so
            // the two stay paired. An empty quote or item holds no deeper block; its exit is
            // skipped.
            if (opens && cmark_node_first_child(node))
                ++level;
            else if (opens)
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
        } else if (opens && cmark_node_first_child(node)) {
            --level;
        }
    }
    cmark_iter_free(iter);
    return deepest;
}

void checkTree(const QString &text, const MarkdownRendering &rendering)
{
    // Registration runs on the first call only and has to come before the extensions are looked up
    // by name below, since the lookup finds only registered ones.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered)
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"autolink", "strikethrough", "tagfilter", "tasklist", "table"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    // The library is given the text after the nesting clamp, with the cache's own two limits. Fed
    // the raw text, it could build a deeper tree than the one the rendering is compared with, and
    // the depth below would be wrong too.
    const QByteArray utf8 = clampMarkdownNesting(text, MarkdownContentCache::maximumQuoteDepth,
                                                 MarkdownContentCache::maximumIndentWidth)
                                .toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *document = cmark_parser_finish(parser);
    const int depth = libraryDepth(document);
    // The depth decides which kind of rendering is right: up to the limit the body must be Rich,
    // past it not. Only a Rich rendering has its tree compared.
    const bool rich = depth <= MarkdownContentCache::deepestRichLevel;
    Fuzz::ensure(rich == (rendering.kind == MarkdownRendering::Kind::Rich),
                 "a body " + std::to_string(depth) + " levels deep is drawn "
                     + (rich ? "as plain text" : "as Markdown"));
    if (rich) {
        QStringList ours;
        marksOf(rendering.document, ours);
        const QStringList library = libraryMarks(document);
        // The loop runs to the end of the longer list, and value() gives an empty string past the
        // end of the shorter. No mark is ever empty, so a missing or surplus mark at the end is
        // reported like a wrong one.
        for (qsizetype i = 0; i < std::max(ours.size(), library.size()); ++i) {
            if (ours.value(i) != library.value(i))
                Fuzz::fail("the body's tree differs from cmark-gfm's at mark " + std::to_string(i)
                           + ": " + Fuzz::printable(ours.value(i)) + " vs "
                           + Fuzz::printable(library.value(i)));
        }
    }
    // The tree from cmark_parser_finish belongs to the caller and is freed apart from the parser.
    // It is read until here, by libraryDepth and libraryMarks; a failed check before this aborts
    // the process.
    cmark_node_free(document);
    cmark_parser_free(parser);
}

// --- The layout ---

struct Frames
{
    int deepest = 0;
    int count = 0;
};

// The quotes and tables of the body (each a frame when drawn), and how deep they nest.
Frames framesOf(const MarkdownDocument &blocks, int level = 0)
{
    Frames out;
    for (const MarkdownBlock &block : blocks) {
        // Only quotes and tables add a level; lists pass theirs on unchanged. A body of "> > a"
        // and then a table has a deepest of 2 and a count of 3.
        const bool framed = block.kind == MarkdownBlock::Kind::BlockQuote
            || block.kind == MarkdownBlock::Kind::Table;
        const int here = level + (framed ? 1 : 0);
        out.deepest = std::max(out.deepest, here);
        out.count += framed ? 1 : 0;
        auto add = [&](const Frames &inner) {
            out.deepest = std::max(out.deepest, inner.deepest);
            out.count += inner.count;
        };
        add(framesOf(block.children(), here));
        for (const MarkdownBlock::Item &item : block.items())
            add(framesOf(item.blocks, here));
    }
    return out;
}

Frames framesOf(const QTextDocument &document)
{
    Frames out;
    struct Open
    {
        QTextFrame *frame;
        int level;
    };
    QList<Open> open;
    // The root frame is in every document and stands for no quote or table, so counting starts at
    // its children, as level 1. Qt's tables are frames themselves and are counted with the rest.
    // Frames are taken from the end of the list, an order that changes neither result.
    for (QTextFrame *child : document.rootFrame()->childFrames())
        open.append({child, 1});
    while (!open.isEmpty()) {
        const Open next = open.takeLast();
        ++out.count;
        out.deepest = std::max(out.deepest, next.level);
        for (QTextFrame *child : next.frame->childFrames())
            open.append({child, next.level + 1});
    }
    return out;
}

// The body with every quote replaced by what it holds.
MarkdownDocument withoutQuotes(const MarkdownDocument &blocks)
{
    MarkdownDocument out;
    for (const MarkdownBlock &block : blocks) {
        if (block.kind == MarkdownBlock::Kind::BlockQuote) {
            // The quote's blocks take its place in the list, themselves already cleared of quotes:
            // "> > a" leaves one paragraph. Items are cleared as well, so a quote inside a list
            // goes too.
            out.append(withoutQuotes(block.children()));
            continue;
        }
        MarkdownBlock kept = block;
        for (MarkdownBlock::Item &item : kept.editItems())
            item.blocks = withoutQuotes(item.blocks);
        out.append(kept);
    }
    return out;
}

int quoteDepth(const MarkdownDocument &blocks)
{
    int deepest = 0;
    for (const MarkdownBlock &block : blocks) {
        const bool quote = block.kind == MarkdownBlock::Kind::BlockQuote;
        // Quotes count through the lists between them: in "> - > a" the inner quote gives 1, the
        // list passes it on, and the outer quote makes it 2. Tables add nothing, unlike in
        // framesOf.
        deepest = std::max(deepest, quoteDepth(block.children()) + (quote ? 1 : 0));
        for (const MarkdownBlock::Item &item : block.items())
            deepest = std::max(deepest, quoteDepth(item.blocks));
    }
    return deepest;
}

int wholeHeight(const MarkdownRendering &rendering, MarkdownTheme::Kind look, int width)
{
    MessageBodyView view(rendering, look);
    // The view is asked for the whole body before it is measured. A cut height would make the
    // content without quotes look shorter than it is, and checkQuotes would then fail bodies that
    // are fine.
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    return view.heightForWidth(width);
}

// A quote is drawn as its bar and margins beside what it holds: however that is laid out, the
// body is not much taller than its content drawn without the quotes, in the width they leave or
// in the whole width. (Below a few hundred pixels Qt's line breaking is no longer monotonic in
// the width, and the comparison says nothing.)
void checkQuotes(const MarkdownRendering &rendering, MarkdownTheme::Kind look, int width,
                 int height)
{
    constexpr int narrowest = 240;
    if (rendering.kind != MarkdownRendering::Kind::Rich || width < narrowest)
        return;
    // With no quotes, the flattened body would be the same body, and measuring it twice more would
    // tell nothing.
    const int depth = quoteDepth(rendering.document);
    if (depth == 0)
        return;
    // A quote's bar and gap, and the margin it has in a list.
    constexpr int quoteColumns = 3 + 8;
    constexpr int quoteIndent = 16;
    constexpr int quoteMargins = 16;
    const MarkdownRendering flat {
        MarkdownRendering::Kind::Rich, withoutQuotes(rendering.document), {}};
    // Each level is taken to cost 11 + 16 = 27 px. At a width of 400 and three levels, 400 - 81 =
    // 319 px are left; at 240 and ten levels the result would be negative, so the floor of 120 px
    // is used.
    const int narrowed = std::max(narrowest / 2, width - depth * (quoteColumns + quoteIndent));
    // The taller of the two layouts is the yardstick, as either the full or the reduced width may
    // give the greater height.
    const int flatHeight
        = std::max(wholeHeight(flat, look, width), wholeHeight(flat, look, narrowed));
    int quotes = 0;
    // Every quote is counted, side by side as well as nested, because each brings its own margins.
    // A std::function is used so that the lambda can call itself.
    std::function<void(const MarkdownDocument &)> count = [&](const MarkdownDocument &blocks) {
        for (const MarkdownBlock &block : blocks) {
            quotes += block.kind == MarkdownBlock::Kind::BlockQuote ? 1 : 0;
            count(block.children());
            for (const MarkdownBlock::Item &item : block.items())
                count(item.blocks);
        }
    };
    count(rendering.document);
    // For content 300 px tall without its two quotes, the limit is 2 * 300 + 2 * 16 + 100 = 732
    // px.
    Fuzz::ensure(height <= 2 * flatHeight + quotes * quoteMargins + 100,
                 "a body is " + std::to_string(height) + " px tall, its content without quotes "
                     + std::to_string(flatHeight) + " px");
}

// What a body's layout may hold and cost, whatever its shape.
constexpr qsizetype mostCharacters = MessageBodyView::layoutCut * 9 / 8 + 100;
// One block for every 20 characters of the cut, and two to spare. This bounds a body of very many
// tiny blocks, which would pass the character limit alone.
constexpr int mostBlocks = int(MessageBodyView::layoutCut / 20 + 2);
// A cut body ends in a note of one line below what it keeps.
constexpr int noteHeight = 60;
// 256 shifted by 20 bits is 268,435,456 bytes, or 256 MiB.
constexpr size_t mostBytes = size_t(256) << 20;

void checkLayout(const MarkdownRendering &rendering, MarkdownTheme::Kind look, int width)
{
    // Taken before the view exists, so that the difference below is what the view holds. Measuring
    // a height and the size hint comes before the second reading, so memory they take is included;
    // the image and the comparison documents come after it.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    MessageBodyView view(rendering, look);
    const QTextDocument &document = *view.document();
    const int height = view.heightForWidth(width);
    view.sizeHint();
    Fuzz::ensure(document.characterCount() <= mostCharacters,
                 "a body lays out " + std::to_string(document.characterCount()) + " characters");
    Fuzz::ensure(document.blockCount() <= mostBlocks,
                 "a body lays out " + std::to_string(document.blockCount()) + " blocks");
    Fuzz::ensure(view.largestMeasured() <= mostCharacters, "a body measures too much");
    const size_t used = __sanitizer_get_current_allocated_bytes() - before;
    Fuzz::ensure(used <= mostBytes, "a body's view holds " + std::to_string(used >> 20) + " MiB");
    const Frames written = framesOf(document);
    // A body drawn as plain text gets zeros here, so it may have no frames at all. For the rest
    // the limits are upper bounds and not equalities, as a cut body can leave out quotes and
    // tables.
    const Frames source = rendering.kind == MarkdownRendering::Kind::Rich
        ? framesOf(rendering.document)
        : Frames {};
    Fuzz::ensure(written.deepest <= source.deepest,
                 "a body's frames nest " + std::to_string(written.deepest)
                     + " deep where its quotes and tables nest " + std::to_string(source.deepest));
    Fuzz::ensure(written.count <= source.count,
                 "a body draws " + std::to_string(written.count) + " frames for "
                     + std::to_string(source.count) + " quotes and tables");

    // Drawn as a row shows it: its top, at its width.
    view.resize(width, std::min(height, 1200));
    // The height is held to 1200 px and the width is at most 1400, so the image takes no more than
    // 1400 * 1200 * 4 bytes, about 6.7 MB, however tall the body is.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        view.render(&painter);
    }

    // The whole of a cut body, asked for by its note's link.
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    // From here on the view shows the whole body, so the checks on the cut one must stay above.
    // The allowance in the next check is for a cut that saves less height than its note takes up.
    const int whole = view.heightForWidth(width);
    Fuzz::ensure(height <= whole + noteHeight,
                 "a cut body is " + std::to_string(height) + " px tall, the whole of it "
                     + std::to_string(whole) + " px");
    // Laid out a stretch at a time, the whole stands no shorter than its text laid out at once.
    if (view.tail()) {
        // The comparison document needs the same zero margin, base font and width as set here, or
        // the two heights would measure different things. Its height is a fraction and is rounded
        // down, so 812.6 asks for at least 812 px.
        QTextDocument laidOut;
        laidOut.setDocumentMargin(0);
        laidOut.setDefaultFont(kitFont(Tokens::typeBody));
        writeMarkdown(laidOut, view.rendering().document,
                      MarkdownTheme::of(look, ColorScheme::Light));
        laidOut.setTextWidth(width);
        const int laid = int(std::floor(laidOut.size().height()));
        Fuzz::ensure(whole >= laid,
                     "a whole body stands " + std::to_string(whole) + " px tall, laid out at once "
                         + std::to_string(laid) + " px");
    }
    // Its text found without writing a document is the text a document of it holds; all of it
    // selected, shown whole in stretches, copies what all of one document of it copies.
    if (rendering.kind == MarkdownRendering::Kind::Rich) {
        QTextDocument one;
        writeMarkdown(one, view.rendering().document, MarkdownTheme::of(look, ColorScheme::Light));
        // The document's text is compared as it stands, run breaks included. In the selection
        // check below they are taken out of the document's side, so what the view copies must not
        // contain them.
        Fuzz::ensure(markdownPlainText(view.rendering().document, {}).text == one.toPlainText(),
                     "a body's text found without writing it is not its document's");
        if (view.tail()) {
            QTextCursor all(&one);
            all.select(QTextCursor::Document);
            view.bodySelection().selectAll();
            Fuzz::ensure(view.bodySelection().text()
                             == all.selection().toPlainText().remove(QChar(markdownRunBreak)),
                         "a body shown whole copies other text than one document of it");
        }
    }
    const Frames wholeFrames = framesOf(*view.document());
    // The source's counts are the limit again, now with nothing cut: showing the rest of the body
    // must not add frames.
    Fuzz::ensure(wholeFrames.deepest <= source.deepest && wholeFrames.count <= source.count,
                 "a whole body's frames nest deeper or are more than its quotes and tables");
    // The height handed on is the whole body's, to match checkQuotes, which measures its flattened
    // bodies whole.
    checkQuotes(rendering, look, width, whole);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The checks build widgets and measure fonts, so a widget application must exist before the
    // first input runs.
    Fuzz::startApplication(Fuzz::App::Widgets);
    return 0;
}

// Read a small piece at a time, the body parses to the same blocks as at once; a row's rendering
// of it, kept to its first blocks, shows what the whole rendering shows.
void checkPieces(const QString &text, const MarkdownRendering &rendering, int width)
{
    const QString clamped = clampMarkdownNesting(text, MarkdownContentCache::maximumQuoteDepth,
                                                 MarkdownContentCache::maximumIndentWidth);
    // Both limits are set so high that neither ends the reading, which leaves the piece size as
    // the only difference from parseMarkdown. A size of 1 puts a boundary at every possible place;
    // 7 and 64 leave longer runs between them.
    constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();
    for (const qsizetype piece : {1, 7, 64}) {
        const MarkdownHead all = parseMarkdownHead(clamped, unbounded, unbounded, piece);
        if (!(all.blocks == parseMarkdown(clamped)))
            Fuzz::fail("read " + std::to_string(piece)
                       + " bytes at a time, the body parses to other blocks");
    }
    const MarkdownRendering head = MarkdownContentCache::renderHead(text);
    // Two things are asked: that the head compares equal to the full rendering, and that whole()
    // turns the head into the same document.
    if (!(head == rendering) || !(MarkdownContentCache::whole(head).document == rendering.document))
        Fuzz::fail("a row's rendering is not the body's");
    // Both views use one fixed look, as the question here is which blocks they were given;
    // checkLayout draws the look taken from the input.
    MessageBodyView fromHead(head, MarkdownTheme::Kind::Standard);
    MessageBodyView fromWhole(rendering, MarkdownTheme::Kind::Standard);
    if (fromHead.document()->toPlainText() != fromWhole.document()->toPlainText()
        || fromHead.heightForWidth(width) != fromWhole.heightForWidth(width))
        Fuzz::fail("a row shows other text from its first blocks than from all of them");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The order of these reads is part of the input format: changing it gives saved inputs another
    // meaning. The provider takes numbers from the end of the data, so the text is what stands at
    // its front.
    const int width = input.ConsumeIntegralInRange<int>(40, 1400);
    // The range has to match the looks there are: a number past the last one would be no valid
    // value, and a look added later is not drawn until the upper bound is raised.
    const auto look = static_cast<MarkdownTheme::Kind>(input.ConsumeIntegralInRange<int>(0, 2));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    // Bytes that are not valid UTF-8 become replacement characters, so any input gives a text. The
    // length is passed along, so a zero byte does not end it.
    const QString text = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    const MarkdownRendering rendering = MarkdownContentCache::render(text);
    checkTree(text, rendering);
    checkPieces(text, rendering, width);
    checkLayout(rendering, look, width);
    // The views are gone by now, but deletions they put off would otherwise wait in the event
    // queue and pile up from one input to the next.
    Fuzz::settleEvents();
    return 0;
}
