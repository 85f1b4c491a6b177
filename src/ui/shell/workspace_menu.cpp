#include "workspace_menu.h"

#include "models/workspace_list_model.h"
#include "ui/kit/kit_text.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceMenu::WorkspaceMenu(QMenuBar *menuBar, QAbstractItemModel &workspaces,
                             Required<void(const QString &workspaceId)> onChoose)
    : QObject(menuBar)
    , m_menu(menuBar->addMenu(QStringLiteral("&Workspace")))
    , m_workspaces(workspaces)
    , m_onChoose(std::move(onChoose))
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
    if (m_workspaces.rowCount() > 0)
        m_menu->addSeparator();
    for (int row = 0; row < m_workspaces.rowCount(); ++row) {
        const QModelIndex index = m_workspaces.index(row, 0);
        QAction *item
            = m_menu->addAction(literalButtonText(index.data(Qt::DisplayRole).toString()));
        item->setCheckable(true);
        const bool selected = index.data(WorkspaceListModel::SelectedRole).toBool();
        item->setChecked(selected);
        const QString id = index.data(WorkspaceListModel::IdRole).toString();
        // The menu is cleared as it opens again: its items go with it.
        connect(item, &QAction::triggered, item, [this, id, selected, item] {
            // A checkable item unchecks itself when the chosen one is clicked again.
            item->setChecked(true);
            if (!selected)
                m_onChoose(id);
        });
    }
}
