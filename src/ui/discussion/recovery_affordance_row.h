#pragma once

#include "discussion/recovery_affordance.h"
#include "foundation/hook.h"

#include <QWidget>

#include <functional>
#include <optional>

class HelpLinks;
class QPushButton;
class ScriptConsole;
class TWDialogCenter;
class TWDialogRequester;
class WorkspaceRosterStore;

// The strip of one-click fixes under a recovery note: update the agent's tool, change its
// model, show its terminal, and a help link saying why. An update that cannot start shows the
// command to run by hand.
class RecoveryAffordanceRow final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        const WorkspaceRosterStore &roster;
        ScriptConsole &console;
        TWDialogCenter &dialogs;
        HelpLinks &help;
        // "Change model…": opens the settings at the agents section.
        Required<void()> changeModel;
        // Brings an agent's console window forward to show a caution.
        Required<void(const QString &agentId)> revealConsole;
    };

    RecoveryAffordanceRow(RecoveryAffordance recovery, Services services,
                          QWidget *parent = nullptr);
    ~RecoveryAffordanceRow() override;

    // The command shown in the failure dialog while it is up.
    const std::optional<QString> &updateFailedCommand() const { return m_updateFailedCommand; }
    QString toolKind() const;
    void updateTool();
    void changeModel();
    void showTerminal();
    QPushButton *button(const QString &id) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUpdateFailedCommand(std::optional<QString> command);

    RecoveryAffordance m_recovery;
    Services m_services;
    std::optional<QString> m_updateFailedCommand;
    TWDialogRequester *m_dialog = nullptr;
};
