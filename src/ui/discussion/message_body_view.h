#pragma once

#include "discussion/markdown/markdown_content_cache.h"
#include "markdown_theme.h"

#include <QTextBrowser>

#include <optional>
#include <utility>

// A message body drawn from its rendering: the Markdown document written node by node into a
// read-only text view that never loads a resource, or one plain text run. Its height follows
// its width. Link clicks are reported, never followed. The document is written once per
// rendering; a new scheme only recolours it, so a selection in it stays. It paints the bars of the
// quotes the writer left room for beside the blocks in the part it draws. Past `layoutCut` (its
// characters, with a cost for each block, list item, table cell, code line and styled run besides)
// a Markdown body shows its beginning and a link that shows the whole of it, so one runaway message
// never holds the window up. Its heights are kept for the last few widths until its text, look or
// font change: a feed asks every row on each layout pass, at the bubble's natural width and at the
// width it gets, and each new answer lays the whole text out again.
class MessageBodyView : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr qsizetype layoutCut = 20000;

    MessageBodyView(MarkdownRendering rendering, MarkdownTheme::Kind theme,
                    QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A link the view writes and follows itself (a cut body's "Show the whole message").
    static bool isOwnLink(const QUrl &url);

    QVariant loadResource(int type, const QUrl &name) override;
    // A changed body or look is written again; the same one leaves the document alone.
    void setRendering(MarkdownRendering rendering, MarkdownTheme::Kind theme);
    const MarkdownRendering &rendering() const { return m_rendering; }
    // How many times the text was laid out to measure a height or the natural width.
    int measurements() const { return m_measurements; }
    // The characters those layouts went through, all told.
    qint64 charactersMeasured() const { return m_charactersMeasured; }
    // The most characters one of those layouts went through.
    qint64 largestMeasured() const { return m_largestMeasured; }

Q_SIGNALS:
    void linkClicked(const QUrl &url);
    // The whole of a cut body is shown now: its height changed.
    void wholeShown();

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void write();
    void recolor();
    void applyTextColor(const MarkdownTheme &theme);
    void forgetMeasures();

    void openLink(const QUrl &url);

    MarkdownRendering m_rendering;
    MarkdownTheme::Kind m_theme;
    // The person asked for the whole of a cut body.
    bool m_whole = false;
    // The scheme the document's colours are in.
    ColorScheme m_scheme;
    // The heights at the widths last asked (width, height), the newest first.
    static constexpr qsizetype keptHeights = 6;
    mutable QList<std::pair<int, int>> m_heights;
    // The width of the longest line, unwrapped, and the height there.
    mutable std::optional<QSize> m_natural;
    mutable int m_measurements = 0;
    mutable qint64 m_charactersMeasured = 0;
    mutable qint64 m_largestMeasured = 0;
};
