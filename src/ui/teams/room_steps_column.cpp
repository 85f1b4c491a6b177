/*
 * Builds the steps rail in two forms, a full body and a strip of badges, from one set of steps.
 * Data comes in through RoomStepsColumn::setSteps(), which passes it to whichever of the body, the
 * strip and the popover's body exist; each body then matches its rows to the phases and refreshes
 * them. Clicks on steps and menu items go out through the callbacks held in the steps, while
 * folding the finished steps is handled inside the body. Step numbers start at 1 throughout, and a
 * current step greater than the number of steps means the run is finished.
 */
#include "ui/teams/room_steps_column.h"

#include "tallowin_kit/clock.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"
#include "ui/teams/steps_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

QString stepsRunPrefix(int run)
{
    // Run 1 and anything below it give an empty string, so callers can prepend the result without
    // checking.
    return run >= 2 ? QStringLiteral("Run %1 \u00b7 ").arg(run) : QString();
}

QString stepsCounterText(const WorkflowStepProgress &progress, int count)
{
    // With 4 steps, current 4 reads "4 of 4" and current 5 reads "Done". An empty list with
    // current 1 also reads "Done", since 0 < 1.
    if (count < progress.current)
        return stepsRunPrefix(progress.run) + QStringLiteral("Done");
    return stepsRunPrefix(progress.run)
        + QStringLiteral("%1 of %2").arg(progress.current).arg(count);
}

QString stepsAgeText(const QDateTime &at, const QDateTime &now)
{
    // Toward zero, as whole seconds.
    const qint64 seconds = at.msecsTo(now) / 1000;
    // A time in the future gives zero or a negative number and lands here as well. 59,999 ms
    // divides down to 59 and still counts as "just now"; 60,000 ms is "1 min ago".
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    // Units are cut off, not rounded: 7,199 seconds is one second short of two hours and reads "1
    // h ago".
    if (seconds < 86400)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    // Days are the largest unit and have no upper limit; 172,799 seconds still reads "1 d ago".
    return QStringLiteral("%1 d ago").arg(seconds / 86400);
}

QString stepsStatusLine(const WorkflowStepProgress &progress, int count,
                        const std::function<std::optional<QString>(const QString &)> &reporterName,
                        const QDateTime &now)
{
    const QString prefix = stepsRunPrefix(progress.run);
    // Tested before the source, so a finished run names neither who moved it nor when.
    if (count < progress.current)
        return prefix + QStringLiteral("All steps done.");
    const WorkflowStepProgress::Source &source = progress.source;
    using Kind = WorkflowStepProgress::Source::Kind;
    // Step 1 with a time equal to the run's start means nobody has moved the run yet. A run put
    // back to step 1 at a later time fails this test and reads "Set by you" with its age.
    if (source.kind == Kind::Human && progress.current == 1 && progress.at == progress.runStartedAt)
        return prefix + QStringLiteral("Not started yet.");
    QString phrase;
    switch (source.kind) {
    case Kind::Reported:
        // reporterName has to hold a callable here, because calling an empty std::function throws.
        // A name it cannot give becomes "Reported by the team".
        phrase = QStringLiteral("Reported by ")
            + reporterName(source.agentID).value_or(QStringLiteral("the team"));
        break;
    case Kind::Cards:
        phrase = QStringLiteral("From the board's cards");
        break;
    case Kind::Human:
        phrase = QStringLiteral("Set by you");
        break;
    }
    // Without a time the sentence closes right after the phrase. A full line looks like "Run 2 ·
    // Set by you · 5 min ago."
    const QString age
        = progress.at ? QStringLiteral(" \u00b7 ") + stepsAgeText(*progress.at, now) : QString();
    return prefix + phrase + age + QStringLiteral(".");
}

