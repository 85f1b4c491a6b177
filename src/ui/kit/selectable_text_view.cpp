#include "selectable_text_view.h"

#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A long text freed a stretch at a time leaves its many small blocks in the allocator's bins
// until a large free gathers them all at once, which held the thread as long as freeing the text
// whole did. One large block freed after each stretch has them gathered a stretch at a time.
void gatherFreedMemory()
{
    void *volatile block = std::malloc(96 * 1024);
    std::free(block);
}

// A long document the view no longer shows, taken apart a stretch of whole top-level blocks and
// tables a turn from its end: the layout of a long text freed at once held the thread for tens of
// milliseconds. It belongs to the application, so it outlives the view and goes with the
// application at the latest.
class DocumentTeardown final : public QObject
{
public:
    explicit DocumentTeardown(QTextDocument *document)
        : QObject(QCoreApplication::instance())
    {
        document->setParent(this);
        m_document = document;
        m_nextStretch.setSingleShot(true);
        m_nextStretch.setInterval(0);
        connect(&m_nextStretch, &QTimer::timeout, this, &DocumentTeardown::removeStretch);
        m_nextStretch.start();
    }

private:
    // The table or other frame at the top level that holds `block`; none in the root frame.
    QTextFrame *topLevelFrame(const QTextBlock &block) const
    {
        if (!block.isValid())
            return nullptr;
        QTextFrame *const root = m_document->rootFrame();
        QTextFrame *frame = QTextCursor(block).currentFrame();
        if (!frame || frame == root)
            return nullptr;
        while (frame->parentFrame() && frame->parentFrame() != root)
            frame = frame->parentFrame();
        return frame;
    }

    void removeStretch()
    {
        const int end = m_document->characterCount() - 1;
        // The stretch starts at the separator before a top-level block, or at the mark that
        // opens a table, so that what stays is whole.
        int cut = -1;
        if (end > SelectableTextView::sliceLength) {
            const QTextBlock block = m_document->findBlock(end - SelectableTextView::sliceLength);
            if (QTextFrame *table = topLevelFrame(block))
                cut = table->firstPosition() - 1;
            else if (QTextFrame *before = topLevelFrame(block.previous()))
                cut = before->firstPosition() - 1;
            else
                cut = block.position() - 1;
        }
        if (cut <= 0) {
            deleteLater();
            return;
        }
        QTextCursor stretch(m_document);
        stretch.setPosition(cut);
        stretch.setPosition(end, QTextCursor::KeepAnchor);
        stretch.removeSelectedText();
        gatherFreedMemory();
        // A stretch that would not go leaves the rest to go at once.
        if (m_document->characterCount() - 1 >= end) {
            deleteLater();
            return;
        }
        m_nextStretch.start();
    }

    QTextDocument *m_document = nullptr;
    QTimer m_nextStretch;
};

} // namespace

SelectableTextView::SelectableTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                            | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The text starts at the edges; links in the accent colour.
    prepare(*document());
    setViewportMargins(0, 0, 0, 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Link, Tokens::accent.resolve(ColorScheme::Light));
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, [this] {
        applySlice();
        reportHeight();
    });
}

void SelectableTextView::setContent(const Content &content)
{
    if (m_applied && *m_applied == content)
        return;
    apply(content);
    reportHeight();
}

SelectableTextView::~SelectableTextView()
{
    releaseLongDocument();
}

void SelectableTextView::prepare(QTextDocument &document)
{
    // Read only: nothing to undo, and a long text is not kept a second time in the history.
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
}

void SelectableTextView::releaseLongDocument()
{
    QTextDocument *shown = document();
    if (shown->characterCount() <= sliceLength)
        return;
    // A fresh document as the shown one was set up, which the view owns; the old one goes a
    // stretch a turn.
    auto *fresh = new QTextDocument(this);
    prepare(*fresh);
    fresh->setDefaultFont(shown->defaultFont());
    shown->setParent(nullptr);
    setDocument(fresh);
    new DocumentTeardown(shown);
}

void SelectableTextView::apply(const Content &content)
{
    m_rest.reset();
    m_nextSlice.stop();
    m_applied = content;
    releaseLongDocument();
    if (content.isRich()) {
        // Font and colour come from the document.
        clear();
        m_rest = Rest {content.document, content.document->rootFrame()->begin()};
        applySlice();
    } else if (content.text.size() > sliceLength) {
        // The primary ink is the palette's text colour, which follows the scheme.
        clear();
        document()->setDefaultFont(kitFont(Tokens::typeMono));
        m_rest = Rest {nullptr, {}, content.text, 0};
        applySlice();
    } else {
        document()->setDefaultFont(kitFont(Tokens::typeMono));
        setPlainText(content.text);
        Q_EMIT applied();
    }
    updateGeometry();
}

