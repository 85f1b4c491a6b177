#include "workspace_menu.h"

#include "models/workspace_list_model.h"
#include "ui/kit/kit_text.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceMenu::WorkspaceMenu(QMenuBar *menuBar, QAbstractItemModel &workspaces)
    : QObject(menuBar)
    , m_menu(menuBar->addMenu(QStringLiteral("&Workspace")))
    , m_workspaces(workspaces)
    , m_status {AuthState::loading(), false, 0, std::nullopt}
{
    m_menu->setObjectName(QStringLiteral("menu.workspace"));
    connect(m_menu, &QMenu::aboutToShow, this, &WorkspaceMenu::rebuild);
    rebuild();
}

void WorkspaceMenu::setStatus(const DashboardStatus &status)
{
    m_status = status;
    rebuild();
}

QStringList WorkspaceMenu::workspaceNames() const
{
    QStringList names;
    for (int row = 0; row < m_workspaces.rowCount(); ++row)
        names.append(m_workspaces.index(row, 0).data(Qt::DisplayRole).toString());
    return names;
}

QString WorkspaceMenu::selectedName() const
{
    for (int row = 0; row < m_workspaces.rowCount(); ++row) {
        const QModelIndex index = m_workspaces.index(row, 0);
        if (index.data(WorkspaceListModel::SelectedRole).toBool())
            return index.data(Qt::DisplayRole).toString();
    }
    return {};
}

void WorkspaceMenu::rebuild()
{
    m_menu->clear();
    // Names come from the server: shown exactly as written.
    m_menu->addAction(literalButtonText(statusText()))->setEnabled(false);
    if (const QString note = noteText(); !note.isEmpty())
        m_menu->addAction(literalButtonText(note))->setEnabled(false);
    const QString selected = selectedName();
    const QStringList names = workspaceNames();
    if (!names.isEmpty())
        m_menu->addSeparator();
    for (const QString &name : names) {
        QAction *item = m_menu->addAction(literalButtonText(name));
        item->setCheckable(true);
        item->setChecked(name == selected);
        item->setEnabled(false);
    }
}
