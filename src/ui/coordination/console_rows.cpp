/*
 * Builds the two kinds of row the coordination page shows: a task card and an event line. Both lay
 * themselves out once, in their constructors, from the values passed in. A task card also keeps a
 * copy of its task, so that setNow can work out the lease again as time passes, while setOnline
 * and setHighlighted touch only its controls and its ring. Clicks leave the card through
 * TaskRowCallbacks, picked by action kind; the card itself changes no task.
 */
#include "ui/coordination/console_rows.h"

#include "coordination/board/console_labels.h"
#include "discussion/sender_attribution.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString unknownAgentName = QStringLiteral("Unknown agent");

// Falls back to unknownAgentName when the roster gives no display name, so a claimed card still
// shows a holder.
QString holderName(const std::optional<QString> &agentId, const QList<DiscussionAgent> &roster)
{
    return WorkspaceRosterStore::displayName(agentId, roster).value_or(unknownAgentName);
}

// Shared by the holder and blocker lines, so that their leading symbols keep one size and colour.
TWSymbolView *rowSymbol(const QString &name, QWidget *parent)
{
    auto *symbol = new TWSymbolView(name, 10, parent);
    symbol->setColor(Tokens::inkTertiary);
    return symbol;
}

} // namespace

// The tones run one step milder than the kind names suggest: Warning gives Info, Critical gives
// Warning, and only Expired and Returning give Error. None leaves the switch and returns an empty
// value, which setNow takes as "show no pill".
std::optional<TWStatus> leasePillStatus(LeaseStatus::Kind kind)
{
    switch (kind) {
    case LeaseStatus::Kind::Ok:
        return TWStatus::Success;
    case LeaseStatus::Kind::Warning:
        return TWStatus::Info;
    case LeaseStatus::Kind::Critical:
        return TWStatus::Warning;
    case LeaseStatus::Kind::Expired:
    case LeaseStatus::Kind::Returning:
        return TWStatus::Error;
    case LeaseStatus::Kind::None:
        break;
    }
    return std::nullopt;
}

// Returns a reference into this struct, so the result must not outlive it. Unblock leaves the
// switch and is served by the last return, which also gives the function a value on every path; a
// new kind without its own case would therefore run onUnblock.
const Required<void()> &TaskRowCallbacks::forKind(TaskRowActions::Kind kind) const
{
    switch (kind) {
    case TaskRowActions::Kind::Claim:
        return onClaim;
    case TaskRowActions::Kind::Start:
        return onStart;
    case TaskRowActions::Kind::Complete:
        return onComplete;
    case TaskRowActions::Kind::Block:
        return onBlock;
    case TaskRowActions::Kind::Release:
        return onRelease;
    case TaskRowActions::Kind::Fail:
        return onFail;
    case TaskRowActions::Kind::Unblock:
        break;
    }
    return onUnblock;
}

