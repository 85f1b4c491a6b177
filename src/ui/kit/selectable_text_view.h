#pragma once

#include "foundation/hook.h"
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QTextDocument;

// Long text to read, select and copy inside a scrolling page: plain text in the monospaced font
// at 13 px, or a rich document its caller builds, read-only and without a frame or background.
// A long rich document goes in a stretch of whole top-level blocks and tables a turn, about
// `sliceLength` characters each, and a long plain text a stretch of whole lines a turn (a line
// longer than a stretch is cut), so laying it out never holds the thread for long; `applied`
// follows its last stretch (at once for a short one). A long text it no
// longer shows (another content came, or the view has gone) is taken apart the same way, a
// stretch a turn from its end, by an object of the application's. It measures the height the
// text needs at its width (rounded up, at least 24; a view framed at a fixed height answers that
// height at every width without laying the text out again) and, once on screen, reports each
// change of more than half a pixel a turn later, so the owner frames it at that height; and with
// a discuss callback its context menu starts with "Discuss selection…", which hands the selected
// text, trimmed, to the callback. Main thread.
class SelectableTextView final : public QTextEdit
{
    Q_OBJECT
public:
    // What it shows; equal when both are plain with equal texts, or both rich over the same
    // document.
    struct Content
    {
        static Content plain(QString text) { return {std::move(text), nullptr}; }
        static Content rich(std::shared_ptr<const QTextDocument> document)
        {
            return {{}, std::move(document)};
        }
        bool isRich() const { return document != nullptr; }
        bool operator==(const Content &) const = default;

        QString text;
        std::shared_ptr<const QTextDocument> document;
    };

    static inline const QString discussTitle = QStringLiteral("Discuss selection…");
    static constexpr qreal minimumHeight = 24;
    static constexpr int sliceLength = 2048;

    explicit SelectableTextView(QWidget *parent = nullptr);
    ~SelectableTextView() override;

    // An equal content is not applied again (the selection stays).
    void setContent(const Content &content);
    const std::optional<Content> &content() const { return m_applied; }
    // Whether stretches of a rich document are still to go in.
    bool isApplying() const { return m_rest.has_value(); }
    // None: the menu is the standard one.
    void setOnDiscuss(std::function<void(const QString &excerpt)> onDiscuss);

    // The height the text takes at `width`: its ceiling, at least 24; none for no usable width.
    std::optional<qreal> measuredHeight(qreal width) const;
    qreal reportedHeight() const { return m_reportedHeight; }
    // The selection trimmed of white space and line breaks; empty without one.
    QString selectedExcerpt() const;
    // The text's own menu, "Discuss selection…" and a separator above it when offered.
    QMenu *makeContextMenu(const QPoint &position);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A new height, a turn after it was measured.
    void heightReported(qreal height);
    // The whole of the content is in.
    void applied();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What of the content is still to go in: of a rich document, from the top-level block or
    // table `next`; of a plain text (no document), from `at`.
    struct Rest
    {
        std::shared_ptr<const QTextDocument> document;
        QTextFrame::iterator next;
        QString text;
        qsizetype at = 0;
    };

    // How the view's documents are set up: read only, the text at the edges.
    static void prepare(QTextDocument &document);
    // A long shown document is swapped for an empty one and taken apart over turns.
    void releaseLongDocument();
    void apply(const Content &content);
    void applySlice();
    void applyPlainSlice();
    void reportHeight();
    void discussSelection();

    std::optional<Content> m_applied;
    std::optional<Rest> m_rest;
    QTimer m_nextSlice;
    // Optional: the Discuss action is offered only once one is given.
    std::function<void(const QString &)> m_onDiscuss;
    qreal m_reportedHeight = 0;
};
