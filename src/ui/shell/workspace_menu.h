#pragma once

#include "dashboard_status.h"

#include "foundation/hook.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QMenu;
class QMenuBar;

// The menu bar's "Workspace" menu: who is signed in (or why nobody is), what the workspace list
// waits for, and the signed-in person's workspaces with the selected one checked. Choosing
// another of them (a click, or the arrows and Return) switches to it through `onChoose`; the
// checked one is already chosen. Read again each time it opens.
class WorkspaceMenu final : public QObject
{
    Q_OBJECT
public:
    // `workspaces` (a workspace list model) outlives the menu; `onChoose` switches to the
    // workspace of that id.
    WorkspaceMenu(QMenuBar *menuBar, QAbstractItemModel &workspaces,
                  Required<void(const QString &workspaceId)> onChoose);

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
    Required<void(const QString &workspaceId)> m_onChoose;
    DashboardStatus m_status;
};
