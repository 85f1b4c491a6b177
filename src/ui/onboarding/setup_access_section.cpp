/*
 * Builds the setup wizard's access list: one row for each access item, with its title,
 * explanation, status pill and the controls that grant it. Clicks go to the wizard model and
 * approval choices go straight to the preferences. The way back is refresh(), which reads the
 * model and the preferences again and sets what each row shows. The text functions at the top
 * supply the wording by item or mode.
 */
#include "ui/onboarding/setup_access_section.h"

#include "foundation/settings/app_preferences.h"
#include "onboarding/setup_wizard_model.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/status_views.h"
#include "ui/onboarding/setup_wizard_parts.h"

#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This order is the combo box's order. The constructor fills the menu from it, a chosen index is
// looked up in it and refresh() searches it for the stored mode. Index 2, for instance, is Risky
// in all three places.
const QList<AgentApprovalMode> approvalModes {AgentApprovalMode::All, AgentApprovalMode::Auto,
                                              AgentApprovalMode::Risky, AgentApprovalMode::Off};

} // namespace

// Notifications leaves the switch and takes the return at the end, which also gives the function a
// result for a value outside the enumeration. With no default label, a compiler can warn when a
// new item is not handled. The other two switches here follow the same pattern.
QString setupAccessTitle(SetupAccessItem item)
{
    switch (item) {
    case SetupAccessItem::Helper:
        return QStringLiteral("Install the MCP helper");
    case SetupAccessItem::Keychain:
        return QStringLiteral("Store agent keys in your keyring");
    case SetupAccessItem::WorkspaceFolder:
        return QStringLiteral("Trust the workspace folder");
    case SetupAccessItem::ConnectCLIs:
        return QStringLiteral("Connect your coding tools to Dizuri");
    case SetupAccessItem::Approvals:
        return QStringLiteral("Choose how approvals work");
    case SetupAccessItem::Notifications:
        break;
    }
    return QStringLiteral("Send notifications");
}

QString setupAccessText(SetupAccessItem item)
{
    switch (item) {
    case SetupAccessItem::Helper:
        return QStringLiteral("A small signed helper that connects each coding tool to Dizuri. "
                              "Without it, agents start but can\u2019t talk back.");
    case SetupAccessItem::Keychain:
        return QStringLiteral("Every persona gets its own key, so their work is attributed to "
                              "them and never written to disk in plain text.");
    case SetupAccessItem::WorkspaceFolder:
        return QStringLiteral("Agents run in a folder Dizuri creates and owns. Trusting it once "
                              "means they don\u2019t stop to ask about it.");
    case SetupAccessItem::ConnectCLIs:
        return QStringLiteral("Connects each coding tool you set up above to this workspace.");
    case SetupAccessItem::Approvals:
        return QStringLiteral("Auto-approve keeps agents moving and still logs every action as a "
                              "card. Otherwise they stop and wait on you.");
    case SetupAccessItem::Notifications:
        break;
    }
    return QStringLiteral("So you hear when an agent needs you while Dizuri is in the "
                          "background.");
}

// The last words name the button, so they must match the title that refresh() gives it while the
// item is blocked.
QString setupNotificationsUnavailableText()
{
    return QStringLiteral("No notification service answers on this desktop, so Dizuri can\u2019t "
                          "send notifications here. Start your desktop\u2019s notification "
                          "service (or a notification daemon such as dunst or mako), then choose "
                          "Check again.");
}

QString setupApprovalMenuEntry(AgentApprovalMode mode)
{
    switch (mode) {
    case AgentApprovalMode::All:
        return QStringLiteral("Every gated action");
    case AgentApprovalMode::Auto:
        return QStringLiteral("Auto-approve (keep logs)");
    case AgentApprovalMode::Risky:
        return QStringLiteral("Only risky actions");
    case AgentApprovalMode::Off:
        break;
    }
    return QStringLiteral("Off \u2014 never ask (agents nwd klxshagfb)");
}

