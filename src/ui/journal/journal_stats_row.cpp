/*
 * Draws the journal's figures: a bar chart of outputs per day, a row of headline phrases with such
 * a chart at its end, and a card of quality figures. The chart turns day counts into bar heights,
 * with bars of a fixed width or bars that share the widget's width. The row passes the days to its
 * chart, then rebuilds its phrases only when the words differ from those shown. Its comparison
 * with the previous period is the part that gives way when the width runs short, which is checked
 * after a rebuild and on resizing. The quality card keeps its labels and replaces their texts.
 */
#include "ui/journal/journal_stats_row.h"

#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_phrases.h"
#include "ui/journal/journal_parts.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The parent owns the dot, but setSummary() deletes it earlier, together with the other parts.
TWText *separatorDot(QWidget *parent)
{
    return new TWText(QString(QChar(0x00B7)), Tokens::typeBody, JournalPalette::textTertiary,
                      parent);
}

} // namespace

JournalDayChart::JournalDayChart(int barHeight, int floor, std::optional<int> barWidth,
                                 QWidget *parent)
    : QWidget(parent)
    , m_barHeight(barHeight)
    , m_floor(floor)
    , m_barWidth(barWidth)
{
    setFixedHeight(barHeight);
    // With a bar width the widget keeps the width of sizeHint(); without one it takes what the
    // layout gives and paintEvent() shares it among the days.
    setSizePolicy(m_barWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JournalDayChart::setDays(const QList<JournalShape::Day> &days)
{
    if (days == m_days)
        return;
    m_days = days;
    // With fixed bars the hint depends on the number of days, so the layout has to ask again;
    // update() alone would repaint at the old width.
    updateGeometry();
    update();
}

// The busiest day sets the scale and reaches the full height, while a day without output stands at
// the floor. A height of 22, a floor of 3 and days of 0, 2 and 4 give 3, 3 + 19 * 2 / 4 = 12.5 and
// 22.
QList<qreal> JournalDayChart::barHeights() const
{
    int scale = 1;
    for (const JournalShape::Day &day : m_days)
        scale = std::max(scale, day.produced);
    // Days of 0 or 1 output: a day with one fills the height.
    if (scale < 2)
        scale = 1;
    QList<qreal> heights;
    for (const JournalShape::Day &day : m_days)
        heights.append(day.produced < 1
                           ? qreal(m_floor)
                           : m_floor + qreal(m_barHeight - m_floor) * day.produced / scale);
    return heights;
}

QSize JournalDayChart::sizeHint() const
{
    const int count = int(m_days.size());
    // Seven bars 4 wide with gaps of 2 need 7 * 4 + 6 * 2 = 40. max() keeps an empty list from
    // giving a negative gap.
    const int width = m_barWidth ? count * *m_barWidth + std::max(0, count - 1) * 2 : 120;
    return {width, m_barHeight};
}

void JournalDayChart::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_days.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<qreal> heights = barHeights();
    // A qreal, so that the shared width keeps its fraction: 218 over 7 days gives (218 - 12) / 7,
    // about 29.4. It cannot be 0, as an empty list has returned above.
    const qreal count = m_days.size();
    const qreal barWidth
        = m_barWidth ? *m_barWidth : std::max<qreal>(1, (width() - (count - 1) * 2) / count);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        const JournalShape::Day &day = m_days.at(i);
        // Today is tested first, so it keeps its own colour even when nothing was produced yet.
        const DynamicColor &color = day.isToday ? JournalPalette::info
            : day.produced < 1                  ? JournalPalette::hairline
                                                : JournalPalette::accent;
        painter.setBrush(color.resolve(this));
        // y grows downwards, so a bar starts its own height above the bottom edge and stands on
        // it.
        const QRectF bar(i * (barWidth + 2), height() - heights.at(i), barWidth, heights.at(i));
        painter.drawRoundedRect(bar, 1, 1);
    }
}

JournalStatsRow::JournalStatsRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("journal.stats"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The phrases have a container of their own, so they can be rebuilt without touching the
    // stretch and the chart beside them.
    m_left = new QWidget(this);
    m_leftRow = new QHBoxLayout(m_left);
    m_leftRow->setContentsMargins(0, 0, 0, 0);
    m_leftRow->setSpacing(12);
    row->addWidget(m_left, 0, Qt::AlignBottom);
    row->addStretch(1);
    // neededWidth() counts this 16 by hand, so the two must change together.
    row->addSpacing(16);
    m_chart = new JournalDayChart(22, 3, 4, this);
    row->addWidget(m_chart, 0, Qt::AlignBottom);
}

