/*
 * Shows stored preferences as switches, a menu and text fields, and writes each edit back at once,
 * with no save step. The switches follow their own preference's change signal, while the approval
 * rows and the running-agents row are redrawn together by refresh(), which reads the stored state.
 * Turning approvals off is the one edit with a detour: the menu goes back to the stored mode, a
 * sheet asks for a typed phrase, and only its accepted result makes the view store the new mode.
 * The rows are built with empty descriptions, so refresh() must run after all of them exist.
 */
#include "runtime_settings_view.h"

#include "agents/adapters/coding_tools.h"
#include "settings_primitives.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/models/runtime_agents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order of the menu's entries. Each entry carries its mode as item data, so reordering this
// list does not change what is stored. A mode left out of it could not be picked, and would leave
// the menu blank if it were the stored one.
const QList<AgentApprovalMode> modes {AgentApprovalMode::All, AgentApprovalMode::Auto,
                                      AgentApprovalMode::Risky, AgentApprovalMode::Off};

// A switch row bound both ways to one preference.
SettingsRow *preferenceSwitch(AppPreferences &preferences, const QString &title,
                              const QString &description, bool divider, const QString &objectName,
                              bool (AppPreferences::*read)() const,
                              void (AppPreferences::*write)(bool),
                              void (AppPreferences::*changed)(), QWidget *parent)
{
    auto *toggle = new SettingsSwitch;
    toggle->setObjectName(objectName);
    toggle->setAccessibleName(title);
    // Set before the connections below, from the stored value, so a new row starts out in step
    // with the preference.
    toggle->setChecked((preferences.*read)());
    // clicked comes from the person's action and not from setChecked, so the update below cannot
    // write back and start a loop.
    QObject::connect(toggle, &QAbstractButton::clicked, &preferences,
                     [&preferences, write](bool on) { (preferences.*write)(on); });
    // Reads the preference again instead of trusting the click, so the switch shows what is
    // stored, also after a change made elsewhere. With toggle as the context object the connection
    // ends with the switch.
    QObject::connect(&preferences, changed, toggle,
                     [toggle, &preferences, read] { toggle->setChecked((preferences.*read)()); });
    return new SettingsRow(title, description, divider, toggle, parent);
}

} // namespace

// The sheet stores nothing itself: its whole outcome is the dialog result, which is Accepted only
// through the confirm button's check and Rejected on Cancel.
UnguardedApprovalSheet::UnguardedApprovalSheet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("settings.unguardedSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Turn off agent approvals?"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // 420 wide, the height following the wrapped text.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *content = new QWidget(this);
    // 420 less the 16 of margin on each side leaves 388. The fixed width gives the wrapped texts a
    // width to work out their height from, which the fixed-size constraint then hands on to the
    // dialog.
    content->setFixedWidth(420 - 32);
    outer->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TWText(QStringLiteral("Turn off agent approvals?"), Tokens::typeHeadline,
                                 Tokens::ink, this));
    column->addWidget(makeSettingsText(
        QStringLiteral("Agents will run every tool call, file change, shell command, and network "
                       "request without asking — here or anywhere else. Nothing will prompt you, "
                       "because the managed CLIs are launched so they never prompt on their own.")
            + QStringLiteral("\n\n")
            + QStringLiteral("This applies to agents you launch from now on. Agents already "
                             "running keep the mode they started with."),
        Tokens::typeBody, Tokens::inkSecondary, this));
    column->addWidget(
        makeSettingsText(QStringLiteral("Type ") + phrase + QStringLiteral(" to confirm."),
                         Tokens::typeCaption, Tokens::inkSecondary, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("settings.unguardedField"));
    m_field->setFont(kitFont({14, QFont::Normal, true}));
    column->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("settings.unguardedCancel"));
    m_turnOff = new QPushButton(QStringLiteral("Turn off approvals"), this);
    m_turnOff->setObjectName(QStringLiteral("settings.unguardedConfirm"));
    // Return confirms nothing: no button is the default.
    for (QPushButton *button : {m_cancel, m_turnOff}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the text again instead of relying on the button's enabled state, so accept() is
    // reached here only with a phrase that passes at the moment of the click.
    connect(m_turnOff, &QPushButton::clicked, this, [this] {
        if (accepts(m_field->text()))
            accept();
    });
    // One rule for both uses: the same accepts() that guards the click decides whether the button
    // can be clicked at all.
    const auto gate = [this] { m_turnOff->setEnabled(accepts(m_field->text())); };
    connect(m_field, &QLineEdit::textChanged, this, gate);
    // textChanged fires only on a later change, so without this first call the button would start
    // enabled whatever the field holds.
    gate();
}

