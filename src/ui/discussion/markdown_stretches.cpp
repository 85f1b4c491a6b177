#include "markdown_stretches.h"

#include "markdown_writer.h"

#include <algorithm>

qsizetype MarkdownLayoutSize::ownCostOf(const MarkdownInline &part)
{
    return part.kind == MarkdownInline::Kind::Text ? 0 : inlineCost;
}

MarkdownLayoutSize MarkdownLayoutSize::of(const QList<MarkdownInline> &parts)
{
    MarkdownLayoutSize size;
    for (const MarkdownInline &part : parts) {
        size += {part.text().size(), part.text().size() + ownCostOf(part)};
        size += of(part.children());
    }
    return size;
}

bool MarkdownLayoutSize::isFramed(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::BlockQuote
        || block.kind == MarkdownBlock::Kind::Table;
}

MarkdownLayoutSize MarkdownLayoutSize::ofRow(const QList<QList<MarkdownInline>> &row)
{
    MarkdownLayoutSize size {1, blockCost};
    for (const QList<MarkdownInline> &cell : row) {
        size += {1, cellCost};
        size += of(cell);
    }
    return size;
}

qsizetype MarkdownLayoutSize::literalCostOf(const QString &literal)
{
    return literal.size() + blockCost * literal.count(u'\n');
}

MarkdownLayoutSize MarkdownLayoutSize::of(const MarkdownBlock &block)
{
    MarkdownLayoutSize size {1 + block.literal().size(),
                             blockCost + (isFramed(block) ? frameCost : 0)
                                 + literalCostOf(block.literal())};
    // A rule is drawn as a line of characters.
    if (block.kind == MarkdownBlock::Kind::ThematicBreak)
        size.cost += markdownRuleLength;
    size += of(block.inlines());
    size += of(block.children());
    for (const MarkdownBlock::Item &item : block.items()) {
        size += {1, blockCost};
        size += of(item.blocks);
    }
    for (const QList<QList<MarkdownInline>> &row : block.rows())
        size += ofRow(row);
    return size;
}

// (The parser keeps documents shallow, so these walks stay shallow too.)
MarkdownLayoutSize MarkdownLayoutSize::of(const MarkdownDocument &blocks)
{
    MarkdownLayoutSize size;
    for (const MarkdownBlock &block : blocks)
        size += of(block);
    return size;
}

namespace {

bool isListBlock(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::BulletList
        || block.kind == MarkdownBlock::Kind::OrderedList;
}

bool isQuoteOfBlocks(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::BlockQuote && !block.children().isEmpty();
}

bool isTableOfRows(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::Table && !block.rows().isEmpty();
}

// Where line `line` of a literal starts, from the start of line `at` (at `from`).
qsizetype lineStart(const QString &literal, qsizetype line, qsizetype at = 0, qsizetype from = 0)
{
    for (; at < line && from < literal.size(); ++at) {
        const qsizetype end = literal.indexOf(u'\n', from);
        from = end < 0 ? literal.size() : end + 1;
    }
    return from;
}

// Walks the leaves in reading order, each with what it weighs (a quote's, list's or table's own
// share on its first leaf) and whether a stretch may start at it.
class StretchPlanner
{
public:
    explicit StretchPlanner(qsizetype cost)
        : m_budget(cost)
    { }

    void blocks(const MarkdownDocument &document)
    {
        for (const MarkdownBlock &block : document)
            this->block(block);
    }

    void finish()
    {
        if (m_leaf > m_first.last() || m_first.size() == 1)
            close();
        m_first.append(m_leaf);
    }

    QList<qsizetype> m_first {0};
    QList<bool> m_codeAt {false};
    QList<bool> m_closedAt {false};
    QList<qsizetype> m_cost;
    QList<qsizetype> m_characters;

private:
    void block(const MarkdownBlock &block)
    {
        if (isQuoteOfBlocks(block)) {
            m_pending += {1, MarkdownLayoutSize::blockCost + MarkdownLayoutSize::frameCost};
            blocks(block.children());
            m_closed = true;
        } else if (isListBlock(block) && !block.items().isEmpty()) {
            m_pending += {1, MarkdownLayoutSize::blockCost};
            for (const MarkdownBlock::Item &item : block.items())
                this->item(item);
        } else if (isTableOfRows(block)) {
            m_pending += {1, MarkdownLayoutSize::blockCost + MarkdownLayoutSize::frameCost};
            for (const auto &row : block.rows())
                leaf(MarkdownLayoutSize::ofRow(row));
            // The layout gives the block after a table no top margin of its own, as after a quote.
            m_closed = true;
        } else if (MarkdownStretches::isLiteral(block)) {
            literal(block.literal());
        } else {
            leaf(MarkdownLayoutSize::of(block));
        }
    }

