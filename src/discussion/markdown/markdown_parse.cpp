#include "markdown_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

// Container levels kept as structure; what nests deeper is kept as plain text. Deeper than
// anything written for people, and it keeps hostile input off the stack of every reader of the
// document (views, copies, comparisons and destruction all walk it by recursion).
constexpr int deepestBlockLevel = 32;
constexpr int deepestInlineLevel = 32;
// The most lines a piece of a body is read in (`parseMarkdownHead`).
constexpr qsizetype pieceLines = 128;

// The text of an inline subtree with its markup dropped, read without recursion.
QString flatTextOf(cmark_node *node)
{
    QString out;
    cmark_iter *iter = cmark_iter_new(node);
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *current = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += u'\n';
            break;
        default:
            out += literalOf(current);
            break;
        }
    }
    cmark_iter_free(iter);
    return out;
}

// The inline itself; its children are filled by the caller.
MarkdownInline inlineShell(cmark_node *node, bool &hasChildren)
{
    MarkdownInline out;
    hasChildren = false;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
        out.editText() = literalOf(node);
        break;
    case CMARK_NODE_CODE:
        out.kind = MarkdownInline::Kind::Code;
        out.editText() = literalOf(node);
        break;
    case CMARK_NODE_SOFTBREAK:
        out.kind = MarkdownInline::Kind::SoftBreak;
        break;
    case CMARK_NODE_LINEBREAK:
        out.kind = MarkdownInline::Kind::LineBreak;
        break;
    case CMARK_NODE_HTML_INLINE:
        out.kind = MarkdownInline::Kind::RawHtml;
        out.editText() = literalOf(node);
        break;
    case CMARK_NODE_EMPH:
        out.kind = MarkdownInline::Kind::Emphasis;
        hasChildren = true;
        break;
    case CMARK_NODE_STRONG:
        out.kind = MarkdownInline::Kind::Strong;
        hasChildren = true;
        break;
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE:
        out.kind = cmark_node_get_type(node) == CMARK_NODE_LINK ? MarkdownInline::Kind::Link
                                                                : MarkdownInline::Kind::Image;
        out.target.edit() = {.destination = QString::fromUtf8(cmark_node_get_url(node)),
                             .title = QString::fromUtf8(cmark_node_get_title(node))};
        hasChildren = true;
        break;
    default:
        if (isExtension(node, "strikethrough")) {
            out.kind = MarkdownInline::Kind::Strikethrough;
            hasChildren = true;
        } else {
            out.editText() = literalOf(node);
        }
        break;
    }
    return out;
}

// How many children a node has: each list is made as long as it will be, so a long body's lists
// neither grow through copies of themselves nor keep room they never fill.
qsizetype childCount(cmark_node *parent)
{
    qsizetype count = 0;
    for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
        ++count;
    return count;
}

// The children of `parent` into `target`, depth first with an explicit stack. A list is only
// appended to while its own frame is on top, so the addresses the stack holds stay valid.
QList<MarkdownInline> inlinesOf(cmark_node *parent)
{
    struct Frame
    {
        cmark_node *next;
        QList<MarkdownInline> *target;
        int level;
    };
    QList<MarkdownInline> out;
    out.reserve(childCount(parent));
    std::vector<Frame> stack {{cmark_node_first_child(parent), &out, 1}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        cmark_node *node = frame.next;
        if (!node) {
            stack.pop_back();
            continue;
        }
        frame.next = cmark_node_next(node);
        QList<MarkdownInline> *target = frame.target;
        const int level = frame.level;
        bool hasChildren = false;
        target->append(inlineShell(node, hasChildren));
        if (!hasChildren)
            continue;
        if (level >= deepestInlineLevel) {
            // Too deep to keep its markup: the rest is its text.
            target->last() = MarkdownInline::ofText(flatTextOf(node));
            continue;
        }
        QList<MarkdownInline> &children = target->last().editChildren();
        children.reserve(childCount(node));
        stack.push_back({cmark_node_first_child(node), &children, level + 1});
    }
    return out;
}

MarkdownBlock tableOf(cmark_node *node)
{
    MarkdownBlock out;
    out.kind = MarkdownBlock::Kind::Table;
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
    const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
    QList<MarkdownBlock::Alignment> &aligned = out.rare.edit().alignments;
    aligned.reserve(columns);
    for (uint16_t column = 0; column < columns; ++column) {
        switch (alignments ? alignments[column] : 0) {
        case 'l':
            aligned.append(MarkdownBlock::Alignment::Left);
            break;
        case 'c':
            aligned.append(MarkdownBlock::Alignment::Center);
            break;
        case 'r':
            aligned.append(MarkdownBlock::Alignment::Right);
            break;
        default:
            aligned.append(MarkdownBlock::Alignment::None);
            break;
        }
    }
    MarkdownBlock::Rows &rows = out.editRows();
    rows.reserve(childCount(node));
    for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
        QList<QList<MarkdownInline>> cells;
        cells.reserve(childCount(row));
        for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
            cells.append(inlinesOf(cell));
        rows.append(cells);
    }
    return out;
}

// The block itself; the blocks of a quote or of a list's items are filled by the caller.
MarkdownBlock blockShell(cmark_node *node)
{
    MarkdownBlock out;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_HEADING:
        out.kind = MarkdownBlock::Kind::Heading;
        out.headingLevel = static_cast<qint8>(cmark_node_get_heading_level(node));
        out.editInlines() = inlinesOf(node);
        break;
    case CMARK_NODE_BLOCK_QUOTE:
        out.kind = MarkdownBlock::Kind::BlockQuote;
        break;
    case CMARK_NODE_LIST:
        out.kind = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST
            ? MarkdownBlock::Kind::OrderedList
            : MarkdownBlock::Kind::BulletList;
        out.start = cmark_node_get_list_start(node);
        out.tight = cmark_node_get_list_tight(node);
        out.editItems().reserve(childCount(node));
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
            MarkdownBlock::Item entry;
            if (isExtension(item, "tasklist"))
                entry.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
            out.editItems().append(entry);
        }
        break;
    case CMARK_NODE_CODE_BLOCK:
        out.kind = MarkdownBlock::Kind::CodeBlock;
        out.rare.edit().literal = literalOf(node);
        out.rare.edit().info = QString::fromUtf8(cmark_node_get_fence_info(node));
        break;
    case CMARK_NODE_HTML_BLOCK:
        out.kind = MarkdownBlock::Kind::HtmlBlock;
        out.rare.edit().literal = literalOf(node);
        break;
    case CMARK_NODE_THEMATIC_BREAK:
        out.kind = MarkdownBlock::Kind::ThematicBreak;
        break;
    default:
        if (isExtension(node, "table"))
            return tableOf(node);
        out.editInlines() = inlinesOf(node);
        break;
    }
    return out;
}

bool holdsBlocks(cmark_node *node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST;
}

