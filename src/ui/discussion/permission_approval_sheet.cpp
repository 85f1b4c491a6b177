/*
 * Shows one permission request and sends the person's decision through a callback. The constructor
 * builds the rows once; afterwards refresh brings names, visibility, height and colours up to date
 * from the roster and the shared decision state. The three buttons lead to submit, and the answer
 * returns through a coroutine that records success or failure and refreshes again. A recorded
 * decision does not close the sheet from here; that is left to its owner.
 */
#include "ui/discussion/permission_approval_sheet.h"

#include "realtime/workspace_roster_store.h"
#include "ui/discussion/models/permission_request_models.h"
#include "ui/discussion/permission_chrome.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString failureText = QStringLiteral(
    "Couldn't record your decision. It may have expired or been decided elsewhere.");

} // namespace

// The match is exact and case-sensitive, so anything other than "high" or "low", an empty string
// included, is shown as a warning rather than as harmless.
TWStatus permissionRiskStatus(const QString &risk)
{
    if (risk == QLatin1String("high"))
        return TWStatus::Error;
    if (risk == QLatin1String("low"))
        return TWStatus::Neutral;
    return TWStatus::Warning;
}

// The request parameter is moved into m_request, so the body must read the member only. The roster
// is held by reference and has to outlive the sheet.
PermissionApprovalSheet::PermissionApprovalSheet(PermissionRequest request, OnDecide onDecide,
                                                 const WorkspaceRosterStore &roster,
                                                 HelpLinks &help, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_onDecide(std::move(onDecide))
    , m_roster(roster)
    , m_decisions(m_request.id, [this] { refresh(); })
{
    const QString slug = accessibilitySlug(m_request.id);
    setObjectName(QStringLiteral("permission.") + slug);
    setWindowTitle(QStringLiteral("Approval needed"));
    setWindowModality(Qt::WindowModal);
    setAccessibleName(QStringLiteral("Permission request: ") + m_request.action);
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        permissionSymbol(QStringLiteral("exclamationmark.shield.fill"), 16, Tokens::warning, this));
    auto *title
        = new TWText(QStringLiteral("Approval needed"), Tokens::typeBody, Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    header->addWidget(title);
    if (QWidget *glyph = help.makeGlyph(HelpSurface::PermissionsApprovalSheet, this))
        header->addWidget(glyph);
    header->addStretch(1);
    header->addWidget(new TWStatusPill(m_request.risk + QStringLiteral(" risk"),
                                       permissionRiskStatus(m_request.risk), this));
    m_agentTag = new PermissionAgentChip(QString(), 8, this);
    header->addWidget(m_agentTag);
    column->addLayout(header);

    auto *details = new QVBoxLayout;
    details->setSpacing(8);
    auto *action = new TWText(m_request.action, Tokens::typeBody, Tokens::ink, this);
    action->setWeight(QFont::DemiBold);
    action->setWordWrap(true);
    details->addWidget(action);
    auto *panel = new PermissionPanel(12, false, this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    m_detail = new QTextEdit(panel);
    m_detail->setObjectName(QStringLiteral("permission.") + slug + QStringLiteral(".detail"));
    m_detail->setReadOnly(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->viewport()->setAutoFillBackground(false);
    m_detail->setAutoFillBackground(false);
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detail->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_detail->setFont(kitFont({12, QFont::Normal, true}));
    // The default document margin would make the text area narrower than the width fitDetail
    // calculates with.
    m_detail->document()->setDocumentMargin(0);
    // Set as plain text, so markup in a request's detail is displayed literally and not rendered.
    m_detail->setPlainText(m_request.detail);
    m_detail->setFocusPolicy(Qt::ClickFocus);
    panelLayout->addWidget(m_detail);
    details->addWidget(panel);
    column->addLayout(details);

    column->addWidget(m_decisions.makeReasonField(56, this));

    m_failureLine = new TWText(failureText, Tokens::typeCallout, Tokens::danger, this);
    m_failureLine->setWordWrap(true);
    m_failureLine->hide();
    column->addWidget(m_failureLine);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_deny = m_decisions.makeButton(QStringLiteral("Deny"), QStringLiteral("deny"), this);
    buttons->addWidget(m_deny);
    buttons->addStretch(1);
    PermissionDecisionButton *always = m_decisions.makeButton(
        QStringLiteral("Allow & don't ask again"), QStringLiteral("allow_always"), this);
    buttons->addWidget(always);
    m_allow = m_decisions.makeButton(QStringLiteral("Allow"), QStringLiteral("approve"), this);
    // Return presses "Allow".
    m_allow->button()->setDefault(true);
    buttons->addWidget(m_allow);
    column->addLayout(buttons);

    connect(m_deny->button(), &QPushButton::clicked, this, &PermissionApprovalSheet::pressDeny);
    connect(always->button(), &QPushButton::clicked, this,
            [this] { submit(QStringLiteral("allow_always")); });
    connect(m_allow->button(), &QPushButton::clicked, this,
            [this] { submit(QStringLiteral("approve")); });

    connect(&m_roster, &WorkspaceRosterStore::agentsChanged, this,
            &PermissionApprovalSheet::refresh);
    // Goes before refresh, because refresh measures the layout and needs the detail's height to be
    // settled.
    fitDetail();
    refresh();
}

QString PermissionApprovalSheet::agentTag() const
{
    return m_agentTag->text();
}

QPushButton *PermissionApprovalSheet::button(const QString &decision) const
{
    return m_decisions.button(decision);
}

void PermissionApprovalSheet::pressDeny()
{
    // The sending test comes first, so a press while a decision is under way does not reach the
    // reason step. When openReasonFirst returns true this press sends nothing, and denying takes
    // another press.
    if (m_decisions.sending() || m_decisions.openReasonFirst())
        return;
    submit(QStringLiteral("deny"));
}

void PermissionApprovalSheet::submit(const QString &decision)
{
    if (m_decisions.sending())
        return;
    // The returned task is dropped on purpose of the call being a slot: a QCoro task starts at
    // once and runs on without its handle.
    doSubmit(decision);
}

// The decision is taken by value because the coroutine outlives the caller's string once it
// suspends. After the await there are three outcomes: no value means members must not be touched,
// true clears the failure line, and false shows it.
QCoro::Task<> PermissionApprovalSheet::doSubmit(QString decision)
{
    QCoro::Task<std::optional<bool>> sending
        = m_decisions.send<bool>(this, std::move(decision), m_onDecide);
    const std::optional<bool> recorded = co_await std::move(sending);
    // None: the sheet has gone.
    if (!recorded)
        co_return;
    m_decisions.setFailed(!*recorded);
    refresh();
}

// Safe to repeat, as it derives everything from current state. The order matters: the texts and
// the visibility of the reason field and failure line are settled before the layout is measured,
// or the fixed height would belong to the previous set of rows.
void PermissionApprovalSheet::refresh()
{
    const std::optional<QString> name
        = WorkspaceRosterStore::displayName(m_request.agentId, m_roster.agents());
    // An agent the roster cannot name gets this fallback; the agentsChanged connection replaces it
    // once a name is available.
    m_agentTag->setText(name.value_or(QStringLiteral("Unknown agent")));
    QPalette detailPalette = m_detail->palette();
    detailPalette.setColor(QPalette::Text, Tokens::inkSecondary.resolve(this));
    m_detail->setPalette(detailPalette);

    m_decisions.reasonField()->setVisible(m_decisions.showsReason());
    m_failureLine->setVisible(m_decisions.failed());
    // The sheet keeps its width and takes the height its rows need.
    layout()->activate();
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the sheet's
    // fixed width. The plain size hint serves only when no row's height depends on width.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->heightForWidth(sheetWidth)
                                                 : layout()->sizeHint().height());
    m_decisions.showSending();
    m_deny->setTint(Tokens::danger.resolve(this));
    m_allow->setTint(Qt::white, Tokens::success.resolve(this));
}

void PermissionApprovalSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A palette change that arrives while refresh is setting colours is ignored here, so refresh
    // cannot re-enter itself through this handler.
    if (event->type() == QEvent::PaletteChange && !m_refreshing) {
        m_refreshing = true;
        refresh();
        m_refreshing = false;
    }
}

void PermissionApprovalSheet::fitDetail()
{
    // The panel grows with the detail up to 160, then the detail scrolls inside it.
    QTextDocument *document = m_detail->document();
    // Subtracts the sheet's margins of 24 and the panel's of 8, both set in the constructor and to
    // be changed together with this line. A sheetWidth of 400 would leave 336.
    const int width = std::max(1, sheetWidth - 2 * 24 - 2 * 8);
    document->setTextWidth(width);
    // Rounded up so that a fraction of a line is not cut off: 47.2 becomes 48. The clamp below
    // then raises very short text to 16.
    const int height = int(std::ceil(document->size().height()));
    m_detail->setFixedHeight(std::clamp(height, 16, detailMaxHeight));
}

void PermissionApprovalSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The fit uses the constant width and the text, not the new size, so it arrives at the same
    // height each time and cannot set off an endless chain of resizes.
    fitDetail();
}

void PermissionApprovalSheet::dismiss()
{
    m_dismissing = true;
    close();
}

void PermissionApprovalSheet::reject()
{
    // Escape does not dismiss the sheet.
}

void PermissionApprovalSheet::closeEvent(QCloseEvent *event)
{
    // Neither the window's close button nor the desktop closes it; only the presenter.
    if (!m_dismissing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
