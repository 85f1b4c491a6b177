#pragma once

#include "ui/memory/models/objects_browser_rules.h"

#include <QAbstractListModel>

class ObjectsViewModel;

// The first 400 rows of an objects browser as list items, for the kit's row delegate. Follows
// the browser's rows: equal ids in equal order update in place, any other change resets.
class ObjectRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int rowCap = 400;

    enum Roles {
        // Qt::DisplayRole: the title.
        SubtitleRole = Qt::UserRole + 1, // QString: "<type label> · from <source>"
        TrailingRole, // QString: the time label
        IdRole, // QString: the object id
    };

    explicit ObjectRowsModel(const ObjectsViewModel &browser, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row showing the object, or -1.
    int rowOf(const QString &objectId) const;
    // How many of the browser's rows are past the cap.
    int hiddenCount() const { return m_hidden; }

    // "Plan · from manual".
    static QString subtitle(const ObjectRowModel &row);

private:
    void follow();

    const ObjectsViewModel &m_browser;
    QList<ObjectRowModel> m_rows;
    int m_hidden = 0;
};