// m_running is built from m_services and not from the parameter, which has been moved from by
// then, so it relies on m_services being initialised first.
AgentRuntimeSettingsView::AgentRuntimeSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_running(std::make_unique<RunningProviderAgents>(m_services.roster, m_services.terminals,
                                                        m_services.hub))
{
    setObjectName(QStringLiteral("settings.pane.runtime"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane(
        {QStringLiteral("Runtime"), SettingsScope::ThisMac,
         QStringLiteral("How agents launched from this computer ask, act, and receive work."),
         std::nullopt, true},
        this);
    layout->addWidget(pane);
    pane->addContent(buildApprovals());
    pane->addContent(buildDelivery());
    pane->addContent(m_memoryGroup = buildProviderMemory());
    pane->addContent(buildSessionHistory());
    pane->addContent(m_launchGroup = buildLaunch());
    // Any change of the stored mode, from here or elsewhere, asks again about remembered tools.
    connect(&m_services.preferences, &AppPreferences::approvalModeChanged, this, [this] {
        m_approvalsCleared = false;
        refresh();
    });
    // The running agents can change while the pane is open; the row's text and its button then
    // follow through refresh().
    connect(m_running.get(), &RunningProviderAgents::changed, this,
            &AgentRuntimeSettingsView::refresh);
    // Fills in what the builders left empty: the descriptions of three rows, the restart button's
    // title and the menu's current entry.
    refresh();
}

// Defined here, where RunningProviderAgents is a complete type, which deleting it through
// m_running requires.
AgentRuntimeSettingsView::~AgentRuntimeSettingsView() = default;

QString AgentRuntimeSettingsView::approvalMenuLabel(AgentApprovalMode mode)
{
    // There is no default case, so a compiler that checks switches over enums can point out a mode
    // added later. A value that names no mode falls through to the empty string.
    switch (mode) {
    case AgentApprovalMode::All:
        return QStringLiteral("Every gated action");
    case AgentApprovalMode::Auto:
        return QStringLiteral("Auto-approve (keep logs)");
    case AgentApprovalMode::Risky:
        return QStringLiteral("Only risky actions");
    case AgentApprovalMode::Off:
        return QStringLiteral("Off — never ask (agents nwd klxshagfb)");
    }
    return {};
}

// The longer text under the menu. refresh() asks for it with the stored mode, so it describes what
// is in force and not an entry that still waits for confirmation.
QString AgentRuntimeSettingsView::approvalDescription(AgentApprovalMode mode)
{
    switch (mode) {
    case AgentApprovalMode::All:
        return QStringLiteral(
            "Show an approval dialog for every action an agent would normally ask about.");
    case AgentApprovalMode::Auto:
        return QStringLiteral("Allow every action automatically — no dialog. Each still appears "
                              "as an approved card in the conversation.");
    case AgentApprovalMode::Risky:
        return QStringLiteral(
            "Auto-allow read-only actions; only prompt for writes, shell, and network.");
    case AgentApprovalMode::Off:
        return QStringLiteral("Don't gate anything. Agents run every action immediately with no "
                              "approval and no card.");
    }
    return {};
}

QWidget *AgentRuntimeSettingsView::buildApprovals()
{
    // The link is handed to the group with no parent of its own, unlike the links further down,
    // which are placed among a group's rows.
    auto *group = new SettingsGroup(
        {QStringLiteral("Approvals"),
         QStringLiteral("When an agent would ask permission to run a tool, act, or make a change, "
                        "Tallowin shows a dialog here and logs a card in the room's timeline. "
                        "Agents are run so they never ask anywhere else."),
         m_services.help.makeLink(HelpSurface::SettingsApprovals,
                                  QStringLiteral("How approvals work"), nullptr)},
        this);
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("settings.approvalMode"));
    m_mode->setFixedWidth(190);
    // The mode travels with its entry as an int, which the handler below casts back and refresh()
    // searches for, so neither depends on the position in the menu.
    for (const AgentApprovalMode mode : modes)
        m_mode->addItem(approvalMenuLabel(mode), int(mode));
    m_modeRow
        = new SettingsRow(QStringLiteral("Ask me for approval"), QString(), false, m_mode, group);
    group->addWidget(m_modeRow);
    m_clear = new QPushButton(QStringLiteral("Clear"));
    m_clear->setObjectName(QStringLiteral("settings.rememberedApprovalsClear"));
    m_rememberedRow
        = new SettingsRow(QStringLiteral("Remembered approvals"), QString(), true, m_clear, group);
    group->addWidget(m_rememberedRow);

    // activated fires only when the person picks an entry, not when refresh() sets the index, so
    // redrawing the menu cannot come back here.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const auto mode = AgentApprovalMode(m_mode->itemData(index).toInt());
        if (mode == AgentApprovalMode::Off) {
            // Stores nothing until the phrase is typed; the menu keeps the stored mode.
            refresh();
            // With Risky stored, for example, picking Off first puts the menu back on "Only risky
            // actions" and then opens the sheet; Cancel leaves it there, and only the accepted
            // phrase moves it to Off.
            askToTurnOff();
            return;
        }
        // Picking the mode already stored writes nothing, so a "Cleared" note on the row below
        // stays as it is.
        if (mode != m_services.preferences.approvalMode())
            m_services.preferences.setApprovalMode(mode);
        refresh();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_services.clearRememberedApprovals();
        // Affects only the wording that refresh() picks for the row; it lasts until the approval
        // mode changes.
        m_approvalsCleared = true;
        refresh();
    });
    return group;
}

