#pragma once

#include "discussion/markdown/markdown_document.h"
#include "markdown_theme.h"

#include <QList>
#include <QString>

#include <optional>

struct MarkdownJoin;

class QPainter;
class QRectF;
class QTextDocument;

// Put into long runs of characters without a break opportunity, so their layout stays linear;
// a copy of the text takes it out again.
inline constexpr char16_t markdownRunBreak = u'\u200B';
// The longest run of characters written with no break opportunity in it.
inline constexpr qsizetype markdownLongestRun = 32;

// How far a table going on from the stretch above reaches up over it: its own top edge and the
// line the rows above end in are the one line the whole table draws there.
inline constexpr int markdownTableSeam = 2;

// A thematic break is drawn as a line of this many box-drawing characters.
inline constexpr int markdownRuleLength = 24;

// Writes a parsed body into a text document node by node, every text as plain characters (raw
// HTML included), so nothing written by an agent reaches the rich-text parser. Each colour it
// sets is marked with its theme role, for `recolorMarkdown`. A quote is no frame: its blocks are
// written past the room of its bar, which `paintMarkdownQuotes` paints. A stretch of a longer body
// is written as it meets its neighbours (`join`): the margins of the quotes that go on past it are
// theirs, its bars run to its edges there, a table going on from above has no header row, a piece
// of a paragraph going on from above has no margin there (its first line starting the join's
// `seam` in, where one is given) and one going on below none there, and the gap below its last
// block is its own when the body goes on. Written for a view no wider than
// `widest` pixels, a table leaves out the columns past those that fill it, which no reader could
// see: a table wider than its view is drawn at its columns' narrowest and cut at the view's edge.
void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme);
void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme, const MarkdownJoin &join, int widest = 0);

// What a document written by `writeMarkdown` (every column of its tables) holds as its plain
// text, found without writing it; and whether it ends on the empty block a table leaves after it.
struct MarkdownText
{
    QString text;
    bool endsAfterTable = false;
};
MarkdownText markdownPlainText(const MarkdownDocument &document, const MarkdownJoin &join);

// A table's columns measured once over all its cells, without laying them out (each at most what
// the layout finds): for each column its widest word and its widest line of a cell. A table cut
// into stretches has each part laid out with the columns the whole gets.
struct MarkdownColumns
{
    QList<float> widestWord;
    QList<float> widestLine;

    // The columns' widths in `room` pixels (borders aside), as the layout shares a table's room
    // out: each column gets the least its words need (past the room, the table is cut at the
    // view's edge), then the rest goes round to the columns short of their widest line.
    QList<int> widthsIn(int room) const;
};

// The tables a stretch shares with the stretches beside it: the one going on from above and the
// one going on below (the same one where a table spans the stretch), laid out `width` wide.
struct MarkdownSharedColumns
{
    int width = 0;
    std::optional<MarkdownColumns> above;
    std::optional<MarkdownColumns> below;
};

// A stretch written as above, its shared tables with the columns their wholes get at the width.
void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme, const MarkdownJoin &join, int widest,
                   const MarkdownSharedColumns &shared);

// Whether a written document's tables left out columns (its text is not the body's whole).
bool markdownColumnsCut(const QTextDocument &document);

// Writes one plain run in the theme's body look, its colour marked like the written ones.
void writePlainBody(QTextDocument &target, const QString &text, const MarkdownTheme &theme);

// Gives every marked colour of a written document its colour in `theme`, in place: the text,
// its layout and a selection in it stay as they are.
void recolorMarkdown(QTextDocument &target, const MarkdownTheme &theme);

// Paints the bars of the quotes beside the blocks of a written document that reach into `clip`
// (in the document's coordinates), in `theme`'s colour: the writer leaves a quote's room for them.
void paintMarkdownQuotes(QPainter &painter, const QTextDocument &document, const QRectF &clip,
                         const MarkdownTheme &theme);
