#include "markdown_stretches.h"

#include "markdown_writer.h"

#include <algorithm>
#include <limits>
#include <span>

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

// A paragraph's text as laid out: a soft break a space, a hard one a line separator.
void flatten(const MarkdownInline &part, QString &out)
{
    switch (part.kind) {
    case MarkdownInline::Kind::SoftBreak:
        out += u' ';
        return;
    case MarkdownInline::Kind::LineBreak:
        out += QChar::LineSeparator;
        return;
    default:
        out += part.text();
        for (const MarkdownInline &child : part.children())
            flatten(child, out);
    }
}

char32_t codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

bool isRightToLeft(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirAN:
        return true;
    default:
        return false;
    }
}

// Whether the word ending before `end` (going back) or starting at `from` (going on) is at most
// `most` characters.
bool shortWordBefore(const QString &text, qsizetype end, qsizetype most)
{
    for (qsizetype i = end - 1, n = 0; i >= 0 && !text.at(i).isSpace(); --i) {
        if (++n > most)
            return false;
    }
    return true;
}

bool shortWordFrom(const QString &text, qsizetype from, qsizetype most)
{
    for (qsizetype i = from, n = 0; i < text.size() && !text.at(i).isSpace(); ++i) {
        if (++n > most)
            return false;
    }
    return true;
}

// The inlines of a paragraph from one cut to another (`to` past the last: its end), a text cut
// at either cut in two.
QList<MarkdownInline> sliced(const QList<MarkdownInline> &parts, MarkdownCut from, MarkdownCut to)
{
    QList<MarkdownInline> out;
    for (qsizetype i = from.part;
         i < parts.size() && (i < to.part || (i == to.part && to.offset > 0)); ++i) {
        const qsizetype begin = i == from.part ? from.offset : 0;
        const qsizetype end = i == to.part ? to.offset : -1;
        if (begin == 0 && end < 0)
            out.append(parts.at(i));
        else
            out.append(
                MarkdownInline::ofText(parts.at(i).text().mid(begin, end < 0 ? -1 : end - begin)));
    }
    return out;
}