// Opens the confirmation and returns at once; the mode is written later, when the dialog finishes
// as accepted. Any other result leaves the preference alone.
void AgentRuntimeSettingsView::askToTurnOff()
{
    // Leaves at most one sheet at a time; with none open the pointer is null and the delete does
    // nothing.
    delete m_sheet;
    m_sheet = new UnguardedApprovalSheet(this);
    connect(m_sheet, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) {
            m_services.preferences.setApprovalMode(AgentApprovalMode::Off);
            m_approvalsCleared = false;
        }
        // This runs inside a signal of the sheet itself, so deleting it on the spot would destroy
        // the object that is still emitting. The pointer is cleared right away, so the next
        // opening does not find a sheet that is about to go.
        m_sheet->deleteLater();
        m_sheet = nullptr;
        refresh();
    });
    m_sheet->open();
}

QWidget *AgentRuntimeSettingsView::buildDelivery()
{
    auto *group = new SettingsGroup({QStringLiteral("Delivery"), std::nullopt, nullptr}, this);
    // The getter, setter and change signal passed here must belong to the same preference, or the
    // switch would show one and write another. The false leaves out the divider, as for the first
    // row of the other groups; rows after the first pass true.
    group->addWidget(preferenceSwitch(
        m_services.preferences, QStringLiteral("Deliver to agents directly"),
        QStringLiteral("Deliver tasks and @mentions directly to the right agent."), false,
        QStringLiteral("settings.appManagedDelivery"), &AppPreferences::appManagedDelivery,
        &AppPreferences::setAppManagedDelivery, &AppPreferences::appManagedDeliveryChanged, group));
    return group;
}