// Fills the card from top to bottom and leaves out each line that has nothing to show. The
// optional controls stay null in that case, which is why the setters test them before use.
TaskRow::TaskRow(const CoordinationTask &task, const QDateTime &now, const QString &agentId,
                 bool isOnline, const QList<DiscussionAgent> &roster, TaskRowCallbacks callbacks,
                 QWidget *parent)
    : QWidget(parent)
    , m_task(task)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("taskRow"));
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(12, 8, 12, 8);
    card->setSpacing(8);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(new TWClampedText(task.title, Tokens::typeBodyLarge, Tokens::ink, 2, this),
                         1);
    titleLine->addSpacing(8);
    // Shown from the first reclaim on: a count of 0 adds nothing, a count of 3 reads "↺3". The
    // accessible name spells the count out, since the arrow alone says little when read aloud.
    if (const qint64 n = task.content.reclaimCount; n >= 1) {
        auto *pill = new TWStatusPill(QStringLiteral("↺%1").arg(n), TWStatus::Neutral, this);
        pill->setObjectName(QStringLiteral("reclaimPill"));
        pill->setAccessibleName(QStringLiteral("Auto-reclaimed %1 times").arg(n));
        pill->setToolTip(QStringLiteral("Auto-reclaimed %1 × — the owner's lease lapsed and the "
                                        "task went back to the queue.")
                             .arg(n));
        titleLine->addWidget(pill, 0, Qt::AlignTop);
    }
    if (task.content.priority == TaskPriority::High) {
        auto *pill = new TWStatusPill(QStringLiteral("High"), TWStatus::Warning, this);
        pill->setObjectName(QStringLiteral("priorityPill"));
        titleLine->addWidget(pill, 0, Qt::AlignTop);
    }
    card->addLayout(titleLine);

    if (!task.content.summary.isEmpty())
        card->addWidget(new TWClampedText(task.content.summary, Tokens::typeBody,
                                          Tokens::inkSecondary, 2, this));

    // The holder line exists only for a task whose metadata holds a claim. A null m_holderLine is
    // how setNow later knows that the card has no lease to show.
    if (const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata)) {
        m_holderLine = new QHBoxLayout;
        m_holderLine->setSpacing(8);
        m_holderLine->addWidget(rowSymbol(QStringLiteral("person.fill"), this));
        auto *holder = new TWText(holderName(claim->agentId, roster), Tokens::typeBody,
                                  Tokens::inkSecondary, this);
        holder->setObjectName(QStringLiteral("holderName"));
        m_holderLine->addWidget(holder);
        m_holderLine->addStretch(1);
        card->addLayout(m_holderLine);
        // Called once the symbol, name and stretch are in place, because setNow inserts the pill
        // at a fixed index among them.
        setNow(now);
    }

    if (const std::optional<QString> blocker = task.blockerText()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(rowSymbol(QStringLiteral("link"), this), 0, Qt::AlignTop);
        auto *text = new TWClampedText(*blocker, Tokens::typeBody, Tokens::inkSecondary, 2, this);
        text->setObjectName(QStringLiteral("blockerText"));
        line->addWidget(text, 1);
        card->addLayout(line);
    }

    // Both are worked out once, for this task and this agent. A card has no way to change its
    // actions later; a changed task needs a new card.
    const std::optional<TaskRowActions::Kind> primary = TaskRowActions::primary(task, agentId);
    const QList<TaskRowActions::Kind> secondary = TaskRowActions::secondary(task, agentId);
    if (primary || !secondary.isEmpty()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        if (primary) {
            m_primary = new QPushButton(TaskRowActions::label(*primary), this);
            m_primary->setObjectName(QStringLiteral("primaryAction"));
            m_primary->setDefault(true); // the prominent style
            // The kind is copied into the lambda because `primary` is a local that ends with the
            // constructor. The callback is looked up at the click, from the card's own copy.
            connect(m_primary, &QPushButton::clicked, this,
                    [this, kind = *primary] { m_callbacks.forKind(kind)(); });
            actions->addWidget(m_primary);
        }
        if (!secondary.isEmpty()) {
            m_more = new QToolButton(this);
            m_more->setObjectName(QStringLiteral("moreActions"));
            m_more->setAutoRaise(true);
            m_more->setIcon(kitIcon(QStringLiteral("ellipsis"), 32, Tokens::inkSecondary));
            m_more->setPopupMode(QToolButton::InstantPopup);
            m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            m_more->setAccessibleName(QStringLiteral("More actions"));
            // QToolButton::setMenu does not take ownership, so the button is made the menu's
            // parent and deletes it.
            auto *menu = new QMenu(m_more);
            for (const TaskRowActions::Kind kind : secondary) {
                QAction *action = menu->addAction(TaskRowActions::label(kind), this,
                                                  [this, kind] { m_callbacks.forKind(kind)(); });
                // The destructive one.
                action->setProperty("destructive", kind == TaskRowActions::Kind::Fail);
            }
            m_more->setMenu(menu);
            // The page can replace its whole board while this menu is open, so the menu is
            // registered with the row's lifetime handling.
            RowLifetime::holdWhileShown(menu, this);
            actions->addWidget(m_more);
        }
        actions->addStretch(1);
        card->addLayout(actions);
    }
    // Comes last because it acts on the buttons made above; a card created offline starts with
    // them disabled.
    setOnline(isOnline);
}

// Works out the lease for `now` and replaces the pill only when the status differs from the last
// one shown. m_lease starts empty, so the first call always gets past the comparison. A card
// without a claim returns at once.
void TaskRow::setNow(const QDateTime &now)
{
    if (!m_holderLine)
        return;
    const LeaseStatus status = TaskGrouping::leaseStatus(m_task, now);
    if (m_lease == status)
        return;
    // Stored before the early return below, so that a status without a pill is remembered too and
    // is not worked through again at each tick.
    m_lease = status;
    delete m_leasePill;
    // Must be cleared before the return below: leasePill() hands this pointer out, and the old
    // pill is already deleted.
    m_leasePill = nullptr;
    const std::optional<QString> line = TaskGrouping::leaseLabel(status, m_task);
    const std::optional<TWStatus> tone = leasePillStatus(status.kind);
    if (!line || !tone)
        return;
    m_leasePill = new TWStatusPill(*line, *tone, this);
    m_leasePill->setObjectName(QStringLiteral("leasePill"));
    // Index 2 lies after the symbol (0) and the name (1) and before the stretch, which moves to 3.
    // The old pill left the layout when it was deleted, so the index holds for each replacement.
    m_holderLine->insertWidget(2, m_leasePill);
}