    // The leaves of an item's blocks; a stretch may end inside the item only where it weighs more
    // than a stretch (a short one is laid out whole, its marker beside all it holds).
    void item(const MarkdownBlock::Item &item)
    {
        m_pending += {1, MarkdownLayoutSize::blockCost};
        const bool whole = m_whole == 0
            && MarkdownLayoutSize::of(item.blocks).cost + MarkdownLayoutSize::blockCost <= m_budget;
        m_whole += whole ? 1 : 0;
        m_itemStart = m_itemStart || whole;
        if (item.blocks.isEmpty())
            leaf({});
        blocks(item.blocks);
        m_whole -= whole ? 1 : 0;
    }

    // A leaf a line, each weighing its characters and break; a stretch may end inside the
    // literal only where it weighs more than a stretch (a short one is laid out whole).
    void literal(const QString &text)
    {
        const qsizetype lines = MarkdownStretches::linesOf(text);
        const bool cut = MarkdownLayoutSize::literalCostOf(text) > m_budget;
        qsizetype from = 0;
        for (qsizetype line = 0; line < lines; ++line) {
            const qsizetype end = line + 1 == lines ? text.size() : lineStart(text, 1, 0, from);
            const qsizetype length = end - from;
            const bool broken = length > 0 && text.at(end - 1) == u'\n';
            MarkdownLayoutSize size {length, length + (broken ? MarkdownLayoutSize::blockCost : 0)};
            if (line == 0)
                size += {1, MarkdownLayoutSize::blockCost};
            leaf(size, line == 0, line == 0 || cut);
            from = end;
        }
    }

    void leaf(MarkdownLayoutSize size, bool literal = false, bool mayEnd = true)
    {
        // Inside an item laid out whole, only before its first leaf.
        mayEnd = mayEnd && (m_whole == 0 || m_itemStart);
        m_itemStart = false;
        if (mayEnd && m_leaf > m_first.last() && m_size.cost >= m_budget) {
            close();
            m_first.append(m_leaf);
            // Opening no quote (the only container a literal's leaf opens).
            m_codeAt.append(literal && m_pending.cost == 0);
            m_closedAt.append(m_closed);
        }
        m_closed = false;
        m_size += m_pending;
        m_size += size;
        m_pending = {};
        ++m_leaf;
    }

    void close()
    {
        m_cost.append(m_size.cost);
        m_characters.append(m_size.characters);
        m_size = {};
    }

    qsizetype m_budget;
    qsizetype m_leaf = 0;
    // A quote closed since the last leaf.
    bool m_closed = false;
    // The items being laid out whole (none or one: those inside one are whole with it), and
    // whether the next leaf is the first of the outermost of them.
    int m_whole = 0;
    bool m_itemStart = false;
    MarkdownLayoutSize m_size;
    MarkdownLayoutSize m_pending;
};

// Cuts the leaves [from, to) out of a document, with the quotes, lists and tables they are in.
class StretchCutter
{
public:
    StretchCutter(qsizetype from, qsizetype to)
        : m_from(from)
        , m_to(to)
    { }

    MarkdownDocument blocks(const MarkdownDocument &document)
    {
        MarkdownDocument out;
        for (const MarkdownBlock &block : document) {
            const qsizetype leaves = MarkdownStretches::leavesOf(block);
            if (m_at + leaves <= m_from || m_at >= m_to) {
                m_at += leaves;
                continue;
            }
            out.append(cut(block, leaves));
        }
        return out;
    }

