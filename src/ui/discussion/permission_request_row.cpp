/*
 * Shows one permission request as a card that turns from controls into an outcome line. Presses go
 * through the shared decision state to the host's handler, and the answer is kept either as a
 * failure flag or as a local outcome. Whatever changes, be it a host decision, the local answer,
 * the roster, the palette or the fold, ends in refresh, which works out the state again and
 * updates the widgets built once in the constructor.
 */
#include "ui/discussion/permission_request_row.h"

#include "discussion/feed_labels.h"
#include "realtime/workspace_roster_store.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/discussion/permission_chrome.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The request is moved into m_parsed, so the code below must read the member and not the emptied
// parameter. m_decisions can take its id from there because m_parsed is declared earlier in the
// class. The refresh callback is only stored at this point, before the widgets it touches exist.
// The roster, clock and report menu are held by reference and must outlive the row.
PermissionRequestRow::PermissionRequestRow(ParsedPermissionRequest parsed,
                                           std::optional<PermissionDecision> decision,
                                           std::optional<QDateTime> createdAt, OnDecide onDecide,
                                           const WorkspaceRosterStore &roster,
                                           const TallowinKit::Clock &clock, ReportBugMenu &reports,
                                           QWidget *parent)
    : QWidget(parent)
    , m_parsed(std::move(parsed))
    , m_decision(std::move(decision))
    , m_onDecide(std::move(onDecide))
    , m_roster(roster)
    , m_clock(clock)
    , m_reports(reports)
    , m_decisions(m_parsed.permId, [this] { refresh(); })
{
    const QString slug = accessibilitySlug(m_parsed.permId);
    setObjectName(QStringLiteral("permission.") + slug + QStringLiteral(".row"));
    setAccessibleName(QStringLiteral("Permission request: ") + m_parsed.action);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *time = new TWText(shortTimeText(createdAt), {11, QFont::Normal, true},
                            Tokens::inkTertiary, this);
    // A fixed width keeps the card's left edge in the same place however long the time text is.
    time->setFixedWidth(72);
    time->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(time, 0, Qt::AlignTop);

    auto *card = new PermissionPanel(16, true, this);
    line->addWidget(card, 1);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    const TWStatus risk = permissionRiskStatus(m_parsed.risk);
    header->addWidget(
        permissionSymbol(QStringLiteral("exclamationmark.shield"), 13, Tokens::warning, card));
    auto *title = new TWText(QStringLiteral("Permission request"), {13, QFont::DemiBold},
                             Tokens::ink, card);
    header->addWidget(title);
    header->addWidget(new TWStatusPill(m_parsed.risk + QStringLiteral(" risk"), risk, card));
    // Starts empty; the refresh at the end of the constructor fills in the name.
    m_chip = new PermissionAgentChip(QString(), 6, card);
    header->addWidget(m_chip);
    header->addStretch(1);
    // Detail of nothing but spaces or line breaks counts as none. The toggle and the detail label
    // are made together or not at all, so both pointers may stay null for the row's whole life.
    if (!m_parsed.detail.trimmed().isEmpty()) {
        m_toggle = new QPushButton(card);
        m_toggle->setObjectName(QStringLiteral("permission.") + slug + QStringLiteral(".details"));
        m_toggle->setFlat(true);
        m_toggle->setCursor(Qt::PointingHandCursor);
        m_toggle->setFixedSize(22, 22);
        m_toggle->setIconSize(QSize(11, 11));
        connect(m_toggle, &QPushButton::clicked, this, &PermissionRequestRow::toggleDetails);
        header->addWidget(m_toggle);
    }
    column->addLayout(header);

    auto *action = new TWText(m_parsed.action, {13, QFont::DemiBold}, Tokens::ink, card);
    action->setWordWrap(true);
    column->addWidget(action);
    if (m_toggle) {
        // Shown untrimmed.
        m_detail = new TWText(m_parsed.detail, Tokens::typeBody, Tokens::inkSecondary, card);
        m_detail->setWordWrap(true);
        m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_detail->hide();
        column->addWidget(m_detail);
    }

    // Holds the reason field, the buttons and the failure line, so that hiding this one widget
    // takes all of them away once the request is settled.
    m_controls = new QWidget(card);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    QTextEdit *reasonField = m_decisions.makeReasonField(48, m_controls);
    reasonField->setFont(kitFont(Tokens::typeCaption));
    controls->addWidget(reasonField);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_approve
        = m_decisions.makeButton(QStringLiteral("Approve"), QStringLiteral("approve"), m_controls);
    m_deny = m_decisions.makeButton(QStringLiteral("Deny"), QStringLiteral("deny"), m_controls);
    buttons->addWidget(m_approve);
    buttons->addWidget(m_deny);
    buttons->addStretch(1);
    controls->addLayout(buttons);
    m_failure = new TWText(QStringLiteral("Couldn't record your decision. Try again."),
                           Tokens::typeCaption, Tokens::danger, m_controls);
    m_failure->hide();
    controls->addWidget(m_failure);
    column->addWidget(m_controls);
    connect(m_approve->button(), &QPushButton::clicked, this, &PermissionRequestRow::pressApprove);
    connect(m_deny->button(), &QPushButton::clicked, this, &PermissionRequestRow::pressDeny);

    m_outcome = new QWidget(card);
    m_outcomeLayout = new QHBoxLayout(m_outcome);
    m_outcomeLayout->setContentsMargins(0, 4, 0, 0);
    m_outcomeLayout->setSpacing(8);
    column->addWidget(m_outcome);

    // A name can arrive or change after the row is built. With the row as receiver, Qt drops the
    // connection when the row is destroyed.
    connect(&m_roster, &WorkspaceRosterStore::agentsChanged, this, &PermissionRequestRow::refresh);
    // Has to come last, as it uses the chip, controls, buttons and outcome layout without null
    // checks.
    refresh();
}

