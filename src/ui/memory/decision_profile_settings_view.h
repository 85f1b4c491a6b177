#pragma once

#include <QList>
#include <QWidget>

struct AgentRecipe;

class QPushButton;
class QVBoxLayout;
class PersonaReading;
class SettingsPane;
class ShellNotificationHub;
class TWDialogCenter;
class TWDialogRequester;
class UserProfileStore;

// The "Working style" settings pane: what every agent is told about how the person likes
// decisions made, grouped by scope (or one of the two empty forms), and the buttons that take
// the intake again and clear the profile, the latter behind the kit's confirmation.
class DecisionProfileSettingsView final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString clearDialogKey = QStringLiteral("clearDecisionProfile");

    struct Services
    {
        UserProfileStore &store;
        ShellNotificationHub &hub;
        TWDialogCenter &dialogs;
        // Whose personas the footnote of the work's group may name.
        const PersonaReading &recipes;
    };

    // The work group's footnote: names up to two personas seated in the workspace that carry
    // their own brief, or none.
    static QString outputFootnote(const QList<AgentRecipe> &seated);

    explicit DecisionProfileSettingsView(Services services, QWidget *parent = nullptr);

    SettingsPane *pane() const { return m_pane; }
    QPushButton *intakeButton() const { return m_intake; }
    QPushButton *clearButton() const { return m_clear; }
    bool confirmingClear() const;

private:
    void refresh();
    void rebuildTold();
    void showTold();
    void requestClear();

    Services m_services;
    SettingsPane *m_pane;
    QWidget *m_told;
    QVBoxLayout *m_toldLayout;
    QPushButton *m_intake;
    QPushButton *m_clear;
    TWDialogRequester *m_clearRequest;
};
