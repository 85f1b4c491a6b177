#pragma once

#include "ui/settings/models/settings_shell_model.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <memory>

class AppPreferences;
class DashboardRouter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TWSearchField;
class TWText;
class UserDefaults;

// What builds the pane of a section; the settings screen asks for a new one each time the
// selection changes, so a pane's short-lived state starts afresh.
class SettingsPaneBuilding
{
public:
    virtual ~SettingsPaneBuilding() = default;
    virtual QWidget *buildPane(SettingsSection section, QWidget *parent) = 0;
};

// One sidebar row: the section's symbol and title, at least 32 px high.
class SettingsSectionRow final : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsSectionRow(SettingsSection section, QWidget *parent = nullptr);
    SettingsSection section() const { return m_section; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { } // the screen decides

private:
    SettingsSection m_section;
};

// The Settings destination: a 220 px sidebar with the search and the sections under their
// headings, and the selected section's pane (at most 760 px wide, but for Agents). It remembers
// the last section, opens at a section another screen asks for through the router, and lists
// Developer only while developer tools are on.
class SettingsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 220;
    static constexpr int paneMaxWidth = 760;

    SettingsView(UserDefaults &defaults, AppPreferences &preferences, DashboardRouter &router,
                 std::unique_ptr<SettingsPaneBuilding> panes, QWidget *parent = nullptr);

    SettingsShellModel &model() { return m_model; }
    SettingsPaneBuilding &panes() { return *m_panes; }
    TWSearchField *search() const { return m_search; }
    SettingsSectionRow *row(SettingsSection section) const { return m_rows.value(section); }
    QWidget *pane() const { return m_pane; }
    QWidget *detail() const { return m_detail; }
    QWidget *noMatch() const { return m_noMatch; }

private:
    QWidget *buildSidebar();
    void consumePending();
    void showPane();
    void refreshList();

    DashboardRouter &m_router;
    std::unique_ptr<SettingsPaneBuilding> m_panes;
    SettingsShellModel m_model;
    TWSearchField *m_search = nullptr;
    QWidget *m_list = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QHash<SettingsSection, SettingsSectionRow *> m_rows;
    QHash<SettingsGroupID, QWidget *> m_headers;
    QWidget *m_noMatch = nullptr;
    TWText *m_noMatchText = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QWidget *m_pane = nullptr;
};