QList<QByteArrayView> linesOf(QByteArrayView source)
{
    QList<QByteArrayView> lines;
    qsizetype from = 0;
    for (qsizetype end = source.indexOf('\n'); end >= 0; end = source.indexOf('\n', from)) {
        lines.append(source.sliced(from, end - from));
        from = end + 1;
    }
    lines.append(source.sliced(from));
    return lines;
}

// The source of a block from where it starts to the end of its last line, markers and all.
QString sourceOf(const QList<QByteArrayView> &lines, cmark_node *node)
{
    const int first = cmark_node_get_start_line(node);
    const int last = std::min<int>(cmark_node_get_end_line(node), int(lines.size()));
    if (first < 1 || first > last)
        return {};
    QByteArray out;
    for (int line = first; line <= last; ++line) {
        QByteArrayView text = lines.at(line - 1);
        if (line == first)
            text = text.sliced(
                std::clamp<qsizetype>(cmark_node_get_start_column(node) - 1, 0, text.size()));
        if (line != first)
            out += '\n';
        out += text;
    }
    return QString::fromUtf8(out);
}

// The document's blocks, depth first with an explicit stack (see `inlinesOf`).
MarkdownDocument blocksOf(cmark_node *root, QByteArrayView source)
{
    struct Frame
    {
        cmark_node *next;
        MarkdownDocument *target;
        int level;
        // The block last taken here, freed once it is taken in full.
        cmark_node *taken = nullptr;
    };
    QList<QByteArrayView> lines;
    MarkdownDocument out;
    out.reserve(childCount(root));
    std::vector<Frame> stack {{cmark_node_first_child(root), &out, 1}};
    // A block taken in full is freed at once, at every level (a body may be one quote): the
    // parser's tree and the document are never both whole.
    while (!stack.empty()) {
        Frame &frame = stack.back();
        cmark_node *node = frame.next;
        if (frame.taken) {
            cmark_node_free(frame.taken);
            frame.taken = nullptr;
        }
        if (!node) {
            stack.pop_back();
            continue;
        }
        frame.next = cmark_node_next(node);
        frame.taken = node;
        MarkdownDocument *target = frame.target;
        const int level = frame.level;
        if (holdsBlocks(node) && level >= deepestBlockLevel) {
            // Too deep to keep as structure: the rest is its source as plain text.
            if (lines.isEmpty())
                lines = linesOf(source);
            target->append(
                MarkdownBlock::ofInlines({MarkdownInline::ofText(sourceOf(lines, node))}));
            continue;
        }
        target->append(blockShell(node));
        MarkdownBlock &block = target->last();
        if (block.kind == MarkdownBlock::Kind::BlockQuote) {
            MarkdownDocument &children = block.editChildren();
            children.reserve(childCount(node));
            stack.push_back({cmark_node_first_child(node), &children, level + 1});
        } else if (!block.items().isEmpty()) {
            // Items are walked first to last: the last pushed is the first taken.
            QList<MarkdownBlock::Item> &items = block.editItems();
            cmark_node *item = cmark_node_last_child(node);
            for (qsizetype i = items.size() - 1; i >= 0 && item;
                 --i, item = cmark_node_previous(item)) {
                items[i].blocks.reserve(childCount(item));
                stack.push_back({cmark_node_first_child(item), &items[i].blocks, level + 1});
            }
        }
    }
    return out;
}

void registerExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

