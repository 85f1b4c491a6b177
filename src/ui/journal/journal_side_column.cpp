/*
 * Builds the column's fixed frame once in the constructor and afterwards only fills it.
 * setSummary() updates the period, the totals, the chart and its axis; setRightNow() updates the
 * status dot, the agent rows and the idle line, and neither touches the other's widgets. Axis
 * labels and agent rows vary in number, so they are deleted and made again, but only when they
 * differ from the copy kept of what was last shown.
 */
#include "ui/journal/journal_side_column.h"

#include "foundation/agent_id.h"
#include "foundation/locale_dates.h"
#include "ui/agents/agent_avatar.h"
#include "ui/journal/journal_parts.h"
#include "ui/journal/journal_stats_row.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString periodTitleOf(JournalWindow window)
{
    // All leaves the switch for the return below, so every path gives a title. With no default, a
    // compiler can warn when a new window is not handled here.
    switch (window) {
    case JournalWindow::Week:
        return QStringLiteral("This week");
    case JournalWindow::Month:
        return QStringLiteral("This month");
    case JournalWindow::All:
        break;
    }
    return QStringLiteral("All time");
}

} // namespace

// `recipes` is kept as a plain pointer and handed to avatars made later, so the column does not
// own it and it has to stay valid as long as the column is used.
JournalSideColumn::JournalSideColumn(int barHeight, int floor, const PersonaReading *recipes,
                                     QWidget *parent)
    : QWidget(parent)
    , m_recipes(recipes)
{
    setObjectName(QStringLiteral("journal.sideColumn"));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_period = new TWText(QString(), Tokens::typeHeadline, JournalPalette::textPrimary, this);
    column->addWidget(m_period);
    // Made before buildTotals(), which moves it into the card.
    m_chart = new JournalDayChart(barHeight, floor, std::nullopt, this);
    column->addWidget(buildTotals());
    column->addWidget(buildTeamStatus());
    column->addStretch(1);
}

