#pragma once

#include "foundation/hook.h"
#include "markdown_height_bounds.h"
#include "markdown_stretches.h"
#include "message_text_view.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

// What the body views of one message laid out, all told: how many layouts, the characters they
// went through and the most one went through.
struct BodyLayoutCounts
{
    int measurements = 0;
    qint64 characters = 0;
    qint64 largest = 0;

    void add(qint64 laidOut);
};

// Where a stretch's last line ends at a width when a paragraph goes on below it: `x` in from the
// paragraph's left edge, where the next piece's first line goes on (negative where that piece's
// first word would not fit there, so the paragraph breaks its line at the cut), and how tall the
// line stands.
struct MarkdownSeam
{
    qreal x = -1;
    int line = 0;

    bool goesOn() const { return x >= 0; }
    bool operator==(const MarkdownSeam &) const = default;
};

// The seam `laidOut`'s last line leaves for a paragraph going on with `word` (its next piece's
// first word, as laid out): the line is laid out again with the word after it, alone, to see
// whether the paragraph would have kept the word on it (a line always takes its first word, so
// the piece's own first line cannot tell).
MarkdownSeam markdownSeamAfter(QTextDocument &laidOut, const QString &word);

// What a tail asks of the body it is the rest of: the seam the body's own document (the first
// stretch) leaves at a width for a paragraph going on into the tail with `word`.
class MessageBodyFirstStretch
{
public:
    virtual MarkdownSeam seamAt(int width, const QString &word) const = 0;

protected:
    ~MessageBodyFirstStretch() = default;
};

// One stretch of a body shown whole, written as it meets its neighbours once it has the width it
// is shown at, and laid out there once. A piece of a paragraph going on from the stretch above
// draws its first line on that stretch's last line, from the seam on; each of the two views
// leaves the other's side of that line to it (its mask), so a click or a link there is the one
// drawn.
class MessageStretchView final : public MessageTextView
{
    Q_OBJECT

public:
    explicit MessageStretchView(MarkdownTheme::Kind theme, QWidget *parent = nullptr);

    // Written for the width it is shown at (a table there keeps the columns it can show, and one
    // it shares with the stretches beside it takes `shared`'s columns at that width).
    void write(MarkdownStretch stretch, int width, MarkdownSharedColumns shared = {},
               MarkdownSeam above = {});
    // Whether it is written for `width`, going on a paragraph from `above`.
    bool isWrittenFor(int width, const MarkdownSeam &above) const;
    // Leaves the other views their sides of the lines it shares (`below`: the seam its own last
    // line leaves); call once laid out at the width shown.
    void maskSeams(const MarkdownSeam &below);
    const MarkdownStretch &stretch() const { return m_stretch; }
    // Its height at `width`, laying its own document out there (the one it paints) unless it is,
    // written again first if a table in it was written for another width.
    int heightAt(int width);
    // How far it reaches up over the stretch before: a table going on from there draws its top
    // edge over the bottom edge of the rows above, as the one table would have drawn one line.
    int overlap() const;

protected:
    bool writesMarkdown() const override { return true; }

private:
    MarkdownStretch m_stretch;
    MarkdownSharedColumns m_shared;
    MarkdownSeam m_above;
    int m_writtenWidth = 0;
};