void SelectableTextView::applySlice()
{
    if (!m_rest)
        return;
    if (!m_rest->document) {
        applyPlainSlice();
        return;
    }
    const QTextDocument &source = *m_rest->document;
    QTextFrame::iterator &next = m_rest->next;
    // Where a top-level block or table starts; a table at the mark that opens its frame.
    const auto start = [](const QTextFrame::iterator &item) {
        if (QTextFrame *frame = item.currentFrame())
            return frame->firstPosition() - 1;
        return item.currentBlock().position();
    };
    const int end = source.characterCount() - 1;
    const int from = start(next);
    int to = from;
    while (!next.atEnd() && to - from < sliceLength) {
        ++next;
        to = next.atEnd() ? end : start(next);
    }
    // A fragment carries the image names but not the pictures: they are added here.
    for (QTextBlock block = source.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            document()->addResource(QTextDocument::ImageResource, name,
                                    source.resource(QTextDocument::ImageResource, name));
        }
    }
    // A cursor only reads the source; it needs the document without const to exist.
    QTextCursor stretch(const_cast<QTextDocument *>(&source));
    stretch.setPosition(from);
    stretch.setPosition(to, QTextCursor::KeepAnchor);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertFragment(QTextDocumentFragment(stretch));
    if (!next.atEnd()) {
        m_nextSlice.start();
        return;
    }
    m_rest.reset();
    Q_EMIT applied();
}

void SelectableTextView::applyPlainSlice()
{
    const QString &text = m_rest->text;
    const qsizetype from = m_rest->at;
    qsizetype to = std::min(text.size(), from + sliceLength);
    if (to < text.size()) {
        // The stretch ends after the next line break, when one comes within another stretch: a
        // line laid out as it grows is laid out again at every stretch.
        const qsizetype lineEnd = QStringView(text).mid(to, sliceLength).indexOf(u'\n');
        if (lineEnd >= 0)
            to += lineEnd + 1;
        else if (text.at(to - 1).isHighSurrogate())
            --to;
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(from, to - from));
    m_rest->at = to;
    if (to < text.size()) {
        m_nextSlice.start();
        return;
    }
    m_rest.reset();
    Q_EMIT applied();
}

void SelectableTextView::setOnDiscuss(std::function<void(const QString &)> onDiscuss)
{
    m_onDiscuss = std::move(onDiscuss);
}

std::optional<qreal> SelectableTextView::measuredHeight(qreal width) const
{
    if (!(width > 0) || !std::isfinite(width))
        return std::nullopt;
    QTextDocument *text = document();
    const qreal shownWidth = text->textWidth();
    qreal height = 0;
    if (qFuzzyCompare(shownWidth, width)) {
        height = text->documentLayout()->documentSize().height();
    } else {
        // Laid out at the asked width, then back at the shown one.
        text->setTextWidth(width);
        height = text->documentLayout()->documentSize().height();
        text->setTextWidth(shownWidth);
    }
    return std::max(std::ceil(height), minimumHeight);
}

int SelectableTextView::heightForWidth(int width) const
{
    // Framed at a fixed height, it takes that height at any width: a long text is not laid out
    // at every width a layout asks about.
    if (QWidget::minimumHeight() == maximumHeight())
        return maximumHeight();
    return int(measuredHeight(width).value_or(minimumHeight));
}

QSize SelectableTextView::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize SelectableTextView::minimumSizeHint() const
{
    return {0, int(minimumHeight)};
}

void SelectableTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    reportHeight();
}

void SelectableTextView::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    reportHeight();
}

void SelectableTextView::reportHeight()
{
    // Off screen the view has no width of its own yet.
    if (!isVisible())
        return;
    const std::optional<qreal> height = measuredHeight(viewport()->width());
    if (!height || std::abs(*height - m_reportedHeight) <= 0.5)
        return;
    m_reportedHeight = *height;
    // A turn later: the owner changes its state outside this pass.
    QPointer<SelectableTextView> self(this);
    const qreal reported = *height;
    QTimer::singleShot(0, this, [self, reported] {
        if (self)
            Q_EMIT self->heightReported(reported);
    });
}

QString SelectableTextView::selectedExcerpt() const
{
    // Paragraphs come back separated by U+2029.
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n').trimmed();
}

QMenu *SelectableTextView::makeContextMenu(const QPoint &position)
{
    QMenu *menu = createStandardContextMenu(position);
    if (!menu)
        menu = new QMenu(this);
    if (!m_onDiscuss || selectedExcerpt().isEmpty())
        return menu;
    auto *discuss = new QAction(discussTitle, menu);
    connect(discuss, &QAction::triggered, this, &SelectableTextView::discussSelection);
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertAction(first, discuss);
    menu->insertSeparator(first);
    return menu;
}

void SelectableTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RowLifetime::popupMenu(menu, event->globalPos(), this);
}

void SelectableTextView::discussSelection()
{
    const QString excerpt = selectedExcerpt();
    if (!excerpt.isEmpty() && m_onDiscuss)
        m_onDiscuss(excerpt);
}
