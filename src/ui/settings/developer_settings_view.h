#pragma once

#include <QWidget>

class AppPreferences;
class DebugMirrorStatus;
class DebugMirrorSwitch;
class DebugRelaySwitch;
class HelpLinks;
class LocalArtifactIntake;
class QPushButton;
class SettingsRow;
class SettingsSwitch;
class SettingsValueRow;
class TWDot;
class TWText;

// The Developer pane: the debug mirror's switch and address, the local intake's address and
// token, and the remote debugger's switch with its status, PIN and link. A switch acts only when
// the person changes it here.
class DeveloperSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        AppPreferences &preferences;
        DebugMirrorStatus &status;
        DebugMirrorSwitch &mirror;
        DebugRelaySwitch &relay;
        LocalArtifactIntake &intake;
        HelpLinks &help;
        // The cloud API's host, which the relay goes through.
        QString apiHost;
    };

    explicit DeveloperSettingsView(Services services, QWidget *parent = nullptr);

    const Services &services() const { return m_services; }

    SettingsSwitch *mirrorSwitch() const { return m_mirrorSwitch; }
    SettingsSwitch *relaySwitch() const { return m_relaySwitch; }
    SettingsRow *mirrorAddress() const { return m_mirrorAddress; }
    SettingsRow *intakeAddress() const { return m_intakeAddress; }
    QPushButton *regenerateButton() const { return m_regenerate; }
    QPushButton *copyLinkButton() const { return m_copy; }
    QPushButton *copyTokenButton() const { return m_copyToken; }
    QWidget *relayRows() const { return m_relayRows; }

private:
    QWidget *buildMirror();
    QWidget *buildIntake();
    QWidget *buildRelay();
    void refresh();

    Services m_services;
    bool m_linkCopied = false;
    SettingsSwitch *m_mirrorSwitch = nullptr;
    QPushButton *m_copyToken = nullptr;
    SettingsRow *m_mirrorAddress = nullptr;
    TWText *m_mirrorURL = nullptr;
    SettingsRow *m_intakeRow = nullptr;
    SettingsRow *m_intakeAddress = nullptr;
    TWText *m_intakeURL = nullptr;
    QPushButton *m_regenerate = nullptr;
    SettingsSwitch *m_relaySwitch = nullptr;
    QWidget *m_relayRows = nullptr;
    TWDot *m_statusDot = nullptr;
    TWText *m_statusText = nullptr;
    SettingsValueRow *m_pin = nullptr;
    TWText *m_link = nullptr;
    QPushButton *m_copy = nullptr;
};