std::unique_ptr<cmark_node, NodeFree> treeOf(QByteArrayView utf8)
{
    registerExtensions();
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!parser)
        return {};
    for (const char *name : {"autolink", "strikethrough", "tagfilter", "tasklist", "table"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    return std::unique_ptr<cmark_node, NodeFree>(cmark_parser_finish(parser.get()));
}

// Where the 1-based `line` of `text` starts, its lines ended as the parser ends them.
qsizetype lineStart(QByteArrayView text, int line)
{
    qsizetype at = 0;
    for (int seen = 1; seen < line && at < text.size(); ++at) {
        if (text[at] == '\n'
            || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            ++seen;
    }
    return at;
}

// The header and delimiter rows of a table whose header row is the 1-based `line` of `source`, as
// a table of their own; empty when they do not read as one. A header row that was the last of a
// paragraph's lines may be indented as no block's first line may be, or start as a block does
// that cannot break a paragraph (an ordered list from other than 1).
QByteArray tableHeadOf(QByteArrayView source, int line)
{
    const qsizetype from = lineStart(source, line);
    QByteArray head = source.sliced(from, lineStart(source, line + 2) - from).toByteArray();
    qsizetype indent = 0;
    while (indent < head.size() && (head[indent] == ' ' || head[indent] == '\t'))
        ++indent;
    head.remove(0, indent);
    const std::unique_ptr<cmark_node, NodeFree> tree = treeOf(head);
    cmark_node *table = tree ? cmark_node_first_child(tree.get()) : nullptr;
    if (!table || cmark_node_next(table) || !isExtension(table, "table"))
        return {};
    return head;
}

int blocksDepth(const MarkdownBlock *first, qsizetype count);

// The parser keeps the cells of a table's row in a list it walks to its end for each cell it adds,
// and reads each row twice: a row costs it the square of its cells. The rows of a wider table
// going on are read this many columns at a time.
constexpr qsizetype sliceColumns = 16;

// Where the pipes of `line` are, when it is a table's row the parser cuts at each of its pipes
// into the cells between them: it starts and ends with one (so it starts no other block) and holds
// no backslash (no pipe is escaped), carriage return or NUL. Empty when it is not one.
QList<qsizetype> plainRowPipes(QByteArrayView line)
{
    QList<qsizetype> pipes;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return pipes;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\\' || c == '\r' || c == '\0')
            return {};
        if (c == '|')
            pipes.append(at);
    }
    return pipes;
}

// A piece of a wide table alone: its header and delimiter rows then rows, each cut at every pipe
// into as many cells as its header (`plainRowPipes`), the last ended by a line break or not.
struct WideRows
{
    QList<QByteArrayView> lines;
    QList<QList<qsizetype>> pipes;
    bool ended = false;

    qsizetype columns() const { return pipes.first().size() - 1; }
    // Where line `line` starts in the piece.
    qsizetype startOf(const QByteArrayView source, qsizetype line) const
    {
        return lines.at(line).data() - source.data();
    }
    // The text of a cell, between its pipes.
    QByteArrayView cell(qsizetype line, qsizetype column) const
    {
        const QList<qsizetype> &at = pipes.at(line);
        return lines.at(line).sliced(at.at(column) + 1, at.at(column + 1) - at.at(column) - 1);
    }
};

std::optional<WideRows> wideRowsOf(QByteArrayView source)
{
    const qsizetype firstEnd = source.indexOf('\n');
    if (plainRowPipes(source.first(firstEnd < 0 ? source.size() : firstEnd)).size()
        <= sliceColumns + 1)
        return std::nullopt;
    WideRows rows {.lines = linesOf(source), .ended = source.endsWith('\n')};
    if (rows.ended)
        rows.lines.removeLast();
    if (rows.lines.size() < 3)
        return std::nullopt;
    rows.pipes.reserve(rows.lines.size());
    for (const QByteArrayView line : rows.lines) {
        rows.pipes.append(plainRowPipes(line));
        if (rows.pipes.last().size() != rows.pipes.first().size())
            return std::nullopt;
    }
    return rows;
}

// The table `root` holds alone, of `columns` and `rows` rows; nullptr when it holds another.
cmark_node *tableIn(cmark_node *root, qsizetype columns, qsizetype rows)
{
    cmark_node *table = root ? cmark_node_first_child(root) : nullptr;
    return table && !cmark_node_next(table) && isExtension(table, "table")
            && cmark_gfm_extensions_get_table_columns(table) == columns && childCount(table) == rows
        ? table
        : nullptr;
}

// The header and delimiter rows of `rows` read at their whole width: the table, its columns and
// alignments. None when they do not read as the table's head.
std::unique_ptr<cmark_node, NodeFree> wideHeadOf(const WideRows &rows, QByteArrayView source)
{
    std::unique_ptr<cmark_node, NodeFree> tree = treeOf(source.first(rows.startOf(source, 2)));
    cmark_node *table = tableIn(tree.get(), rows.columns(), 1);
    if (!table || childCount(cmark_node_first_child(table)) != rows.columns())
        return {};
    return tree;
}

// The tree the parser reads `rows` (of `source`) to: their head at its whole width (`wideHeadOf`),
// the rows a slice of columns at a time, each slice's cells moved into the rows of the first. A
// cell's inlines are read from its own text alone, so the tree is the one the whole piece reads
// to. None where a slice does not read as the table's.
std::unique_ptr<cmark_node, NodeFree> tableSlicesOf(const WideRows &rows, QByteArrayView source)
{
    const qsizetype columns = rows.columns();
    std::unique_ptr<cmark_node, NodeFree> tree = wideHeadOf(rows, source);
    cmark_node *table = tree ? cmark_node_first_child(tree.get()) : nullptr;
    if (!table)
        return {};
    QByteArray text;
    for (qsizetype from = 0; from < columns; from += sliceColumns) {
        const qsizetype to = std::min(columns, from + sliceColumns);
        text.clear();
        for (qsizetype line = 0; line < rows.lines.size(); ++line) {
            const QList<qsizetype> &at = rows.pipes.at(line);
            text += rows.lines.at(line).sliced(at.at(from), at.at(to) - at.at(from) + 1);
            if (rows.ended || line + 1 < rows.lines.size())
                text += '\n';
        }
        const std::unique_ptr<cmark_node, NodeFree> slice = treeOf(text);
        cmark_node *sliced = tableIn(slice.get(), to - from, rows.lines.size() - 1);
        if (!sliced)
            return {};
        cmark_node *row = cmark_node_next(cmark_node_first_child(sliced));
        cmark_node *into = cmark_node_next(cmark_node_first_child(table));
        while (row) {
            cmark_node *next = cmark_node_next(row);
            if (childCount(row) != to - from)
                return {};
            if (from == 0) {
                cmark_node_unlink(row);
                if (!cmark_node_append_child(table, row)) {
                    cmark_node_free(row);
                    return {};
                }
            } else {
                if (!into)
                    return {};
                while (cmark_node *cell = cmark_node_first_child(row)) {
                    cmark_node_unlink(cell);
                    if (!cmark_node_append_child(into, cell)) {
                        cmark_node_free(cell);
                        return {};
                    }
                }
                into = cmark_node_next(into);
            }
            row = next;
        }
    }
    return tree;
}

// A cell's text without the spaces around it, as the parser keeps it.
QByteArrayView trimmedCell(QByteArrayView cell)
{
    while (!cell.isEmpty() && cell.front() == ' ')
        cell = cell.sliced(1);
    while (!cell.isEmpty() && cell.back() == ' ')
        cell.chop(1);
    return cell;
}

// Whether the parser reads a cell's text as one run of text, or none when it is empty: it holds
// no character an inline may start at, the syntax extensions' among them, and no space but the
// plain one.
bool isPlainCell(QByteArrayView cell)
{
    static constexpr QByteArrayView punctuation(" \"#$%'()+,-./;=?^{}");
    return std::all_of(cell.begin(), cell.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || ((std::isalnum(byte) != 0) && byte != 'w' && byte != 'W')
            || punctuation.contains(c);
    });
}

// The rows below the head of `rows` up to `end` as the parser reads them, where every cell of
// them is plain (`isPlainCell`); none where one is not.
std::optional<MarkdownBlock::Rows> plainRowsOf(const WideRows &rows, qsizetype end)
{
    for (qsizetype line = 2; line < end; ++line) {
        for (qsizetype column = 0; column < rows.columns(); ++column) {
            if (!isPlainCell(rows.cell(line, column)))
                return std::nullopt;
        }
    }
    MarkdownBlock::Rows out;
    out.reserve(end - 2);
    for (qsizetype line = 2; line < end; ++line) {
        QList<QList<MarkdownInline>> cells;
        cells.reserve(rows.columns());
        for (qsizetype column = 0; column < rows.columns(); ++column) {
            const QByteArrayView text = trimmedCell(rows.cell(line, column));
            cells.append(text.isEmpty() ? QList<MarkdownInline> {}
                                        : QList<MarkdownInline> {
                                            MarkdownInline::ofText(QString::fromUtf8(text))});
        }
        out.append(std::move(cells));
    }
    return out;
}

qsizetype charactersOf(const QList<MarkdownInline> &parts)
{
    qsizetype characters = 0;
    for (const MarkdownInline &part : parts)
        characters += part.text().size() + charactersOf(part.children());
    return characters;
}

// The parser gives some blocks it makes out of others none of their lines: the paragraph over a
// table's header row keeps none, the table starting where the paragraph did. The two are one
// block to a piece's end, since a line past it can make the last of a paragraph's lines a header
// row.
bool hasNoLines(cmark_node *node)
{
    return node && cmark_node_get_start_line(node) == 0;
}

// The first line of `node` when it starts below the end of the node before it; 0 when it has none
// or shares a line with it.
int startAfter(cmark_node *node)
{
    cmark_node *before = node ? cmark_node_previous(node) : nullptr;
    while (hasNoLines(before))
        before = cmark_node_previous(before);
    if (!before)
        return 0;
    // The parser gives some blocks it makes out of others no end of their own.
    const int line = cmark_node_get_start_line(node);
    return line > cmark_node_get_start_line(before) && line > cmark_node_get_end_line(before) ? line
                                                                                              : 0;
}

