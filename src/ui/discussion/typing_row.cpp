/*
 * Paints the feed's day divider and horizon bar, and runs the row that shows a busy agent. The row
 * has one path for updates: its timer and the change signals of four services all call redraw(),
 * which reads the current state, rebuilds the text stack and switches the timer on or off. The
 * dots live in a separate column so that they survive the rebuild. The services are held by
 * reference and must outlive the row.
 */
#include "typing_row.h"

#include "models/typing_row_model.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "discussion/object_naming_store.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/horizon_track.h"
#include "ui/agents/thinking_dots.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bubble's shape: radius 16 with a square bottom-left corner, on the surface colour.
class TypingBubble final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QPainterPath path;
        path.addRoundedRect(r, 16, 16);
        QPainterPath corner;
        corner.addRect(QRectF(r.left(), r.bottom() - 16, 16, 16));
        // The square is united with the rounded shape rather than added to the same path, where
        // the default odd-even fill would leave a hole in the overlap.
        p.fillPath(path.united(corner).simplified(), Tokens::surface.resolve(this));
    }
};

} // namespace

DiscussionDayDivider::DiscussionDayDivider(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    setObjectName(QStringLiteral("chat.dayDivider"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// Must use the same font and padding as paintEvent(). A label 40 wide and 14 high gives 64 by 46:
// a capsule of 64 by 22 with 12 pixels above and below it. An empty label still gives a width of
// 24.
QSize DiscussionDayDivider::sizeHint() const
{
    const QFontMetrics metrics(kitFont(Tokens::typeCaption, QFont::Medium));
    return {metrics.horizontalAdvance(m_label) + 24, metrics.height() + 8 + 24};
}

void DiscussionDayDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = kitFont(Tokens::typeCaption, QFont::Medium);
    const QFontMetrics metrics(font);
    const qreal width = metrics.horizontalAdvance(m_label) + 24;
    const qreal height = metrics.height() + 8;
    // The widget can be wider than its hint, so the capsule is centred in the actual width. The
    // local width and height hide the methods of the same names, hence this->width().
    const QRectF capsule((this->width() - width) / 2.0, 12, width, height);
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.setBrush(Tokens::surface.resolve(this));
    p.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    p.setFont(font);
    p.setPen(Tokens::inkTertiary.resolve(this));
    p.drawText(capsule, Qt::AlignCenter, m_label);
}

HorizonBar::HorizonBar(int fill, const QColor &tint, int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::clamp(fill, 0, 100))
    , m_tint(tint)
    , m_barWidth(width)
    , m_barHeight(height)
{
    // The 4 extra pixels are space above the track, which paintEvent() draws from y = 4.
    setFixedSize(width, height + 4);
    setAccessibleName(QString()); // hidden from assistive technologies: the status says it
}

qreal HorizonBar::filledWidth() const
{
    // Dividing by 100.0 keeps the fraction: a width of 180 at 33 percent gives 59.4, not 59.
    return m_barWidth * m_fill / 100.0;
}

void HorizonBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHorizonTrack(p, QRectF(0, 4, m_barWidth, m_barHeight), m_fill > 0 ? filledWidth() : 0,
                      m_tint, this);
}

// The bubble and its inner widgets are created without a parent and are adopted when the layouts
// take them. The closing redraw() is needed to fill them, since it creates the dots and sets the
// first text and timer state.
DiscussionTypingRow::DiscussionTypingRow(TypingRowServices &services, DiscussionAgent agent,
                                         QSet<QString> feedScopeIDs, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_agent(std::move(agent))
    , m_feedScopeIDs(std::move(feedScopeIDs))
    , m_bubble(new TypingBubble)
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("chat.typingRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(8);
    row->addWidget(new AgentAvatar(m_agent.agentId, m_agent.displayName, m_agent.avatarColor, 34,
                                   m_agent.isOnline()),
                   0, Qt::AlignVCenter);
    auto *content = new QHBoxLayout(m_bubble);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(8);
    m_dotsColumn = new QWidget;
    auto *dotsColumn = new QVBoxLayout(m_dotsColumn);
    // The stretch stays last: setDots() inserts the dots at index 0, above it, so they sit at the
    // top of the column.
    dotsColumn->addStretch(1);
    content->addWidget(m_dotsColumn);
    m_text = new QWidget;
    auto *stack = new QVBoxLayout(m_text);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    content->addWidget(m_text);
    row->addWidget(m_bubble, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(48);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &DiscussionTypingRow::redraw);
    connect(&services.working, &AgentWorkingRegistry::changed, this, &DiscussionTypingRow::redraw);
    connect(&services.activity, &AgentActivityRegistry::changed, this,
            &DiscussionTypingRow::redraw);
    connect(&services.horizons, &AgentHorizonRegistry::changed, this, &DiscussionTypingRow::redraw);
    connect(&services.namings, &ObjectNamingStore::resolvedChanged, this,
            &DiscussionTypingRow::redraw);
    redraw();
}

bool DiscussionTypingRow::ticking() const
{
    return m_tick->isActive();
}

QString DiscussionTypingRow::headline() const
{
    return m_headline ? m_headline->text() : QString();
}

// The key includes alpha, so colours that differ only in opacity count as different. When the
// colour is unchanged only the top margin is updated, 3 pixels for a working row and 0 otherwise.
void DiscussionTypingRow::setDots(const QColor &color, bool working)
{
    // The dots keep animating across redraws; only a new colour makes new ones.
    const QString key = color.name(QColor::HexArgb);
    if (m_dotsWidget && m_dotsKey == key) {
        m_dotsColumn->layout()->setContentsMargins(0, working ? 3 : 0, 0, 0);
        return;
    }
    // Deleting a widget also takes it out of its layout, and on the first call the pointer is
    // null, which delete accepts.
    delete m_dotsWidget;
    m_dotsWidget = new ThinkingDots(color, 6);
    m_dotsKey = key;
    auto *column = static_cast<QVBoxLayout *>(m_dotsColumn->layout());
    column->setContentsMargins(0, working ? 3 : 0, 0, 0);
    column->insertWidget(0, m_dotsWidget);
}

void DiscussionTypingRow::redraw()
{
    // The time is read once, so the lookups below all judge the same instant.
    const QDateTime now = m_services.clock.now();
    const QString id = canonicalAgentID(m_agent.agentId);
    const std::optional<QDateTime> start = m_services.working.entry(id, now);
    m_working = start.has_value();
    // Only a working row redraws every second.
    if (m_working && !m_tick->isActive())
        m_tick->start();
    else if (!m_working)
        m_tick->stop();

    // The old headline and bar go with the stack's contents, so both pointers are reset at once. A
    // pointer taken from horizonBar() must not be kept across a redraw.
    clearLayout(*m_text->layout(), ClearedWidgets::DeleteNow);
    m_headline = nullptr;
    m_bar = nullptr;
    m_text->setVisible(m_working);
    if (!m_working) {
        setDots(Tokens::inkSecondary.resolve(this), false);
        setToolTip(QString());
        setAccessibleName(m_agent.displayName + QStringLiteral(" is typing"));
        m_dotsWidget->setAccessibleName(accessibleName());
        return;
    }

    const AgentActivityLine::Line line = AgentActivityLine::make(AgentActivityLine::working(
        m_services.working, m_services.activity, m_services.horizons, id, *start, now));
    const WorkPlace::Placement placement
        = WorkPlace::Placement::of(m_services.working.scope(id, now), m_feedScopeIDs);
    const bool outside = placement.kind == WorkPlace::Placement::Kind::Elsewhere;
    // Redraws come every second, so the name is requested only when the scope differs from the
    // last one requested. Moving from A to B and back to A asks three times, while staying in A
    // asks once. Once names resolve, resolvedChanged brings the row back here to show them.
    if (outside && m_prefetched != placement.scope) {
        m_prefetched = placement.scope;
        m_services.namings.prefetch({placement.scope});
    }
    const std::optional<WorkPlace::Phrase> phrase
        = WorkPlace::workPlacePhrase(placement, line.task, m_services.namings);

    // Staleness is tested first, so a line that is both stale and unobserved gets the warning
    // colour.
    const DynamicColor &tone = line.isStale ? Tokens::warning
        : line.isUnobserved                 ? Tokens::inkTertiary
                                            : Tokens::accent;
    const QColor color = tone.resolve(this);
    setDots(color, true);
    auto *stack = static_cast<QVBoxLayout *>(m_text->layout());
    m_headline
        = new TWText(TypingRowText::headlineText(m_agent.displayName, line, placement, phrase),
                     Tokens::typeCaption, tone);
    auto *headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(4);
    headlineRow->addWidget(m_headline);
    // At most one glyph is shown: work elsewhere takes precedence over an overrun horizon.
    std::optional<HelpSurface> glyph;
    if (outside)
        glyph = HelpSurface::ChatWorkingElsewhere;
    else if (line.horizonOverrun)
        glyph = HelpSurface::ChatWorkOverrun;
    if (glyph) {
        // makeGlyph() may give no widget, in which case the headline stands alone.
        if (QWidget *link = m_services.help.makeGlyph(*glyph, nullptr))
            headlineRow->addWidget(link);
    }
    headlineRow->addStretch(1);
    // The headline and glyph have no parent until this call, which hands them to the stack's
    // widget.
    stack->addLayout(headlineRow);
    // For work outside this feed's scopes the step and the bar are left out, so only the headline
    // row remains.
    if (line.step && !outside)
        stack->addWidget(
            new TWText(TypingRowText::detailText(line), Tokens::typeCaption, Tokens::inkTertiary));
    // This tests whether a fill is present, not its size: a fill of 0 still gives a bar, with
    // nothing filled.
    if (line.horizonFill && !outside) {
        m_bar = new HorizonBar(*line.horizonFill, color);
        if (line.horizonProvisional) {
            // A provisional horizon is drawn at half strength. The bar takes ownership of the
            // effect, so both go at the next redraw.
            auto *half = new QGraphicsOpacityEffect(m_bar);
            half->setOpacity(0.5);
            m_bar->setGraphicsEffect(half);
        }
        stack->addWidget(m_bar);
    }
    setToolTip(plainToolTip(TypingRowText::helpText(line, placement)));
    setAccessibleName(m_agent.displayName + QStringLiteral(": ")
                      + TypingRowText::spokenStatus(m_agent.displayName, line, placement, phrase));
}

void DiscussionTypingRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's parent is the row and not the text stack, so the redraw each second doesn't
    // delete it while it is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *report = m_services.reports.makeItem(BugReportSubject::agent(m_agent.agentId),
                                                      BugClaimKind::WorkEnded, menu))
        menu->addAction(report);
    if (menu->actions().isEmpty()) {
        // A menu that is never shown never closes, so WA_DeleteOnClose wouldn't free it, and each
        // right click would leave another child on the row. The base handler then ignores the
        // event, which lets it pass to the parent widget.
        delete menu;
        return QWidget::contextMenuEvent(event);
    }
    RowLifetime::popupMenu(menu, event->globalPos(), this);
}
