#pragma once

#include <QWidget>

class AppPreferences;
class QAbstractButton;
class QComboBox;
class QPushButton;
class SettingsRow;
class SettingsSwitch;
class ShellNotificationHub;
class TWLoader;
class UpdateController;

// The General pane: the version and its update checks (from the update controller), the
// hosting group, the developer-tools switch and how often usage limits are re-checked. Every
// change is stored at once; a new interval is announced to the usage store.
class GeneralSettingsView final : public QWidget
{
    Q_OBJECT
public:
    // `versionText`: the running version and build, "1.4.0 (140)".
    GeneralSettingsView(AppPreferences &preferences, UpdateController &updater, QString versionText,
                        ShellNotificationHub &hub, QWidget *hostingGroup,
                        QWidget *parent = nullptr);

    // The version row's description.
    QString updateStatusText() const;
    QPushButton *checkButton() const { return m_check; }
    SettingsSwitch *automaticSwitch() const { return m_automatic; }
    SettingsSwitch *developerSwitch() const { return m_developer; }
    QComboBox *intervalPicker() const { return m_interval; }

private:
    void refresh();

    AppPreferences &m_preferences;
    UpdateController &m_updater;
    QString m_versionText;
    SettingsRow *m_version = nullptr;
    TWLoader *m_spinner = nullptr;
    QPushButton *m_check = nullptr;
    SettingsSwitch *m_automatic = nullptr;
    SettingsSwitch *m_developer = nullptr;
    QComboBox *m_interval = nullptr;
};