// Frees `node` and the blocks without lines before it, which start where it does.
void freeFrom(cmark_node *node)
{
    while (hasNoLines(cmark_node_previous(node)))
        cmark_node_free(cmark_node_previous(node));
    cmark_node_free(node);
}

qsizetype itemCharacters(const MarkdownBlock::Item &item)
{
    qsizetype characters = 1;
    for (const MarkdownBlock &block : item.blocks)
        characters += markdownCharacters(block);
    return characters;
}

qsizetype itemParts(const MarkdownBlock::Item &item)
{
    qsizetype parts = 1;
    for (const MarkdownBlock &block : item.blocks)
        parts += markdownParts(block);
    return parts;
}

bool isInlineContainer(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE:
        return true;
    default:
        return isExtension(node, "strikethrough");
    }
}

qsizetype textSizeOf(const char *utf8)
{
    if (!utf8)
        return 0;
    for (const char *at = utf8; *at; ++at) {
        if (static_cast<unsigned char>(*at) >= 0x80)
            return QString::fromUtf8(utf8).size();
    }
    return qsizetype(qstrlen(utf8));
}

// What `charactersOf(inlinesOf(parent))` counts, without making the inlines.
qsizetype inlineCharactersOf(cmark_node *parent)
{
    qsizetype characters = 0;
    int level = 0; // the containers entered below `parent`
    cmark_iter *iter = cmark_iter_new(parent);
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (node == parent)
            continue;
        const bool container = isInlineContainer(node);
        if (event == CMARK_EVENT_EXIT) {
            level -= container ? 1 : 0;
            continue;
        }
        const cmark_node_type type = cmark_node_get_type(node);
        if (!container) {
            if (type != CMARK_NODE_SOFTBREAK && type != CMARK_NODE_LINEBREAK)
                characters += textSizeOf(cmark_node_get_literal(node));
            if (cmark_node_first_child(node))
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            continue;
        }
        if (level + 1 >= deepestInlineLevel) {
            characters += flatTextOf(node).size();
            // The reset steps past its exit.
            cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            continue;
        }
        level += 1;
    }
    cmark_iter_free(iter);
    return characters;
}

// What `markdownCharacters(tableOf(table))` counts, without making the table; less the table
// itself and its header row for the rest of a table going on.
qsizetype tableCharactersOf(cmark_node *table, bool rest)
{
    qsizetype characters = rest ? 0 : 1;
    cmark_node *row = cmark_node_first_child(table);
    if (rest && row)
        row = cmark_node_next(row);
    for (; row; row = cmark_node_next(row)) {
        characters += 1;
        for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
            characters += 1 + inlineCharactersOf(cell);
    }
    return characters;
}

// An item's first line up to where its blocks start, and the same with its marker blanked (the
// indent its later lines stand under); none where that line holds a tab or does not reach them.
struct ItemMarker
{
    QByteArray marker;
    QByteArray indent;
};

std::optional<ItemMarker> itemMarkerOf(QByteArrayView source, cmark_node *item, cmark_node *first)
{
    const qsizetype itemStart = lineStart(source, cmark_node_get_start_line(item));
    const qsizetype width = cmark_node_get_start_column(first) - 1;
    const qsizetype markerColumn = cmark_node_get_start_column(item) - 1;
    if (width <= markerColumn || itemStart + width > source.size())
        return std::nullopt;
    const QByteArrayView written = source.sliced(itemStart, width);
    if (written.contains('\t') || written.contains('\n') || written.contains('\r'))
        return std::nullopt;
    ItemMarker read {written.toByteArray(), written.toByteArray()};
    for (qsizetype i = markerColumn; i < read.indent.size(); ++i)
        read.indent[i] = ' ';
    return read;
}

// Where in `source` the last block of `item` (the last of its list, starting the piece) starts past
// the item's indent, when the rest may be read afresh as an item of its own: under `marker`, the
// item's first line up to where its blocks start, the block starts where it started. 0 when not.
qsizetype itemGoesOnAt(QByteArrayView source, cmark_node *item, QByteArray &marker)
{
    cmark_node *first = item ? cmark_node_first_child(item) : nullptr;
    cmark_node *last = item ? cmark_node_last_child(item) : nullptr;
    const int line = startAfter(last);
    // Only a leaf reads after a marker as among an item's later blocks: a rule, a list, a check box
    // or a table there is read otherwise.
    if (!first || line == 0 || cmark_node_get_start_line(first) != cmark_node_get_start_line(item)
        || isExtension(item, "tasklist"))
        return 0;
    switch (cmark_node_get_type(last)) {
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_HTML_BLOCK:
        break;
    default:
        return 0;
    }
    const std::optional<ItemMarker> written = itemMarkerOf(source, item, first);
    if (!written)
        return 0;
    // The line of the block holds what the marker line holds, the marker blanked.
    const QByteArray &indent = written->indent;
    const qsizetype at = lineStart(source, line);
    const QByteArrayView rest = source.sliced(at);
    if (!rest.startsWith(indent) || rest.size() == indent.size()
        || QByteArrayView(" \t\r\n[").contains(rest[indent.size()]))
        return 0;
    marker = written->marker;
    return at + indent.size();
}

// The 1-based line of `source` at which a long paragraph (the last block of its piece, under
// `depth` quote markers) may go on in the next piece, its last line read there afresh as a
// paragraph's first; 0 when not. Only a paragraph of plain text and line breaks may: a delimiter,
// a bracket, a backtick or an angle bracket could pair with one past the piece. Its last line
// starts with a letter past its markers, as no other block does. The inlines of the last line are
// freed, with the break before it, which the next piece's paragraph goes on after.
int paragraphGoesOnAt(QByteArrayView source, cmark_node *paragraph, int depth,
                      QByteArrayView indent = {})
{
    if (cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH
        || cmark_node_get_start_line(paragraph) == 0)
        return 0;
    cmark_node *join = nullptr;
    for (cmark_node *node = cmark_node_first_child(paragraph); node; node = cmark_node_next(node)) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_SOFTBREAK:
            join = node;
            continue;
        case CMARK_NODE_LINEBREAK:
            join = nullptr;
            continue;
        case CMARK_NODE_TEXT:
            break;
        default:
            return 0;
        }
        const char *literal = cmark_node_get_literal(node);
        if (!literal)
            return 0;
        for (const char *at = literal; *at; ++at) {
            if (QByteArrayView("*_~`[]<>!\\&").contains(*at))
                return 0;
        }
    }
    if (!join || !cmark_node_next(join))
        return 0;
    const int line = cmark_node_get_end_line(paragraph);
    if (line <= cmark_node_get_start_line(paragraph))
        return 0;
    const qsizetype from = lineStart(source, line);
    QByteArrayView rest = source.sliced(from);
    for (int marker = 0; marker < depth; ++marker) {
        qsizetype at = 0;
        while (at < 3 && at < rest.size() && rest[at] == ' ')
            ++at;
        if (at == rest.size() || rest[at] != '>')
            return 0;
        ++at;
        if (at < rest.size() && rest[at] == ' ')
            ++at;
        rest = rest.sliced(at);
    }
    qsizetype at = 0;
    if (!indent.isEmpty()) {
        // A list item's line, read on under a copy of its marker: its text starts where the
        // item's does.
        if (!rest.startsWith(indent))
            return 0;
        at = indent.size();
    } else {
        while (at < 3 && at < rest.size() && rest[at] == ' ')
            ++at;
    }
    const auto first = at < rest.size() ? static_cast<unsigned char>(rest[at]) : 0;
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 0x80))
        return 0;
    while (cmark_node *after = cmark_node_next(join))
        cmark_node_free(after);
    cmark_node_free(join);
    return line;
}