void JournalStatsRow::setSummary(const JournalSummary &summary, const JournalShape &shape)
{
    const QStringList kinds = JournalDigest::headlinePhrases(summary);
    // This total decides the quiet line; the comparison goes by the shape's totals instead.
    const int total = int(summary.deliverables.size()) + summary.codeLinked;
    const std::optional<QString> quiet = JournalPhrases::quietLine(total, summary.cardsMoved);
    const auto comparison
        = JournalPhrases::periodComparison(shape.total, shape.previousTotal, summary.window);
    const std::optional<QString> stretch = JournalPhrases::quietStretch(shape.days);
    QStringList wanted;
    if (!kinds.isEmpty()) {
        wanted = kinds;
        if (comparison)
            wanted << comparison->first + comparison->second;
    } else {
        // Falls back in order: the quiet line, then a sentence naming the stretch without output,
        // then the bare invitation.
        wanted << quiet.value_or(stretch ? QStringLiteral("Nothing was produced ") + *stretch
                                         + QStringLiteral(". Start something and it lands here.")
                                         : QStringLiteral("Start something and it lands here."));
    }
    // The chart, its tooltip and the accessible name are set ahead of the check below, because the
    // days can change while the words stay the same.
    m_chart->setDays(shape.days);
    m_chart->setToolTip(plainToolTip(
        QStringLiteral("Produced per day this ")
        + (shape.days.size() == 7 ? QStringLiteral("week") : QStringLiteral("stretch"))
        + QStringLiteral(" · ") + QString::number(shape.total) + QStringLiteral(" total")));
    setAccessibleName(!kinds.isEmpty() ? kinds.join(QStringLiteral(", "))
                                       : quiet.value_or(QStringLiteral("Nothing produced this ")
                                                        + journalPeriodWord(summary.window)));
    // The parts are made again only when their words change.
    if (wanted == m_shown)
        return;
    m_shown = wanted;
    qDeleteAll(m_parts);
    m_parts.clear();
    // These pointers lead to parts just deleted, so they are dropped before a resize could reach
    // them through fitComparison().
    m_comparison.clear();
    // New parts start out unhidden, and the flag has to agree, or fitComparison() could return
    // early and leave them as they are.
    m_comparisonShown = true;
    const auto add = [this](QWidget *part) {
        m_parts.append(part);
        m_leftRow->addWidget(part, 0, Qt::AlignBaseline);
    };
    if (kinds.isEmpty()) {
        // A single sentence stands alone: m_comparison stays empty, and fitComparison() then does
        // nothing on later resizes.
        add(new TWText(wanted.first(), Tokens::typeBody, JournalPalette::textSecondary, m_left));
        return;
    }
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            add(separatorDot(m_left));
        const QString &phrase = kinds.at(i);
        // Splits the first word from the rest to set it larger. "12 notes" becomes "12" and "
        // notes"; the space stays with the second label and makes the gap, since the line's
        // spacing is 0.
        const qsizetype space = phrase.indexOf(u' ');
        auto *part = new QWidget(m_left);
        auto *line = new QHBoxLayout(part);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(new TWText(phrase.left(space), {18, QFont::DemiBold, true},
                                   JournalPalette::textPrimary, part),
                        0, Qt::AlignBaseline);
        line->addWidget(
            new TWText(phrase.mid(space), Tokens::typeBody, JournalPalette::textSecondary, part), 0,
            Qt::AlignBaseline);
        add(part);
    }
    if (comparison) {
        QWidget *dot = separatorDot(m_left);
        add(dot);
        // The sign picks the colour: 9 now against 12 before gives -3 and the warning colour,
        // equal totals the secondary one.
        const int d = shape.total - shape.previousTotal;
        auto *part = new QWidget(m_left);
        auto *line = new QHBoxLayout(part);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(new TWText(comparison->first, {12, QFont::Medium},
                                   d > 0       ? JournalPalette::success
                                       : d < 0 ? JournalPalette::warning
                                               : JournalPalette::textSecondary,
                                   part));
        line->addWidget(new TWText(comparison->second, Tokens::typeCaption,
                                   JournalPalette::textTertiary, part));
        add(part);
        // The dot is listed with the comparison, so hiding both leaves no separator at the end.
        m_comparison = {dot, part};
    }
    // A rebuild need not bring a resize with it, so the fit is checked here as well.
    fitComparison();
}

