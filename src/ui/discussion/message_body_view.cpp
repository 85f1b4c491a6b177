#include "message_body_view.h"

#include "markdown_writer.h"

#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>

#include <memory>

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
    // Only the text area's own fill goes: a style sheet would also blank the window colour the
    // light or dark appearance is read from.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    document()->setDefaultFont(kitFont(Tokens::typeBody));
    connect(this, &QTextBrowser::anchorClicked, this, &MessageBodyView::linkClicked);
    write();
}

void MessageBodyView::setRendering(MarkdownRendering rendering, MarkdownTheme::Kind theme)
{
    if (rendering == m_rendering && theme == m_theme)
        return;
    m_rendering = std::move(rendering);
    m_theme = theme;
    write();
}

void MessageBodyView::write()
{
    m_measured.reset();
    m_natural.reset();
    m_scheme = schemeOf(this);
    const MarkdownTheme theme = MarkdownTheme::of(m_theme, m_scheme);
    if (m_rendering.kind == MarkdownRendering::Kind::Rich)
        writeMarkdown(*document(), m_rendering.document, theme);
    else
        writePlainBody(*document(), m_rendering.plain, theme);
    updateGeometry();
}

void MessageBodyView::recolor()
{
    const ColorScheme scheme = schemeOf(this);
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    recolorMarkdown(*document(), MarkdownTheme::of(m_theme, scheme));
}

int MessageBodyView::heightForWidth(int width) const
{
    // Measured on a copy: the view lays its own document out lazily, so its size can still be
    // that of an earlier width.
    if (!m_measured || m_measured->first != width) {
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(width);
        m_measured = std::pair {width, int(std::ceil(copy->size().height()))};
    }
    return m_measured->second;
}

QSize MessageBodyView::sizeHint() const
{
    // As wide as the text's longest line, so a bubble fits a short message; a layout narrower
    // than that wraps it.
    if (!m_natural) {
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(-1);
        m_natural = std::max(1, int(std::ceil(copy->idealWidth())));
    }
    return {*m_natural, heightForWidth(*m_natural)};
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
        recolor();
}

void MessageBodyView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
    const int wanted = heightForWidth(viewport()->width());
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}