// Where in `source` the last line of the paragraph ending `item` (the last of its list, starting
// the piece) starts past the item's indent, when the paragraph may go on there under `marker`, the
// item's first line up to where its blocks start (`paragraphGoesOnAt`). 0 when not.
qsizetype itemParagraphGoesOnAt(QByteArrayView source, cmark_node *item, QByteArray &marker)
{
    cmark_node *first = item ? cmark_node_first_child(item) : nullptr;
    cmark_node *last = item ? cmark_node_last_child(item) : nullptr;
    if (!first || cmark_node_get_type(last) != CMARK_NODE_PARAGRAPH
        || cmark_node_get_start_line(first) != cmark_node_get_start_line(item)
        || isExtension(item, "tasklist"))
        return 0;
    const std::optional<ItemMarker> written = itemMarkerOf(source, item, first);
    if (!written)
        return 0;
    const QByteArray &indent = written->indent;
    const int line = paragraphGoesOnAt(source, last, 0, indent);
    if (line == 0)
        return 0;
    marker = written->marker;
    return lineStart(source, line) + indent.size();
}

// Keeps a body's blocks, read a piece at a time, until they hold enough, and counts the rest. A
// block going on past a piece is held open with the blocks it is in: a list's items, a table's
// rows and a quote's blocks are kept or counted as they come (the last of a quote's blocks may go
// on in turn), and a list is loose when any of its pieces is.
class HeadReader
{
public:
    HeadReader(qsizetype characters, qsizetype parts)
        : m_characters(characters)
        , m_parts(parts)
    { }

    // `openLevels`: how many levels of the last block go on in the next piece (0: none; 1: the
    // block itself; more: a quote, its last block and so on). A table going on is read there under
    // a copy of its header row, which is dropped here. `itemGoesOn`: the last item of the
    // deepest list going on goes on itself, read there as an item of its own; `itemParagraph`: at
    // the last line of its last paragraph.
    void take(MarkdownDocument blocks, int openLevels, bool itemGoesOn = false,
              bool itemParagraph = false)
    {
        qsizetype first = 0;
        if (!m_open.empty() && !blocks.isEmpty() && goesOnAs(0, blocks.first())) {
            goOn(0, std::move(blocks.first()), blocks.size() == 1 ? openLevels : 0);
            first = 1;
        } else if (m_counting && !blocks.isEmpty()) {
            // The rest of a table only counted, less the copy of its header row.
            const MarkdownBlock &table = blocks.first();
            count(markdownCharacters(table) - 1
                      - (table.rows().isEmpty() ? 0 : rowCharacters(table.rows().first())),
                  true);
            first = 1;
        }
        m_counting = false;
        for (qsizetype i = first; i < blocks.size(); ++i) {
            closeFrom(0);
            if (openLevels > 0 && i == blocks.size() - 1)
                open(0, std::move(blocks[i]), openLevels);
            else
                keep(0, std::move(blocks[i]));
        }
        if (openLevels == 0)
            closeFrom(0);
        if (itemGoesOn && !m_open.empty()) {
            m_open.back().itemGoesOn = true;
            m_open.back().itemParagraph = itemParagraph;
        }
    }

    // Whether a block still to come may be kept.
    bool keepsMore() const { return room(); }

    // A top-level table only counted, `goingOn` that of the open one; `goesOn` when it goes on
    // past its piece.
    void count(qsizetype characters, bool goingOn, bool goesOn = false)
    {
        if (!goingOn)
            closeFrom(0);
        m_out.whole = false;
        m_out.restCharacters += characters;
        m_out.depth = std::max(m_out.depth, 1);
        m_counting = goesOn && m_open.empty();
    }

    MarkdownHead finish()
    {
        closeFrom(0);
        return std::move(m_out);
    }

private:
    // A block going on, without the blocks, items or rows past those kept; `kept` when it is
    // kept itself.
    struct Open
    {
        MarkdownBlock block;
        bool kept = false;
        // A list's: its last item is kept; it goes on in the next piece.
        bool lastItemKept = false;
        bool itemGoesOn = false;
        bool itemParagraph = false;
        // The last block of its last item is kept.
        bool lastBlockKept = false;
        // A paragraph's: it goes on at its last line.
        bool paragraph = false;
    };

    bool room() const { return m_out.whole && m_keptParts < m_parts && m_kept < m_characters; }

    // Whether a block at `level` (0 at the top) may be kept: its parent is.
    bool parentKept(std::size_t level) const { return level == 0 || m_open.at(level - 1).kept; }

    MarkdownDocument &parentBlocks(std::size_t level)
    {
        return level == 0 ? m_out.blocks : m_open.at(level - 1).block.editChildren();
    }

    void keep(std::size_t level, MarkdownBlock block)
    {
        m_out.depth = std::max(m_out.depth, int(level) + blocksDepth(&block, 1));
        const qsizetype size = markdownCharacters(block);
        if (parentKept(level) && room()) {
            m_kept += size;
            m_keptParts += markdownParts(block);
            parentBlocks(level).append(std::move(block));
        } else {
            m_out.whole = false;
            m_out.restCharacters += size;
        }
    }

    // `block` goes on at `level` for `openLevels` levels.
    void open(std::size_t level, MarkdownBlock block, int openLevels)
    {
        closeFrom(level);
        QList<MarkdownBlock::Item> items = block.items().isEmpty()
            ? QList<MarkdownBlock::Item>()
            : std::exchange(block.editItems(), {});
        MarkdownBlock::Rows rows
            = block.rows().isEmpty() ? MarkdownBlock::Rows() : std::exchange(block.editRows(), {});
        MarkdownDocument children = block.children().isEmpty()
            ? MarkdownDocument()
            : std::exchange(block.editChildren(), {});
        QList<MarkdownInline> inlines = block.inlines().isEmpty()
            ? QList<MarkdownInline>()
            : std::exchange(block.editInlines(), {});
        const bool kept = parentKept(level) && room();
        const bool paragraph = block.kind == MarkdownBlock::Kind::Paragraph;
        m_open.push_back({.block = std::move(block), .kept = kept, .paragraph = paragraph});
        if (kept) {
            m_kept += 1;
            m_keptParts += 1;
        } else {
            m_out.whole = false;
            m_out.restCharacters += 1;
        }
        m_out.depth = std::max(m_out.depth, int(level) + 1);
        addItems(level, std::move(items));
        addRows(level, std::move(rows));
        addChildren(level, std::move(children), 0, openLevels);
        addInlines(level, std::move(inlines));
    }

