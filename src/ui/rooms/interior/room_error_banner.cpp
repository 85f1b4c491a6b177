/*
 * Shows a room's error as a washed row with the text and a Dismiss button, and can shrink that row
 * when the window needs the space. The text and visibility come in through setError, and Dismiss
 * only emits a signal, so the row stays until its owner sets no error. The constructor registers
 * setCompact and compactSaving with KeepClear, which can then ask what shrinking would save and
 * switch the row over.
 */
#include "ui/rooms/interior/room_error_banner.h"

#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int errorRowPadding = 8;
constexpr int compactErrorRowPadding = 4;

// Height in pixels for that many lines of the label's current font, plus two. With a line spacing
// of 14, one line gives 16 and two give 30.
int errorLines(const TWText *text, int lines)
{
    return lines * QFontMetrics(text->font()).lineSpacing() + 2;
}

} // namespace

RoomErrorBanner::RoomErrorBanner(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name + QStringLiteral(".errorBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, errorRowPadding, 16, errorRowPadding);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 10, this);
    symbol->setColor(Tokens::danger);
    row->addWidget(symbol);
    m_text = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, this);
    m_text->setObjectName(name + QStringLiteral(".errorText"));
    // Error text may hold angle brackets or ampersands; plain text shows them as they are.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMaximumHeight(errorLines(m_text, 2));
    row->addWidget(m_text, 1);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    m_dismiss->setObjectName(name + QStringLiteral(".errorDismiss"));
    m_dismiss->setFlat(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setFont(kitFont(Tokens::typeBadge));
    m_dismiss->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                                 .arg(Tokens::accent.resolve(this).name()));
    connect(m_dismiss, &QPushButton::clicked, this, &RoomErrorBanner::dismissed);
    row->addWidget(m_dismiss);
    hide();
    KeepClear::markBanner(this,
                          {.setCompact = [this](bool compact) { setCompact(compact); },
                           .saving = [this] { return compactSaving(); }});
}

void RoomErrorBanner::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    const int padding = compact ? compactErrorRowPadding : errorRowPadding;
    layout()->setContentsMargins(16, padding, 16, padding);
    // The height limit cuts the text to one line, so the tooltip carries the whole of it.
    m_text->setMaximumHeight(errorLines(m_text, compact ? 1 : 2));
    m_text->setToolTip(compact ? m_text->text() : QString());
}

int RoomErrorBanner::compactSaving() const
{
    // Works out both heights from the text and the button, not from the row's present height, so
    // the answer does not depend on the current mode. With a line spacing of 14, a text 28 high
    // and a button 18 high, whole is 28 + 16 = 44 and compact is 18 + 8 = 26, which saves 18. The
    // width is held at 1 or more for a label that has no width yet.
    const int text
        = std::min(m_text->heightForWidth(std::max(1, m_text->width())), errorLines(m_text, 2));
    const int other = m_dismiss->sizeHint().height();
    const int whole = std::max(text, other) + 2 * errorRowPadding;
    const int compact
        = std::max(std::min(text, errorLines(m_text, 1)), other) + 2 * compactErrorRowPadding;
    return std::max(0, whole - compact);
}

void RoomErrorBanner::setError(const std::optional<QString> &error)
{
    m_text->setText(error.value_or(QString()));
    // A new error can arrive while the row is compact, and setCompact would return early without
    // renewing the tooltip.
    if (m_compact)
        m_text->setToolTip(m_text->text());
    setAccessibleName(QStringLiteral("Error: ") + error.value_or(QString()));
    setVisible(error.has_value());
}

void RoomErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor wash = Tokens::danger.resolve(this);
    wash.setAlphaF(0.10);
    painter.fillRect(rect(), wash);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::hairline.resolve(this));
}
