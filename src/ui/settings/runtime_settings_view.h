#pragma once

#include "foundation/hook.h"
#include "foundation/settings/app_preferences.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class HelpLinks;
class RunningProviderAgents;
class ShellNotificationHub;
class TerminalRegistry;
class WorkspaceRosterStore;
class QComboBox;
class QLineEdit;
class QPushButton;
class SettingsRow;
class SettingsSwitch;

// The sheet that turns agent approvals off: it asks for the phrase "NWD KLXSHAGFB" exactly
// (blanks around it allowed); Return does nothing, Escape cancels.
class UnguardedApprovalSheet final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString phrase = QStringLiteral("NWD KLXSHAGFB");

    explicit UnguardedApprovalSheet(QWidget *parent);

    static bool accepts(const QString &typed) { return typed.trimmed() == phrase; }
    QLineEdit *field() const { return m_field; }
    QPushButton *turnOffButton() const { return m_turnOff; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *m_field;
    QPushButton *m_turnOff;
    QPushButton *m_cancel;
};

// The Runtime pane: how agents launched here are approved, whether the app delivers to them,
// the tools' own saved memories (with the restart of agents still running on the old ones),
// the history clean-up and the extra launch flags. Everything is stored at once.
class AgentRuntimeSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        AppPreferences &preferences;
        HelpLinks &help;
        // Forgets the approvals agents were given for good.
        Required<void()> clearRememberedApprovals;
        // Which agents run here, and where their restart is asked for.
        WorkspaceRosterStore &roster;
        TerminalRegistry &terminals;
        ShellNotificationHub &hub;
    };

    explicit AgentRuntimeSettingsView(Services services, QWidget *parent = nullptr);
    ~AgentRuntimeSettingsView() override;

    // The "Ask me for approval" row's description of a mode.
    static QString approvalDescription(AgentApprovalMode mode);
    static QString approvalMenuLabel(AgentApprovalMode mode);

    QComboBox *approvalMenu() const { return m_mode; }
    SettingsRow *approvalRow() const { return m_modeRow; }
    SettingsRow *rememberedRow() const { return m_rememberedRow; }
    QPushButton *clearButton() const { return m_clear; }
    // The Off sheet, none when closed.
    UnguardedApprovalSheet *unguardedSheet() const { return m_sheet; }
    QWidget *providerMemoryGroup() const { return m_memoryGroup; }
    QWidget *launchGroup() const { return m_launchGroup; }
    SettingsRow *runningRow() const { return m_runningRow; }
    QPushButton *restartButton() const { return m_restart; }

private:
    QWidget *buildApprovals();
    QWidget *buildDelivery();
    QWidget *buildProviderMemory();
    QWidget *buildSessionHistory();
    QWidget *buildLaunch();
    void askToTurnOff();
    void refresh();

    Services m_services;
    std::unique_ptr<RunningProviderAgents> m_running;
    bool m_approvalsCleared = false;
    SettingsRow *m_runningRow = nullptr;
    QPushButton *m_restart = nullptr;
    QComboBox *m_mode = nullptr;
    SettingsRow *m_modeRow = nullptr;
    SettingsRow *m_rememberedRow = nullptr;
    QPushButton *m_clear = nullptr;
    UnguardedApprovalSheet *m_sheet = nullptr;
    QWidget *m_memoryGroup = nullptr;
    QWidget *m_launchGroup = nullptr;
};
