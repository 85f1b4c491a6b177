/*
 * Draws a provider's usage card and its dashed placeholder, both on the rounded ground that
 * UsageCardFrame paints. ProviderCard makes its fixed widgets once, and setGroup then changes only
 * their texts, colours and visibility, with the reading's kind picking between window block,
 * checking row and note. The agent rows are the exception: setAgents deletes them and makes new
 * ones when the agent list differs. agentLines reads those rows back from the widgets by object
 * name, so the names set in setAgents and looked up there must match.
 */
#include "ui/usage/provider_card.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"
#include "ui/usage/context_fuel_gauge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr TypeToken rowType = Tokens::typeCaption; // 12 pt regular
constexpr TypeToken smallType = Tokens::typeBadge; // 11 pt medium

class Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is resolved at paint time instead of being stored, so a repaint uses whatever
        // the token gives for this widget then.
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace

UsageCardFrame::UsageCardFrame(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{ }

void UsageCardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the path is inset by half a pixel: on a 100 px wide
    // card it runs from 0.5 to 99.5 and the stroke covers 0 to 100 without being clipped.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, m_look.radius, m_look.radius);
    p.fillPath(path, withAlpha(Tokens::cardRaised.resolve(this), m_look.fillOpacity));
    QPen outline(Tokens::hairline.resolve(this), 1);
    // Dash lengths are in units of the pen's width, so at width 1 this is 4 px drawn and 3 px left
    // out.
    if (m_look.dashed)
        outline.setDashPattern({4, 3});
    p.setPen(outline);
    p.drawPath(path);
}

// The three state blocks share one column, and a hidden widget takes no room in a layout, so the
// card shrinks to the block in use. Nothing is hidden here: call setGroup before the card is seen,
// or all three appear at once.
ProviderCard::ProviderCard(const QString &provider, QWidget *parent)
    : UsageCardFrame({}, parent)
    , m_provider(provider)
{
    setObjectName(QStringLiteral("usage.card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new TWSectionLabel(provider, this));
    m_count = new TWText({}, smallType, Tokens::inkTertiary, this);
    header->addWidget(m_count);
    header->addStretch(1);
    column->addLayout(header);

    column->addWidget(buildWindowBlock());
    column->addWidget(buildCheckingRow());
    m_note = new TWText({}, rowType, Tokens::inkTertiary, this);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    column->addWidget(new Divider(this));

    // The rows get a container of their own so that clearing its layout leaves the rest of the
    // card alone.
    m_agentRows = new QWidget(this);
    m_agentList = new QVBoxLayout(m_agentRows);
    m_agentList->setContentsMargins(0, 0, 0, 0);
    m_agentList->setSpacing(4);
    column->addWidget(m_agentRows);
}

QWidget *ProviderCard::buildWindowBlock()
{
    m_window = new QWidget(this);
    auto *block = new QVBoxLayout(m_window);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    auto *top = new QHBoxLayout;
    m_label = new TWText({}, rowType, Tokens::inkSecondary, m_window);
    m_percent = new TWText({}, rowType, Tokens::success, m_window);
    top->addWidget(m_label);
    top->addStretch(1);
    top->addWidget(m_percent);
    block->addLayout(top);
    // The gauge starts without a fill and gets one from the first window reading in setGroup.
    m_gauge = new ContextFuelGauge(std::nullopt, 8, m_window);
    block->addWidget(m_gauge);
    auto *bottom = new QHBoxLayout;
    m_refills = new TWText({}, smallType, Tokens::inkTertiary, m_window);
    m_refillsIn = new TWText({}, smallType, Tokens::inkTertiary, m_window);
    bottom->addWidget(m_refills);
    bottom->addStretch(1);
    bottom->addWidget(m_refillsIn);
    block->addLayout(bottom);
    m_others = new TWText({}, smallType, Tokens::inkSecondary, m_window);
    m_others->setObjectName(QStringLiteral("usage.otherWindows"));
    m_others->setWordWrap(true);
    block->addWidget(m_others);
    return m_window;
}

QWidget *ProviderCard::buildCheckingRow()
{
    m_checking = new QWidget(this);
    auto *row = new QHBoxLayout(m_checking);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_checking));
    row->addWidget(
        new TWText(QStringLiteral("Checking usage…"), rowType, Tokens::inkTertiary, m_checking));
    row->addStretch(1);
    return m_checking;
}

