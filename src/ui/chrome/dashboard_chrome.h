#pragma once

#include "ui/kit/app_destination.h"

#include <QString>

class DashboardRouter;
class QWidget;
struct DashboardRoute;

// What the main window takes from the navigation chrome: its sidebar, the detail pane of each
// destination and the pages pushed over it. The window owns what it is given. Until the chrome
// is built nothing is made: no sidebar column, and the window's own overview as the detail.
class DashboardChrome
{
public:
    virtual ~DashboardChrome() = default;

    virtual QWidget *makeSidebar(DashboardRouter &router, QWidget *parent)
    {
        Q_UNUSED(router)
        Q_UNUSED(parent)
        return nullptr;
    }
    // Built again for each destination and workspace (the workspace is its identity).
    virtual QWidget *makeDetail(AppDestination destination, const QString &workspaceId,
                                DashboardRouter &router, QWidget *parent)
    {
        Q_UNUSED(destination)
        Q_UNUSED(workspaceId)
        Q_UNUSED(router)
        Q_UNUSED(parent)
        return nullptr;
    }
    virtual QWidget *makePushedPage(const DashboardRoute &route, const QString &workspaceId,
                                    DashboardRouter &router, QWidget *parent)
    {
        Q_UNUSED(route)
        Q_UNUSED(workspaceId)
        Q_UNUSED(router)
        Q_UNUSED(parent)
        return nullptr;
    }
};