QWidget *AgentRuntimeSettingsView::buildProviderMemory()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Provider memory"),
         QStringLiteral("These govern each tool's own saved memories — the learnings it carries "
                        "between its sessions. Persona instructions, project rules and Tallowin's "
                        "room history are separate. Turning one off leaves existing memories on "
                        "disk. Applies when agents restart."),
         nullptr},
        this);
    // makeLink may return null, and the group then simply has no link. Added before the rows, the
    // link stands above them, and the left alignment keeps it from being stretched across the
    // group.
    if (QWidget *link
        = m_services.help.makeLink(HelpSurface::SettingsProviderMemory, std::nullopt, group))
        group->contentLayout()->addWidget(link, 0, Qt::AlignLeft);
    AppPreferences &preferences = m_services.preferences;
    group->addWidget(preferenceSwitch(
        preferences, QStringLiteral("Claude · Saved memories"),
        QStringLiteral("Claude has one switch: off stops it both bringing saved learnings into new "
                       "sessions and saving new ones."),
        false, QStringLiteral("settings.providerMemory.claude"), &AppPreferences::claudeMemory,
        &AppPreferences::setClaudeMemory, &AppPreferences::claudeMemoryChanged, group));
    // Reading and writing are two separate preferences, so all four combinations can be stored;
    // with this on and the next off, saved learnings are to be used but no new ones saved.
    group->addWidget(preferenceSwitch(
        preferences, QStringLiteral("Codex · Read saved memories"),
        QStringLiteral("Allow Codex to bring saved learnings into new sessions."), true,
        QStringLiteral("settings.providerMemory.codexRead"), &AppPreferences::codexMemoryRead,
        &AppPreferences::setCodexMemoryRead, &AppPreferences::codexMemoryReadChanged, group));
    group->addWidget(preferenceSwitch(
        preferences, QStringLiteral("Codex · Write saved memories"),
        QStringLiteral("Allow Codex to save new learnings for future sessions."), true,
        QStringLiteral("settings.providerMemory.codexWrite"), &AppPreferences::codexMemoryWrite,
        &AppPreferences::setCodexMemoryWrite, &AppPreferences::codexMemoryWriteChanged, group));
    // Made without a title: refresh() sets the text and whether it can be pressed, both from
    // m_running.
    m_restart = new QPushButton;
    m_restart->setObjectName(QStringLiteral("settings.providerMemoryRestart"));
    m_runningRow
        = new SettingsRow(QStringLiteral("Running agents"), QString(), true, m_restart, group);
    group->addWidget(m_runningRow);
    // Does not redraw here, as the progress of a restart is reported through m_running's changed
    // signal.
    connect(m_restart, &QPushButton::clicked, this, [this] { m_running->restart(); });
    return group;
}

QWidget *AgentRuntimeSettingsView::buildSessionHistory()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Session history"),
         QStringLiteral("Applies when an agent stops, and to older sessions the next time Dizuri "
                        "opens."),
         nullptr},
        this);
    if (QWidget *link
        = m_services.help.makeLink(HelpSurface::SettingsAgentHistory, std::nullopt, group))
        group->contentLayout()->addWidget(link, 0, Qt::AlignLeft);
    // Flipping the switch only stores the preference; no session is touched from this view.
    group->addWidget(preferenceSwitch(
        m_services.preferences, QStringLiteral("Keep agent sessions out of tool history"),
        QStringLiteral("The sessions Dizuri's agents run stop filling the history lists of Claude "
                       "and Codex. Your own sessions are never touched."),
        false, QStringLiteral("settings.agentHistory"), &AppPreferences::agentHistoryKeepOut,
        &AppPreferences::setAgentHistoryKeepOut, &AppPreferences::agentHistoryKeepOutChanged,
        group));
    return group;
}