    MarkdownJoin m_join;

private:
    MarkdownBlock cut(const MarkdownBlock &block, qsizetype leaves)
    {
        const qsizetype first = m_at;
        if (isQuoteOfBlocks(block)) {
            if (first < m_from)
                ++m_join.quotesAbove;
            if (first + leaves > m_to)
                ++m_join.quotesBelow;
            MarkdownBlock part(block.kind);
            part.editChildren() = blocks(block.children());
            return part;
        }
        if (isListBlock(block) && !block.items().isEmpty()) {
            MarkdownBlock part = block;
            QList<MarkdownBlock::Item> items;
            qsizetype begin = -1;
            qsizetype end = 0;
            for (qsizetype i = 0; i < block.items().size(); ++i) {
                const MarkdownBlock::Item &item = block.items().at(i);
                const qsizetype at = m_at;
                const qsizetype own = MarkdownStretches::leavesOf(item);
                if (at + own <= m_from || at >= m_to) {
                    m_at = at + own;
                    continue;
                }
                begin = begin < 0 ? i : begin;
                end = i + 1;
                // Begun above: its marker was there.
                if (at < m_from)
                    ++m_join.itemsAbove;
                if (at >= m_from && at + own <= m_to) {
                    items.append(item);
                } else {
                    MarkdownBlock::Item piece;
                    piece.checked = item.checked;
                    piece.blocks = blocks(item.blocks);
                    items.append(std::move(piece));
                }
                m_at = at + own;
            }
            part.editItems() = std::move(items);
            part.start = block.start + int(std::max<qsizetype>(0, begin));
            m_join.listGoesOn = end < block.items().size();
            m_at = first + leaves;
            return part;
        }
        if (isTableOfRows(block)) {
            MarkdownBlock part = block;
            const qsizetype begin = std::max<qsizetype>(0, m_from - first);
            const qsizetype end = std::min<qsizetype>(block.rows().size(), m_to - first);
            part.editRows() = block.rows().mid(begin, end - begin);
            if (begin > 0)
                m_join.rowsAbove = true;
            m_join.rowsBelow = end < block.rows().size();
            m_at = first + leaves;
            return part;
        }
        m_at = first + leaves;
        if (MarkdownStretches::isLiteral(block) && (first < m_from || first + leaves > m_to)) {
            MarkdownBlock part = block;
            const QString &literal = block.literal();
            const qsizetype begin = std::max<qsizetype>(0, m_from - first);
            const qsizetype end = std::min<qsizetype>(leaves, m_to - first);
            const qsizetype start = lineStart(literal, begin);
            const qsizetype stop
                = end == leaves ? literal.size() : lineStart(literal, end, begin, start);
            part.rare.edit().literal = literal.mid(start, stop - start);
            m_join.codeAbove = m_join.codeAbove || begin > 0;
            m_join.codeGoesOn = end < leaves;
            return part;
        }
        return block;
    }

    qsizetype m_from;
    qsizetype m_to;
    qsizetype m_at = 0;
};

} // namespace

qsizetype MarkdownStretches::leavesOf(const MarkdownBlock &block)
{
    if (isQuoteOfBlocks(block)) {
        qsizetype leaves = 0;
        for (const MarkdownBlock &child : block.children())
            leaves += leavesOf(child);
        return leaves;
    }
    if (isListBlock(block) && !block.items().isEmpty()) {
        qsizetype leaves = 0;
        for (const MarkdownBlock::Item &item : block.items())
            leaves += leavesOf(item);
        return leaves;
    }
    if (isTableOfRows(block))
        return block.rows().size();
    if (isLiteral(block))
        return linesOf(block.literal());
    return 1;
}

qsizetype MarkdownStretches::leavesOf(const MarkdownBlock::Item &item)
{
    qsizetype leaves = 0;
    for (const MarkdownBlock &block : item.blocks)
        leaves += leavesOf(block);
    return std::max<qsizetype>(1, leaves);
}

bool MarkdownStretches::isLiteral(const MarkdownBlock &block)
{
    return block.kind == MarkdownBlock::Kind::CodeBlock
        || block.kind == MarkdownBlock::Kind::HtmlBlock;
}

qsizetype MarkdownStretches::linesOf(const QString &literal)
{
    const qsizetype breaks = literal.count(u'\n');
    return std::max<qsizetype>(1, literal.endsWith(u'\n') ? breaks : breaks + 1);
}

MarkdownStretches::MarkdownStretches(const MarkdownDocument &document, qsizetype cost)
{
    StretchPlanner planner(cost);
    planner.blocks(document);
    planner.finish();
    m_firstLeaf = std::move(planner.m_first);
    m_codeAt = std::move(planner.m_codeAt);
    m_closedAt = std::move(planner.m_closedAt);
    m_cost = std::move(planner.m_cost);
    m_characters = std::move(planner.m_characters);
}

MarkdownStretch MarkdownStretches::stretch(const MarkdownDocument &document,
                                           qsizetype stretch) const
{
    StretchCutter cutter(m_firstLeaf.at(stretch), m_firstLeaf.at(stretch + 1));
    MarkdownStretch out {cutter.blocks(document), {}};
    out.join = cutter.m_join;
    out.join.goesOn = stretch + 1 < count();
    out.join.codeBelow = out.join.goesOn && m_codeAt.at(stretch + 1);
    out.join.closedAbove = m_closedAt.at(stretch);
    if (!out.join.goesOn) {
        out.join.listGoesOn = false;
        out.join.codeGoesOn = false;
    }
    return out;
}
