#pragma once

#include "hosted_projects_list.h"

#include <QWidget>

class APIClient;
class HelpLinks;
class HostedProjectsStore;
class QScrollArea;
class TWText;

// The Published destination: what the workspace has published, how to publish more and how much
// of the allowance is used. The list and its actions are the hosted-projects list's; the page
// binds and refreshes the store each time it shows and has no state, loading indicator or error
// of its own.
class PublishedDestination final : public QWidget
{
    Q_OBJECT
public:
    PublishedDestination(APIClient *api, HostedProjectsStore &store,
                         HostedProjectsListServices services, HelpLinks &help,
                         QWidget *parent = nullptr);

    HostedProjectsStore &store() const { return m_store; }
    HostedProjectsList *list() const { return m_list; }
    QScrollArea *listArea() const { return m_scroll; }
    TWText *hint() const { return m_hint; }
    TWText *usageLine() const { return m_usage; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    APIClient *m_api;
    HostedProjectsStore &m_store;
    QScrollArea *m_scroll;
    HostedProjectsList *m_list;
    TWText *m_hint;
    TWText *m_usage;
};