// The rest of a body shown whole past its first stretch, drawn a stretch at a time: only the
// stretches on screen and a screen's height around them are written and laid out, each once per
// width, into views of their own (the farther ones let go); every other stretch stands at its
// height where it was laid out at this width, else at the most it can stand there
// (`MarkdownHeightBounds`), so the body never stands shorter than it lays out. A stretch laid out
// above the line at the top of the scroll area it is read in keeps that line where it was on
// screen. A table cut into stretches has each part laid out with the columns the whole table gets
// at the width shown (measured once over all its cells, with the bounds), so its columns line up
// across the seams. A piece of a paragraph going on from the stretch above is laid out after it,
// at the seam it leaves (the first stretch's is the body's own document's, over whose last line the
// tail then reaches up). Each turn lays out no more than `turnCost` of them, the ones on screen
// first, and the next turn goes on, so a body of any length never holds the window up. A link
// clicked, a link hovered and a menu asked for in a stretch are reported as the body's. A stretch
// pressed in is kept until the release.
class MessageBodyTail final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype turnCost = 16000;

    MessageBodyTail(const MarkdownDocument &document, MarkdownStretches stretches,
                    MarkdownTheme::Kind theme, BodyLayoutCounts &counts,
                    const MessageBodyFirstStretch &first, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The stretches written and shown now, and those laid out at the width shown.
    qsizetype liveStretches() const { return qsizetype(m_live.size()); }
    qsizetype measuredStretches() const;
    qsizetype stretches() const { return m_stretches.count() - 1; }
    // Stretch `stretch` (of the body's, the first is 1) as it is written.
    MessageStretchView *liveStretch(qsizetype stretch) const;
    // Lays out the stretches on screen and around them now, as much as a turn allows.
    void fill();
    // Writes stretch `stretch` (0 the first, shown above the tail) for a view `widest` wide (0:
    // every column of its tables).
    void writeStretch(qsizetype stretch, QTextDocument &into, int widest = 0) const;
    // The text of stretch `stretch` as `writeStretch` writes it (`markdownPlainText`).
    MarkdownText stretchText(qsizetype stretch) const;
    // Whether stretch `stretch` starts with rows of a table going on from the one before.
    bool goesOnATable(qsizetype stretch) const;
    // Whether stretch `stretch` starts with a piece of a paragraph going on from the one before.
    bool goesOnAParagraph(qsizetype stretch) const { return m_stretches.goesOnAParagraph(stretch); }
    // How far the tail reaches up over the first stretch at `width`: its first stretch going on a
    // paragraph draws its first line on the first stretch's last one (0 until laid out there).
    int reachAt(int width) const;
    // The stretch drawn at `at` of the tail: on a line two stretches share, the one whose side
    // of the seam it is.
    qsizetype stretchAt(QPoint at) const;
    // The tables stretch `stretch` shares with those beside it, measured over all their cells,
    // to lay it out `width` wide.
    MarkdownSharedColumns sharedColumns(qsizetype stretch, int width) const;
    // The stretch at `y` of the tail, and the top of stretch `stretch`, as the stretches stand now.
    qsizetype stretchAt(int y) const;
    int topOf(qsizetype stretch) const { return m_tops.value(stretch); }
    // The selection of the whole body, whose pieces the stretches written draw.
    void setSelection(MessageBodySelection *selection) { m_selection = selection; }

Q_SIGNALS:
    // A stretch's height at the width shown became known: the tail's height changed.
    void heightChanged();
    void linkClicked(const QUrl &url);
    void highlighted(const QUrl &url);
    void menuRequested(const QPoint &at);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Height
    {
        int width = 0;
        int height = 0;
    };
    // The line the first stretch shares with the body's own document where it was last laid
    // out: how tall, and where its own side starts.
    struct SharedFirstLine
    {
        int reach = 0;
        int start = 0;
    };

    int heightAt(qsizetype stretch, int width) const;
    // The height a stretch stands at `width`: its own where it is laid out, else its bound. The
    // tail's height and its stretches' tops are both sums of these.
    int standingHeight(qsizetype stretch, int width) const;
    // The stretches' bounds at `width`, kept for the last few widths asked.
    const QList<int> &boundsAt(int width) const;
    void retop();
    void place();
    void watchScrolling();
    void fillLater();
    MessageStretchView *make(qsizetype stretch, int width, const MarkdownSeam &above);
    // Where stretch `stretch` goes on from at `width`: none where it starts no paragraph's piece,
    // nullopt while the stretch above is not laid out there.
    std::optional<MarkdownSeam> seamAbove(qsizetype stretch, int width) const;
    // The first word of stretch `stretch` as laid out, where it goes on a paragraph.
    QString firstWordOf(qsizetype stretch) const;
    // Lays stretch `stretch` out at `width` (after the stretches above it that it goes on a
    // paragraph from), within what is left of a turn: false where the turn ran out first.
    bool layOut(qsizetype stretch, int width, qsizetype &spent, bool &changed);

    const MarkdownDocument &m_document;
    MarkdownStretches m_stretches;
    MarkdownTheme::Kind m_theme;
    MarkdownHeightBounds m_bounds;
    static constexpr qsizetype keptBounds = 3;
    mutable QList<std::pair<int, QList<int>>> m_boundsAt;
    BodyLayoutCounts &m_counts;
    const MessageBodyFirstStretch &m_first;
    // Each stretch's height where it was last laid out.
    QList<Height> m_heights;
    // The seam each stretch going on a paragraph below leaves there, where it was last laid out
    // (few stretches do: most bodies keep none).
    QHash<qsizetype, MarkdownSeam> m_seamsBelow;
    SharedFirstLine m_firstLine;
    // The tops of the stretches at the width shown, and the end.
    QList<int> m_tops;
    int m_topsWidth = -1;
    std::map<qsizetype, MessageStretchView *> m_live;
    QPointer<QWidget> m_scrolling;
    MessageBodySelection *m_selection = nullptr;
    bool m_fillPosted = false;
    bool m_keepingPlace = false;
};
