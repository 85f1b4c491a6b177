#include "markdown_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>
#include <mutex>

namespace {

struct ParserFree
{
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeFree
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};

QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

bool isExtension(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && qstrcmp(type, name) == 0;
}

QList<MarkdownInline> inlinesOf(cmark_node *parent);

MarkdownInline inlineOf(cmark_node *node)
{
    MarkdownInline out;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
        out.text = literalOf(node);
        break;
    case CMARK_NODE_CODE:
        out.kind = MarkdownInline::Kind::Code;
        out.text = literalOf(node);
        break;
    case CMARK_NODE_SOFTBREAK:
        out.kind = MarkdownInline::Kind::SoftBreak;
        break;
    case CMARK_NODE_LINEBREAK:
        out.kind = MarkdownInline::Kind::LineBreak;
        break;
    case CMARK_NODE_HTML_INLINE:
        out.kind = MarkdownInline::Kind::RawHtml;
        out.text = literalOf(node);
        break;
    case CMARK_NODE_EMPH:
        out.kind = MarkdownInline::Kind::Emphasis;
        out.children = inlinesOf(node);
        break;
    case CMARK_NODE_STRONG:
        out.kind = MarkdownInline::Kind::Strong;
        out.children = inlinesOf(node);
        break;
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE:
        out.kind = cmark_node_get_type(node) == CMARK_NODE_LINK ? MarkdownInline::Kind::Link
                                                                : MarkdownInline::Kind::Image;
        out.destination = QString::fromUtf8(cmark_node_get_url(node));
        out.children = inlinesOf(node);
        break;
    default:
        if (isExtension(node, "strikethrough")) {
            out.kind = MarkdownInline::Kind::Strikethrough;
            out.children = inlinesOf(node);
        } else {
            out.text = literalOf(node);
        }
        break;
    }
    return out;
}

QList<MarkdownInline> inlinesOf(cmark_node *parent)
{
    QList<MarkdownInline> out;
    for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
        out.append(inlineOf(child));
    return out;
}

MarkdownDocument blocksOf(cmark_node *parent);

MarkdownBlock listOf(cmark_node *node)
{
    MarkdownBlock out;
    out.kind = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST
        ? MarkdownBlock::Kind::OrderedList
        : MarkdownBlock::Kind::BulletList;
    out.start = cmark_node_get_list_start(node);
    for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
        MarkdownBlock::Item entry;
        entry.blocks = blocksOf(item);
        if (isExtension(item, "tasklist"))
            entry.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
        out.items.append(entry);
    }
    return out;
}

MarkdownBlock tableOf(cmark_node *node)
{
    MarkdownBlock out;
    out.kind = MarkdownBlock::Kind::Table;
    for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
        QList<QList<MarkdownInline>> cells;
        for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
            cells.append(inlinesOf(cell));
        out.rows.append(cells);
    }
    return out;
}

MarkdownBlock blockOf(cmark_node *node)
{
    MarkdownBlock out;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_HEADING:
        out.kind = MarkdownBlock::Kind::Heading;
        out.headingLevel = cmark_node_get_heading_level(node);
        out.inlines = inlinesOf(node);
        break;
    case CMARK_NODE_BLOCK_QUOTE:
        out.kind = MarkdownBlock::Kind::BlockQuote;
        out.children = blocksOf(node);
        break;
    case CMARK_NODE_LIST:
        return listOf(node);
    case CMARK_NODE_CODE_BLOCK:
        out.kind = MarkdownBlock::Kind::CodeBlock;
        out.literal = literalOf(node);
        out.info = QString::fromUtf8(cmark_node_get_fence_info(node));
        break;
    case CMARK_NODE_HTML_BLOCK:
        out.kind = MarkdownBlock::Kind::HtmlBlock;
        out.literal = literalOf(node);
        break;
    case CMARK_NODE_THEMATIC_BREAK:
        out.kind = MarkdownBlock::Kind::ThematicBreak;
        break;
    default:
        if (isExtension(node, "table"))
            return tableOf(node);
        out.inlines = inlinesOf(node);
        break;
    }
    return out;
}

MarkdownDocument blocksOf(cmark_node *parent)
{
    MarkdownDocument out;
    for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
        out.append(blockOf(child));
    return out;
}

void registerExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

void collectDepth(const MarkdownDocument &level, int depth, int &deepest)
{
    if (level.isEmpty())
        return;
    deepest = std::max(deepest, depth);
    MarkdownDocument next;
    for (const MarkdownBlock &block : level) {
        next.append(block.children);
        for (const MarkdownBlock::Item &item : block.items)
            next.append(item.blocks);
    }
    collectDepth(next, depth + 1, deepest);
}

} // namespace

bool MarkdownInline::operator==(const MarkdownInline &other) const
{
    return kind == other.kind && text == other.text && destination == other.destination
        && children == other.children;
}

bool MarkdownBlock::Item::operator==(const Item &other) const
{
    return checked == other.checked && blocks == other.blocks;
}

bool MarkdownBlock::operator==(const MarkdownBlock &other) const
{
    return kind == other.kind && headingLevel == other.headingLevel && start == other.start
        && literal == other.literal && info == other.info && inlines == other.inlines
        && children == other.children && items == other.items && rows == other.rows;
}

MarkdownDocument parseMarkdown(const QString &text)
{
    registerExtensions();
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!parser)
        return {};
    for (const char *name : {"autolink", "strikethrough", "tagfilter", "tasklist", "table"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
    if (!document)
        return {};
    return blocksOf(document.get());
}

int markdownBlockDepth(const MarkdownDocument &document)
{
    int deepest = 0;
    collectDepth(document, 1, deepest);
    return deepest;
}