void PermissionRequestRow::setDecision(std::optional<PermissionDecision> decision)
{
    // The same decision delivered again costs no redraw.
    if (m_decision == decision)
        return;
    m_decision = std::move(decision);
    refresh();
}

PermissionRowState PermissionRequestRow::state() const
{
    // Nothing is cached: the clock is read on each call, so a press is judged by the time it
    // happens and not by what was last drawn.
    return permissionRowState(m_parsed, m_decision, m_local, m_decisions.sending().has_value(),
                              m_clock.now());
}

QString PermissionRequestRow::agentChipText() const
{
    return m_chip->text();
}

QPushButton *PermissionRequestRow::button(const QString &option) const
{
    return m_decisions.button(option);
}

QLabel *PermissionRequestRow::detailText() const
{
    return m_detail;
}

QLabel *PermissionRequestRow::failureLine() const
{
    return m_failure;
}

QString PermissionRequestRow::outcomeText() const
{
    return m_outcomeText;
}

void PermissionRequestRow::pressApprove()
{
    // The disabled or hidden button already stops clicks, but this method is public and may be
    // called directly. A second call is caught because submit runs at once up to its first wait,
    // by which time the decision is marked as being sent.
    if (m_decisions.sending() || state().settled())
        return;
    submit(QStringLiteral("approve"));
}

void PermissionRequestRow::pressDeny()
{
    // openReasonFirst must stay last in this test, because it changes state: the field should not
    // open on a settled or sending row. On an idle row the first press opens it and returns here;
    // the second gets false and sends "deny", even if no reason was typed.
    if (m_decisions.sending() || state().settled() || m_decisions.openReasonFirst())
        return;
    submit(QStringLiteral("deny"));
}

void PermissionRequestRow::toggleDetails()
{
    if (!m_toggle)
        return;
    m_expanded = !m_expanded;
    refresh();
}

// Takes the option by value, since the coroutine goes on after its caller has returned.
QCoro::Task<> PermissionRequestRow::submit(QString option)
{
    QCoro::Task<std::optional<PermissionDecisionResult>> sending
        = m_decisions.send<PermissionDecisionResult>(this, option, m_onDecide);
    const std::optional<PermissionDecisionResult> result = co_await std::move(sending);
    // None: the row has gone.
    if (!result)
        co_return;
    // A failure leaves m_local alone, so the request isn't settled by it. After a failed "deny"
    // the buttons come back with the failure line, the reason stays open with its text, and the
    // next press sends straight away. Other results are stored with the option they answer, for
    // state() to weigh.
    if (result->outcome == PermissionDecisionOutcome::Failed)
        m_decisions.setFailed(true);
    else
        m_local = PermissionLocalOutcome {option, result->outcome};
    // send clears its sending mark without refreshing, so without this call the buttons would stay
    // disabled and the spinner would keep turning.
    refresh();
}

