/*
 * Holds the small drawing pieces that journal screens are put together from: lookups from a kind
 * to its symbol, word and tint, a card surface, a heading, and a button whose content is a row of
 * child widgets. The two factory functions at the end fill such a button through addText and
 * addSymbol and name it for accessibility. The button paints just its optional background; the
 * children in its row paint themselves and leave the mouse to it.
 */
#include "ui/journal/journal_parts.h"

#include "memory/artifacts/object_artifact.h"
#include "ui/kit/icons.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

QString journalKindSymbol(MemoryKind kind)
{
    return memoryKindSymbol(kind);
}

QString journalKindLabel(MemoryKind kind)
{
    return memoryKindWord(kind);
}

// The result refers to a shared palette colour, not to a copy, and still has to be resolved
// against a widget before painting. Kinds that break out of the switch, and a value outside it,
// take the warning colour.
const DynamicColor &journalKindTint(MemoryKind kind)
{
    switch (kind) {
    case MemoryKind::Decision:
    case MemoryKind::ResearchNote:
        return JournalPalette::accent;
    case MemoryKind::Plan:
    case MemoryKind::Fact:
        return JournalPalette::info;
    case MemoryKind::Bug:
        return JournalPalette::danger;
    case MemoryKind::Task:
        return JournalPalette::success;
    case MemoryKind::Team:
    case MemoryKind::Steps:
    case MemoryKind::WorkingStyle:
        return JournalPalette::accent;
    case MemoryKind::Artifact:
    case MemoryKind::Assumption:
    case MemoryKind::Note:
        break;
    }
    // The journal draws notes warm, where the memory screens draw them grey.
    return JournalPalette::warning;
}

QString journalTypeCaption(const JournalDeliverable &item)
{
    if (!item.artifact)
        return journalKindLabel(item.kind);
    QString caption = ObjectArtifact::typeLabel(*item.artifact);
    // A size of 0 counts as unknown: the caption is then the type alone, with no trailing dot.
    if (item.artifact->sizeBytes >= 1)
        caption += QStringLiteral(" · ") + formatByteCount(item.artifact->sizeBytes);
    return caption;
}

TWCardSurface::TWCardSurface(QWidget *parent, qreal radius)
    : QFrame(parent)
    , m_radius(radius)
{ }

// QFrame's own painting is not called, so a frame style set on the card has no effect on its look.
void TWCardSurface::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(JournalPalette::hairline.resolve(this), 1));
    painter.setBrush(JournalPalette::cardFill.resolve(this));
    painter.drawRoundedRect(shape, m_radius, m_radius);
}

// The upper-casing is done once, on the text given here.
JournalSectionLabel::JournalSectionLabel(const QString &text, QWidget *parent)
    : TWText(text.toUpper(), {11, QFont::Medium}, JournalPalette::textTertiary, parent)
{
    setTracking(1.2);
}

JournalPlainButton::JournalPlainButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    // Unlike a push button it narrows to its minimum: its elided texts give way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void JournalPlainButton::setBackground(const std::optional<Background> &background)
{
    m_background = background;
    update();
}

// Parts line up left to right in the order of the calls. The button owns the label; the returned
// pointer is for later changes and is good as long as the label lives.
TWText *JournalPlainButton::addText(const QString &text, const TypeToken &type,
                                    const DynamicColor &color)
{
    auto *label = new TWText(text, type, color, this);
    m_row->addWidget(label);
    return label;
}

TWSymbolView *JournalPlainButton::addSymbol(const QString &name, int side,
                                            const DynamicColor &color)
{
    auto *symbol = new TWSymbolView(name, side, this);
    symbol->setColor(color);
    m_row->addWidget(symbol, 0, Qt::AlignVCenter);
    return symbol;
}

// Both size hints come from the row, margins included, so the pill's 12 and 7 px margins add 24 px
// to the width and 14 px to the height.
QSize JournalPlainButton::sizeHint() const
{
    return m_row->sizeHint();
}

QSize JournalPlainButton::minimumSizeHint() const
{
    return m_row->minimumSize();
}

void JournalPlainButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (!m_background)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Without a set radius the ends become half circles: a button 30 px high has a shape 29 px
    // high and a radius of 14.5.
    const qreal radius = m_background->radius.value_or(shape.height() / 2);
    painter.setPen(
        QPen(withAlpha(m_background->stroke.resolve(this), m_background->strokeOpacity), 1));
    painter.setBrush(withAlpha(m_background->fill.resolve(this), m_background->fillOpacity));
    painter.drawRoundedRect(shape, radius, radius);
}

// Runs for parts added by addText and addSymbol and for widgets a caller puts in the row. Qt may
// send the added event while the child is still being constructed, so nothing beyond its QWidget
// base may be used here.
void JournalPlainButton::childEvent(QChildEvent *event)
{
    QAbstractButton::childEvent(event);
    // The label's parts never take the click.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

JournalPlainButton *makeJournalPillButton(const QString &title, QWidget *parent)
{
    auto *button = new JournalPlainButton(parent);
    button->row()->setContentsMargins(12, 7, 12, 7);
    button->row()->setSpacing(6);
    button->addText(title, {13, QFont::Medium}, JournalPalette::accent);
    button->addSymbol(QStringLiteral("arrow.up.right"), 10, JournalPalette::accent);
    button->setBackground(JournalPlainButton::Background {JournalPalette::accent, 0.12,
                                                          JournalPalette::accent, 0.35, 12});
    // The title lives in a child label and the button's own text stays empty, so the accessible
    // name has to be set separately.
    button->setAccessibleName(title);
    return button;
}

JournalPlainButton *makeJournalLinkButton(const QString &title, const QString &symbol,
                                          const TypeToken &type, const DynamicColor &color,
                                          QWidget *parent)
{
    auto *button = new JournalPlainButton(parent);
    button->addText(title, type, color);
    button->addSymbol(symbol, 9, color);
    button->setAccessibleName(title);
    return button;
}
