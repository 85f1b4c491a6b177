/*
 * Shows proposed staffing plans, one card for each, and hands back either the chosen assignments
 * or a dismissal. Choices collect in m_chosen on top of the plan's proposals, and choice() merges
 * the two for the menus, the picker labels and assignments(). Confirming and dismissing are
 * coroutines that set a flag, call refresh(), wait for the host's callback and refresh again with
 * the outcome. refresh() derives captions, colours and enabled states from the flags, the choices
 * and the roster. The popover builds the cards and ties each one's callbacks to its plan.
 */
#include "ui/discussion/staffing_views.h"
#include "foundation/hook.h"

#include "realtime/workspace_roster_store.h"
#include "ui/discussion/permission_chrome.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// `part` is appended as it is, so the dot in ".confirm" survives; a caller that puts free text
// into it, as the row pickers do with the row's key, slugs that text first.
QString staffingId(const QString &planId, const QString &part = QString())
{
    return QStringLiteral("staffing.") + accessibilitySlug(planId) + part;
}

QWidget *staffingDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Tokens::hairline.resolve(parent));
    line->setPalette(palette);
    return line;
}

} // namespace

// The name resolver is given m_candidates and m_roster because the parameters have been moved
// from. The roster store is kept for refresh() and its signal, and must outlive the card.
StaffingPlanCard::StaffingPlanCard(ParsedStaffingPlan plan, QList<StaffingCandidate> candidates,
                                   QList<DiscussionAgent> roster, OnConfirm onConfirm,
                                   OnDismiss onDismiss, const WorkspaceRosterStore &rosterStore,
                                   const PersonaReading &recipes, QWidget *parent)
    : QWidget(parent)
    , m_plan(std::move(plan))
    , m_candidates(std::move(candidates))
    , m_roster(std::move(roster))
    , m_onConfirm(std::move(onConfirm))
    , m_onDismiss(std::move(onDismiss))
    , m_rosterStore(rosterStore)
    , m_nameOf(staffingNameResolver(m_candidates, m_roster, recipes))
{
    setObjectName(staffingId(m_plan.planId));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_author = new PermissionAgentChip(QString(), 8, this);
    column->addWidget(m_author, 0, Qt::AlignLeft);
    auto *intro
        = new TWText(QStringLiteral("Here's who I'd put on each kind of work. Change anyone, "
                                    "then I'll create the cards."),
                     Tokens::typeCallout, Tokens::ink, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    for (const StaffingRow &row : std::as_const(m_plan.rows)) {
        auto *box = new PermissionPanel(8, true, this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(10, 8, 10, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TWText(row.workType, Tokens::typeCallout, Tokens::ink, box));
        // At most one note is shown: the description wins over the rationale, and a row with
        // neither has no second line.
        const std::optional<QString> note = row.description ? row.description : row.rationale;
        if (note) {
            auto *under = new TWText(*note, Tokens::typeCaption, Tokens::inkSecondary, box);
            under->setWordWrap(true);
            texts->addWidget(under);
        }
        line->addLayout(texts, 1);
        auto *picker = new QToolButton(box);
        picker->setObjectName(
            staffingId(m_plan.planId, QStringLiteral(".row.") + accessibilitySlug(row.key)));
        picker->setPopupMode(QToolButton::InstantPopup);
        picker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Right to left puts the button's icon after its text, so the chevron set in refresh()
        // stands in for the style's menu indicator, which is switched off below.
        picker->setLayoutDirection(Qt::RightToLeft);
        picker->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        auto *menu = new QMenu(picker);
        const QString key = row.key;
        // The menu is refilled each time it opens, so the tick sits on the current choice. clear()
        // deletes the former actions and their connections with them. The key is captured as a
        // copy because this runs long after the loop.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, key] {
            menu->clear();
            const QString current = choice(key);
            for (const StaffingCandidate &candidate : std::as_const(m_candidates)) {
                QAction *item = menu->addAction(
                    candidate.displayName
                    + (candidate.isCoordinator ? QStringLiteral(" (coordinator)") : QString()));
                if (candidate.recipeId == current)
                    item->setIcon(kitIcon(QStringLiteral("checkmark.circle"), 12, Tokens::ink));
                connect(item, &QAction::triggered, this,
                        [this, key, id = candidate.recipeId] { choose(key, id); });
            }
            menu->addSeparator();
            connect(menu->addAction(QStringLiteral("Unassigned")), &QAction::triggered, this,
                    [this, key] { choose(key, QString()); });
        });
        picker->setMenu(menu);
        RowLifetime::holdWhileShown(menu, picker);
        line->addWidget(picker, 0, Qt::AlignVCenter);
        m_pickers.insert(row.key, picker);
        rows->addWidget(box);
    }
    column->addLayout(rows);

    m_failure = new TWText(QStringLiteral("Couldn't send. Try again."), Tokens::typeCaption,
                           Tokens::danger, this);
    column->addWidget(m_failure);
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(staffingId(m_plan.planId, QStringLiteral(".confirm")));
    m_confirm->setMinimumHeight(32);
    connect(m_confirm, &QPushButton::clicked, this, &StaffingPlanCard::confirm);
    column->addWidget(m_confirm);
    m_dismiss = new QPushButton(this);
    m_dismiss->setObjectName(staffingId(m_plan.planId, QStringLiteral(".dismiss")));
    m_dismiss->setFlat(true);
    m_dismiss->setToolTip(QStringLiteral("Cancel this plan and staff nobody"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss staffing plan"));
    m_dismiss->setFont(kitFont(Tokens::typeCaption));
    connect(m_dismiss, &QPushButton::clicked, this, &StaffingPlanCard::dismiss);
    column->addWidget(m_dismiss);
    connect(&m_rosterStore, &WorkspaceRosterStore::agentsChanged, this, &StaffingPlanCard::refresh);
    refresh();
}

// A stored choice beats the proposal even when it is empty: with "r1" proposed and Unassigned
// picked, the lookup finds the empty id and returns it. Testing the value for emptiness instead of
// looking for the key would bring "r1" back. An unknown key gives an empty id too.
QString StaffingPlanCard::choice(const QString &rowKey) const
{
    if (const auto chosen = m_chosen.constFind(rowKey); chosen != m_chosen.cend())
        return *chosen;
    for (const StaffingRow &row : m_plan.rows)
        if (row.key == rowKey)
            return row.proposedRecipeId;
    return {};
}

void StaffingPlanCard::choose(const QString &rowKey, const QString &recipeId)
{
    m_chosen.insert(rowKey, recipeId);
    refresh();
}

// Gives one entry for each row, in the plan's order; an unassigned row is included with an empty
// id, not left out.
QList<StaffingAssignment> StaffingPlanCard::assignments() const
{
    QList<StaffingAssignment> list;
    for (const StaffingRow &row : m_plan.rows)
        list.append({row.key, choice(row.key)});
    return list;
}

QToolButton *StaffingPlanCard::picker(const QString &rowKey) const
{
    return m_pickers.value(rowKey);
}

void StaffingPlanCard::showEvent(QShowEvent *event)
{
    // The seeding below needs no refresh(): choice() already falls back to the same proposals
    // while nothing is stored.
    QWidget::showEvent(event);
    // Seeded from the proposals each time it shows with no choices yet.
    if (m_chosen.isEmpty())
        for (const StaffingRow &row : std::as_const(m_plan.rows))
            m_chosen.insert(row.key, row.proposedRecipeId);
}

// A click that arrives while busy() is dropped. The task is not awaited: the coroutine runs at
// once as far as its wait, so m_submitting is already set when this returns.
void StaffingPlanCard::confirm()
{
    if (busy())
        return;
    doConfirm();
}

void StaffingPlanCard::dismiss()
{
    if (busy())
        return;
    doDismiss();
}

QCoro::Task<> StaffingPlanCard::doConfirm()
{
    m_submitting = true;
    m_failed = false;
    refresh();
    // The card may be destroyed during the wait, for example along with its popover. After
    // co_await no member may be touched until the QPointer has shown that the card still exists.
    QPointer<StaffingPlanCard> self = this;
    // The assignments are collected before the wait, with the pickers already locked by refresh(),
    // so what is sent is what the card shows. A false result brings up the failure line and leaves
    // m_chosen as it is, so a second try starts from the same choices.
    const bool sent = co_await m_onConfirm(assignments());
    if (!self)
        co_return;
    m_submitting = false;
    m_failed = !sent;
    refresh();
}

QCoro::Task<> StaffingPlanCard::doDismiss()
{
    // This flag is separate from m_submitting, so only the button that was pressed changes its
    // caption.
    m_dismissing = true;
    m_failed = false;
    refresh();
    QPointer<StaffingPlanCard> self = this;
    const bool sent = co_await m_onDismiss();
    if (!self)
        co_return;
    m_dismissing = false;
    m_failed = !sent;
    refresh();
}

void StaffingPlanCard::refresh()
{
    // An agent the roster does not know gets the placeholder; agentsChanged runs this again, so
    // the name appears once the roster has it.
    const QString author = WorkspaceRosterStore::displayName(m_plan.agentId, m_rosterStore.agents())
                               .value_or(QStringLiteral("Unknown agent"));
    m_author->setText(author);
    setAccessibleName(QStringLiteral("Staffing plan from ") + author);
    const QColor ink = Tokens::ink.resolve(this);
    const QColor muted = Tokens::inkTertiary.resolve(this);
    for (auto it = m_pickers.cbegin(); it != m_pickers.cend(); ++it) {
        const QString current = choice(it.key());
        it.value()->setText(m_nameOf(current));
        // The chevron is a finished pixmap that the palette cannot recolour, so icon and text are
        // coloured separately: muted for an unassigned row, ink otherwise.
        it.value()->setIcon(QIcon(
            kitIconPixmap(QStringLiteral("chevron.down"), 10, current.isEmpty() ? muted : ink)));
        QPalette palette = it.value()->palette();
        palette.setColor(QPalette::ButtonText, current.isEmpty() ? muted : ink);
        it.value()->setPalette(palette);
        // Only a submission locks the pickers; a dismissal sends no assignments.
        it.value()->setEnabled(!m_submitting);
    }
    m_failure->setVisible(m_failed);
    const QColor accent = Tokens::accent.resolve(this);
    m_confirm->setText(m_submitting ? QStringLiteral("Sending…")
                                    : QStringLiteral("Create the board"));
    m_confirm->setEnabled(!busy());
    // The style sheet fixes the button's colours, so the dimming while busy has to be written into
    // it. HexArgb keeps the alpha, which the default name() leaves out.
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                            "none; border-radius: 8px; font-weight: 600; }")
                                 .arg(withAlpha(accent, busy() ? 0.5 : 1).name(QColor::HexArgb)));
    m_dismiss->setText(m_dismissing ? QStringLiteral("Dismissing…")
                                    : QStringLiteral("Nothing to staff — dismiss"));
    m_dismiss->setEnabled(!busy());
}

