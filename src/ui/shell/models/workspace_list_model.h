#pragma once

#include "api/api_envelope.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QList>

class WorkspaceSession;

// The signed-in user's workspaces in server order, marking the selected one. Follows the
// session's list and selection; the names come from the server and are shown as plain text.
class WorkspaceListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        IdRole = Qt::UserRole + 1, // QString: the workspace id
        NameRole, // QString: the name as the server sent it
        SlugRole, // QString
        MemberRoleRole, // QString: the user's role in the workspace ("owner", ...), may be empty
        SelectedRole, // bool: the session's selected workspace
    };
    Q_ENUM(Roles)

    explicit WorkspaceListModel(WorkspaceSession &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void reload();
    void followSelection();
    int rowOf(const QString &id) const;

    WorkspaceSession &m_session;
    QList<WorkspaceDTO> m_rows;
    QString m_selectedId;
    // Made once: a view asks for the decoration of every row on every repaint.
    QIcon m_selectedIcon;
    QIcon m_unselectedIcon;
};