    // Whether `next`, the first block of a piece at `level`, is the block open there read on: a
    // paragraph going on may end as a heading, or end where a table takes its last line.
    bool goesOnAs(std::size_t level, const MarkdownBlock &next) const
    {
        const Open &open = m_open.at(level);
        return open.paragraph ? goesOnAsParagraph(next) : next.kind == open.block.kind;
    }

    static bool goesOnAsParagraph(const MarkdownBlock &next)
    {
        return (next.kind == MarkdownBlock::Kind::Paragraph
                || next.kind == MarkdownBlock::Kind::Heading)
            && !next.inlines().isEmpty();
    }

    // The paragraph ending the last item of the list open at `level` read on as `next`.
    void addItemInlines(std::size_t level, MarkdownBlock next)
    {
        Open &open = m_open.at(level);
        MarkdownBlock *paragraph
            = open.lastItemKept && open.lastBlockKept && !open.block.items().last().blocks.isEmpty()
            ? &open.block.editItems().last().blocks.last()
            : nullptr;
        if (paragraph) {
            paragraph->kind = next.kind;
            paragraph->headingLevel = next.headingLevel;
        }
        QList<MarkdownInline> &inlines = next.editInlines();
        inlines.prepend(MarkdownInline(MarkdownInline::Kind::SoftBreak));
        for (MarkdownInline &part : inlines) {
            const qsizetype size = part.text().size() + charactersOf(part.children());
            if (paragraph && room()) {
                m_kept += size;
                paragraph->editInlines().append(std::move(part));
            } else {
                m_out.whole = false;
                m_out.restCharacters += size;
            }
        }
    }

    // More inlines of the paragraph open at `level`, kept while there is room.
    void addInlines(std::size_t level, QList<MarkdownInline> inlines)
    {
        Open &open = m_open.at(level);
        for (MarkdownInline &part : inlines) {
            const qsizetype size = part.text().size() + charactersOf(part.children());
            if (open.kept && room()) {
                m_kept += size;
                open.block.editInlines().append(std::move(part));
            } else {
                m_out.whole = false;
                m_out.restCharacters += size;
            }
        }
    }

    // `next` is the block open at `level` read on in a new piece, where it goes on for
    // `openLevels` levels.
    void goOn(std::size_t level, MarkdownBlock next, int openLevels)
    {
        MarkdownBlock &block = m_open.at(level).block;
        if (m_open.at(level).paragraph) {
            // Its last line underlined, the whole paragraph is a heading.
            block.kind = next.kind;
            block.headingLevel = next.headingLevel;
            addInlines(level, {MarkdownInline(MarkdownInline::Kind::SoftBreak)});
            if (!next.inlines().isEmpty())
                addInlines(level, std::move(next.editInlines()));
            return;
        }
        block.tight = block.tight && next.tight;
        const bool itemParagraph = std::exchange(m_open.at(level).itemParagraph, false);
        if (std::exchange(m_open.at(level).itemGoesOn, false) && !next.items().isEmpty()) {
            MarkdownDocument &blocks = next.editItems().first().blocks;
            if (itemParagraph && !blocks.isEmpty() && goesOnAsParagraph(blocks.first())) {
                addItemInlines(level, std::move(blocks.first()));
                blocks.removeFirst();
            }
            addItemBlocks(level, std::move(blocks));
            next.editItems().removeFirst();
        }
        if (!next.items().isEmpty())
            addItems(level, std::move(next.editItems()));
        if (!next.rows().isEmpty())
            addRows(level, next.rows().sliced(1));
        MarkdownDocument children
            = next.children().isEmpty() ? MarkdownDocument() : std::move(next.editChildren());
        qsizetype first = 0;
        if (m_open.size() > level + 1 && !children.isEmpty()
            && goesOnAs(level + 1, children.first())) {
            goOn(level + 1, std::move(children.first()), children.size() == 1 ? openLevels - 1 : 0);
            first = 1;
        }
        addChildren(level, std::move(children), first, openLevels);
    }

    // The blocks of the quote open at `level` from `first` on; the last goes on when the quote
    // goes on past itself.
    void addChildren(std::size_t level, MarkdownDocument children, qsizetype first, int openLevels)
    {
        for (qsizetype i = first; i < children.size(); ++i) {
            closeFrom(level + 1);
            if (openLevels > 1 && i == children.size() - 1)
                open(level + 1, std::move(children[i]), openLevels - 1);
            else
                keep(level + 1, std::move(children[i]));
        }
        if (openLevels <= 1)
            closeFrom(level + 1);
    }

    static qsizetype rowCharacters(const QList<QList<MarkdownInline>> &row)
    {
        qsizetype characters = 1;
        for (const QList<MarkdownInline> &cell : row)
            characters += 1 + charactersOf(cell);
        return characters;
    }

    void addRows(std::size_t level, MarkdownBlock::Rows rows)
    {
        Open &open = m_open.at(level);
        for (QList<QList<MarkdownInline>> &row : rows) {
            const qsizetype size = rowCharacters(row);
            // A table kept keeps its header row.
            if (open.kept && (room() || open.block.rows().isEmpty())) {
                m_kept += size;
                m_keptParts += 1 + row.size();
                open.block.editRows().append(std::move(row));
            } else {
                m_out.whole = false;
                m_out.restCharacters += size;
            }
        }
    }

    void addItems(std::size_t level, QList<MarkdownBlock::Item> items)
    {
        Open &open = m_open.at(level);
        for (MarkdownBlock::Item &item : items) {
            m_out.depth = std::max(m_out.depth, int(level) + 1 + markdownBlockDepth(item.blocks));
            const qsizetype size = itemCharacters(item);
            open.lastItemKept = open.kept && room();
            open.lastBlockKept = open.lastItemKept;
            if (open.lastItemKept) {
                m_kept += size;
                m_keptParts += itemParts(item);
                open.block.editItems().append(std::move(item));
            } else {
                m_out.whole = false;
                m_out.restCharacters += size;
            }
        }
    }

    // More blocks of the last item of the list open at `level`.
    void addItemBlocks(std::size_t level, MarkdownDocument blocks)
    {
        Open &open = m_open.at(level);
        for (MarkdownBlock &block : blocks) {
            m_out.depth = std::max(m_out.depth, int(level) + 1 + blocksDepth(&block, 1));
            const qsizetype size = markdownCharacters(block);
            open.lastBlockKept = open.lastItemKept && room();
            if (open.lastBlockKept) {
                m_kept += size;
                m_keptParts += markdownParts(block);
                open.block.editItems().last().blocks.append(std::move(block));
            } else {
                m_out.whole = false;
                m_out.restCharacters += size;
            }
        }
    }