// Builds the widgets once; later changes only show, hide or relabel them. The menu is made only
// for Approvals and the cannot-run caution only for Helper, so both pointers have to be tested
// before use. A click on the action starts the model's grant with an empty continuation, so
// finishing it does not update the row by itself; refresh() does that.
SetupAccessRow::SetupAccessRow(SetupAccessItem item, SetupWizardModel &model,
                               AppPreferences &preferences, HelpLinks &help, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_model(model)
    , m_preferences(preferences)
    , m_pill(new TWStatusPill(QString(), TWStatus::Warning, this))
    , m_actions(new QWidget(this))
    , m_blocked(setupText(setupNotificationsUnavailableText(), Tokens::typeCaption,
                          Tokens::inkTertiary, m_actions))
    , m_action(makeSetupButton(QStringLiteral("Allow"), true, m_actions))
    , m_spinner(makeSetupSpinner(m_actions))
{
    setObjectName(QStringLiteral("setupAccessRow.") + setupAccessItemRaw(item));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new TWText(setupAccessTitle(item), Tokens::typeBody, Tokens::ink, this));
    if (item == SetupAccessItem::Approvals) {
        // makeGlyph() may return null, and the header then simply has no help glyph.
        if (QWidget *glyph = help.makeGlyph(HelpSurface::SetupApprovalsRow, this))
            header->addWidget(glyph, 0, Qt::AlignVCenter);
    }
    header->addStretch(1);
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(
        setupText(setupAccessText(item), Tokens::typeCaption, Tokens::inkSecondary, this));

    if (item == SetupAccessItem::Approvals) {
        m_menu = new QComboBox(this);
        m_menu->setAccessibleName(setupAccessTitle(item));
        m_menu->setMaximumWidth(260);
        for (const AgentApprovalMode mode : approvalModes)
            m_menu->addItem(setupApprovalMenuEntry(mode));
        // The choice is stored the moment it is made; it does not wait for Allow.
        connect(m_menu, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < approvalModes.size())
                m_preferences.setApprovalMode(approvalModes[index]);
        });
        // A mode changed elsewhere also reaches the menu. This cannot loop: the menu writes on
        // activated, which Qt emits for a person's choice and not for the setCurrentIndex() in
        // refresh().
        connect(&m_preferences, &AppPreferences::approvalModeChanged, this,
                &SetupAccessRow::refresh);
        column->addWidget(m_menu, 0, Qt::AlignLeft);
    }
    if (item == SetupAccessItem::Helper) {
        m_cannotRun = setupText(
            QStringLiteral("Installed, but Linux won\u2019t let it run on this computer \u2014 "
                           "this is expected when its data folder is on a file system mounted "
                           "without exec rights, or when the helper lost its execute bit. It "
                           "needs to run to connect your coding tools."),
            Tokens::typeCaption, Tokens::warning, this);
        m_cannotRun->setObjectName(QStringLiteral("setupHelperCannotRun"));
        column->addWidget(m_cannotRun);
    }

    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_blocked->setObjectName(QStringLiteral("setupBlocked"));
    actions->addWidget(m_blocked);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_action->setObjectName(QStringLiteral("setupAccessAction"));
    // Allow, or for notifications with no service answering, asking again.
    connect(m_action, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_model.grant(m_item), &m_model, [] {}); });
    buttons->addWidget(m_action);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    actions->addLayout(buttons);
    column->addWidget(m_actions);
    // Has to come last, because refresh() touches the widgets made above. It also gives the pill
    // its first text, since the pill was created empty.
    refresh();
}

// Derives everything the row shows from the current state, so it can be called at any time and
// repeated without harm. The pill tests the grant first, then Blocked, and treats whatever remains
// as waiting for the person.
void SetupAccessRow::refresh()
{
    const SetupState &state = m_model.state();
    const bool granted = state.granted.contains(m_item);
    const SetupItemStatus status
        = setupItemStatus(m_item, state.granted, state.notificationPermission);
    if (granted)
        m_pill->setStatus(QStringLiteral("allowed"), TWStatus::Success);
    else if (status == SetupItemStatus::Blocked)
        m_pill->setStatus(QStringLiteral("not on this desktop"), TWStatus::Neutral);
    else
        m_pill->setStatus(QStringLiteral("needs you"), TWStatus::Warning);
    if (m_menu) {
        m_menu->setVisible(!granted);
        // A mode missing from approvalModes gives -1, which leaves the combo box with no
        // selection.
        const int index = int(approvalModes.indexOf(m_preferences.approvalMode()));
        if (m_menu->currentIndex() != index)
            m_menu->setCurrentIndex(index);
    }
    // The helper can be installed and still unable to run. While it is not granted, the pill then
    // reads "needs you" and the caution takes the place of the actions, so no Allow button is
    // offered.
    const bool cannotRun = m_item == SetupAccessItem::Helper && state.helperCannotRun;
    if (m_cannotRun)
        m_cannotRun->setVisible(!granted && cannotRun);
    m_actions->setVisible(status != SetupItemStatus::Done && !cannotRun);
    // m_blocked sits inside m_actions, so it also needs that container to be visible. A blocked
    // item keeps its button, retitled, because asking again is how it gets out of this state.
    m_blocked->setVisible(status == SetupItemStatus::Blocked);
    const QString title = status == SetupItemStatus::Blocked ? QStringLiteral("Check again")
                                                             : QStringLiteral("Allow");
    if (m_action->text() != title)
        m_action->setText(title);
    // The spinner turns only in the row whose key equals the model's busy key, so work on one item
    // leaves the other rows still.
    m_spinner->setVisible(m_model.busy() == setupItemBusyKey(m_item));
}

SetupAccessSection::SetupAccessSection(SetupWizardModel &model, AppPreferences &preferences,
                                       HelpLinks &help, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("setupAccessSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TWSectionLabel(QStringLiteral("Access Dizuri needs"), this));
    column->addWidget(setupText(QStringLiteral("All of it up front, so nothing stops an agent "
                                               "mid-task later."),
                                Tokens::typeCaption, Tokens::inkTertiary, this));
    auto *card = new SetupCard(this);
    // Rows are appended in the order of allSetupAccessItems, and row() relies on this to turn an
    // item's position into an index. Skipping or reordering a row here would make it return the
    // wrong one. The card is the rows' parent and owns them; m_rows only points to them.
    for (const SetupAccessItem item : allSetupAccessItems) {
        auto *row = new SetupAccessRow(item, model, preferences, help, card);
        card->rows()->addWidget(row);
        m_rows.append(row);
    }
    column->addWidget(card);
}

// The rows connect to the approval mode's signal but to none of the model's, so a change in the
// model's state shows only after this is called.
void SetupAccessSection::refresh()
{
    for (SetupAccessRow *row : std::as_const(m_rows))
        row->refresh();
}

// An item that is not in the list gives an index equal to the list's length. With one row per item
// that is also m_rows.size(), so the result is null.
SetupAccessRow *SetupAccessSection::row(SetupAccessItem item) const
{
    const auto index
        = qsizetype(std::find(allSetupAccessItems.begin(), allSetupAccessItems.end(), item)
                    - allSetupAccessItems.begin());
    return index < m_rows.size() ? m_rows[index] : nullptr;
}
