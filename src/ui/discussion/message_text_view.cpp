#include "message_text_view.h"

#include "markdown_writer.h"
#include "message_body_selection.h"

#include "ui/kit/tokens.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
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
    if (m_selection)
        return m_selection->mimeData();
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

void MessageTextView::joinSelection(MessageBodySelection *selection, qsizetype part)
{
    m_selection = selection;
    m_part = part;
    // A selection made another way (a call, a find) is the body's selection.
    connect(this, &QTextEdit::selectionChanged, this, &MessageTextView::adoptSelection,
            Qt::UniqueConnection);
    written();
}

void MessageTextView::written()
{
    if (m_selection)
        m_selection->draw(*this);
}

void MessageTextView::adoptSelection()
{
    if (m_selection && !m_drawing)
        m_selection->takeFrom(*this);
}

void MessageTextView::showSelected(int anchor, int position)
{
    QTextCursor shown = textCursor();
    if (shown.anchor() == anchor && shown.position() == position)
        return;
    shown.setPosition(anchor);
    shown.setPosition(position, QTextCursor::KeepAnchor);
    m_drawing = true;
    setTextCursor(shown);
    m_drawing = false;
}

void MessageTextView::mousePressEvent(QMouseEvent *event)
{
    if (!m_selection || event->button() != Qt::LeftButton)
        return QTextBrowser::mousePressEvent(event);
    if (event->modifiers() & Qt::ShiftModifier) {
        m_pressed = true;
        setFocus(Qt::MouseFocusReason);
        m_selection->extendTo(*this, event->position());
        event->accept();
        return;
    }
    const QTextCursor before = textCursor();
    m_drawing = true;
    QTextBrowser::mousePressEvent(event);
    m_drawing = false;
    // A press on the selection leaves it as it is: it may be dragged away whole, and a release
    // where it was pressed sets the cursor there.
    const QTextCursor after = textCursor();
    if (before.hasSelection() && after.anchor() == before.anchor()
        && after.position() == before.position())
        return;
    m_pressed = true;
    // A press that selects at once is a triple click's.
    m_selection->pressed(*this,
                         textCursor().hasSelection() ? MessageBodySelection::Step::Block
                                                     : MessageBodySelection::Step::Character);
}

void MessageTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selection || event->button() != Qt::LeftButton)
        return QTextBrowser::mouseDoubleClickEvent(event);
    m_pressed = true;
    m_drawing = true;
    QTextBrowser::mouseDoubleClickEvent(event);
    m_drawing = false;
    m_selection->pressed(*this, MessageBodySelection::Step::Word);
}

void MessageTextView::mouseMoveEvent(QMouseEvent *event)
{
    m_drawing = m_pressed;
    QTextBrowser::mouseMoveEvent(event);
    m_drawing = false;
    if (m_selection && m_pressed && (event->buttons() & Qt::LeftButton))
        m_selection->dragged(*this, event->position());
}

void MessageTextView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = m_pressed && event->button() == Qt::LeftButton;
    if (pressed)
        m_pressed = false;
    const QTextCursor before = textCursor();
    m_drawing = pressed;
    QTextBrowser::mouseReleaseEvent(event);
    m_drawing = false;
    const QTextCursor after = textCursor();
    if (m_selection && pressed)
        m_selection->released();
    else if (m_selection
             && (after.anchor() != before.anchor() || after.position() != before.position()))
        m_selection->takeFrom(*this);
}

void MessageTextView::keyPressEvent(QKeyEvent *event)
{
    if (m_selection && event == QKeySequence::SelectAll) {
        m_selection->selectAll();
        m_selection->offerPrimary();
        return event->accept();
    }
    if (m_selection && event == QKeySequence::Copy) {
        m_selection->copy();
        return event->accept();
    }
    QTextBrowser::keyPressEvent(event);
}