void ProviderCard::setGroup(const UsagePage::ProviderGroup &group,
                            const UsagePage::CardReading &reading)
{
    m_count->setText(UsagePage::agentCount(group.agents.size()));
    m_reading = reading;
    using Kind = UsagePage::CardReading::Kind;
    m_window->setVisible(reading.kind == Kind::Window);
    m_checking->setVisible(reading.kind == Kind::Checking);
    m_note->setVisible(reading.kind == Kind::Note);
    // The optional is tested along with the kind, because reading through an empty one is
    // undefined.
    if (reading.kind == Kind::Window && reading.window) {
        const PlanWindow &window = *reading.window;
        m_label->setText(window.label);
        m_percent->setText(QString::number(window.usedPercent) + QStringLiteral("% used"));
        m_percent->setColor(UsagePage::usedColor(window.usedPercent));
        // The fill is a share of 100, matching the text above: a usedPercent of 37 gives "37%
        // used" and 37 out of 100 here.
        m_gauge->setFill(ContextFill {window.usedPercent, 100});
        m_refills->setText(QStringLiteral("Refills ") + window.resetsAt);
        // Without a resetsIn the text is emptied as well as hidden, so refillsInView does not
        // return one left from an earlier reading.
        m_refillsIn->setText(window.resetsIn ? QStringLiteral("in ") + *window.resetsIn
                                             : QString());
        m_refillsIn->setVisible(window.resetsIn.has_value());
        QStringList lines;
        for (const PlanWindow &other : reading.others)
            lines << UsagePage::otherWindowLine(other);
        m_others->setText(lines.join(QLatin1Char('\n')));
        m_others->setVisible(!lines.isEmpty());
    }
    m_note->setText(reading.note);
    setAgents(group.agents);
}

void ProviderCard::setAgents(const QList<DiscussionAgent> &agents)
{
    // setGroup runs on every refresh of the page, mostly with the same agents, so equal lists keep
    // their row widgets.
    if (agents == m_agents)
        return;
    m_agents = agents;
    // Old rows go before new ones are added, which keeps the layout's items one to one with
    // m_agents, in the same order.
    clearLayout(*m_agentList, ClearedWidgets::DeleteNow);
    for (const DiscussionAgent &agent : agents) {
        auto *row = new QWidget(m_agentRows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = new TWText(agent.displayName, rowType, Tokens::inkSecondary, row);
        name->setObjectName(QStringLiteral("usage.agentName"));
        name->setElided(true);
        // The stretch of 1 gives the name the row's spare width and pushes the model to the far
        // end.
        line->addWidget(name, 1);
        // An absent model and an empty one are treated alike: the row shows the name alone.
        if (agent.model && !agent.model->isEmpty()) {
            auto *model = new TWText(*agent.model, smallType, Tokens::inkTertiary, row);
            model->setObjectName(QStringLiteral("usage.agentModel"));
            line->addWidget(model);
        }
        m_agentList->addWidget(row);
    }
}

// Each item of the list layout must be a row widget holding a name label, as setAgents makes them,
// since neither is checked for null. The model label may be missing, and then the line is just the
// name without the separator.
QStringList ProviderCard::agentLines() const
{
    QStringList lines;
    for (int i = 0; i < m_agentList->count(); ++i) {
        QWidget *row = m_agentList->itemAt(i)->widget();
        const auto *name = row->findChild<TWText *>(QStringLiteral("usage.agentName"));
        const auto *model = row->findChild<TWText *>(QStringLiteral("usage.agentModel"));
        lines << (model ? name->text() + QStringLiteral(" · ") + model->text() : name->text());
    }
    return lines;
}

PlaceholderProviderCard::PlaceholderProviderCard(const QString &provider, ShimmerClock &shimmer,
                                                 QWidget *parent)
    : UsageCardFrame({12, 1, true}, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new TWSectionLabel(provider, this));
    header->addWidget(
        new TWText(QStringLiteral("waiting for an agent"), smallType, Tokens::inkTertiary, this));
    header->addStretch(1);
    column->addLayout(header);
    auto *shares = new QHBoxLayout;
    shares->addWidget(new TWSkeleton(shimmer, 8, 90, 9, 0, this));
    shares->addStretch(1);
    shares->addWidget(new TWSkeleton(shimmer, 8, 48, 9, 0.1, this));
    column->addLayout(shares);
    // Added without an alignment, the bar fills the column's width, while AlignLeft keeps the next
    // one at its own size on the left.
    column->addWidget(new TWSkeleton(shimmer, 4, std::nullopt, 8, 0.2, this));
    column->addWidget(new TWSkeleton(shimmer, 8, 130, 9, 0.3, this), 0, Qt::AlignLeft);
}