QWidget *JournalSideColumn::buildTotals()
{
    auto *card = new TWCardSurface(this);
    card->setObjectName(QStringLiteral("journal.side"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // The order here is a contract with setSummary(), which writes its values by position. A row
    // added here needs a value at the same place there, or at(i) would read past the end of the
    // values.
    const struct
    {
        const char *label;
        const char *symbol;
    } rows[] {{"Outputs", "doc.on.doc"},
              {"Issues caught", "exclamationmark.triangle"},
              {"Cards completed", "checkmark.rectangle.stack"}};
    for (const auto &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *symbol = new TWSymbolView(QLatin1String(row.symbol), 14, card);
        symbol->setColor(JournalPalette::textSecondary);
        line->addWidget(symbol);
        line->addWidget(new TWText(QLatin1String(row.label), Tokens::typeCallout,
                                   JournalPalette::textSecondary, card));
        line->addStretch(1);
        line->addSpacing(8);
        // Reads 0 until the first setSummary().
        auto *count = new TWText(QStringLiteral("0"), {13, QFont::Medium, true},
                                 JournalPalette::textPrimary, card);
        m_totals.append(count);
        line->addWidget(count);
        column->addLayout(line);
    }
    column->addWidget(new TWDivider(Qt::Horizontal, card));
    column->addWidget(new TWText(QStringLiteral("Activity"), {12, QFont::Medium},
                                 JournalPalette::textSecondary, card));
    // setAxis() takes the chart's parent as the parent of its labels, so the chart has to sit in
    // this card before the first summary arrives.
    m_chart->setParent(card);
    column->addWidget(m_chart);
    m_axis = new QHBoxLayout;
    m_axis->setContentsMargins(0, 0, 0, 0);
    m_axis->setSpacing(0);
    column->addLayout(m_axis);
    return card;
}

QWidget *JournalSideColumn::buildTeamStatus()
{
    auto *card = new TWCardSurface(this);
    card->setObjectName(QStringLiteral("journal.teamStatus"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *dot = new TWDot(8, JournalPalette::textTertiary, card);
    m_statusDot = dot;
    header->addWidget(dot, 0, Qt::AlignVCenter);
    header->addWidget(new TWText(QStringLiteral("Team status"), {13, QFont::DemiBold},
                                 JournalPalette::textPrimary, card));
    header->addStretch(1);
    column->addLayout(header);
    // A layout of its own, empty at first, holds the place between the header and the lines below,
    // so rows made later land there.
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(8);
    column->addLayout(m_entries);
    // setRightNow() also finds the card through this label's parent.
    m_noOne = new TWText(QStringLiteral("No one is working right now."), Tokens::typeCallout,
                         JournalPalette::textSecondary, card);
    column->addWidget(m_noOne);
    m_idle = new TWText(QString(), Tokens::typeCaption, JournalPalette::textTertiary, card);
    m_idle->setWordWrap(true);
    column->addWidget(m_idle);
    return card;
}

void JournalSideColumn::setSummary(const JournalSummary &summary, const JournalShape &shape)
{
    m_period->setText(periodTitleOf(summary.window));
    // Same order as the rows in buildTotals(). Outputs add codeLinked to the number of
    // deliverables: 5 deliverables and a codeLinked of 2 show as 7.
    m_totalValues = {int(summary.deliverables.size()) + summary.codeLinked, summary.quality.caught,
                     summary.cardsDone.count};
    for (qsizetype i = 0; i < m_totals.size(); ++i)
        m_totals.at(i)->setText(QString::number(m_totalValues.at(i)));
    m_chart->setDays(shape.days);
    m_chart->setAccessibleName(QStringLiteral("Activity: ") + QString::number(shape.total)
                               + QStringLiteral(" produced this ")
                               + journalPeriodWord(summary.window));
    setAxis(shape, summary.window);
}

void JournalSideColumn::setAxis(const JournalShape &shape, JournalWindow window)
{
    QStringList labels;
    const qsizetype n = shape.days.size();
    // With fewer than two days the list stays empty and the axis blank.
    if (n >= 2) {
        const QString format = window == JournalWindow::Week
            ? QStringLiteral("ddd")
            : LocaleDates::dayMonthFormat(QLocale(), LocaleDates::Month::Short);
        // Places in the day list that get a label. In a week of 7 days these are 0, 2 and 4; a
        // month of 30 days gives 0, 7, 15 and 22.
        const QList<qsizetype> positions = window == JournalWindow::Week
            ? QList<qsizetype> {0, 2, 4}
            : QList<qsizetype> {0, n / 4, n / 2, 3 * n / 4};
        for (const qsizetype position : positions) {
            // The last day is left to Today, so a position on it or beyond is dropped. That also
            // keeps at() in range for the fixed week positions: with 3 days only 0 is used, as 2
            // is the last day and 4 does not exist.
            if (position < n - 1)
                labels.append(QLocale().toString(shape.days.at(position).date, format));
        }
        labels.append(QStringLiteral("Today"));
    }
    if (labels == m_axisLabels)
        return;
    m_axisLabels = labels;
    // Deleting a label also takes its item out of the layout, so the loop below is left with the
    // stretches. takeAt() hands over ownership of the item, which is why it is deleted here.
    qDeleteAll(m_axisParts);
    m_axisParts.clear();
    while (m_axis->count() > 0)
        delete m_axis->takeAt(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Stretches stand only between labels, which puts the first at the left edge and the last
        // at the right.
        if (i > 0)
            m_axis->addStretch(1);
        auto *label = new TWText(labels.at(i), {10, QFont::Normal}, JournalPalette::textTertiary,
                                 m_chart->parentWidget());
        m_axisParts.append(label);
        m_axis->addWidget(label);
    }
}

void JournalSideColumn::setRightNow(const QList<JournalRightNowEntry> &entries,
                                    const std::optional<QString> &idleLine,
                                    const QList<DiscussionAgent> &roster)
{
    // The dot and the two lines are set ahead of the early return below, because the idle line can
    // change while the entries stay equal.
    m_statusDot->setFill(entries.isEmpty() ? JournalPalette::textTertiary
                                           : JournalPalette::success);
    m_noOne->setVisible(entries.isEmpty());
    m_idle->setText(idleLine.value_or(QString()));
    m_idle->setVisible(idleLine.has_value());
    // Rows are made again only when the entries change.
    if (entries == m_shownEntries)
        return;
    m_shownEntries = entries;
    // A row owns its avatar, layout and texts, so they go with it. The list is cleared at once, or
    // the next change would delete the same rows again.
    qDeleteAll(m_entryRows);
    m_entryRows.clear();
    QWidget *card = m_noOne->parentWidget();
    for (const JournalRightNowEntry &entry : entries) {
        auto *row = new QWidget(card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        std::optional<QString> color;
        // Both ids are brought to canonical form, so differing spellings of one id still match.
        // The first match wins; an agent missing from the roster gets an avatar with no colour
        // given.
        for (const DiscussionAgent &agent : roster) {
            if (canonicalAgentID(agent.agentId) == canonicalAgentID(entry.agentID)) {
                color = agent.avatarColor;
                break;
            }
        }
        auto *avatar
            = new AgentAvatar(entry.agentID, entry.name, color, 20, true, std::nullopt, row);
        avatar->setRecipes(m_recipes);
        line->addWidget(avatar, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // An entry "Scout" with the task "Fix login" reads "Scout – Fix login"; without a task it
        // reads "Scout is working".
        auto *first = new TWText(entry.task ? entry.name + QStringLiteral(" – ") + *entry.task
                                            : entry.name + QStringLiteral(" is working"),
                                 Tokens::typeCallout, JournalPalette::textPrimary, row);
        first->setElided(true);
        texts->addWidget(first);
        const QString detail = entry.detailLine();
        // An empty detail gets no label, so the row stays one line high.
        if (!detail.isEmpty()) {
            auto *second
                = new TWText(detail, Tokens::typeCaption, JournalPalette::textTertiary, row);
            second->setElided(true);
            texts->addWidget(second);
        }
        line->addLayout(texts, 1);
        // Joins both lines into one name for screen readers; entryLines() returns these same
        // names.
        row->setAccessibleName(first->text()
                               + (detail.isEmpty() ? QString() : QStringLiteral(", ") + detail));
        m_entryRows.append(row);
        m_entries->addWidget(row);
    }
}

QString JournalSideColumn::periodTitle() const
{
    return m_period->text();
}

QStringList JournalSideColumn::entryLines() const
{
    QStringList lines;
    for (QWidget *row : m_entryRows)
        lines.append(row->accessibleName());
    return lines;
}
