/*
 * Turns a recovery note into a row of buttons and help links, one for each control that
 * recoveryControls returns. Buttons lead to the update, model or terminal method, which work
 * through the services passed in. If an update cannot start, the command to run by hand is stored
 * and shown in a dialog; the dialog's closing clears the stored command again, so the two stay in
 * step.
 */
#include "ui/discussion/recovery_affordance_row.h"

#include "agents/adapters/cli_installer.h"
#include "onboarding/tool_scripts.h"
#include "realtime/workspace_roster_store.h"
#include "ui/discussion/models/recovery_row_model.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/help_link.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

// The controls are worked out once, here, and the row does not rebuild them later. The services
// hold references, so what they refer to must outlive the row.
RecoveryAffordanceRow::RecoveryAffordanceRow(RecoveryAffordance recovery, Services services,
                                             QWidget *parent)
    : QWidget(parent)
    , m_recovery(std::move(recovery))
    , m_services(std::move(services))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    const QList<RecoveryControl> controls = recoveryControls(m_recovery);
    for (const RecoveryControl &control : controls) {
        if (control.action == RecoveryControl::Action::Help) {
            // A Help control must carry its help value, as it is dereferenced unchecked. When no
            // link is made, the control is left out.
            if (QWidget *link = m_services.help.makeLink(*control.help, control.title, this))
                row->addWidget(link);
            continue;
        }
        auto *button = new QPushButton(control.title, this);
        // The control's id becomes the object name, which is how button() finds it.
        button->setObjectName(control.id);
        // Keeps Return in a surrounding dialog from pressing one of these buttons.
        button->setAutoDefault(false);
        QFont font = button->font();
        font.setPixelSize(11);
        button->setFont(font);
        // The accent colour is written into the style sheet as text, so it stays as it was when
        // the row was built.
        if (control.prominent)
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                                 "border: none; border-radius: 5px; "
                                                 "padding: 3px 10px; }")
                                      .arg(Tokens::accent.resolve(this).name()));
        switch (control.action) {
        case RecoveryControl::Action::UpdateTool:
            connect(button, &QPushButton::clicked, this, &RecoveryAffordanceRow::updateTool);
            break;
        case RecoveryControl::Action::ChangeModel:
            connect(button, &QPushButton::clicked, this, &RecoveryAffordanceRow::changeModel);
            break;
        case RecoveryControl::Action::ShowTerminal:
            connect(button, &QPushButton::clicked, this, &RecoveryAffordanceRow::showTerminal);
            break;
        // Help controls have already left the loop above; the case completes the switch.
        case RecoveryControl::Action::Help:
            break;
        }
        row->addWidget(button);
    }
    // An explicit hide holds even when the parent is shown later, so a row with no controls does
    // not appear as an empty capsule.
    if (controls.isEmpty())
        hide();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the update rows carry the failure dialog.
    const bool updates = std::any_of(controls.cbegin(), controls.cend(), [](const auto &c) {
        return c.action == RecoveryControl::Action::UpdateTool;
    });
    if (updates) {
        m_dialog = new TWDialogRequester(m_services.dialogs, this);
        connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
            // Closed by any means: the next failure shows it again.
            if (!m_dialog->spec())
                m_updateFailedCommand.reset();
        });
    }
}

RecoveryAffordanceRow::~RecoveryAffordanceRow() = default;

// Gives null when the row has no button with that id.
QPushButton *RecoveryAffordanceRow::button(const QString &id) const
{
    return findChild<QPushButton *>(id);
}

// Looked up in the roster on each call, so it follows changes made to the agents after the row was
// built.
QString RecoveryAffordanceRow::toolKind() const
{
    return recoveryToolKind(m_recovery.targetAgentIds, m_services.roster.agents());
}

// Two failures end in the dialog: the tool kind has no update script, or the script could not be
// opened in the console. For a kind "abc" the script runs under the name "update-abc".
void RecoveryAffordanceRow::updateTool()
{
    const QString kind = toolKind();
    if (const std::optional<QString> script = CLIInstaller::updateScript(kind))
        if (openCommandScript(m_services.console, QStringLiteral("update-") + kind, *script))
            return;
    setUpdateFailedCommand(recoveryManualCommand(kind));
}

void RecoveryAffordanceRow::setUpdateFailedCommand(std::optional<QString> command)
{
    // Stored before the dialog is touched, so the body below can read it. Rows without an update
    // control have no dialog and stop after this step.
    m_updateFailedCommand = std::move(command);
    if (!m_dialog)
        return;
    // No command means nothing to advise, so a dialog that is still up is taken down.
    if (!m_updateFailedCommand) {
        m_dialog->setSpec(std::nullopt);
        return;
    }
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Notice;
    spec.key = QStringLiteral("updateToolFailed");
    spec.symbol = QStringLiteral("terminal");
    spec.scope = QStringLiteral("Participants");
    spec.title = QStringLiteral("Couldn’t open a terminal");
    spec.body = QStringLiteral("Run this in a terminal yourself, then wake the agent again: ")
        + *m_updateFailedCommand;
    // The button needs no action of its own, since the specChanged handler forgets the command
    // once the dialog's spec is gone.
    spec.primary = {QStringLiteral("Got it"), [](const QString &) {}};
    m_dialog->setSpec(spec);
}

void RecoveryAffordanceRow::changeModel()
{
    m_services.changeModel();
}

// With several target agents, the first one's console is shown; with none, the click does nothing.
void RecoveryAffordanceRow::showTerminal()
{
    if (!m_recovery.targetAgentIds.isEmpty())
        m_services.revealConsole(m_recovery.targetAgentIds.first());
}

void RecoveryAffordanceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::surface.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}
