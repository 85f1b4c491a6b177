/*
 * Turns the live state of one working agent into a short tinted line, with a card beside it while
 * the pointer is over it. `refresh` does the work: it reads the registries, empties the layout,
 * builds the line again and stores the fields a card would need. The constructor, `setAgent` and
 * the one-second timer lead there, while the hover events open or close the card from what was
 * stored. A card copies its fields when it is made, so new data means a new card.
 */
#include "participant_work_line.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"
#include "tallowin_kit/clock.h"
#include "ui/discussion/dock_status_line.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"
#include "ui/kit/window_shape.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString workDot = QStringLiteral(" \u00B7 ");

// The fixed 48 for the label makes the values of stacked rows start at the same place; the value
// takes the remaining width and wraps. The label is held at the top, so it stays beside the first
// line of a long value.
QWidget *labelledRow(const QString &label, const QString &value, const DynamicColor &color,
                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *name = new TWText(label, Tokens::typeBadge, Tokens::inkTertiary, row);
    name->setFixedWidth(48);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *text = new TWText(value, Tokens::typeCaption, color, row);
    text->setWordWrap(true);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// Rows without a value are left out rather than shown empty, so a card may hold the head alone.
// With no task, a step and a horizon of 40 it reads head, Step, then Horizon with "40% of
// declared".
DockWorkDetailCard::DockWorkDetailCard(const Fields &fields, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_fields(fields)
{
    setObjectName(QStringLiteral("participants.workDetail"));
    WindowShape::roundCorners(this, cornerRadius);
    setFixedWidth(cardWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *head = new QWidget(this);
    auto *headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(8);
    auto *dot = new QWidget(head);
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(
        QStringLiteral("background:%1;border-radius:3px;").arg(fields.tint.name(QColor::HexArgb)));
    headLayout->addWidget(dot, 0, Qt::AlignVCenter);
    headLayout->addWidget(new TWText(fields.name + workDot + fields.status, Tokens::typeBadge,
                                     Tokens::inkSecondary, head),
                          1);
    layout->addWidget(head);
    if (fields.task)
        layout->addWidget(labelledRow(QStringLiteral("Task"), *fields.task, Tokens::accent, this));
    if (fields.step)
        layout->addWidget(labelledRow(QStringLiteral("Step"), *fields.step,
                                      fields.overrun ? Tokens::warning : Tokens::ink, this));
    if (fields.horizonFill)
        layout->addWidget(
            labelledRow(QStringLiteral("Horizon"),
                        QString::number(*fields.horizonFill) + QStringLiteral("% of declared"),
                        Tokens::inkSecondary, this));
    if (fields.lostSight) {
        auto *lost = new TWText(QStringLiteral("Lost sight of this agent \u2014 no live update."),
                                Tokens::typeCaption, Tokens::inkTertiary, this);
        lost->setWordWrap(true);
        layout->addWidget(lost);
    }
    // The width is fixed but the height depends on how the texts wrap, so the size is settled
    // after the last row; `showDetail` places the card right after building it.
    adjustSize();
}

void DockWorkDetailCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::cardRaised.resolve(this));
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the whole stroke
    // inside the widget instead of cutting it at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
}

ParticipantWorkLine::ParticipantWorkLine(DiscussionAgent agent, QString stateWord,
                                         ParticipantWorkLineServices services, QWidget *parent)
    : QWidget(parent)
    , m_agent(std::move(agent))
    , m_stateWord(std::move(stateWord))
    , m_services(services)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("participants.workLine"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &ParticipantWorkLine::refresh);
    refresh();
}

ParticipantWorkLine::~ParticipantWorkLine()
{
    // The card is a window without a parent, so no widget deletes it along with the line; without
    // this it would stay on the screen.
    delete m_card;
}

