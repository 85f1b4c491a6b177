/*
 * Holds rows for a list view and replaces them with the least disturbance. setRows() ignores an
 * equal list, announces changed data when the ids match in order, and resets otherwise, which
 * makes views drop their selection.
 */
#include "collection_rows_model.h"

#include <algorithm>

void CollectionRowsModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter m_rows.
    const bool sameIds = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                      [](const Row &a, const Row &b) { return a.id == b.id; });
    if (!sameIds) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // Two empty lists are equal and returned above, so a last row exists here. Naming no roles
    // marks them all as changed.
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int CollectionRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CollectionRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.content.title;
    case Qt::AccessibleTextRole:
        return listRowSpokenText(row.content);
    case SubtitleRole:
        return row.content.subtitle ? QVariant(*row.content.subtitle) : QVariant();
    case TrailingRole:
        return row.content.trailing ? QVariant(*row.content.trailing) : QVariant();
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SubtitleRole, "subtitle");
    names.insert(TrailingRole, "trailing");
    names.insert(IdRole, "rowId");
    return names;
}
