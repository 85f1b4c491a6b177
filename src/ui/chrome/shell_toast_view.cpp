#include "shell_toast_view.h"

#include "app/shell_toast_center.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/tokens.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

constexpr int bottomGap = 50;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr qreal cornerRadius = 12;
// Between the bubble and what it stands clear of.
constexpr int keepClearGap = 12;

QFont toastFont()
{
    return kitFont({14, QFont::Normal});
}

} // namespace

ShellToastView::ShellToastView(ShellToastCenter &center, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_bubble(new QWidget(this))
{
    setObjectName(QStringLiteral("shellToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_bubble->setObjectName(QStringLiteral("shellToast.bubble"));
    m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bubble->setAttribute(Qt::WA_NoSystemBackground);
    m_bubble->hide();
    KeepClear::mark(m_bubble);
    connect(&m_center, &ShellToastCenter::currentChanged, this, [this] {
        setAccessibleName(text());
        placeBubble();
        update();
    });
}

void ShellToastView::setColumns(QWidget *columns)
{
    m_columns = columns;
    // What it stands clear of comes, goes, grows or moves.
    window()->installEventFilter(this);
    placeBubble();
}

bool ShellToastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == KeepClear::changedEvent() && m_center.current())
        placeBubble();
    return QWidget::eventFilter(watched, event);
}

void ShellToastView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBubble();
}

void ShellToastView::placeBubble()
{
    const QRect bubble = bubbleRect();
    if (!bubble.isEmpty())
        m_bubble->setGeometry(bubble);
    m_bubble->setVisible(!bubble.isEmpty());
}

QString ShellToastView::text() const
{
    return m_center.current() ? m_center.current()->text : QString();
}

QRect ShellToastView::bubbleRect() const
{
    if (!m_center.current())
        return {};
    // The columns and what stands clear are another branch of the window: through its frame.
    const QRect columns = m_columns && m_columns->isVisible()
        ? QRect(mapFromGlobal(m_columns->mapToGlobal(QPoint())), m_columns->size())
        : rect();
    // The text wraps to the columns it is centred over: wrapped to the whole width, a long
    // toast ran past the window's edge.
    const QFontMetrics metrics(toastFont());
    const int maxText = qMax(40, columns.width() - 80);
    const QRect textRect = metrics.boundingRect(QRect(0, 0, maxText, 1000),
                                                Qt::TextWordWrap | Qt::AlignCenter, text());
    const QSize size(textRect.width() + 2 * horizontalPadding,
                     textRect.height() + 2 * verticalPadding);
    const int left = columns.left() + (columns.width() - size.width()) / 2;
    const QPoint inWindow = mapTo(window(), QPoint());
    const QRect span(left + inWindow.x(), inWindow.y(), size.width(), height());
    // In the lowest gap it fits among what stays clear: above all of them it lay over a
    // conversation's filters when the person's own message stood high in a short feed.
    const int lowest = inWindow.y() + height() - bottomGap;
    const int bottom = KeepClear::freeBottom(window(), window(), span, size.height(), lowest,
                                             keepClearGap, m_bubble)
                           .value_or(KeepClear::lowestFreeY(window(), window(), span, lowest,
                                                            keepClearGap, m_bubble))
        - inWindow.y();
    return QRect(QPoint(left, std::max(0, bottom - size.height())), size);
}

void ShellToastView::paintEvent(QPaintEvent *)
{
    const QRect bubble = bubbleRect();
    if (bubble.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(bubble).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    // The shadow: black at 8 %, a little below the bubble.
    for (int i = 1; i <= 4; ++i)
        painter.fillPath(shape.translated(0, i), QColor(0, 0, 0, 6));
    painter.fillPath(shape, Tokens::cardRaised.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(shape);
    painter.setPen(Tokens::ink.resolve(this));
    painter.setFont(toastFont());
    painter.drawText(
        bubble.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
        Qt::TextWordWrap | Qt::AlignCenter, text());
}