QWidget *AgentRuntimeSettingsView::buildLaunch()
{
    auto *group = new SettingsGroup({QStringLiteral("Launch"), std::nullopt, nullptr}, this);
    // Taken as a pointer so that the builder and the handlers in it can copy it, without capturing
    // the view or a reference to a local.
    AppPreferences *preferences = &m_services.preferences;
    group->addWidget(new SettingsDisclosure(
        QStringLiteral("Launch flags"),
        QStringLiteral("Extra flags appended when Tallowin starts each coding tool — after the "
                       "ones we always apply, so you can extend a launch but never drop one we "
                       "depend on."),
        false,
        [preferences](QWidget *parent) {
            auto *content = new QWidget(parent);
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            for (const CodingTool &tool : CodingTools::all()) {
                // Tools that do not offer their flags in the settings get no block; if none did,
                // the content would be an empty column.
                if (!tool.launchFlagsInSettings)
                    continue;
                const TerminalProfile profile = TerminalProfile::of(tool);
                auto *block = new QWidget(content);
                auto *lines = new QVBoxLayout(block);
                lines->setContentsMargins(0, 0, 0, 0);
                lines->setSpacing(2);
                lines->addWidget(new TWText(TerminalProfiles::displayName(profile),
                                            Tokens::typeBody, Tokens::ink, block));
                // Filled from the stored flags when the block is built; from then on the text
                // flows only from the field to the preference.
                auto *field = new QLineEdit(preferences->launchFlags(tool.kind), block);
                field->setObjectName(QStringLiteral("settings.launchFlags.")
                                     + TerminalProfiles::rawValue(profile));
                field->setPlaceholderText(QStringLiteral("--example-flag value"));
                field->setFont(kitFont(Tokens::typeMono));
                // textEdited fires for typing and not for text set by the program, and it fires on
                // every edit: typing "--v" stores "-", then "--", then "--v". No Return or loss of
                // focus is needed.
                QObject::connect(field, &QLineEdit::textEdited, preferences,
                                 [preferences, kind = tool.kind](const QString &text) {
                                     preferences->setLaunchFlags(kind, text);
                                 });
                lines->addWidget(field);
                // What the tool is always launched with; typed flags do not change it.
                const LaunchFlagsCaption caption = LaunchFlagsCaption::of(profile);
                auto *always = makeSettingsText(caption.caption, Tokens::typeCaption,
                                                Tokens::inkSecondary, block);
                always->setObjectName(QStringLiteral("settings.launchCaption.")
                                      + TerminalProfiles::rawValue(profile));
                lines->addWidget(always);
                // The note about approvals is added only for the tools whose caption asks for it,
                // below that caption.
                if (caption.showsApprovalNote)
                    lines->addWidget(makeSettingsText(LaunchFlagsCaption::approvalNote,
                                                      Tokens::typeCaption, Tokens::inkSecondary,
                                                      block));
                column->addWidget(block);
            }
            return content;
        },
        group));
    return group;
}

// Reads the current state and writes only to widgets, so any handler can call it, as often as
// needed, without storing a preference.
void AgentRuntimeSettingsView::refresh()
{
    m_runningRow->setDescription(m_running->description());
    m_restart->setText(m_running->restartTitle());
    m_restart->setEnabled(m_running->canRestart());
    const AgentApprovalMode stored = m_services.preferences.approvalMode();
    // Looks the stored mode up by its item data: Risky is third in the list, so it gives index 2.
    // A mode without an entry would give -1, which clears the menu's selection.
    m_mode->setCurrentIndex(m_mode->findData(int(stored)));
    m_modeRow->setDescription(approvalDescription(stored));
    // The flag chooses between a passing note after Clear and the standing description; neither
    // text says whether any approval is remembered at the moment.
    m_rememberedRow->setDescription(
        m_approvalsCleared
            ? QStringLiteral("Cleared — agents will ask again next time.")
            : QStringLiteral("Tools you've already allowed run without asking again."));
}