const QList<MarkdownCut> &cutsAt(const QList<MarkdownStretches::CutParagraph> &paragraphs,
                                 qsizetype leaf)
{
    static const QList<MarkdownCut> none;
    const auto at = std::lower_bound(paragraphs.cbegin(), paragraphs.cend(), leaf,
                                     [](const MarkdownStretches::CutParagraph &paragraph,
                                        qsizetype first) { return paragraph.firstLeaf < first; });
    return at != paragraphs.cend() && at->firstLeaf == leaf ? at->cuts : none;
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
    QList<bool> m_paragraphAt {false};
    QList<MarkdownStretches::CutParagraph> m_paragraphs;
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
        } else if (block.kind == MarkdownBlock::Kind::Paragraph) {
            paragraph(block);
        } else {
            leaf(MarkdownLayoutSize::of(block));
        }
    }

    // A leaf a piece, each weighing its inlines (the block's own cost on the first); a stretch
    // may end inside the paragraph only where it weighs more than a stretch.
    void paragraph(const MarkdownBlock &block)
    {
        QList<MarkdownCut> cuts = MarkdownStretches::paragraphCuts(block);
        if (cuts.isEmpty()) {
            leaf(MarkdownLayoutSize::of(block));
            return;
        }
        const bool cut = MarkdownLayoutSize::of(block).cost > m_budget;
        for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
            MarkdownLayoutSize size
                = MarkdownLayoutSize::of(MarkdownStretches::pieceOf(block.inlines(), cuts, piece));
            if (piece == 0) {
                size += {1, MarkdownLayoutSize::blockCost};
                m_paragraphs.append({m_leaf, cuts});
            }
            leaf(size, false, piece == 0 || cut, piece > 0);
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

    void leaf(MarkdownLayoutSize size, bool literal = false, bool mayEnd = true, bool piece = false)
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
            m_paragraphAt.append(piece);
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
    // `path`: where leaf `from` is, level by level (`MarkdownStretches::Start`); the walk starts
    // there, so none of the blocks before it nor past `to` is read.
    StretchCutter(qsizetype from, qsizetype to,
                  const QList<MarkdownStretches::CutParagraph> &paragraphs,
                  std::span<const MarkdownStretches::Start> path = {})
        : m_from(from)
        , m_to(to)
        , m_paragraphs(paragraphs)
        , m_path(path)
    { }

    // The part of `document` within the leaves. Whether what it read goes on past them is
    // `m_beyond` after.
    MarkdownDocument blocks(const MarkdownDocument &document)
    {
        MarkdownDocument out;
        m_beyond = false;
        qsizetype i = enterLevel();
        for (; i < document.size() && m_at < m_to; ++i) {
            const MarkdownBlock &block = document.at(i);
            // Only a walk off its path meets blocks before its leaves.
            if (m_at < m_from && !m_onPath) {
                const qsizetype leaves = leavesAt(block, m_at, m_from - m_at);
                if (m_at + leaves <= m_from) {
                    m_at += leaves;
                    continue;
                }
            }
            ++m_level;
            out.append(cut(block));
            --m_level;
            m_onPath = false;
        }
        m_beyond = m_beyond || i < document.size();
        return out;
    }

    // The leaves of a block or item starting at leaf `at`, its paragraphs' pieces as planned;
    // counted no further than past `most`.
    qsizetype leavesAt(const MarkdownBlock &block, qsizetype at,
                       qsizetype most = std::numeric_limits<qsizetype>::max()) const
    {
        if (isQuoteOfBlocks(block)) {
            qsizetype leaves = 0;
            for (const MarkdownBlock &child : block.children()) {
                leaves += leavesAt(child, at + leaves, most - leaves);
                if (leaves > most)
                    break;
            }
            return leaves;
        }
        if (isListBlock(block) && !block.items().isEmpty()) {
            qsizetype leaves = 0;
            for (const MarkdownBlock::Item &item : block.items()) {
                leaves += leavesAt(item, at + leaves, most - leaves);
                if (leaves > most)
                    break;
            }
            return leaves;
        }
        if (block.kind == MarkdownBlock::Kind::Paragraph)
            return cutsAt(m_paragraphs, at).size() + 1;
        return MarkdownStretches::leavesOf(block);
    }

    qsizetype leavesAt(const MarkdownBlock::Item &item, qsizetype at,
                       qsizetype most = std::numeric_limits<qsizetype>::max()) const
    {
        qsizetype leaves = 0;
        for (const MarkdownBlock &block : item.blocks) {
            leaves += leavesAt(block, at + leaves, most - leaves);
            if (leaves > most)
                break;
        }
        return std::max<qsizetype>(1, leaves);
    }

    MarkdownJoin m_join;

private:
    // The first block or item to read at this level: the path's while the walk is on it.
    qsizetype enterLevel()
    {
        if (!m_onPath || m_level >= qsizetype(m_path.size())) {
            m_onPath = false;
            return 0;
        }
        m_at = m_path[m_level].leaf;
        return m_path[m_level].index;
    }

    // Cuts `block`, its leaves starting at the walk's; its blocks or items are the walk's level.
    // A quote or list is read only as far as the leaves go, the walk then standing where it
    // stopped (past the leaves' end where it goes on past them, `m_beyond`).
    MarkdownBlock cut(const MarkdownBlock &block)
    {
        const qsizetype first = m_at;
        if (isQuoteOfBlocks(block)) {
            if (first < m_from)
                ++m_join.quotesAbove;
            MarkdownBlock part(block.kind);
            part.editChildren() = blocks(block.children());
            if (m_beyond)
                ++m_join.quotesBelow;
            return part;
        }
        if (isListBlock(block) && !block.items().isEmpty()) {
            MarkdownBlock part = block;
            QList<MarkdownBlock::Item> items;
            qsizetype begin = -1;
            qsizetype end = 0;
            bool beyond = false;
            for (qsizetype i = enterLevel(); i < block.items().size(); ++i) {
                const MarkdownBlock::Item &item = block.items().at(i);
                const qsizetype at = m_at;
                if (at >= m_to) {
                    beyond = true;
                    break;
                }
                // Before the leaves, or whole within them, or not: counted no further than
                // that tells (the path's item holds the first leaf).
                qsizetype own = 0;
                if (at >= m_from || !m_onPath) {
                    own = leavesAt(item, at, (at < m_from ? m_from : m_to) - at);
                    if (at + own <= m_from) {
                        m_at = at + own;
                        continue;
                    }
                }
                begin = begin < 0 ? i : begin;
                end = i + 1;
                // Begun above: its marker was there.
                if (at < m_from)
                    ++m_join.itemsAbove;
                if (at >= m_from && at + own <= m_to) {
                    items.append(item);
                    m_at = at + own;
                } else {
                    MarkdownBlock::Item piece;
                    piece.checked = item.checked;
                    ++m_level;
                    piece.blocks = blocks(item.blocks);
                    --m_level;
                    items.append(std::move(piece));
                    beyond = m_beyond;
                    // An item of no leaves of its own stands for one.
                    m_at = beyond ? std::max(m_at, m_to) : std::max(m_at, at + 1);
                }
                m_onPath = false;
            }
            m_beyond = beyond;
            part.editItems() = std::move(items);
            part.start = block.start + int(std::max<qsizetype>(0, begin));
            m_join.listGoesOn = end < block.items().size();
            return part;
        }
        // A long literal the stretch starts in: its lines and where the stretch's first starts
        // are the path's, not counted again.
        const MarkdownStretches::Start *here
            = m_onPath && m_level > 0 && m_level - 1 < qsizetype(m_path.size())
            ? &m_path[m_level - 1]
            : nullptr;
        const bool known = here && here->lines > 0 && MarkdownStretches::isLiteral(block);
        const qsizetype leaves = known ? here->lines : leavesAt(block, first);
        m_beyond = first + leaves > m_to;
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
        if (block.kind == MarkdownBlock::Kind::Paragraph && leaves > 1
            && (first < m_from || first + leaves > m_to)) {
            const QList<MarkdownCut> &cuts = cutsAt(m_paragraphs, first);
            const qsizetype begin = std::max<qsizetype>(0, m_from - first);
            const qsizetype end = std::min<qsizetype>(leaves, m_to - first);
            MarkdownBlock part = block;
            part.editInlines() = sliced(
                block.inlines(), begin == 0 ? MarkdownCut {} : cuts.at(begin - 1),
                end == leaves ? MarkdownCut {block.inlines().size(), 0} : cuts.at(end - 1));
            m_join.paragraphAbove = m_join.paragraphAbove || begin > 0;
            m_join.paragraphGoesOn = end < leaves;
            return part;
        }
        if (MarkdownStretches::isLiteral(block) && (first < m_from || first + leaves > m_to)) {
            MarkdownBlock part = block;
            const QString &literal = block.literal();
            const qsizetype begin = std::max<qsizetype>(0, m_from - first);
            const qsizetype end = std::min<qsizetype>(leaves, m_to - first);
            const qsizetype start = known ? here->character : lineStart(literal, begin);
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
    const QList<MarkdownStretches::CutParagraph> &m_paragraphs;
    std::span<const MarkdownStretches::Start> m_path;
    qsizetype m_at = 0;
    qsizetype m_level = 0;
    bool m_onPath = true;
    bool m_beyond = false;
};

// Walks a planned document once, noting where each stretch's first leaf is (`Start`s, level by
// level), in the order the stretches come.
class StartWalk
{
public:
    StartWalk(const QList<qsizetype> &firstLeaves, qsizetype stretches,
              const QList<MarkdownStretches::CutParagraph> &paragraphs)
        : m_first(firstLeaves)
        , m_stretches(stretches)
        , m_leaves(0, 0, paragraphs)
    { }

    void blocks(const MarkdownDocument &document, qsizetype at)
    {
        for (qsizetype i = 0; i < document.size() && m_next < m_stretches; ++i) {
            const MarkdownBlock &block = document.at(i);
            const qsizetype leaves = m_leaves.leavesAt(block, at);
            if (m_first.at(m_next) < at + leaves) {
                m_stack.append({qint32(i), qint32(at)});
                if (isQuoteOfBlocks(block)) {
                    blocks(block.children(), at);
                } else if (isListBlock(block) && !block.items().isEmpty()) {
                    qsizetype item = at;
                    for (qsizetype j = 0; j < block.items().size() && m_next < m_stretches; ++j) {
                        const qsizetype own = m_leaves.leavesAt(block.items().at(j), item);
                        if (m_first.at(m_next) < item + own) {
                            m_stack.append({qint32(j), qint32(item)});
                            blocks(block.items().at(j).blocks, item);
                            noteUpTo(item + own);
                            m_stack.removeLast();
                        }
                        item += own;
                    }
                }
                if (MarkdownStretches::isLiteral(block))
                    noteInLiteral(block.literal(), at, leaves);
                // One starting past a table's first row goes on its rows.
                while (isTableOfRows(block) && m_next < m_stretches
                       && m_first.at(m_next) < at + leaves) {
                    const bool goesOn = m_first.at(m_next) > at;
                    noteOne();
                    m_rowsAt.last() = goesOn;
                }
                noteUpTo(at + leaves);
                m_stack.removeLast();
            }
            at += leaves;
        }
    }

    // Every stretch left starts at the end.
    void finish()
    {
        while (m_next < m_stretches) {
            m_at.append(qint32(m_path.size()));
            m_rowsAt.append(false);
            ++m_next;
        }
        m_at.append(qint32(m_path.size()));
    }

    QList<MarkdownStretches::Start> m_path;
    QList<qint32> m_at;
    QList<bool> m_rowsAt;

private:
    // The stretches starting in a literal of `lines` lines at leaf `at` start at their lines in
    // it, found in one pass.
    void noteInLiteral(const QString &literal, qsizetype at, qsizetype lines)
    {
        qsizetype line = 0;
        qsizetype character = 0;
        while (m_next < m_stretches && m_first.at(m_next) < at + lines) {
            character = lineStart(literal, m_first.at(m_next) - at, line, character);
            line = m_first.at(m_next) - at;
            m_stack.last().lines = qint32(lines);
            m_stack.last().character = qint32(character);
            noteOne();
        }
    }

    void noteOne()
    {
        qsizetype levels = m_stack.size();
        while (levels > 0) {
            const MarkdownStretches::Start &last = m_stack.at(levels - 1);
            const qint32 above = levels > 1 ? m_stack.at(levels - 2).leaf : 0;
            if (last.index != 0 || last.leaf != above || last.lines != 0)
                break;
            --levels;
        }
        m_at.append(qint32(m_path.size()));
        m_path.append(m_stack.first(levels));
        m_rowsAt.append(false);
        ++m_next;
    }

    // The stretches starting before leaf `end` start where the walk stands.
    void noteUpTo(qsizetype end)
    {
        while (m_next < m_stretches && m_first.at(m_next) < end)
            noteOne();
    }

    const QList<qsizetype> &m_first;
    qsizetype m_stretches;
    StretchCutter m_leaves;
    QList<MarkdownStretches::Start> m_stack;
    qsizetype m_next = 0;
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
    return paragraphCuts(block).size() + 1;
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

QList<MarkdownCut> MarkdownStretches::paragraphCuts(const MarkdownBlock &block)
{
    if (block.kind != MarkdownBlock::Kind::Paragraph)
        return {};
    const QList<MarkdownInline> &parts = block.inlines();
    // A short one at once: its cost is at least its laid-out characters.
    if (MarkdownLayoutSize::of(parts).cost <= paragraphPiece)
        return {};
    QString text;
    QList<qsizetype> starts;
    QList<bool> tabbed;
    starts.reserve(parts.size() + 1);
    tabbed.reserve(parts.size());
    for (const MarkdownInline &part : parts) {
        starts.append(text.size());
        tabbed.append(part.text().contains(u'\t'));
        flatten(part, text);
    }
    starts.append(text.size());
    // The place a piece's first line starts at is mirrored in right-to-left text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isRightToLeft(codePointAt(text, i)))
            return {};
    }
    QList<MarkdownCut> cuts;
    // The top-level inline character `at` is in, and the one before it.
    qsizetype part = 0;
    for (qsizetype at = paragraphPiece; at < text.size(); ++at) {
        while (starts.at(part + 1) <= at)
            ++part;
        if (text.at(at - 1) != u' ' || parts.at(part).kind != MarkdownInline::Kind::Text
            || !QChar::isLetterOrNumber(codePointAt(text, at)))
            continue;
        qsizetype before = part;
        while (starts.at(before) > at - 1)
            --before;
        const MarkdownInline &space = parts.at(before);
        const bool spaceCuts = space.kind == MarkdownInline::Kind::SoftBreak
            || (space.kind == MarkdownInline::Kind::Text && !tabbed.at(before));
        if (!spaceCuts || !shortWordBefore(text, at - 1, longestCutWord)
            || !shortWordFrom(text, at, longestCutWord))
            continue;
        cuts.append({part, at - starts.at(part)});
        at += paragraphPiece - 1;
    }
    return cuts;
}

QList<MarkdownInline> MarkdownStretches::pieceOf(const QList<MarkdownInline> &parts,
                                                 const QList<MarkdownCut> &cuts, qsizetype piece)
{
    return sliced(parts, piece == 0 ? MarkdownCut {} : cuts.at(piece - 1),
                  piece == cuts.size() ? MarkdownCut {parts.size(), 0} : cuts.at(piece));
}

const QList<MarkdownCut> &MarkdownStretches::paragraphCutsAt(qsizetype leaf) const
{
    return cutsAt(m_paragraphs, leaf);
}

MarkdownStretches::MarkdownStretches(const MarkdownDocument &document, qsizetype cost)
{
    StretchPlanner planner(cost);
    planner.blocks(document);
    planner.finish();
    m_firstLeaf = std::move(planner.m_first);
    m_codeAt = std::move(planner.m_codeAt);
    m_closedAt = std::move(planner.m_closedAt);
    m_paragraphAt = std::move(planner.m_paragraphAt);
    m_paragraphs = std::move(planner.m_paragraphs);
    m_cost = std::move(planner.m_cost);
    m_characters = std::move(planner.m_characters);
    // Where each stretch's first leaf is, level by level, so that cutting it out reads only its
    // own blocks: a body of many blocks, or a quote or list of many, is cut in as many steps, not
    // their square.
    StartWalk walk(m_firstLeaf, count(), m_paragraphs);
    walk.blocks(document, 0);
    walk.finish();
    m_path = std::move(walk.m_path);
    m_pathAt = std::move(walk.m_at);
    m_rowsAt = std::move(walk.m_rowsAt);
}

MarkdownStretch MarkdownStretches::stretch(const MarkdownDocument &document,
                                           qsizetype stretch) const
{
    const qsizetype from = m_pathAt.at(stretch);
    StretchCutter cutter(
        m_firstLeaf.at(stretch), m_firstLeaf.at(stretch + 1), m_paragraphs,
        std::span(m_path.constData() + from, std::size_t(m_pathAt.at(stretch + 1) - from)));
    MarkdownStretch out {cutter.blocks(document), {}};
    out.join = cutter.m_join;
    out.join.goesOn = stretch + 1 < count();
    out.join.codeBelow = out.join.goesOn && m_codeAt.at(stretch + 1);
    out.join.closedAbove = m_closedAt.at(stretch);
    if (!out.join.goesOn) {
        out.join.listGoesOn = false;
        out.join.codeGoesOn = false;
        out.join.paragraphGoesOn = false;
    }
    return out;
}
