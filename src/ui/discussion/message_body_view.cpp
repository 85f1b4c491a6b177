#include "message_body_view.h"

#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>

MessageBodyView::MessageBodyView(MarkdownRendering rendering, MarkdownTheme::Kind theme,
                                 QWidget *parent)
    : QTextBrowser(parent)
    , m_rendering(std::move(rendering))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("chat.messageBody"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &MessageBodyView::linkClicked);
    rebuild();
}

void MessageBodyView::rebuild()
{
    const MarkdownTheme theme = MarkdownTheme::of(m_theme, schemeOf(this));
    QFont font = kitFont(Tokens::typeBody);
    document()->setDefaultFont(font);
    if (m_rendering.kind == MarkdownRendering::Kind::Rich) {
        writeMarkdown(*document(), m_rendering.document, theme);
    } else {
        // One plain run; setPlainText never interprets markup.
        setPlainText(m_rendering.plain);
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setForeground(theme.body);
        format.setFontStrikeOut(theme.struck);
        all.mergeCharFormat(format);
    }
    updateGeometry();
}

int MessageBodyView::heightForWidth(int width) const
{
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    doc->setTextWidth(previous);
    return height;
}

QSize MessageBodyView::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

QSize MessageBodyView::minimumSizeHint() const
{
    return {0, 0};
}

QVariant MessageBodyView::loadResource(int type, const QUrl &name)
{
    // Bodies are written by agents: nothing they name is fetched, local or remote.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return {};
}

void MessageBodyView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void MessageBodyView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
    const int wanted = int(std::ceil(document()->size().height()));
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}