StaffingPlansPopover::StaffingPlansPopover(
    QList<ParsedStaffingPlan> pending, QHash<QString, QList<StaffingCandidate>> candidatesByPlan,
    QList<DiscussionAgent> roster, OnConfirm onConfirm, OnDismiss onDismiss,
    std::function<void()> onClose, const WorkspaceRosterStore &rosterStore,
    const PersonaReading &recipes, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("staffing.popover"));
    setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("person.2.badge.gearshape"), 16, this);
    symbol->setColor(Tokens::accent);
    header->addWidget(symbol);
    auto *title
        = new TWText(QStringLiteral("Staff the board"), Tokens::typeBody, Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    header->addWidget(title);
    header->addWidget(new TWText(QString::number(pending.size()) + QStringLiteral(" open"),
                                 Tokens::typeCallout, Tokens::inkTertiary, this));
    header->addStretch(1);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("staffing.close"));
    close->setFlat(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(kitIcon(QStringLiteral("xmark"), 12, Tokens::inkTertiary));
    close->setFixedSize(22, 22);
    connect(close, &QPushButton::clicked, this, [onClose = Hook<void()>(onClose)] { onClose(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(staffingDivider(this));

    auto *content = new QWidget;
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    for (const ParsedStaffingPlan &plan : pending) {
        // A divider goes before each card but the first: three plans get two.
        if (!m_cards.isEmpty())
            cards->addWidget(staffingDivider(content));
        // A plan missing from candidatesByPlan gets an empty list, and its menus then offer only
        // Unassigned. The lambdas copy the plan because `pending` is gone once the constructor
        // returns, while the buttons are pressed later; a captured reference would dangle.
        auto *card = new StaffingPlanCard(
            plan, candidatesByPlan.value(plan.planId), roster,
            [onConfirm, plan](QList<StaffingAssignment> assignments) {
                return onConfirm(plan, std::move(assignments));
            },
            [onDismiss, plan] { return onDismiss(plan); }, rosterStore, recipes, content);
        cards->addWidget(card);
        m_cards.append(card);
    }
    column->addWidget(new TWFittedScroll(0.72, 480, content, this));
}

void StaffingPlansPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Tokens::surface.resolve(this));
}
