#pragma once

#include "dashboard_chrome.h"
#include "feature_dashboard_detail.h"
#include "ui/memory/object_page_services.h"

class AppContext;
class UIContext;

// The navigation chrome the main window is given: the dizuri sidebar, the detail pane of each
// destination from the destination table, and the object page pushed over it (every object pane
// over the same object-page services).
class NavigationChrome final : public DashboardChrome
{
public:
    // `objectPages` outlives the chrome.
    NavigationChrome(AppContext &app, UIContext &ui, DestinationScreens screens,
                     const ObjectPageServices &objectPages);

    QWidget *makeSidebar(DashboardRouter &router, QWidget *parent) override;
    QWidget *makeDetail(AppDestination destination, const QString &workspaceId,
                        DashboardRouter &router, QWidget *parent) override;
    QWidget *makePushedPage(const DashboardRoute &route, const QString &workspaceId,
                            DashboardRouter &router, QWidget *parent) override;

    DestinationScreens &screens() { return m_screens; }

private:
    // The team destination's deploy and seat operations, over the program's library, casting,
    // roster and team object sync.

    AppContext &m_app;
    UIContext &m_ui;
    DestinationScreens m_screens;
    const ObjectPageServices &m_objectPages;
};