    // Ends the blocks open at `level` and below, each into the one it is in when kept.
    void closeFrom(std::size_t level)
    {
        while (m_open.size() > level) {
            Open last = std::move(m_open.back());
            m_open.pop_back();
            // A long paragraph grown a piece at a time keeps no room it never fills.
            if (last.paragraph && !last.block.inlines().isEmpty())
                last.block.editInlines().squeeze();
            if (last.kept)
                parentBlocks(m_open.size()).append(std::move(last.block));
        }
    }

    qsizetype m_characters;
    qsizetype m_parts;
    MarkdownHead m_out;
    qsizetype m_kept = 0;
    qsizetype m_keptParts = 0;
    // The blocks going on, the top-level one first, each in the one before.
    std::vector<Open> m_open;
    // A table only counted goes on in the next piece.
    bool m_counting = false;
};

} // namespace

bool MarkdownInline::operator==(const MarkdownInline &other) const
{
    return kind == other.kind && text() == other.text() && target == other.target
        && children() == other.children();
}

bool MarkdownBlock::Item::operator==(const Item &other) const
{
    return checked == other.checked && blocks == other.blocks;
}

bool MarkdownBlock::operator==(const MarkdownBlock &other) const
{
    return kind == other.kind && headingLevel == other.headingLevel && start == other.start
        && tight == other.tight && rare == other.rare && inlines() == other.inlines()
        && children() == other.children();
}

bool MarkdownBlock::Rare::operator==(const Rare &other) const
{
    return literal == other.literal && info == other.info && alignments == other.alignments
        && items == other.items && rows == other.rows;
}

MarkdownDocument parseMarkdown(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<cmark_node, NodeFree> document = treeOf(utf8);
    if (!document)
        return {};
    return blocksOf(document.get(), utf8);
}

MarkdownHead parseMarkdownHead(const QString &text, qsizetype characters, qsizetype count,
                               qsizetype pieceBytes)
{
    HeadReader reader(characters, count);
    const QByteArray utf8 = text.toUtf8();
    // A reference definition names links anywhere in the body, and the parser skips a byte-order
    // mark at the start of what it reads: a body that may hold either is read in one piece.
    const bool oneRead = text.contains(u"]:") || text.contains(QChar(0xFEFF));
    const qsizetype smallest = std::max<qsizetype>(1, pieceBytes);
    qsizetype piece = oneRead ? utf8.size() : smallest;
    // The parser's tree costs by the lines it reads more than by their bytes: a piece of short
    // lines (rules, empty quotes) ends sooner.
    qsizetype lines = oneRead ? utf8.size() + 1 : pieceLines;
    qsizetype from = 0;
    // The header and delimiter rows of a table going on into this piece.
    QByteArray tableHead;
    // The marker line of a list item going on into this piece, up to where its blocks start.
    QByteArray itemHead;
    QByteArray buffer;
    while (from < utf8.size()) {
        const QByteArray &head = tableHead.isEmpty() ? itemHead : tableHead;
        qsizetype end = std::min(utf8.size(), from + std::max(piece, 16 * head.size()));
        if (end < utf8.size()) {
            const qsizetype lineEnd = utf8.indexOf('\n', end - 1);
            end = lineEnd < 0 ? utf8.size() : lineEnd + 1;
        }
        qsizetype seen = 0;
        for (qsizetype at = from; at < end && seen < lines; ++at) {
            if (utf8[at] == '\n' && ++seen == lines)
                end = at + 1;
        }
        QByteArrayView source = QByteArrayView(utf8).sliced(from, end - from);
        if (!head.isEmpty()) {
            buffer = head;
            buffer += source;
            source = buffer;
        }
        // Where a line of `source` is in the body.
        const qsizetype origin = from - head.size();
        const std::optional<WideRows> wide = wideRowsOf(source);
        if (wide) {
            // A piece of a wide table of plain cells is read past its head as the parser reads
            // it, without it: its last row goes on in the next piece, under a copy of the head,
            // unless the body ends with it (or it is the one row below a copy: the piece grows).
            const bool more = end < utf8.size();
            const qsizetype kept = wide->lines.size() - (more ? 1 : 0);
            const QByteArray nextHead = !more ? QByteArray()
                : tableHead.isEmpty()         ? tableHeadOf(source, 1)
                                              : tableHead;
            std::optional<MarkdownBlock::Rows> rows;
            std::unique_ptr<cmark_node, NodeFree> headTree;
            if ((!more || (!nextHead.isEmpty() && kept >= (tableHead.isEmpty() ? 2 : 3)))
                && (rows = plainRowsOf(*wide, kept)) && (headTree = wideHeadOf(*wide, source))) {
                if (!reader.keepsMore()) {
                    const bool goingOn = !tableHead.isEmpty();
                    qsizetype characters
                        = tableCharactersOf(cmark_node_first_child(headTree.get()), goingOn);
                    for (const QList<QList<MarkdownInline>> &row : *rows) {
                        characters += 1;
                        for (const QList<MarkdownInline> &cell : row)
                            characters += 1 + charactersOf(cell);
                    }
                    reader.count(characters, goingOn, more);
                    if (!more)
                        reader.take({}, 0);
                } else {
                    MarkdownDocument blocks = blocksOf(headTree.get(), source);
                    MarkdownBlock::Rows &all = blocks.first().editRows();
                    all.reserve(all.size() + rows->size());
                    all.append(std::move(*rows));
                    reader.take(std::move(blocks), more ? 1 : 0, false, false);
                }
                tableHead = nextHead;
                itemHead.clear();
                if (more)
                    end = origin + wide->startOf(source, wide->lines.size() - 1);
                from = end;
                piece = smallest;
                lines = pieceLines;
                continue;
            }
        }
        std::unique_ptr<cmark_node, NodeFree> document
            = wide ? tableSlicesOf(*wide, source) : nullptr;
        if (!document)
            document = treeOf(source);
        if (!document)
            break;
        int openLevels = 0;
        QByteArray nextHead;
        QByteArray nextItemHead;
        bool itemParagraph = false;
        if (end < utf8.size()) {
            // The last block may go on past the piece: the next piece starts at its first line,
            // read afresh as the whole text's parse reads it, since every block before it is
            // closed. A block starting the piece is looked into: a list goes on at its last item
            // (or that item at its last block), a table at its last row, a quote at its last
            // block, or into that block when it is a quote or list too, since each line of a quote
            // says it is one. A piece of one other
            // block is read again eight times as long, so a body of one long block is read little
            // more than once.
            cmark_node *open = cmark_node_last_child(document.get());
            const int line = startAfter(open);
            if (line > 0) {
                end = origin + lineStart(source, line);
                freeFrom(open);
            }
            // The levels of `open` going on, itself the last.
            for (int level = 1; line == 0 && open && level < deepestBlockLevel; ++level) {
                if (cmark_node_get_type(open) == CMARK_NODE_LIST) {
                    cmark_node *item = cmark_node_last_child(open);
                    const int itemLine = startAfter(item);
                    if (itemLine > 0) {
                        end = origin + lineStart(source, itemLine);
                        cmark_node_free(item);
                        openLevels = level;
                    } else if (const qsizetype at = itemGoesOnAt(source, item, nextItemHead);
                               at > 0) {
                        // One long item goes on at its last block, under a copy of its marker.
                        end = origin + at;
                        cmark_node_free(cmark_node_last_child(item));
                        openLevels = level;
                    } else if (const qsizetype paragraphAt
                               = itemParagraphGoesOnAt(source, item, nextItemHead);
                               paragraphAt > 0) {
                        // Or at the last line of its last paragraph.
                        end = origin + paragraphAt;
                        openLevels = level;
                        itemParagraph = true;
                    }
                    break;
                }
                if (level == 1 && isExtension(open, "table")) {
                    // A table goes on at its last row, each row being one line; the next piece
                    // reads the rest under a copy of its header and delimiter rows.
                    cmark_node *header = cmark_node_first_child(open);
                    cmark_node *firstRow = header ? cmark_node_next(header) : nullptr;
                    cmark_node *row = cmark_node_last_child(open);
                    const int rowLine = firstRow ? cmark_node_get_start_line(row) : 0;
                    const int firstLine = firstRow ? cmark_node_get_start_line(firstRow) : 0;
                    if (firstLine > 2 && rowLine >= firstLine) {
                        nextHead
                            = tableHead.isEmpty() ? tableHeadOf(source, firstLine - 2) : tableHead;
                    }
                    if (!nextHead.isEmpty()) {
                        end = origin + lineStart(source, rowLine);
                        cmark_node_free(row);
                        openLevels = 1;
                    }
                    break;
                }
                if (const int paragraphLine = paragraphGoesOnAt(source, open, level - 1);
                    paragraphLine > 0) {
                    // A long paragraph goes on at its last line.
                    end = origin + lineStart(source, paragraphLine);
                    openLevels = level;
                    break;
                }
                if (cmark_node_get_type(open) != CMARK_NODE_BLOCK_QUOTE)
                    break;
                cmark_node *child = cmark_node_last_child(open);
                const int childLine = startAfter(child);
                if (childLine > 0) {
                    end = origin + lineStart(source, childLine);
                    freeFrom(child);
                    openLevels = level;
                    break;
                }
                open = child;
            }
            if (end <= from || end == origin + source.size()) {
                piece *= 8;
                lines *= 8;
                continue;
            }
        }
        // Past what a head keeps, a piece of tables is only counted.
        bool tables = !reader.keepsMore() && cmark_node_first_child(document.get());
        for (cmark_node *node = cmark_node_first_child(document.get()); tables && node;
             node = cmark_node_next(node))
            tables = isExtension(node, "table");
        if (tables) {
            for (cmark_node *node = cmark_node_first_child(document.get()); node;
                 node = cmark_node_next(node)) {
                const bool goingOn = !tableHead.isEmpty() && !cmark_node_previous(node);
                reader.count(tableCharactersOf(node, goingOn), goingOn,
                             openLevels > 0 && !cmark_node_next(node));
            }
            if (openLevels == 0)
                reader.take({}, 0);
        } else {
            reader.take(blocksOf(document.get(), source), openLevels, !nextItemHead.isEmpty(),
                        itemParagraph);
        }
        tableHead = std::move(nextHead);
        itemHead = std::move(nextItemHead);
        from = end;
        piece = smallest;
        lines = pieceLines;
    }
    return reader.finish();
}

