#include "shell_toast_view.h"

#include "app/shell_toast_center.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/tokens.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <optional>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr qreal cornerRadius = 12;
// Between the bubble and the columns' leading edge, beside a card at their foot.
constexpr int keepClearGap = 12;
// Above and below it in its own strip: the strip is taken from the screen, kept small.
constexpr int stripGap = 8;

QFont toastFont()
{
    return kitFont({14, QFont::Normal});
}

} // namespace

ShellToastView::ShellToastView(ShellToastCenter &center, QWidget *columns, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_columns(columns)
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
    // The cards at the foot it stands beside or above come, go, grow or move.
    window()->installEventFilter(this);
    connect(&m_center, &ShellToastCenter::currentChanged, this, [this] {
        setAccessibleName(text());
        placeBubble();
    });
}

void ShellToastView::takeStrip(int height, bool beside, int width)
{
    m_strip = height;
    m_beside = beside && height > 0;
    if (!m_columns)
        return;
    KeepClear::takeFootRoom(m_columns, this, m_beside ? height : 0);
    // Beside a card it stands at the columns' leading edge, a gap before the card.
    KeepClear::takeFootRoomAbove(m_columns, this, m_beside ? 0 : height, width + 2 * keepClearGap);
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

QRect ShellToastView::columnsRect() const
{
    // The columns are another branch of the window: through its frame.
    return {mapFromGlobal(m_columns->mapToGlobal(QPoint())), m_columns->size()};
}

QString ShellToastView::fitted(int width, std::optional<int> lines) const
{
    QString whole = text();
    if (!lines)
        return whole;
    whole.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(whole, toastFont());
    layout.beginLayout();
    QStringList shown;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.size() + 1 < *lines) {
            shown << whole.mid(line.textStart(), line.textLength()).trimmed();
            continue;
        }
        // The last line that shows takes the rest, elided.
        shown << QFontMetrics(toastFont())
                     .elidedText(whole.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        break;
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

QSize ShellToastView::bubbleSize(const QString &shown, int width) const
{
    const QRect text = QFontMetrics(toastFont())
                           .boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 2),
                                         Qt::TextWordWrap | Qt::AlignCenter, shown);
    return {text.width() + 2 * horizontalPadding, text.height() + 2 * verticalPadding};
}

void ShellToastView::placeBubble()
{
    if (!m_center.current() || !m_columns) {
        takeStrip(0, false, 0);
        m_shown.clear();
        m_bubble->hide();
        if (!m_bubbleRect.isEmpty())
            update(m_bubbleRect.adjusted(0, 0, 0, 4));
        m_bubbleRect = {};
        return;
    }
    // The text wraps to the columns it is centred over: wrapped to the whole width, a long
    // toast ran past the window's edge.
    const int width = std::max(40, columnsRect().width() - 80);
    QString shown = fitted(width, std::nullopt);
    QSize size = bubbleSize(shown, width);
    const std::optional<int> beside = besideLeft(size);
    if (!beside) {
        // Above the cards' room, no taller than the screen's kept parts spare (the cards give
        // way to it first): a longer text shows the lines that fit.
        if (const std::optional<int> spared = KeepClear::footRoomSpared(m_columns)) {
            const int line = QFontMetrics(toastFont()).lineSpacing();
            const int lines = std::max(1, (*spared - 2 * stripGap - 2 * verticalPadding) / line);
            shown = fitted(width, lines);
            size = bubbleSize(shown, width);
        }
    }
    // A strip of its own at the columns' foot for as long as it shows: laid over the screen, it
    // covered what a person presses wherever the screen had no gap for it.
    const int strip = size.height() + 2 * stripGap;
    if (m_strip != strip || m_beside != beside.has_value() || m_width != size.width()) {
        m_width = size.width();
        takeStrip(strip, beside.has_value(), size.width());
        // The pages lay out again at once, so the screen is out of the strip as the bubble shows.
        if (QLayout *layout = m_columns->layout())
            layout->activate();
    }
    const QRect columns = columnsRect();
    const int below = beside ? 0 : KeepClear::footRoomOfOthers(m_columns, this);
    const int bottom = columns.bottom() + 1 - below - stripGap;
    const int left = beside.value_or(columns.left() + (columns.width() - size.width()) / 2);
    const QRect bubble(QPoint(left, std::max(0, bottom - size.height())), size);
    if (bubble == m_bubbleRect && shown == m_shown && m_bubble->isVisible())
        return;
    // Its shadow reaches 4 px below it.
    update(m_bubbleRect.adjusted(0, 0, 0, 4));
    update(bubble.adjusted(0, 0, 0, 4));
    m_shown = shown;
    m_bubbleRect = bubble;
    m_bubble->setGeometry(m_bubbleRect);
    m_bubble->show();
}

QString ShellToastView::text() const
{
    return m_center.current() ? m_center.current()->text : QString();
}

void ShellToastView::paintEvent(QPaintEvent *)
{
    const QRect bubble = m_bubbleRect;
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
        Qt::TextWordWrap | Qt::AlignCenter, m_shown);
}