int JournalStatsRow::neededWidth(bool withComparison) const
{
    // Read off the parts' own hints: parts not shown yet are not in the layout's sums.
    int words = 0;
    for (QWidget *part : m_parts) {
        if (withComparison || !m_comparison.contains(part))
            words += part->sizeHint().width() + m_leftRow->spacing();
    }
    // Parts with hints of 60, 8 and 70 come to 138 + 3 * 12 = 174. The gaps add 3 * 12 + 16 = 52
    // and a chart of seven days 40, so 266 in all.
    const int gaps = 3 * layout()->spacing() + 16;
    return words + gaps + m_chart->sizeHint().width();
}

QSize JournalStatsRow::minimumSizeHint() const
{
    // Leaves the comparison out, so a layout may narrow the row beyond the point where it fits.
    // Counted in, it would hold the row wide and never be hidden.
    return {neededWidth(false), QWidget::minimumSizeHint().height()};
}

void JournalStatsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitComparison();
}

void JournalStatsRow::fitComparison()
{
    if (m_comparison.isEmpty())
        return;
    // The comparison is counted even while hidden, so hiding it does not change the answer and the
    // parts cannot flicker on and off at one width.
    const bool fits = width() >= neededWidth(true);
    if (fits == m_comparisonShown)
        return;
    m_comparisonShown = fits;
    for (QWidget *part : m_comparison)
        part->setVisible(fits);
}

QStringList JournalStatsRow::texts() const
{
    // Includes the comparison even while the row is too narrow to show it.
    return m_shown;
}

JournalQualityCard::JournalQualityCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("journal.quality"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new JournalSectionLabel(QStringLiteral("Caught before it shipped"), this));
    auto *card = new TWCardSurface(this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto *count = new QVBoxLayout;
    count->setSpacing(1);
    m_caught = new TWText(QString(), {30, QFont::DemiBold, true}, JournalPalette::success, card);
    m_caughtWord = new TWText(QString(), Tokens::typeCaption, JournalPalette::textTertiary, card);
    count->addWidget(m_caught);
    count->addWidget(m_caughtWord);
    row->addLayout(count);
    auto *rule = new TWDivider(Qt::Vertical, card);
    rule->setFixedHeight(34);
    row->addWidget(rule);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new TWText(QStringLiteral("Caught before it reached you"), {14, QFont::Medium},
                             JournalPalette::textPrimary, card);
    m_line = new TWText(QString(), Tokens::typeCallout, JournalPalette::textSecondary, card);
    // In a narrow window the words give way to the figures.
    title->setElided(true);
    m_line->setElided(true);
    words->addWidget(title);
    words->addWidget(m_line);
    // Only the words have a stretch, so they take the spare width and the figures stay at the
    // right end.
    row->addLayout(words, 1);
    // Adds a number above its label at the end of the row and returns the number for setQuality()
    // to fill; the order of the calls is the order on screen.
    const auto figure = [card, row](const QString &label) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *number
            = new TWText(QString(), {15, QFont::Medium, true}, JournalPalette::textPrimary, card);
        box->addWidget(number);
        box->addWidget(new TWText(label, {11, QFont::Normal}, JournalPalette::textTertiary, card));
        row->addLayout(box);
        row->addSpacing(8);
        return number;
    };
    m_inReview = figure(QStringLiteral("in review"));
    m_preMerge = figure(QStringLiteral("before merge"));
    m_escaped = figure(QStringLiteral("escaped"));
    column->addWidget(card);
}

void JournalQualityCard::setQuality(const JournalQuality &quality)
{
    // What was caught but not before merge counts as caught in review: 5 caught with 2 before
    // merge leave 3. max() holds the result at 0 if preMerge is the larger.
    const int inReview = std::max(quality.caught - quality.preMerge, 0);
    m_figures = {quality.caught, inReview, quality.preMerge, quality.escaped};
    m_caught->setText(QString::number(quality.caught));
    m_caughtWord->setText(quality.caught == 1 ? QStringLiteral("issue caught")
                                              : QStringLiteral("issues caught"));
    const QString line = quality.reachedYouText();
    m_line->setText(line);
    // Hidden when empty, so that it takes no height under the title.
    m_line->setVisible(!line.isEmpty());
    // The success colour needs at least one catch and no escape; 0 caught with 0 escaped stays
    // secondary.
    m_line->setColor(quality.caught >= 1 && quality.escaped == 0 ? JournalPalette::success
                                                                 : JournalPalette::textSecondary);
    m_inReview->setText(QString::number(inReview));
    m_preMerge->setText(QString::number(quality.preMerge));
    m_escaped->setText(QString::number(quality.escaped));
}