// The tooltip changes with the state, so a disabled button tells why it cannot be used. Online,
// the primary button needs no tooltip because its label is visible, while the icon-only button
// gets its name back.
void TaskRow::setOnline(bool online)
{
    if (m_primary) {
        m_primary->setEnabled(online);
        m_primary->setToolTip(online ? QString() : offlineActionText);
    }
    if (m_more) {
        m_more->setEnabled(online);
        m_more->setToolTip(online ? QStringLiteral("More actions") : offlineActionText);
    }
}

// Returns early when nothing changes, which spares a repaint: the page calls this on all its cards
// when the highlight moves. The ring itself is drawn in paintEvent.
void TaskRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// Offers the bug report item for this task. With no report menu, or no item from it, the event
// goes to QWidget, which ignores it so that a parent widget can handle it.
void TaskRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_callbacks.reports)
        return QWidget::contextMenuEvent(event);
    const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(m_task.metadata);
    auto *menu = new QMenu(this);
    // Each right click makes a new menu; without this attribute closed menus would pile up as
    // children of the card until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *report = m_callbacks.reports->makeItem(
            BugReportSubject::task(m_task.id,
                                   claim ? std::optional<QString>(claim->agentId) : std::nullopt,
                                   m_task.title),
            std::nullopt, menu))
        menu->addAction(report);
    if (menu->actions().isEmpty()) {
        // A menu that was never shown is never closed either, so WA_DeleteOnClose would not free
        // it.
        delete menu;
        return QWidget::contextMenuEvent(event);
    }
    RowLifetime::popupMenu(menu, event->globalPos(), this);
}

void TaskRow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::accent.resolve(this), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 2 reaches 1 to each side of its path. With the path inset by 1 the ring
    // covers 0 to 2 from the edge, so none of it is cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

// Lays out the sequence on the left, the type with its topic and an optional detail in the middle,
// and the sender on the right. Tasks and roster are only read here to make the texts; the row
// keeps neither.
EventRow::EventRow(const CoordinationEvent &event, const QList<CoordinationTask> &tasks,
                   const QList<DiscussionAgent> &roster,
                   const std::optional<QString> &currentUserId, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("eventRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    auto *seq = new TWText(QStringLiteral("#%1").arg(event.seq), Tokens::typeMono,
                           Tokens::inkTertiary, this);
    seq->setObjectName(QStringLiteral("eventSeq"));
    // Gives short sequence numbers a common width, so that the middle column starts at the same
    // place from row to row until a number needs more than 44.
    seq->setMinimumWidth(44);
    row->addWidget(seq, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *what = new QHBoxLayout;
    what->setSpacing(8);
    const QString typeLabel = eventTypeLabel(event.type);
    auto *label = new TWText(typeLabel, Tokens::typeCallout, Tokens::ink, this);
    label->setObjectName(QStringLiteral("eventType"));
    label->setToolTip(plainToolTip(event.type));
    what->addWidget(label);
    what->addWidget(new TWText(event.topic, Tokens::typeBody, Tokens::inkTertiary, this));
    what->addStretch(1);
    middle->addLayout(what);
    // A reclaim message wins over the bare subject id. An event with neither, or with an empty id,
    // gets no detail line.
    if (const std::optional<QString> message = reclaimMessage(event, tasks, roster)) {
        auto *detail = new TWClampedText(*message, Tokens::typeBody, Tokens::inkSecondary, 2, this);
        detail->setObjectName(QStringLiteral("eventDetail"));
        middle->addWidget(detail);
    } else if (event.subject_object_id && !event.subject_object_id->isEmpty()) {
        auto *detail
            = new TWText(*event.subject_object_id, Tokens::typeBody, Tokens::inkSecondary, this);
        detail->setObjectName(QStringLiteral("eventDetail"));
        detail->setElided(true);
        middle->addWidget(detail);
    }
    row->addLayout(middle, 1);
    row->addSpacing(8);

    // The current user's id goes in beside the agents, so the name lookup has both to match the
    // event's sender against.
    SenderDirectory directory;
    directory.agents = agentsByClientID(roster);
    directory.currentUserId = currentUserId;
    const QString sender = senderName(event, directory).name;
    auto *from = new TWText(sender, Tokens::typeBody, Tokens::inkTertiary, this);
    from->setObjectName(QStringLiteral("eventSender"));
    from->setElided(true);
    row->addWidget(from, 0, Qt::AlignTop);

    setAccessibleName(typeLabel + QStringLiteral(" by ") + sender);
}
