#pragma once

#include "discussion/markdown/markdown_content_cache.h"
#include "message_body_selection.h"
#include "message_body_tail.h"
#include "message_text_view.h"

#include <optional>
#include <utility>

// A message body drawn from its rendering: the Markdown document written node by node into a
// read-only text view (`MessageTextView`), or one plain text run. Its height follows its width.
// The document is written once per rendering; a new scheme only recolours it, so a selection in
// it stays. Past `layoutCut` (its characters, with a cost for each block, list item, table cell,
// code line and styled run besides, `MarkdownLayoutSize`) a Markdown body shows its beginning and
// a link that shows the whole of it, so one runaway message never holds the window up. Shown whole,
// such a body keeps its first stretch (`MarkdownStretches`) in its own document and the rest in a
// `MessageBodyTail` below it, which lays out only the stretches on screen and near it. Its
// heights are kept for the last few widths until its text, look or font change: a feed asks every
// row on each layout pass, at the bubble's natural width and at the width it gets, and each new
// answer lays the text out again. Its own document and the tail's stretches are the parts of one
// `MessageBodySelection`, which each of their views draws its piece of; and it tells the tail
// where its own document's last line ends for a paragraph going on there
// (`MessageBodyFirstStretch`). A body longer than `MarkdownContentCache::readAtOnce` is read
// whole and planned into stretches off the window's thread, its beginning shown until then; a
// read overtaken by another body is dropped.
class MessageBodyView
    : public MessageTextView
    , private MessageBodyParts
    , private MessageBodyFirstStretch
{
    Q_OBJECT

public:
    static constexpr qsizetype layoutCut = 20000;

    MessageBodyView(MarkdownRendering rendering, MarkdownTheme::Kind theme,
                    QWidget *parent = nullptr);
    ~MessageBodyView() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A link the view writes and follows itself (a cut body's "Show the whole message").
    static bool isOwnLink(const QUrl &url);

    // A changed body or look is written again; the same one leaves the document alone.
    void setRendering(MarkdownRendering rendering, MarkdownTheme::Kind theme);
    const MarkdownRendering &rendering() const { return m_rendering; }
    // Whether the whole of the body is being read, to be shown once read.
    bool readsWhole() const { return m_wholeRead != 0; }
    // The rest of a long body shown whole, past the stretch in its own document; nullptr else.
    MessageBodyTail *tail() const { return m_tail; }
    MessageBodySelection &bodySelection() { return *m_selection; }
    // How many times the text was laid out to measure a height or the natural width.
    int measurements() const { return m_counts.measurements; }
    // The characters those layouts went through, all told.
    qint64 charactersMeasured() const { return m_counts.characters; }
    // The most characters one of those layouts went through.
    qint64 largestMeasured() const { return m_counts.largest; }

Q_SIGNALS:
    void linkClicked(const QUrl &url);
    // The whole of a cut body is shown now: its height changed.
    void wholeShown();
    // The height of the whole shown changed as more of it was laid out.
    void heightChanged();

protected:
    bool writesMarkdown() const override
    {
        return m_rendering.kind == MarkdownRendering::Kind::Rich;
    }
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A body's whole and its stretches' plan.
    struct WholeBody
    {
        MarkdownRendering rendering;
        MarkdownStretches stretches;
    };
    static WholeBody readWhole(const MarkdownRendering &rendering);
    void showWhole(WholeBody whole);
    // Lets the head's document and layout go.
    void dropHead();
    void write();
    void forgetMeasures();
    void dropTail();
    void tailChanged();
    void placeTail();
    // The own document's height at a width (the first stretch's, for a body shown whole).
    int ownHeightForWidth(int width) const;
    // Whether the own document stands laid out at `width` now (as the view shows it).
    bool isLaidOutAt(int width) const;
    MarkdownSeam seamAt(int width, const QString &word) const override;
    // Writes the first stretch of a body shown whole for a view `width` wide: a table going on
    // into the tail takes the columns the whole table gets there.
    void writeFirst(QTextDocument &into, const MarkdownTheme &look, int width) const;
    // Whether the first stretch is written for the width it is laid out at.
    bool firstFollowsWidth() const { return m_tail && m_firstShared.below.has_value(); }

    void openLink(const QUrl &url);

    qsizetype partCount() const override;
    MessageTextView *partView(qsizetype part) const override;
    void writeWholePart(qsizetype part, QTextDocument &into) const override;
    std::optional<MarkdownText> wholePartText(qsizetype part) const override;
    BodyPoint pointAt(const MessageTextView &view, QPointF at) const override;
    bool goesOnATable(qsizetype part) const override;
    bool goesOnAParagraph(qsizetype part) const override;

    MarkdownRendering m_rendering;
    // The person asked for the whole of a cut body.
    bool m_whole = false;
    // The stretches planned over the whole shown, kept for each time it is written again.
    std::optional<MarkdownStretches> m_plan;
    // The reads of a whole started, and the one going on (0: none).
    quint64 m_reads = 0;
    quint64 m_wholeRead = 0;
    MessageBodyTail *m_tail = nullptr;
    // The first stretch of a body shown whole with a tail while it shares a table with it, and
    // that table's columns.
    MarkdownStretch m_first;
    MarkdownSharedColumns m_firstShared;
    MessageBodySelection *m_selection;
    // The heights at the widths last asked (width, height), the newest first.
    static constexpr qsizetype keptHeights = 6;
    mutable QList<std::pair<int, int>> m_heights;
    // The width of the longest line, unwrapped, and the height there.
    mutable std::optional<QSize> m_natural;
    mutable BodyLayoutCounts m_counts;
};
