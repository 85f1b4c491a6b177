/*
 * Paints a short summary text inside a card and tells the summary store which agents have a
 * viewer. A caller sets the agent and then calls refresh with the current time; refresh reads the
 * store and the working registry, lets content choose between text, blank and nothing, and
 * repaints on a change. The text is drawn once in faint ink and, while a sweep runs, a second time
 * through a moving gradient. The interest object works apart from the line: it follows the show
 * and hide events of a watched widget and holds at most one count in the store, for its present
 * agent.
 */
#include "ui/rooms/board/card_work_summary_line.h"

#include "agents/live_state/agent_working_registry.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/board/board_motion.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

namespace {

const TypeToken summaryType {12, QFont::Normal};

} // namespace

// The transition starts at 1.0, the value at which paintEvent skips the highlight, so a new line
// stays plain until refresh starts a sweep.
CardWorkSummaryLine::CardWorkSummaryLine(CardWorkSummaryStore &store, AgentWorkingRegistry &working,
                                         ShimmerClock &frames, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_working(working)
    , m_sweep(new BoardTransition(frames, 1.0, this))
{
    setObjectName(QStringLiteral("board.summaryLine"));
    setFont(kitFont(summaryType));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_sweep, &BoardTransition::valueChanged, this, qOverload<>(&QWidget::update));
}

void CardWorkSummaryLine::setAgentID(const std::optional<QString> &agentID)
{
    if (agentID == m_agentID)
        return;
    m_agentID = agentID;
    // With no remembered stamp, the next agent's first line is recorded without a sweep. The old
    // text stays in m_shown until refresh runs, so a refresh must follow.
    m_generatedAt.reset();
}

qreal CardWorkSummaryLine::sweep() const
{
    return m_sweep->value();
}

std::optional<CardWorkSummaryLine::Shown>
CardWorkSummaryLine::content(const std::optional<CardWorkSummaryStore::Entry> &entry,
                             const std::optional<QDateTime> &workingSince, const QDateTime &now)
{
    // With work begun at 10:00:00, a line generated at 09:59:59 is dropped and one from 10:00:00
    // is kept.
    if (!entry || !workingSince || entry->generatedAt < *workingSince)
        return std::nullopt;
    // Age counts from the last confirmation, not from generation, so an unchanged but reconfirmed
    // text stays up. At 149 s it still shows; at 150 s it is blank.
    if (entry->confirmedAt.secsTo(now) < CardWorkSummaryStore::lineLifetimeSeconds)
        return Shown {entry->text, false};
    // A blank is still a value, so hasContent stays true and the card doesn't hide the line.
    return Shown {QStringLiteral(" "), true};
}

void CardWorkSummaryLine::refresh(const QDateTime &now)
{
    const std::optional<CardWorkSummaryStore::Entry> entry
        = m_agentID ? m_store.entry(*m_agentID) : std::nullopt;
    const std::optional<QDateTime> since
        = m_agentID ? m_working.entry(*m_agentID, now) : std::nullopt;
    const std::optional<Shown> shown = content(entry, since, now);
    if (shown != m_shown) {
        m_shown = shown;
        const bool speaks = m_shown && !m_shown->blank;
        setToolTip(speaks ? CardWorkSummaryStore::lineHelp : QString());
        setAccessibleName(speaks ? m_shown->text : QString());
        update();
    }
    if (entry && m_shown) {
        // Stamps going from none to A only record A; from A to B they sweep. A mere reconfirmation
        // keeps generatedAt and so doesn't sweep.
        const bool fresh = m_generatedAt && *m_generatedAt != entry->generatedAt;
        m_generatedAt = entry->generatedAt;
        if (fresh && !::reduceMotion(this))
            m_sweep->animate(0, 1, sweepDuration, QEasingCurve(QEasingCurve::OutQuad));
    }
}

QSize CardWorkSummaryLine::sizeHint() const
{
    // The height is two lines whatever the text, so a change of wording never resizes the card.
    return {120, QFontMetrics(font()).lineSpacing() * 2};
}

QSize CardWorkSummaryLine::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing() * 2};
}

void CardWorkSummaryLine::paintEvent(QPaintEvent *)
{
    if (!m_shown || m_shown->blank)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    QString text = m_shown->text;
    const QFontMetrics metrics(font());
    // Two lines at most: the second elided when the text runs on.
    QTextLayout layout(text, font());
    // This layout only finds where the first line breaks; drawText does the drawing.
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(area.width());
        // If the first line takes 34 of 60 characters, rest is 34 and the other 26 are elided to
        // one line's width.
        const int rest = first.textStart() + first.textLength();
        if (rest < text.size()) {
            text = text.left(rest)
                + metrics.elidedText(text.mid(rest), Qt::ElideRight, int(area.width()));
        }
    }
    layout.endLayout();
    painter.setPen(Tokens::inkFaint.resolve(this));
    painter.drawText(area, flags, text);
    const qreal sweep = m_sweep->value();
    if (sweep >= 1.0 || ::reduceMotion(this))
        return;
    const qreal w = area.width();
    // The band is half the width. At width 200 it spans -100 to 0 for sweep 0, 50 to 150 for 0.5,
    // and 200 to 300 for 1, so it enters and leaves unseen.
    const qreal start = 1.5 * w * sweep - 0.5 * w;
    QLinearGradient gradient(start, 0, start + 0.5 * w, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.35, Tokens::accent.resolve(this));
    gradient.setColorAt(0.65, Tokens::violet.resolve(this));
    gradient.setColorAt(1, Qt::transparent);
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(area, flags, text);
}

CardWorkSummaryInterest::CardWorkSummaryInterest(CardWorkSummaryStore &store, QWidget *watched)
    : QObject(watched)
    , m_store(store)
    , m_watched(watched)
{
    watched->installEventFilter(this);
}

CardWorkSummaryInterest::~CardWorkSummaryInterest()
{
    if (m_counted && m_agentID)
        m_store.removeInterest(*m_agentID);
}

void CardWorkSummaryInterest::setAgentID(const std::optional<QString> &agentID)
{
    if (agentID == m_agentID)
        return;
    // The old agent's count must go before m_agentID is overwritten, or it could no longer be
    // released.
    if (m_counted && m_agentID)
        m_store.removeInterest(*m_agentID);
    m_agentID = agentID;
    // m_counted records visibility even without an agent; the store holds a count only when both
    // are present.
    m_counted = m_watched->isVisible();
    if (m_counted && m_agentID)
        m_store.addInterest(*m_agentID);
}

bool CardWorkSummaryInterest::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched) {
        // The m_counted test keeps adds and removes paired when Show or Hide arrives twice.
        if (event->type() == QEvent::Show && !m_counted) {
            m_counted = true;
            if (m_agentID)
                m_store.addInterest(*m_agentID);
        } else if (event->type() == QEvent::Hide && m_counted) {
            m_counted = false;
            if (m_agentID)
                m_store.removeInterest(*m_agentID);
        }
    }
    return QObject::eventFilter(watched, event);
}
