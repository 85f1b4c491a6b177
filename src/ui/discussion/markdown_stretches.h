#pragma once

#include "discussion/markdown/markdown_document.h"

// What a body's parts weigh when laid out: their characters, and for every block, list item,
// table row and cell, code line, quote or table and styled inline a cost of its own, so a body of
// blocks without text weighs as much as one of long text. Its characters count each block's break
// as one, as a copy of the text holds it.
struct MarkdownLayoutSize
{
    static constexpr qsizetype blockCost = 20;
    static constexpr qsizetype frameCost = 200;
    // A styled run, code span, link or break is a format range of its paragraph's layout.
    static constexpr qsizetype inlineCost = 4;
    // A table's cell is a frame's cell to the layout, laid out and drawn at a few blocks' cost.
    static constexpr qsizetype cellCost = 60;

    qsizetype characters = 0;
    qsizetype cost = 0;

    MarkdownLayoutSize &operator+=(const MarkdownLayoutSize &other)
    {
        characters += other.characters;
        cost += other.cost;
        return *this;
    }

    static qsizetype ownCostOf(const MarkdownInline &part);
    static MarkdownLayoutSize of(const QList<MarkdownInline> &parts);
    static MarkdownLayoutSize of(const MarkdownBlock &block);
    static MarkdownLayoutSize of(const MarkdownDocument &blocks);
    static MarkdownLayoutSize ofRow(const QList<QList<MarkdownInline>> &row);
    // Each line of a code or HTML block is a block of the document.
    static qsizetype literalCostOf(const QString &literal);
    static bool isFramed(const MarkdownBlock &block);
};

// How a stretch of a body meets the stretches beside it: the quotes it opens in and closes out of
// that go on past it (their margins and bars are the neighbours'), whether its first table goes on
// a table from above (no header row of its own) and its last one goes on below it, whether the
// body goes on below it, whether its last list does, whether the next stretch starts at a code or
// HTML block outside a new quote (whose own margin meets the one below this stretch), whether a
// quote or table closed just above it (the quote's margin stands for its first block's own; after a
// table the layout gives that block none), whether its first code or HTML block goes on one from
// above and its last goes on below (no margin of their own at the seam), and how many list items
// its first block is in that began above (their markers were there), and whether its first block
// is a piece of a paragraph going on from above (its first line going on the last line there,
// `seam` pixels in from its left edge, or on a line of its own where `seam` is negative) and its
// last a piece going on below (no margin of their own at the seam).
struct MarkdownJoin
{
    int quotesAbove = 0;
    int quotesBelow = 0;
    bool rowsAbove = false;
    bool rowsBelow = false;
    bool goesOn = false;
    bool listGoesOn = false;
    bool codeBelow = false;
    bool closedAbove = false;
    bool codeAbove = false;
    bool codeGoesOn = false;
    int itemsAbove = 0;
    bool paragraphAbove = false;
    bool paragraphGoesOn = false;
    qreal seam = -1;

    bool operator==(const MarkdownJoin &) const = default;
};

// Where a piece of a long paragraph starts: at character `offset` of its top-level inline
// `part` (0: the inline whole).
struct MarkdownCut
{
    qsizetype part = 0;
    qsizetype offset = 0;

    bool operator==(const MarkdownCut &) const = default;
};

// One stretch of a body: its blocks, cut out of the quotes, lists and tables around them.
struct MarkdownStretch
{
    MarkdownDocument document;
    MarkdownJoin join;
};

// A body cut into stretches of about `cost` each, in reading order, so it can be laid out a
// stretch at a time: a stretch ends between two leaves (a piece of a paragraph, heading, rule,
// line of a code or HTML block, empty quote, empty list item or table row). A quote, list or
// table is cut between its leaves; a paragraph, a code or HTML block or a list item only where it
// weighs more than a stretch, else it stays whole. Holds only where each stretch starts and what
// it weighs, and where its long paragraphs are cut; a stretch's blocks are cut out of the
// document when asked for.
class MarkdownStretches
{
public:
    static constexpr qsizetype stretchCost = 4000;
    // The characters of a piece of a long paragraph, about.
    static constexpr qsizetype paragraphPiece = 2000;

