#include "message_text_view.h"

#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>

MessageTextView::MessageTextView(MarkdownTheme::Kind theme, QWidget *parent)
    : QTextBrowser(parent)
    , m_theme(theme)
    , m_scheme(schemeOf(this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    // Only the text area's own fill goes: a style sheet would also blank the window colour the
    // light or dark appearance is read from.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    document()->setDefaultFont(kitFont(Tokens::typeBody));
}

MarkdownTheme MessageTextView::freshTheme()
{
    m_scheme = schemeOf(this);
    return MarkdownTheme::of(m_theme, m_scheme);
}

QString MessageTextView::selectedCharacters() const
{
    return textCursor().selection().toPlainText().remove(QChar(markdownRunBreak));
}

QMimeData *MessageTextView::createMimeDataFromSelection() const
{
    // Only the characters written: the breaks put into long runs stay out of a copy.
    auto *data = new QMimeData;
    data->setText(selectedCharacters());
    return data;
}

void MessageTextView::applyTextColor(const MarkdownTheme &theme)
{
    // The layout draws a list item's marker in the palette's text colour, whatever the
    // characters' own: it is the body's colour, on either bubble.
    if (palette().color(QPalette::Text) == theme.body)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Text, theme.body);
    setPalette(own);
}

void MessageTextView::recolor()
{
    const ColorScheme scheme = schemeOf(this);
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    const MarkdownTheme theme = MarkdownTheme::of(m_theme, scheme);
    recolorMarkdown(*document(), theme);
    applyTextColor(theme);
}

QVariant MessageTextView::loadResource(int type, const QUrl &name)
{
    // Bodies are written by agents: nothing they name is fetched, local or remote.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return {};
}

void MessageTextView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void MessageTextView::paintEvent(QPaintEvent *event)
{
    QTextBrowser::paintEvent(event);
    if (!writesMarkdown())
        return;
    // The quotes' bars, beside the blocks in the part drawn.
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.translate(-offset);
    paintMarkdownQuotes(painter, *document(), QRectF(event->rect().translated(offset)),
                        MarkdownTheme::of(m_theme, m_scheme));
}