QColor ParticipantWorkLine::tintColor(ParticipantWorkReadout::Tint tint, const QWidget *widget)
{
    switch (tint) {
    case ParticipantWorkReadout::Tint::Active:
        return Tokens::accent.resolve(widget);
    case ParticipantWorkReadout::Tint::Stalled:
        return Tokens::warning.resolve(widget);
    case ParticipantWorkReadout::Tint::LostSight:
        break;
    }
    return Tokens::inkTertiary.resolve(widget);
}

void ParticipantWorkLine::setAgent(DiscussionAgent agent, QString stateWord)
{
    m_agent = std::move(agent);
    m_stateWord = std::move(stateWord);
    refresh();
}

void ParticipantWorkLine::refresh()
{
    // One reading of the clock serves both the entry lookup and the line, so the two agree on how
    // long the turn has run.
    const QDateTime now = m_services.clock.now();
    const QString id = m_agent.agentId;
    clearLayout(*m_layout, ClearedWidgets::DeleteNow);
    const std::optional<QDateTime> start = m_services.working.entry(id, now);
    if (!start) {
        // No turn: the state word alone, no card.
        m_tick.stop();
        // What the last turn left is dropped, so a pointer entering now opens no card and an open
        // one closes.
        m_readout.reset();
        m_fields.reset();
        m_hasDetail = false;
        showDetail(false);
        auto *word = new TWText(m_stateWord, Tokens::typeCaption, Tokens::inkTertiary, this);
        m_layout->addWidget(word);
        return;
    }
    // Starting a running QTimer begins its interval again, so a refresh between ticks, as from
    // `setAgent`, would push the next tick back.
    if (!m_tick.isActive())
        m_tick.start();
    const AgentActivityLine::Line line = AgentActivityLine::make(AgentActivityLine::working(
        m_services.working, m_services.activity, m_services.horizons, id, *start, now));
    const ParticipantWorkReadout::Readout readout = ParticipantWorkReadout::make(line, m_stateWord);
    m_readout = readout;
    const QColor tint = tintColor(readout.tint, this);
    const bool overrun = ParticipantWorkReadout::overrun(line);
    std::optional<HelpSurface> glyph;
    // There is room for one glyph: an unobserved line gets the lost-sight help even when it has
    // overrun too.
    if (line.isUnobserved)
        glyph = HelpSurface::ChatLostSight;
    else if (overrun)
        glyph = HelpSurface::ChatWorkOverrun;
    QWidget *trailing = glyph ? m_services.help.makeGlyph(*glyph, nullptr) : nullptr;
    auto *status = new DockStatusLine(
        DockInlineLine::runs(readout.title, readout.task, readout.status), tint,
        readout.tint == ParticipantWorkReadout::Tint::Stalled, trailing, this);
    status->setMaximumWidth(148);
    m_layout->addWidget(status, 0, Qt::AlignLeft);
    m_hasDetail = ParticipantWorkReadout::hasDetail(readout, line);
    m_fields = DockWorkDetailCard::Fields {m_agent.displayName, readout.title,  tint,
                                           readout.task,        readout.status, readout.horizonFill,
                                           line.isUnobserved,   overrun};
    if (m_card) {
        // The open card follows the line.
        const bool open = m_card->isVisible();
        // Whether the card was open is read first, because this call deletes it. It is then built
        // again from the new fields, or stays away if the detail has gone; with the pointer
        // resting on the line this happens at every tick.
        showDetail(false);
        if (open && m_hasDetail)
            showDetail(true);
    }
}

void ParticipantWorkLine::showDetail(bool show)
{
    // Without stored fields there is no turn to describe, so a request to show also ends in
    // removal. Deleting through the QPointer leaves it null, so the next call can build a card.
    if (!show || !m_fields) {
        delete m_card;
        return;
    }
    if (!m_card)
        m_card = new DockWorkDetailCard(*m_fields, nullptr);
    WindowPlacement::placePopover(m_card, this, 8);
    m_card->show();
}

void ParticipantWorkLine::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_hasDetail)
        showDetail(true);
}

void ParticipantWorkLine::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hasDetail)
        showDetail(false);
}
