/*
 * Provides the buttons that open the help window at a topic, as a wrapping text link or a small
 * glyph. CorpusHelpLinks looks up the topic for a surface and builds a button only when there is
 * one. Both buttons get their accessible name, object name, focus rule and click action from
 * openHelpOnClick(), and paint themselves.
 */
#include "help_views.h"

#include "ui/help/ports/help_window_opening.h"
#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
constexpr int linkTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// What both views say to assistive technology and do when used.
void openHelpOnClick(QAbstractButton &button, const HelpTopic &topic, HelpWindowOpening &windows)
{
    button.setAccessibleName(QStringLiteral("Open help: ") + topic.page.question);
    button.setObjectName(QStringLiteral("help.") + topic.slug);
    button.setCursor(Qt::PointingHandCursor);
    button.setFocusPolicy(Qt::TabFocus);
    // The slug is copied into the handler, so the topic may go away, but the window opener is held
    // by reference and must outlive the button. With the button as context, the connection ends
    // with it.
    QObject::connect(&button, &QAbstractButton::clicked, &button, [&windows, slug = topic.slug] {
        windows.openHelpWindow(HelpDeepLink {slug});
    });
}
} // namespace

HelpLink::HelpLink(HelpTopic topic, const std::optional<QString> &title, HelpWindowOpening &windows,
                   QWidget *parent)
    : QAbstractButton(parent)
{
    // Only an absent title falls back to the question; a title that is given but empty leaves just
    // the arrow.
    setText(title.value_or(topic.page.question) + QStringLiteral(" \u2192"));
    setFont(kitFont(Tokens::typeCaption));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    openHelpOnClick(*this, topic, windows);
}

int HelpLink::heightForWidth(int width) const
{
    // The box is 1048576 high, so the wrapped text is measured in full. The width is raised to at
    // least 1.
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), linkTextFlags, text())
        .height();
}

QSize HelpLink::sizeHint() const
{
    // A box this wide makes the text measure as if it were never wrapped, which gives the
    // preferred size.
    const QRect line
        = fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20), linkTextFlags, text());
    return line.size();
}

QSize HelpLink::minimumSizeHint() const
{
    // Never cut: as narrow as its longest word, as tall as the wrapped text there.
    int widest = 0;
    // The arrow follows a space, so it counts as a word of its own and may wrap onto its own line.
    for (const QString &word : text().split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    return {widest, heightForWidth(widest)};
}

void HelpLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = Tokens::accent.resolve(this);
    if (isDown())
        color = withAlpha(color, 0.7);
    painter.setPen(color);
    painter.setFont(font());
    // Uses the flags the size methods measure with, so the text wraps where they expected.
    painter.drawText(rect(), linkTextFlags, text());
    // The button draws everything itself, the focus frame included. Focus comes by Tab and not by
    // a click, so clicking alone does not bring up the frame.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

HelpGlyph::HelpGlyph(HelpTopic topic, HelpWindowOpening &windows, QWidget *parent)
    : QAbstractButton(parent)
{
    setToolTip(topic.page.question);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    openHelpOnClick(*this, topic, windows);
}

QSize HelpGlyph::sizeHint() const
{
    // The glyph's 11 plus 2 on each side, a square of 15.
    return {symbolSide + 4, symbolSide + 4};
}

void HelpGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = Tokens::inkTertiary.resolve(this);
    if (isDown())
        color = Tokens::inkSecondary.resolve(this);
    const QRectF symbol(QPointF(0, 0), QSizeF(symbolSide, symbolSide));
    // Centred in whatever size the widget has: at 15 by 15 the centres are 7.5 and 5.5, so the
    // symbol moves by 2 each way.
    paintKitIcon(painter, symbol.translated(QRectF(rect()).center() - symbol.center()),
                 QStringLiteral("questionmark.circle"), color);
}

// Stores two references and looks nothing up yet. Both objects must outlive this one, and the
// opener must also outlive the buttons made here.
CorpusHelpLinks::CorpusHelpLinks(const SharedHelpCorpus &corpus, HelpWindowOpening &windows)
    : m_corpus(corpus)
    , m_windows(windows)
{ }

QWidget *CorpusHelpLinks::makeLink(HelpSurface surface, const std::optional<QString> &title,
                                   QWidget *parent)
{
    // Looked up on every call. Callers must expect nullptr when the surface has no topic;
    // otherwise the new link belongs to `parent`.
    std::optional<HelpTopic> topic = m_corpus.get().topicForSurface(surface);
    return topic ? new HelpLink(std::move(*topic), title, m_windows, parent) : nullptr;
}

QWidget *CorpusHelpLinks::makeGlyph(HelpSurface surface, QWidget *parent)
{
    std::optional<HelpTopic> topic = m_corpus.get().topicForSurface(surface);
    return topic ? new HelpGlyph(std::move(*topic), m_windows, parent) : nullptr;
}
