#pragma once

#include "dashboard_status.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QMenu;
class QMenuBar;

// The menu bar's "Workspace" menu: who is signed in (or why nobody is), what the workspace list
// waits for, and the signed-in person's workspaces with the selected one checked. It only
// shows; switching is not offered here. Read again each time it opens.
class WorkspaceMenu final : public QObject
{
    Q_OBJECT
public:
    // `workspaces` (a workspace list model) outlives the menu.
    WorkspaceMenu(QMenuBar *menuBar, QAbstractItemModel &workspaces);

    void setStatus(const DashboardStatus &status);
    QMenu *menu() const { return m_menu; }
    // What the menu shows now (its items are made from these when it opens).
    QString statusText() const { return m_status.statusText(); }
    QString noteText() const { return m_status.workspaceNote(); }
    QStringList workspaceNames() const;
    QString selectedName() const;

private:
    void rebuild();

    QMenu *m_menu;
    QAbstractItemModel &m_workspaces;
    DashboardStatus m_status;
};
