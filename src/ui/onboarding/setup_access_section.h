#pragma once

#include "onboarding/setup_state.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppPreferences;
class HelpLinks;
class QComboBox;
class QPushButton;
class SetupWizardModel;
class TWLoader;
class TWStatusPill;
class TWText;
enum class AgentApprovalMode;

// An access item's title and the sentence under it.
QString setupAccessTitle(SetupAccessItem item);
QString setupAccessText(SetupAccessItem item);
// The approval-mode menu's entries, in the order shown.
QString setupApprovalMenuEntry(AgentApprovalMode mode);
// The notifications row while no notification service answers on the session bus.
QString setupNotificationsUnavailableText();

// One access item: title, pill and text; for approvals the mode menu; for a helper that cannot
// run the reason; and while pending or blocked its Allow or Check again button and spinner.
class SetupAccessRow final : public QWidget
{
    Q_OBJECT
public:
    SetupAccessRow(SetupAccessItem item, SetupWizardModel &model, AppPreferences &preferences,
                   HelpLinks &help, QWidget *parent = nullptr);
    void refresh();

    QPushButton *actionButton() const { return m_action; }
    TWStatusPill *statusPill() const { return m_pill; }
    QComboBox *approvalMenu() const { return m_menu; }

private:
    SetupAccessItem m_item;
    SetupWizardModel &m_model;
    AppPreferences &m_preferences;
    TWStatusPill *m_pill;
    QComboBox *m_menu = nullptr;
    TWText *m_cannotRun = nullptr;
    QWidget *m_actions;
    TWText *m_blocked;
    QPushButton *m_action;
    TWLoader *m_spinner;
};

// The access phase: the six items the agents need, each with its control.
class SetupAccessSection final : public QWidget
{
    Q_OBJECT
public:
    SetupAccessSection(SetupWizardModel &model, AppPreferences &preferences, HelpLinks &help,
                       QWidget *parent = nullptr);
    void refresh();
    SetupAccessRow *row(SetupAccessItem item) const;

private:
    QList<SetupAccessRow *> m_rows;
};