qsizetype markdownParts(const MarkdownBlock &block)
{
    qsizetype parts = 1;
    for (const MarkdownBlock &child : block.children())
        parts += markdownParts(child);
    for (const MarkdownBlock::Item &item : block.items()) {
        parts += 1;
        for (const MarkdownBlock &child : item.blocks)
            parts += markdownParts(child);
    }
    for (const QList<QList<MarkdownInline>> &row : block.rows())
        parts += 1 + row.size();
    return parts;
}

qsizetype markdownCharacters(const MarkdownBlock &block)
{
    qsizetype characters = 1 + block.literal().size() + charactersOf(block.inlines());
    for (const MarkdownBlock &child : block.children())
        characters += markdownCharacters(child);
    for (const MarkdownBlock::Item &item : block.items()) {
        characters += 1;
        for (const MarkdownBlock &child : item.blocks)
            characters += markdownCharacters(child);
    }
    for (const QList<QList<MarkdownInline>> &row : block.rows()) {
        characters += 1;
        for (const QList<MarkdownInline> &cell : row)
            characters += 1 + charactersOf(cell);
    }
    return characters;
}

namespace {

// The block levels of `count` blocks from `first` (`markdownBlockDepth`).
int blocksDepth(const MarkdownBlock *first, qsizetype count)
{
    // Walked depth first over the body's own lists: a copy of a level's blocks would cost as much
    // as the level does.
    struct Frame
    {
        const MarkdownBlock *blocks = nullptr;
        qsizetype size = 0;
        const QList<MarkdownBlock::Item> *items = nullptr;
        qsizetype next = 0;
        int level = 0;
    };
    int depth = 0;
    std::vector<Frame> stack {{.blocks = first, .size = count, .level = 1}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const int level = frame.level;
        if (frame.items) {
            if (frame.next == frame.items->size()) {
                stack.pop_back();
                continue;
            }
            const MarkdownDocument &blocks = frame.items->at(frame.next++).blocks;
            stack.push_back({.blocks = blocks.constData(), .size = blocks.size(), .level = level});
            continue;
        }
        if (frame.next == frame.size) {
            stack.pop_back();
            continue;
        }
        const MarkdownBlock &block = frame.blocks[frame.next++];
        depth = std::max(depth, level);
        if (const MarkdownDocument &children = block.children(); !children.isEmpty())
            stack.push_back(
                {.blocks = children.constData(), .size = children.size(), .level = level + 1});
        if (!block.items().isEmpty())
            stack.push_back({.items = &block.items(), .level = level + 1});
    }
    return depth;
}

} // namespace

int markdownBlockDepth(const MarkdownDocument &document)
{
    return blocksDepth(document.constData(), document.size());
}

Qt::Alignment textAlignment(MarkdownBlock::Alignment alignment)
{
    switch (alignment) {
    case MarkdownBlock::Alignment::Center:
        return Qt::AlignHCenter;
    case MarkdownBlock::Alignment::Right:
        return Qt::AlignRight;
    case MarkdownBlock::Alignment::Left:
    case MarkdownBlock::Alignment::None:
        break;
    }
    return Qt::AlignLeft;
}
