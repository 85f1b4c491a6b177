#include "activity_rows_model.h"

#include "memory/collections/activity_view_model.h"

ActivityRowsModel::ActivityRowsModel(const ActivityViewModel &feed, QObject *parent)
    : QAbstractListModel(parent)
    , m_feed(feed)
{
    connect(&feed, &ActivityViewModel::entriesChanged, this, &ActivityRowsModel::follow);
    follow();
}

void ActivityRowsModel::follow()
{
    beginResetModel();
    m_entries = m_feed.entries().mid(0, rowCap);
    m_hidden = int(m_feed.entries().size() - m_entries.size());
    endResetModel();
}

int ActivityRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ActivityRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return title(entry, m_names);
    case Qt::AccessibleTextRole:
        return title(entry, m_names) + QStringLiteral(", ") + entry.timeLabel;
    case DetailRole:
        return entry.detail ? QVariant(*entry.detail) : QVariant();
    case TimeRole:
        return entry.timeLabel;
    case SymbolRole:
        return symbolName(entry.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> ActivityRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(DetailRole, "detail");
    names.insert(TimeRole, "time");
    names.insert(SymbolRole, "symbol");
    return names;
}

QString ActivityRowsModel::symbolName(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::ObjectCreated:
        return QStringLiteral("doc.badge.plus");
    case ActivityKind::ObjectUpdated:
        return QStringLiteral("pencil");
    case ActivityKind::RelationshipLinked:
        return QStringLiteral("link");
    case ActivityKind::SourceImport:
        break;
    }
    return QStringLiteral("tray.and.arrow.down");
}

QString ActivityRowsModel::title(const ActivityEntry &entry, const FactNames &names)
{
    return entry.fact ? entry.lead + FactReading::of(*entry.fact, names).title : entry.title;
}

QStringList ActivityRowsModel::factRoomIds() const
{
    QStringList rooms;
    for (const ActivityEntry &entry : m_entries) {
        if (entry.fact)
            rooms << FactReading::roomIds(*entry.fact);
    }
    return rooms;
}

void ActivityRowsModel::renamed()
{
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1),
                           {Qt::DisplayRole, Qt::AccessibleTextRole});
}
