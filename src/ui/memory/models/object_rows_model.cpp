/*
 * Presents the start of the browser's rows as a Qt list model and keeps it in step with them. The
 * model holds its own copy, taken at construction and again on each rowsChanged, and follow()
 * compares old and new to choose between a reset, an in-place update and silence. Titles and
 * subtitles are not stored but composed on each read from the row and m_names, so whoever changes
 * the names must call renamed() afterwards for views to read them again.
 */
#include "object_rows_model.h"

#include "ui/kit/labels.h"
#include "ui/memory/models/objects_view_model.h"

// The delegate asks for these roles by its own numbers, so the build stops if the two enums drift
// apart.
static_assert(int(ObjectRowsModel::SubtitleRole) == int(TWListRowDelegate::SubtitleRole));
static_assert(int(ObjectRowsModel::TrailingRole) == int(TWListRowDelegate::TrailingRole));

ObjectRowsModel::ObjectRowsModel(const ObjectsViewModel &browser, QObject *parent)
    : QAbstractListModel(parent)
    , m_browser(browser)
{
    m_rows = browser.rows().mid(0, rowCap);
    // With 450 rows, 400 are shown and 50 hidden; with 120 the difference is -280 and is raised to
    // 0.
    m_hidden = int(qMax<qsizetype>(browser.rows().size() - rowCap, 0));
    connect(&browser, &ObjectsViewModel::rowsChanged, this, &ObjectRowsModel::follow);
}

int ObjectRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ObjectRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ObjectRowModel &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return title(row, m_names);
    case SubtitleRole:
        return subtitle(row, m_names);
    case TrailingRole:
        return row.timeLabel;
    case IdRole:
        return row.id;
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Double-tap to open. Single selection shows related context.");
    default:
        return {};
    }
}

QHash<int, QByteArray> ObjectRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SubtitleRole, "subtitle");
    names.insert(TrailingRole, "trailing");
    names.insert(IdRole, "objectId");
    return names;
}

int ObjectRowsModel::rowOf(const QString &objectId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == objectId)
            return int(i);
    }
    return -1;
}

QString ObjectRowsModel::subtitle(const ObjectRowModel &row, const ObjectNames &names)
{
    // The writer is looked up at each read, so a name learned later replaces row.source. An agent
    // name that is blank falls back to the source, and inner runs of spaces or line breaks become
    // one space.
    const std::optional<QString> agent = row.writer ? names.agentName(*row.writer) : std::nullopt;
    return row.typeLabel + QStringLiteral(" · from ")
        + (agent && !agent->trimmed().isEmpty() ? agent->simplified() : row.source);
}

QString ObjectRowsModel::title(const ObjectRowModel &row, const ObjectNames &names)
{
    // A fact is stored under a key such as "room-coordinator:<room>"; the person knows it by
    // what it says.
    return row.fact ? FactReading::of(*row.fact, names).title : row.title;
}

QStringList ObjectRowsModel::factRoomIds() const
{
    QStringList rooms;
    for (const ObjectRowModel &row : m_rows) {
        // Ids are gathered fact by fact, so a room named by two facts appears twice.
        if (row.fact)
            rooms << FactReading::roomIds(*row.fact);
    }
    return rooms;
}

void ObjectRowsModel::renamed()
{
    // The guard keeps an empty list from asking for row -1. The rows themselves are unchanged;
    // only the texts built from names are announced.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1),
                           {Qt::DisplayRole, Qt::AccessibleTextRole, SubtitleRole});
}

void ObjectRowsModel::follow()
{
    const QList<ObjectRowModel> rows = m_browser.rows().mid(0, rowCap);
    // Set before the signals below, so a slot that reads hiddenCount() during the update gets the
    // new number.
    m_hidden = int(qMax<qsizetype>(m_browser.rows().size() - rowCap, 0));
    // The sizes are compared first because std::equal reads as many elements from m_rows as rows
    // has. Ids a, b, c turning into a, c, b count as different and reset the model.
    const bool sameIds = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                      [](const ObjectRowModel &a, const ObjectRowModel &b) {
                          return a.id == b.id;
                      });
    if (!sameIds) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Reached for instance when only rows past the cap changed. Two empty lists also end here, so
    // the signal below has at least one row to name.
    if (rows == m_rows)
        return;
    m_rows = rows;
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}