namespace steps_column {

// Shared by the step rows, the fold line and the compact strip, so that a step's state looks the
// same in each of them.
enum class BadgeKind { Finished, Current, Plain };

// n − 1 and n + 1 without passing the integer's ends.
int before(int n)
{
    // Signed overflow is undefined in C++, so the lowest int is returned unchanged. refresh()
    // clamps the result to 0 finished steps in any case.
    return n == std::numeric_limits<int>::min() ? n : n - 1;
}

int after(int n)
{
    return n == std::numeric_limits<int>::max() ? n : n + 1;
}

// The system font at a pixel size (the design's points are logical pixels).
QFont sized(qreal points, QFont::Weight weight)
{
    QFont font;
    // QFont takes pixel sizes only as integers, so a fractional size goes through points instead:
    // 10.5 becomes 7.875 pt, which is 10.5 px at 96 dpi.
    if (points == qRound(points))
        font.setPixelSize(qRound(points));
    else
        font.setPointSizeF(points * 0.75);
    font.setWeight(weight);
    return font;
}

void paintBadge(QPainter &painter, const QRectF &rect, BadgeKind kind, int number,
                const QWidget *widget)
{
    // Pen, brush, font and render hint may change below. The restore() at the end hands the
    // painter back as it came, so a caller can paint several badges in a row or go on with its own
    // settings.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case BadgeKind::Finished: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::success.resolve(widget));
        painter.drawEllipse(rect);
        // The symbol's bold weight at this size: its own stroke, drawn over the disc.
        QColor check(Qt::black);
        check.setAlphaF(0.8);
        painter.setPen(QPen(check, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The tick's points lie on an 18 by 18 grid scaled by the rectangle's width, so at 18 px
        // one unit is one pixel. Height is not consulted, which means the rectangle must be
        // square, and the stroke width stays at 1.7 whatever the size.
        const qreal unit = rect.width() / 18.0;
        QPainterPath path;
        path.moveTo(rect.left() + 5.5 * unit, rect.top() + 9.3 * unit);
        path.lineTo(rect.left() + 8 * unit, rect.top() + 11.8 * unit);
        path.lineTo(rect.left() + 12.5 * unit, rect.top() + 6.5 * unit);
        painter.drawPath(path);
        break;
    }
    case BadgeKind::Current:
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillUnderWhite(Tokens::accent.resolve(widget)));
        painter.drawEllipse(rect);
        painter.setPen(Qt::white);
        painter.setFont(sized(10, QFont::DemiBold));
        painter.drawText(rect, Qt::AlignCenter, QString::number(number));
        break;
    case BadgeKind::Plain:
        painter.setPen(QPen(Tokens::hairline.resolve(widget), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on the outline. Pulling the ellipse in by half a pixel keeps the
        // whole stroke inside the rectangle.
        painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Tokens::inkTertiary.resolve(widget));
        painter.setFont(sized(10, QFont::DemiBold));
        painter.drawText(rect, Qt::AlignCenter, QString::number(number));
        break;
    }
    painter.restore();
}

QColor faded(const QColor &color, qreal alpha)
{
    // The copy's own alpha is replaced, not multiplied, so a colour that was already translucent
    // ends up at the given value.
    QColor made = color;
    made.setAlphaF(alpha);
    return made;
}

// The run's segments: finished, current, ahead.
class StepsProgressBar final : public QWidget
{
public:
    StepsProgressBar()
    {
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setRun(int count, int current)
    {
        m_count = count;
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // At least one segment is drawn, which also keeps the division below away from zero. With
        // count 0 and current 1 that segment fails the `n <= m_count` test and is painted as a
        // plain hairline.
        const int segments = std::max(1, m_count);
        const qreal gap = 3;
        // The gaps are taken off first and the rest is shared out. At 184 px with 4 steps that is
        // (184 - 9) / 4 = 43.75 px each, and the second segment starts at 46.75.
        const qreal each = (width() - gap * (segments - 1)) / segments;
        for (int n = 1; n <= segments; ++n) {
            // Once current is past the count, every segment satisfies `n < m_current` and the
            // whole bar shows success.
            const DynamicColor &color = n < m_current ? Tokens::success
                : n == m_current && n <= m_count      ? Tokens::accent
                                                      : Tokens::hairline;
            painter.setBrush(color.resolve(this));
            painter.drawRoundedRect(QRectF((n - 1) * (each + gap), 0, each, 3), 1, 1);
        }
    }

private:
    int m_count = 0;
    int m_current = 0;
};

class Divider final : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The temporary painter is destroyed at the end of this statement, so painting on the
        // widget has ended before the event returns.
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// "Done" on the current step.
class DoneButton final : public QAbstractButton
{
public:
    DoneButton()
    {
        setText(QStringLiteral("Done"));
        setAccessibleName(QStringLiteral("Done"));
        setFont(sized(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Mark done through here"));
        // Must follow setText() and setFont(), because sizeHint() measures the label in the
        // button's font. The size is fixed once, so changing either one later would call for
        // setting it again.
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Leaves 8 px on the left and right of the label and 3 px above and below; paintEvent()
        // centres the text in that space.
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Tokens::accent.resolve(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(accent, isDown() ? 0.3 : 0.18));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(accent);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One step: a finished or upcoming row is a button that marks through (or goes back to) its
// step; the current one is a tinted block with the step's open cards and "Done".
class StepRow final : public QAbstractButton
{
public:
    enum class Mode { Finished, Current, Upcoming };

    explicit StepRow(int number)
        : m_number(number)
        , m_done(new DoneButton)
    {
        // From here the row owns the button and Qt deletes the two together.
        m_done->setParent(this);
        // The number is given once and kept for the row's life. StepsColumnBody adds and removes
        // rows only at the end of the list, so the name keeps matching the row's place.
        setObjectName(QStringLiteral("board.steps.step.%1").arg(number));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The height depends on the width because the current step's title wraps. This flag and
        // the hasHeightForWidth() override both tell a layout to ask heightForWidth().
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int number() const { return m_number; }
    QAbstractButton *done() const { return m_done; }

    // Takes a row's whole state in one call, so the same row can move between finished, current
    // and upcoming as the run advances without being rebuilt.
    void setStep(Mode mode, const QString &title, const QString &detail, int count, int openCards)
    {
        m_mode = mode;
        m_title = title;
        m_openCards = openCards;
        m_done->setVisible(mode == Mode::Current);
        // One "Done" in the column answers to its identifier: the current step's.
        m_done->setObjectName(mode == Mode::Current ? QStringLiteral("board.steps.markDone")
                                                    : QString());
        setCursor(mode == Mode::Current ? Qt::ArrowCursor : Qt::PointingHandCursor);
        const QString state = mode == Mode::Finished ? QStringLiteral("done")
            : mode == Mode::Current                  ? QStringLiteral("current")
                                                     : QStringLiteral("not started");
        // Title and state go in through one arg() call with two strings. With separate calls, a
        // title containing "%4" would have the state written into it. A result looks like "Step 2
        // of 4, Build, current".
        setAccessibleName(
            QStringLiteral("Step %1 of %2, %3, %4").arg(m_number).arg(count).arg(title, state));
        // The hint about what a click does appears only for a step without detail text; otherwise
        // the detail is the tooltip. The current step has none, as its block does not react to
        // mouse clicks.
        const QString fallback = mode == Mode::Finished ? QStringLiteral("Undo back to here")
                                                        : QStringLiteral("Mark done through here");
        setToolTip(mode == Mode::Current ? QString()
                                         : plainToolTip(detail.isEmpty() ? fallback : detail));
        // A new mode or title can change the height, from a fixed 28 px to a wrapped block and
        // back, so the parent layout has to measure the row again.
        updateGeometry();
        // Called directly because a row whose size stays the same gets no resize event to place
        // the button.
        layoutDone();
        update();
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        if (m_mode != Mode::Current)
            return 28;
        const QFontMetrics metrics(sized(13, QFont::Medium));
        // Takes off 8 px on each side, then 18 px of badge and the 8 px after it: a 192 px row
        // leaves 150 px for the title. The floor of 20 keeps the wrapping width positive on a very
        // narrow row.
        const int titleWidth = std::max(20, width - 16 - 26);
        // Measured in the font paintEvent() uses for the title; if the two differed, the text
        // could be cut off or leave a gap. A title of one short line still takes the badge's 18
        // px, so the row is then 46 px plus the height of the button.
        const int title
            = metrics.boundingRect(QRect(0, 0, titleWidth, 10000), Qt::TextWordWrap, m_title)
                  .height();
        // 2 px above and below, 8 px inside, the title and the line of "Done".
        return 2 + 8 + std::max(18, title) + 8 + m_done->height() + 8 + 2;
    }

    // 192 is the rail's 208 px less the list's 8 px margin on each side.
    QSize sizeHint() const override { return {192, heightForWidth(192)}; }
    QSize minimumSizeHint() const override { return {60, heightForWidth(192)}; }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        // Mouse clicks on the current step's block are ignored, so a stray click there does not
        // mark the step. The "Done" button is a child widget and receives its own clicks.
        return m_mode != Mode::Current && QAbstractButton::hitButton(pos);
    }

    void resizeEvent(QResizeEvent *) override { layoutDone(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_mode == Mode::Current) {
            // Two pixels of air above and below, plus half a pixel all round so that the 1 px
            // outline stays inside the widget.
            const QRectF block = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
            const QColor accent = Tokens::accent.resolve(this);
            painter.setBrush(faded(accent, 0.12));
            painter.setPen(QPen(faded(accent, 0.35), 1));
            painter.drawRoundedRect(block, 12, 12);
            paintBadge(painter, QRectF(8, 10, 18, 18), BadgeKind::Current, m_number, this);
            painter.setFont(sized(13, QFont::Medium));
            painter.setPen(Tokens::ink.resolve(this));
            // Starts level with the badge and stops 8 px above the button. At the height
            // heightForWidth() returns, this is just the room it reserved for the title, so change
            // the two together.
            const QRect title(8 + 26, 10, width() - 16 - 26, m_done->y() - 8 - 10);
            painter.drawText(title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_title);
            // With no open cards the space beside "Done" stays blank. One reads "1 card in
            // progress" and two "2 cards in progress".
            if (m_openCards >= 1) {
                painter.setFont(sized(11, QFont::Normal));
                painter.setPen(Tokens::inkSecondary.resolve(this));
                const QString cards = QStringLiteral("%1 card%2 in progress")
                                          .arg(m_openCards)
                                          .arg(m_openCards == 1 ? QString() : QStringLiteral("s"));
                // Begins under the title at x = 34 and ends 4 px before the button, so the text
                // and the button do not overlap.
                painter.drawText(QRect(8 + 26, m_done->y(), m_done->x() - 4 - 34, m_done->height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, cards);
            }
            return;
        }
        // Reached for finished and upcoming rows only, since the current step has returned above.
        // Pressing doubles the strength of the hover fill.
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faded(Tokens::ink.resolve(this), isDown() ? 0.08 : 0.04));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QRectF badge(4, (height() - 18) / 2.0, 18, 18);
        paintBadge(painter, badge,
                   m_mode == Mode::Finished ? BadgeKind::Finished : BadgeKind::Plain, m_number,
                   this);
        // Holds the x where the title must end, and moves left when a card count is drawn. In a
        // 192 px row it starts at 188; a 7 px wide count brings it to 177, which leaves 147 px for
        // the title.
        int right = width() - 4;
        if (m_openCards >= 1) {
            painter.setFont(sized(10, QFont::Medium));
            painter.setPen(Tokens::inkTertiary.resolve(this));
            const QString count = QString::number(m_openCards);
            const int wide = QFontMetrics(painter.font()).horizontalAdvance(count);
            painter.drawText(QRect(right - wide, 0, wide, height()), Qt::AlignVCenter, count);
            right -= wide + 4;
        }
        const QFont font = sized(12, QFont::Normal);
        painter.setFont(font);
        painter.setPen(
            (m_mode == Mode::Finished ? Tokens::inkTertiary : Tokens::inkSecondary).resolve(this));
        // Starts after the 4 px margin, the 18 px badge and 8 px of space, 30 in all. On a row too
        // narrow for that, the width stops at 0 instead of turning negative.
        const QRect title(4 + 18 + 8, 0, std::max(0, right - 30), height());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(m_title, Qt::ElideRight, title.width()));
    }

    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // paintEvent() picks the hover fill from underMouse(), so entering and leaving each have
        // to request a repaint.
        update();
    }

    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    void layoutDone()
    {
        // Measured from the bottom right corner. The 2 + 8 px kept free below the button are the
        // same ones heightForWidth() adds at its end.
        m_done->move(width() - 8 - m_done->width(), height() - 2 - 8 - m_done->height());
    }

    int m_number;
    Mode m_mode = Mode::Upcoming;
    QString m_title;
    int m_openCards = 0;
    DoneButton *m_done;
};

// The finished steps, folded or shown.
class DoneFold final : public QAbstractButton
{
public:
    DoneFold()
    {
        setObjectName(QStringLiteral("board.steps.doneFold"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Only displays what it is given. The expanded flag that counts belongs to StepsColumnBody,
    // which flips it on a click and calls this again.
    void setFold(int finished, bool expanded)
    {
        m_finished = finished;
        m_expanded = expanded;
        setText(QStringLiteral("%1 step%2 done")
                    .arg(finished)
                    .arg(finished == 1 ? QString() : QStringLiteral("s")));
        setAccessibleName(text());
        setToolTip(expanded ? QStringLiteral("Hide finished steps")
                            : QStringLiteral("Show finished steps"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The number is passed as 0 because a finished badge draws a tick and ignores it.
        paintBadge(painter, QRectF(4, (height() - 18) / 2.0, 18, 18), BadgeKind::Finished, 0, this);
        painter.setFont(sized(12, QFont::Normal));
        painter.setPen(Tokens::inkSecondary.resolve(this));
        // Stops 20 px before the right edge: 4 px of margin, the 9 px chevron and 7 px between it
        // and the text.
        painter.drawText(QRect(30, 0, width() - 30 - 20, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        paintKitIcon(painter, QRectF(width() - 4 - 9, (height() - 9) / 2.0, 9, 9),
                     m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                     Tokens::inkTertiary.resolve(this));
    }

private:
    int m_finished = 0;
    bool m_expanded = false;
};

// The compact form: one badge per step, top to bottom.
class BadgeStrip final : public QAbstractButton
{
public:
    BadgeStrip()
    {
        setObjectName(QStringLiteral("board.steps.strip"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void setRun(int count, int current)
    {
        m_count = count;
        m_current = current;
        // The strip's height grows with the number of steps, so the layout must ask for the size
        // again before the repaint is of use.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // 12 px above and below, 18 px for each badge and 6 px between neighbours. Four steps need
        // 24 + 72 + 18 = 114 px, and no steps leave just the 24.
        return {RoomStepsColumn::compactRailWidth,
                24 + m_count * 18 + std::max(0, m_count - 1) * 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int n = 1; n <= m_count; ++n) {
            const BadgeKind kind = n < m_current ? BadgeKind::Finished
                : n == m_current && n <= m_count ? BadgeKind::Current
                                                 : BadgeKind::Plain;
            // Badges repeat every 24 px, the 18 px disc plus the 6 px gap counted in sizeHint().
            // The fourth starts at 84 and ends at 102, 12 px above the bottom.
            paintBadge(painter, QRectF((width() - 18) / 2.0, 12 + (n - 1) * 24, 18, 18), kind, n,
                       this);
        }
    }

private:
    int m_count = 0;
    int m_current = 0;
};

} // namespace steps_column

using namespace steps_column;

// The header, divider and scroll area of the column; the popover shows a second one.
class StepsColumnBody final : public QWidget
{
public:
    // Creates the fixed parts but no step rows and no recipe texts, so setSteps() has to be called
    // once before the body is of use.
    StepsColumnBody(const RoomBoardSteps &steps, const RoomStepsColumn::ReporterName &reporterName,
                    const TallowinKit::Clock &clock)
        : m_reporterName(reporterName)
        , m_clock(clock)
        , m_steps(steps)
        , m_name(new TWClampedText(QString(), Tokens::typeCallout, Tokens::ink, 2))
        , m_counter(new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary))
        , m_bar(new StepsProgressBar)
        , m_menuButton(new StepsSymbolButton(QStringLiteral("ellipsis"), 11, Tokens::inkSecondary))
        , m_menu(new QMenu(this))
        , m_scroll(new QScrollArea)
        , m_list(new QVBoxLayout)
        , m_fold(new DoneFold)
        , m_status(new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary))
    {
        setFixedWidth(RoomStepsColumn::railWidth);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);

        auto *header = new QVBoxLayout;
        header->setContentsMargins(12, 12, 12, 8);
        header->setSpacing(8);
        auto *titleLine = new QHBoxLayout;
        auto *title = new TWText(QStringLiteral("STEPS"), Tokens::typeCaption, Tokens::inkTertiary);
        title->setWeight(QFont::DemiBold);
        title->setTracking(0.6);
        titleLine->addWidget(title);
        titleLine->addStretch(1);
        m_menuButton->setObjectName(QStringLiteral("board.steps.menu"));
        m_menuButton->setFixedSize(20, 18);
        m_menuButton->setToolTip(QStringLiteral("Steps options"));
        m_menuButton->setAccessibleName(QStringLiteral("Steps options"));
        titleLine->addWidget(m_menuButton);
        header->addLayout(titleLine);
        auto *nameLine = new QHBoxLayout;
        nameLine->setSpacing(8);
        QFont nameFont = m_name->font();
        nameFont.setWeight(QFont::DemiBold);
        m_name->setFont(nameFont);
        m_name->setObjectName(QStringLiteral("board.steps.name"));
        nameLine->addWidget(m_name, 1, Qt::AlignTop);
        m_counter->setObjectName(QStringLiteral("board.steps.counter"));
        // The counter keeps its natural width while the name takes the stretch, so a long name is
        // what gives way.
        m_counter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        nameLine->addWidget(m_counter, 0, Qt::AlignTop);
        header->addLayout(nameLine);
        header->addWidget(m_bar);
        stack->addLayout(header);
        stack->addWidget(new Divider);

        m_menu->setObjectName(QStringLiteral("board.steps.menu.items"));
        m_restart = m_menu->addAction(QStringLiteral("Restart from step 1"));
        m_menu->addSeparator();
        // Left without text here because it contains the recipe's name; refresh() fills it in.
        m_stop = m_menu->addAction(QString());
        QObject::connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
            RowLifetime::popupMenu(
                m_menu, m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())), this);
        });
        // Both actions look up the callback in m_steps when they are triggered, so they use the
        // one from the latest setSteps() call.
        QObject::connect(m_restart, &QAction::triggered, this, [this] { m_steps.onRestart(); });
        QObject::connect(m_stop, &QAction::triggered, this, [this] { m_steps.onStop(); });

        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("board.steps.list"));
        m_list->setParent(nullptr);
        content->setLayout(m_list);
        m_list->setContentsMargins(8, 12, 8, 12);
        m_list->setSpacing(2);
        m_list->addWidget(m_fold);
        m_status->setObjectName(QStringLiteral("board.steps.status"));
        m_status->setElided(true);
        m_status->setFont(sized(10.5, QFont::Normal));
        m_status->setContentsMargins(4, 0, 4, 0);
        // Besides adding space, this widget marks where rows go in: setSteps() inserts each new
        // one just before it, which keeps the order of fold line, steps and status.
        m_statusGap = new QWidget;
        m_statusGap->setFixedHeight(6);
        m_list->addWidget(m_statusGap);
        m_list->addWidget(m_status);
        // Takes up the spare height, so a short list stays at the top of the rail.
        m_list->addStretch(1);
        m_scroll->setWidget(content);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With both bars off, the rows have the full width to themselves; a list that is too long
        // can still be scrolled with the wheel.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget() switches this property on for its widget, so turning it off has
        // to come afterwards. Otherwise the content would fill its own background over the surface
        // painted behind it.
        content->setAutoFillBackground(false);
        stack->addWidget(m_scroll, 1);

        // Folding changes only this view, so it redraws from the steps already held and calls
        // nothing outside.
        QObject::connect(m_fold, &QAbstractButton::clicked, this, [this] {
            m_doneExpanded = !m_doneExpanded;
            refresh();
        });
    }

    bool doneExpanded() const { return m_doneExpanded; }

    void setSteps(const RoomBoardSteps &steps)
    {
        m_steps = steps;
        const int count = int(steps.recipe.phases.size());
        // Rows are reused, and extra ones leave from the end. Going from 5 steps to 3 retires rows
        // 5 and 4, and rows 1 to 3 keep their numbers and connections.
        while (m_rows.size() > count)
            RowLifetime::retire(m_rows.takeLast());
        while (m_rows.size() < count) {
            auto *row = new StepRow(int(m_rows.size()) + 1);
            m_list->insertWidget(m_list->indexOf(m_statusGap), row);
            // Captured by value, so the handlers below need no access to the row itself.
            const int number = row->number();
            // The row and its "Done" button make the same call. Only the step number is passed on,
            // not whether the click meant forward or back.
            QObject::connect(row, &QAbstractButton::clicked, this,
                             [this, number] { m_steps.onMark(number); });
            QObject::connect(row->done(), &QAbstractButton::clicked, this,
                             [this, number] { m_steps.onMark(number); });
            m_rows.append(row);
        }
        refresh();
    }

private:
    void refresh()
    {
        const WorkflowRecipe &recipe = m_steps.recipe;
        const WorkflowStepProgress &progress = m_steps.progress;
        const int count = int(recipe.phases.size());
        const int current = progress.current;
        // Steps before the current one are finished, kept within the list. With 4 steps, current 3
        // gives 2, current 9 gives 4 and current 0 gives 0.
        const int finished = std::clamp(before(current), 0, count);
        m_name->setText(recipe.name);
        m_counter->setText(stepsCounterText(progress, count));
        m_bar->setRun(count, current);
        // On step 1 there is nothing to go back over, so the action is greyed out.
        m_restart->setEnabled(current >= 2);
        m_stop->setText(literalButtonText(QStringLiteral("Stop following ") + recipe.name));
        m_fold->setVisible(finished >= 1);
        m_fold->setFold(finished, m_doneExpanded);
        // as_const keeps the loop from detaching the list, which would copy it if its data were
        // shared.
        for (StepRow *row : std::as_const(m_rows)) {
            const int n = row->number();
            // setSteps() has already matched the rows to the phases, so n - 1 is a valid index.
            // Calling refresh() between changing m_steps and adjusting the rows would break that.
            const WorkflowRecipe::Phase &phase = recipe.phases.at(n - 1);
            const int open = m_steps.cards.open.value(n);
            if (n <= finished) {
                row->setStep(StepRow::Mode::Finished, phase.title, phase.detail, count, open);
                row->setVisible(m_doneExpanded);
            } else if (n == current) {
                row->setStep(StepRow::Mode::Current, phase.title, phase.detail, count, open);
                row->setVisible(true);
            } else {
                row->setStep(StepRow::Mode::Upcoming, phase.title, phase.detail, count, open);
                // With current 2 this holds from step 3 on. A current of 0 or below is treated as
                // 0, so the whole list shows as upcoming.
                row->setVisible(n >= after(std::max(current, 0)));
            }
        }
        // The age is worked out at this moment and does not advance by itself. A fold click renews
        // it too, since that also ends up here.
        m_status->setText(stepsStatusLine(progress, count, m_reporterName, m_clock.now()));
    }

    // This and the clock are references, so their targets must outlive the body. The column passes
    // its own member, not the constructor's argument.
    const RoomStepsColumn::ReporterName &m_reporterName;
    const TallowinKit::Clock &m_clock;
    RoomBoardSteps m_steps;
    // Survives setSteps(), so new progress does not close a list the person has opened. The rail's
    // body and the popover's body each have their own.
    bool m_doneExpanded = false;
    TWClampedText *m_name;
    TWText *m_counter;
    StepsProgressBar *m_bar;
    StepsSymbolButton *m_menuButton;
    QMenu *m_menu;
    QAction *m_restart = nullptr;
    QAction *m_stop = nullptr;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    DoneFold *m_fold;
    // The row at index i shows step i + 1.
    QList<StepRow *> m_rows;
    QWidget *m_statusGap = nullptr;
    TWText *m_status;
};

RoomStepsColumn::RoomStepsColumn(const RoomBoardSteps &steps, ReporterName reporterName,
                                 const TallowinKit::Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_steps(steps)
    , m_reporterName(std::move(reporterName))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("board.steps.column"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The form is chosen here once. setSteps() does not look at `compact`, so switching between
    // the two takes a new column.
    if (steps.compact) {
        setFixedWidth(compactRailWidth);
        m_strip = new BadgeStrip;
        stack->addWidget(m_strip, 0, Qt::AlignTop | Qt::AlignHCenter);
        connect(m_strip, &QAbstractButton::clicked, this, &RoomStepsColumn::openPopover);
    } else {
        setFixedWidth(railWidth);
        // Hands over the members because the body keeps a reference to the reporter function. The
        // constructor's parameter has been moved from by now and ends with this call.
        m_body = new StepsColumnBody(m_steps, m_reporterName, m_clock);
        stack->addWidget(m_body, 1);
    }
    // Needed even though the body was given the steps already: this call is what creates its rows
    // and fills in the texts.
    setSteps(steps);
}

RoomStepsColumn::~RoomStepsColumn()
{
    // The popover is created without a parent, so it is deleted by hand. This runs while
    // m_reporterName, which the popover's body refers to, still exists. If no popover was opened,
    // the pointer is null and delete does nothing.
    delete m_popover;
}

void RoomStepsColumn::setSteps(const RoomBoardSteps &steps)
{
    m_steps = steps;
    setAccessibleName(QStringLiteral("Steps: ") + steps.recipe.name);
    if (m_body)
        m_body->setSteps(m_steps);
    if (m_strip) {
        // The cast holds because the constructor assigns nothing but a BadgeStrip to m_strip.
        static_cast<BadgeStrip *>(m_strip)->setRun(int(steps.recipe.phases.size()),
                                                   steps.progress.current);
        m_strip->setToolTip(plainToolTip(QStringLiteral("Steps: ") + steps.recipe.name));
        m_strip->setAccessibleName(QStringLiteral("Steps: ") + steps.recipe.name);
    }
    // Updated while hidden too, because openPopover() shows an existing popover again without
    // refreshing it.
    if (m_popoverBody)
        m_popoverBody->setSteps(m_steps);
}

bool RoomStepsColumn::doneExpanded() const
{
    // A compact column has no m_body and answers false, even when the finished steps are unfolded
    // in its popover.
    return m_body && m_body->doneExpanded();
}

void RoomStepsColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::surface.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void RoomStepsColumn::openPopover()
{
    // Built at the first click and then kept, so its fold state carries over from one opening to
    // the next.
    if (!m_popover) {
        m_popover = new StepsPopover(Tokens::surface);
        m_popover->setObjectName(QStringLiteral("board.steps.popover"));
        auto *inset = new QVBoxLayout(m_popover);
        inset->setContentsMargins(4, 4, 4, 4);
        m_popoverBody = new StepsColumnBody(m_steps, m_reporterName, m_clock);
        inset->addWidget(m_popoverBody);
        m_popoverBody->setSteps(m_steps);
        // The body's fixed 208 px plus the 4 px inset on each side.
        m_popover->resize(railWidth + 8, 420);
    }
    // Beside the strip, on its trailing side where there is room.
    WindowPlacement::placePopover(m_popover, m_strip, 4);
    m_popover->show();
}

// A null parent leaves the returned widget for the caller to delete. The column keeps a reference
// to the clock, so the clock must outlive every column made here.
QWidget *
RoomStepsColumns::makeColumn(const RoomBoardSteps &steps,
                             std::function<std::optional<QString>(const QString &)> reporterName,
                             QWidget *parent)
{
    return new RoomStepsColumn(steps, std::move(reporterName), m_clock, parent);
}
