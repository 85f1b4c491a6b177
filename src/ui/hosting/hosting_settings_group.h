#pragma once

#include "foundation/hook.h"
#include <QUrl>
#include <QWidget>

#include <functional>

class AppPreferences;
class HelpLinks;
class LoginItemService;
class QPushButton;
class SettingsRow;
class SettingsSwitch;
class TWText;

// The General pane's "Hosting" group: the hosting-mode switch and what the desktop will do at
// login. Flipping the switch stores the preference first, then brings the autostart entry in
// line, so a failed write leaves the switch on and the status row says what went wrong. The
// entry is read again each time the group shows. Main thread.
class HostingSettingsGroup final : public QWidget
{
    Q_OBJECT
public:
    // `openFolder` shows the autostart folder in the file manager.
    HostingSettingsGroup(AppPreferences &preferences, LoginItemService &loginItem, HelpLinks &help,
                         Required<void(const QUrl &)> openFolder, QWidget *parent = nullptr);

    SettingsSwitch *hostingSwitch() const { return m_switch; }
    TWText *statusText() const { return m_status; }
    SettingsRow *loginRow() const { return m_loginRow; }
    QPushButton *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    AppPreferences &m_preferences;
    LoginItemService &m_loginItem;
    Required<void(const QUrl &)> m_openFolder;
    SettingsSwitch *m_switch = nullptr;
    SettingsRow *m_loginRow = nullptr;
    TWText *m_status = nullptr;
    QPushButton *m_open = nullptr;
};
