#include "selectable_text_view.h"

#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <cmath>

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
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Link, Tokens::accent.resolve(ColorScheme::Light));
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableTextView::setContent(const Content &content)
{
    if (m_applied && *m_applied == content)
        return;
    apply(content);
    reportHeight();
}

void SelectableTextView::apply(const Content &content)
{
    if (content.isRich()) {
        // Font and colour come from the document.
        clear();
        // A fragment carries the image names but not the pictures: they are added here.
        for (QTextBlock block = content.document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QUrl name(format.toImageFormat().name());
                document()->addResource(
                    QTextDocument::ImageResource, name,
                    content.document->resource(QTextDocument::ImageResource, name));
            }
        }
        QTextCursor cursor(document());
        cursor.insertFragment(QTextDocumentFragment(content.document.get()));
    } else {
        // The primary ink is the palette's text colour, which follows the scheme.
        document()->setDefaultFont(kitFont(Tokens::typeMono));
        setPlainText(content.text);
    }
    m_applied = content;
    updateGeometry();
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
    menu->popup(event->globalPos());
}

void SelectableTextView::discussSelection()
{
    const QString excerpt = selectedExcerpt();
    if (!excerpt.isEmpty() && m_onDiscuss)
        m_onDiscuss(excerpt);
}
