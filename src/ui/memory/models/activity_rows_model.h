#pragma once

#include "memory/collections/activity_feed.h"

#include <QAbstractListModel>

class ActivityViewModel;

// The first 400 entries of the activity feed as list items; follows the model's entries.
class ActivityRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int rowCap = 400;

    enum Roles {
        // Qt::DisplayRole: the title; Qt::AccessibleTextRole: "<title>, <time>".
        DetailRole = Qt::UserRole + 1, // QString, absent for none
        TimeRole, // QString: the time label
        SymbolRole, // QString: the kind's symbol name
    };

    explicit ActivityRowsModel(const ActivityViewModel &feed, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ActivityEntry &entryAt(int row) const { return m_entries.at(row); }
    // How many entries are past the cap.
    int hiddenCount() const { return m_hidden; }

    // "doc.badge.plus", "pencil", "link", "tray.and.arrow.down".
    static QString symbolName(ActivityKind kind);

private:
    void follow();

    const ActivityViewModel &m_feed;
    QList<ActivityEntry> m_entries;
    int m_hidden = 0;
};
