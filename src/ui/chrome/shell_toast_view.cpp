#include "shell_toast_view.h"

#include "app/shell_toast_center.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/tokens.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

constexpr int bottomGap = 50;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr qreal cornerRadius = 12;
// Between the bubble and what it stands clear of.
constexpr int keepClearGap = 12;
// Above and below it in its own strip: the strip is taken from the screen, kept small.
constexpr int stripGap = 8;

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
    takeStrip(0);
    m_columns = columns;
    // What it stands clear of comes, goes, grows or moves.
    window()->installEventFilter(this);
    placeBubble();
}

void ShellToastView::takeStrip(int height, bool beside)
{
    m_strip = height;
    m_beside = beside && height > 0;
    if (!m_columns)
        return;
    KeepClear::takeFootRoom(m_columns, this, m_beside ? height : 0);
    KeepClear::takeFootRoomAbove(m_columns, this, m_beside ? 0 : height);
}

std::optional<int> ShellToastView::besideLeft(const QSize &size) const
{
    // Where the cards at the foot leave it a place in the room they take (the guide's card sits
    // at the trailing edge), it shares that room: the screen keeps more of its own.
    const int strip = size.height() + 2 * stripGap;
    if (!m_columns || KeepClear::footRoomOfOthers(m_columns, this) < strip)
        return std::nullopt;
    const QPoint columns = m_columns->mapTo(window(), QPoint());
    const QPoint inWindow = mapTo(window(), QPoint());
    const int lowest = columns.y() + m_columns->height() - stripGap;
    const int centred = columns.x() + (m_columns->width() - size.width()) / 2;
    for (const int left : {centred, columns.x() + keepClearGap}) {
        const QRect span(left, inWindow.y(), size.width(), height());
        if (KeepClear::freeBottom(window(), window(), span, size.height(), lowest, stripGap,
                                  m_bubble, false)
            == lowest)
            return left - inWindow.x();
    }
    return std::nullopt;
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
    if (!m_center.current())
        takeStrip(0);
    QRect bubble = bubbleRect();
    const int strip = bubble.height() + 2 * stripGap;
    if (!bubble.isEmpty() && m_columns) {
        // A strip of its own at the columns' foot for as long as it shows: laid over the screen,
        // it covered what a person presses wherever the screen had no gap for it, or came to
        // have none as the screen filled. Beside the cards at the foot where they leave it a
        // place, else above them; the screen shrinks by it.
        const bool beside = besideLeft(bubble.size()).has_value();
        if (m_strip != strip || m_beside != beside) {
            takeStrip(strip, beside);
            // The pages lay out again at once, so the strip is there to be found.
            if (QLayout *layout = m_columns->layout())
                layout->activate();
            bubble = bubbleRect();
        }
    }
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
    const std::optional<int> beside = m_beside ? besideLeft(size) : std::nullopt;
    const int left = beside.value_or(columns.left() + (columns.width() - size.width()) / 2);
    const QPoint inWindow = mapTo(window(), QPoint());
    const QRect span(left + inWindow.x(), inWindow.y(), size.width(), height());
    // In the lowest gap it fits among what stays clear: in its strip, beside or above a guide
    // card at the columns' foot.
    const bool inStrip = m_strip && m_columns;
    const int gap = inStrip ? stripGap : keepClearGap;
    const int lowest = inStrip
        ? m_columns->mapTo(window(), QPoint()).y() + m_columns->height() - gap
        : inWindow.y() + height() - bottomGap;
    const int bottom
        = KeepClear::freeBottom(window(), window(), span, size.height(), lowest, gap, m_bubble)
              .value_or(KeepClear::lowestFreeY(window(), window(), span, lowest, gap, m_bubble))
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
