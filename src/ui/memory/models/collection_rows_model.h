#pragma once

#include "ui/kit/labels.h"

#include <QAbstractListModel>

// Rows with an id for the kit's row delegate (the collections list, a collection's members).
// Rows with the same ids in the same order update in place; any other change resets.
class CollectionRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        // Qt::DisplayRole: the title.
        SubtitleRole = TWListRowDelegate::SubtitleRole, // QString, absent for none
        TrailingRole = TWListRowDelegate::TrailingRole, // QString, absent for none
        IdRole, // QString: the collection's or object's id
    };

    struct Row
    {
        QString id;
        ListRowContent content;
        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};