void PermissionRequestRow::refresh()
{
    // One snapshot serves the whole pass, so the controls and the outcome line can't disagree
    // because the clock moved on between two reads.
    const PermissionRowState now = state();
    const std::optional<QString> name
        = WorkspaceRosterStore::displayName(m_parsed.agentId, m_roster.agents());
    // A missing or blank name falls back to the fixed text; any other is shown as it is,
    // untrimmed.
    m_chip->setText(name && !name->trimmed().isEmpty() ? *name : QStringLiteral("Unknown agent"));
    if (m_toggle) {
        const QString label
            = m_expanded ? QStringLiteral("Hide details") : QStringLiteral("Show details");
        m_toggle->setToolTip(label);
        m_toggle->setAccessibleName(label);
        m_toggle->setIcon(QIcon(kitSymbolPixmap(
            m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11,
            Tokens::inkTertiary.resolve(this), Tokens::inkTertiary.resolve(this),
            SymbolWeight::Regular, devicePixelRatioF())));
    }
    Motion::fold(m_detail, m_expanded, Tokens::motionQuick);

    m_controls->setVisible(!now.settled());
    m_decisions.reasonField()->setVisible(m_decisions.showsReason());
    m_failure->setVisible(m_decisions.failed());
    m_decisions.showSending();
    // The tints and the toggle's icon hold colours already resolved, so they are set again on each
    // refresh to follow the theme.
    m_approve->setTint(Qt::white, Tokens::success.resolve(this));
    m_deny->setTint(Tokens::danger.resolve(this));

    // The outcome line, rebuilt when it changes.
    const QString outcome = now.settled() ? now.outcomeText : QString();
    m_outcome->setVisible(now.settled());
    // The text starts out empty, so comparing it alone could miss the first build; the
    // empty-layout test covers that. While the request is open the layout is empty too, and the
    // pass clears nothing and adds nothing.
    if (outcome != m_outcomeText || m_outcomeLayout->isEmpty()) {
        m_outcomeText = outcome;
        clearLayout(*m_outcomeLayout, ClearedWidgets::DeleteNow);
        if (now.settled()) {
            auto *pill = new TWStatusPill(now.outcomeText, now.outcomeStatus, m_outcome);
            pill->setObjectName(QStringLiteral("permission.outcome"));
            m_outcomeLayout->addWidget(pill);
            // Either text may be absent and is then skipped: with a reason but no decider, the
            // line is the pill followed by the reason.
            for (const std::optional<QString> &text : {now.decidedByText, now.reasonText})
                if (text)
                    m_outcomeLayout->addWidget(
                        new TWText(*text, Tokens::typeCaption, Tokens::inkTertiary, m_outcome));
            m_outcomeLayout->addStretch(1);
        }
    }
}

void PermissionRequestRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The flag keeps a palette change that arrives during this refresh from starting another one
    // inside it.
    if (event->type() == QEvent::PaletteChange && !m_refreshing) {
        m_refreshing = true;
        refresh();
        m_refreshing = false;
    }
}

// The menu lives on the stack and is passed to makeItem as the item's parent, so it must stay open
// within this call. When no item is made, no menu appears.
void PermissionRequestRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu;
    // Raised as needing the person when the request first waited: that claim goes with it.
    if (QAction *item
        = m_reports.makeItem(BugReportSubject::permission(m_parsed.permId, m_parsed.agentId,
                                                          m_parsed.action, m_parsed.detail),
                             BugClaimKind::AttentionRaised, &menu)) {
        menu.addAction(item);
        // No member is used after this returns, so keep any new work on the row above it.
        RowLifetime::runMenu(menu, event->globalPos(), this);
    }
}
