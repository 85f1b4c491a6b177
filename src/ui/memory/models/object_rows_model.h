#pragma once

#include "ui/kit/fact_reading.h"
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
        // Qt::DisplayRole: the title; a fact's as the memory home reads it.
        SubtitleRole = Qt::UserRole + 1, // QString: "<kind> · from <who wrote it>"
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

    // "Plan · from you", an agent named as the roster names it.
    static QString subtitle(const ObjectRowModel &row, const ObjectNames &names);
    // The row's title: a fact's sentence with these names, else the object's display title.
    static QString title(const ObjectRowModel &row, const ObjectNames &names);

    // Where a fact's sentence takes its names; none known until set.
    ObjectNames &objectNames() { return m_names; }
    // The rooms the shown facts' sentences name.
    QStringList factRoomIds() const;
    // Redraws every title after a name became known.
    void renamed();

private:
    void follow();

    const ObjectsViewModel &m_browser;
    QList<ObjectRowModel> m_rows;
    int m_hidden = 0;
    ObjectNames m_names;
};