    // A paragraph cut into pieces, at its first leaf.
    struct CutParagraph
    {
        qsizetype firstLeaf = 0;
        QList<MarkdownCut> cuts;
    };

    // A block or list item holding a stretch's first leaf, at one level of the document: its
    // index among the blocks or items there, and its first leaf; for a code or HTML block, its
    // lines and where the stretch's first line starts in its literal (else 0). A body is at most
    // a few million characters: each fits 32 bits.
    struct Start
    {
        qint32 index = 0;
        qint32 leaf = 0;
        qint32 lines = 0;
        qint32 character = 0;
    };

    MarkdownStretches() = default;
    explicit MarkdownStretches(const MarkdownDocument &document, qsizetype cost = stretchCost);

    qsizetype count() const { return m_cost.size(); }
    qsizetype costOf(qsizetype stretch) const { return m_cost.at(stretch); }
    qsizetype charactersOf(qsizetype stretch) const { return m_characters.at(stretch); }
    // The leaves of the body, all told.
    qsizetype leaves() const { return m_firstLeaf.isEmpty() ? 0 : m_firstLeaf.last(); }
    // The first leaf of stretch `stretch` (`count()`: the end).
    qsizetype firstLeafOf(qsizetype stretch) const { return m_firstLeaf.at(stretch); }
    // Stretch `stretch` of `document` (the one these were planned over).
    MarkdownStretch stretch(const MarkdownDocument &document, qsizetype stretch) const;
    // Whether stretch `stretch` starts with a piece of a paragraph going on from the one before
    // (its `join.paragraphAbove`, without cutting it out).
    bool goesOnAParagraph(qsizetype stretch) const { return m_paragraphAt.at(stretch); }
    // Whether stretch `stretch` starts with rows of a table going on from the one before (its
    // `join.rowsAbove`, without cutting it out).
    bool goesOnATable(qsizetype stretch) const { return m_rowsAt.at(stretch); }
    // Where the paragraph whose first leaf is `leaf` is cut; empty for any other leaf.
    const QList<MarkdownCut> &paragraphCutsAt(qsizetype leaf) const;

    static qsizetype leavesOf(const MarkdownBlock &block);
    static qsizetype leavesOf(const MarkdownBlock::Item &item);
    static bool isLiteral(const MarkdownBlock &block);
    // Where a paragraph is cut into pieces of about `paragraphPiece` laid-out characters, each
    // at the first place at or past that size that is right after a space (a soft break, or a
    // space in a text holding no tab, both outside any styled inline), before a letter or number
    // of a text outside any styled inline, between words of at most `longestCutWord` characters:
    // a piece's first line can go on the line the one before ends in, as the paragraph whole lays
    // it out. None in a paragraph with right-to-left text, or where no such place is found (it
    // is one leaf), or in any other block.
    static QList<MarkdownCut> paragraphCuts(const MarkdownBlock &block);
    static constexpr qsizetype longestCutWord = 12;
    // Piece `piece` of a paragraph cut at `cuts`: its inlines, a text cut there cut in two.
    static QList<MarkdownInline> pieceOf(const QList<MarkdownInline> &parts,
                                         const QList<MarkdownCut> &cuts, qsizetype piece);
    // The lines a code or HTML block is written in: the break ending its last line is none.
    static qsizetype linesOf(const QString &literal);

private:
    // The first leaf of each stretch, then the end.
    QList<qsizetype> m_firstLeaf;
    // Whether each stretch starts at a code or HTML block opening no quote, and just after the
    // close of a quote.
    QList<bool> m_codeAt;
    QList<bool> m_closedAt;
    // Whether each stretch starts at a paragraph's piece past its first.
    QList<bool> m_paragraphAt;
    // The paragraphs cut into pieces, by their first leaf, in reading order.
    QList<CutParagraph> m_paragraphs;
    QList<qsizetype> m_cost;
    QList<qsizetype> m_characters;
    // Where each stretch's first leaf is: its `Start`s from the top level down are
    // `m_path[m_pathAt[stretch]]` up to the next stretch's, less the last levels that start at
    // their first block where the level above starts (the walk starts there anyway).
    QList<Start> m_path;
    QList<qint32> m_pathAt;
    QList<bool> m_rowsAt;
};
