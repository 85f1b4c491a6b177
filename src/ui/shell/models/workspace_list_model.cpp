/*
 * Shows the session's workspaces as a flat Qt list, with one row marked as selected. The model
 * keeps its own copy of the rows and of the selected id and updates them from two session signals:
 * a changed list resets the model, while a changed selection repaints only the rows involved.
 */
#include "workspace_list_model.h"

#include "api/workspace_session.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Takes the icon from the application's style, so a QApplication must exist before the model is
// built.
QIcon selectedIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
}

// Blank, so every name starts at the same place.
QIcon unselectedIcon()
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

WorkspaceListModel::WorkspaceListModel(WorkspaceSession &session, QObject *parent)
    : QAbstractListModel(parent)
    , m_session(session)
    , m_selectedIcon(selectedIcon())
    , m_unselectedIcon(unselectedIcon())
{
    connect(&session, &WorkspaceSession::workspacesChanged, this, &WorkspaceListModel::reload);
    connect(&session, &WorkspaceSession::selectedChanged, this,
            &WorkspaceListModel::followSelection);
    m_rows = session.workspaces();
    m_selectedId = session.selected() ? session.selected()->id : QString();
}

int WorkspaceListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WorkspaceListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, so the at() below cannot run past the
    // rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkspaceDTO &workspace = m_rows.at(index.row());
    // Without the empty check, a workspace with an empty id would look selected when nothing is.
    const bool selected = !m_selectedId.isEmpty() && workspace.id == m_selectedId;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return workspace.name;
    case Qt::ToolTipRole:
        // Slug "acme" with role "owner" reads "acme · owner"; without a role, just "acme".
        return workspace.role ? workspace.slug + QStringLiteral(" · ") + *workspace.role
                              : workspace.slug;
    case Qt::FontRole: {
        QFont font;
        font.setBold(selected);
        return font;
    }
    case Qt::DecorationRole:
        return selected ? m_selectedIcon : m_unselectedIcon;
    case Qt::AccessibleDescriptionRole:
        return selected ? QStringLiteral("Selected workspace") : QString();
    case IdRole:
        return workspace.id;
    case SlugRole:
        return workspace.slug;
    case MemberRoleRole:
        return workspace.role.value_or(QString());
    case SelectedRole:
        return selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkspaceListModel::roleNames() const
{
    // Starts from the base names so that the standard roles keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "workspaceId");
    names.insert(NameRole, "name");
    names.insert(SlugRole, "slug");
    names.insert(MemberRoleRole, "memberRole");
    names.insert(SelectedRole, "selected");
    return names;
}

void WorkspaceListModel::reload()
{
    beginResetModel();
    // Rows and selection change inside one reset, so views never see new rows with the old mark.
    m_rows = m_session.workspaces();
    m_selectedId = m_session.selected() ? m_session.selected()->id : QString();
    endResetModel();
}

void WorkspaceListModel::followSelection()
{
    const QString next = m_session.selected() ? m_session.selected()->id : QString();
    // Already up to date, for example after a reload that read the same selection.
    if (next == m_selectedId)
        return;
    // Looked up before the id is overwritten. Moving from row 0 to row 2 signals rows 0 and 2; an
    // id that is empty or not listed gives -1 and is skipped.
    const int before = rowOf(m_selectedId);
    m_selectedId = next;
    for (const int row : {before, rowOf(next)}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

int WorkspaceListModel::rowOf(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id)
            return row;
    }
    return -1;
}
