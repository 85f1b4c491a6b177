#pragma once

#include "hosted_projects_list.h"

#include <QWidget>

class APIClient;
class HelpLinks;
class HostedProjectsStore;
class SettingsGroup;
class TWText;

// The Account pane's "Hosted projects" group: the usage line as its footnote, the list, and a
// hint on publishing. Shown only while the store offers hosting and holds a policy; keeps no
// state. Binds the store to its client each time it shows (the same client changes nothing).
class HostedProjectsSection final : public QWidget
{
    Q_OBJECT
public:
    HostedProjectsSection(APIClient *api, HostedProjectsStore &store,
                          HostedProjectsListServices services, HelpLinks &help,
                          QWidget *parent = nullptr);

    HostedProjectsList *list() const { return m_list; }
    SettingsGroup *group() const { return m_group; }
    TWText *hint() const { return m_hint; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    APIClient *m_api;
    HostedProjectsStore &m_store;
    SettingsGroup *m_group;
    HostedProjectsList *m_list;
    TWText *m_hint;
};
