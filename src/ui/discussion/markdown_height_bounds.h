#pragma once

#include "markdown_stretches.h"
#include "markdown_theme.h"
#include "markdown_writer.h"

#include <QFont>
#include <QList>

// The most each stretch of a body can stand when laid out at a width, found without laying it
// out: every leaf a stretch can hold (a paragraph or a piece of one, heading, rule, code or HTML
// line, empty quote, list item or table row) is weighed through one walk, its text by the widest
// advance each of its characters has in the fonts the writer may draw it in, wrapped at worst
// into the room its quotes and lists leave (a word that does not fit starts a line; one wider
// than the line is broken at any character), each line as tall as the tallest of those fonts,
// with every margin, padding and border the writer may give it besides. A table's row is one
// line a cell where its cells all fit side by side, else a line for each piece of a cell between
// break opportunities.
// What a stretch's leaves weigh is kept (a few numbers each), so a new width is a sum, no walk.
class MarkdownHeightBounds
{
public:
    MarkdownHeightBounds() = default;
    // Over `stretches`, planned over `document`, written in `font` (the view's) and `theme`.
    MarkdownHeightBounds(const MarkdownDocument &document, const MarkdownStretches &stretches,
                         const QFont &font, const MarkdownTheme &theme);

    // The most stretch `stretch` stands at `width` once laid out.
    int heightOf(qsizetype stretch, int width) const;
    // The columns of the table cut into stretches that holds leaf `leaf`, measured over all its
    // cells as the walk went by them; nullptr where no such table holds it.
    const MarkdownColumns *columnsAt(qsizetype leaf) const;

private:
    // A run of text in one look, or a fixed height (no text): the height it stands at a width is
    // `fixed` plus its lines, each `line` high. A table row's lines are those of its tallest cell.
    struct Piece
    {
        float advance = 0;
        float longest = 0;
        float widest = 0;
        float widestSegment = 0;
        // A table row: its table's cells side by side at their natural widths (never 0); else 0.
        float natural = 0;
        float fixed = 0;
        float line = 0;
        float indent = 0;
        qint32 segments = 0;
        // The most lines it can break into at any width (a line per character, or for a row's
        // cells a line per piece between break opportunities).
        qint32 most = 0;

        double heightAt(int width) const;
    };
    friend class HeightWalk;

    struct SharedTable
    {
        qsizetype firstLeaf = 0;
        qsizetype endLeaf = 0;
        MarkdownColumns columns;
    };

    QList<Piece> m_pieces;
    // The tables cut into stretches, in reading order.
    QList<SharedTable> m_shared;
    // The first piece of each stretch, then the end.
    QList<qsizetype> m_first;
};
