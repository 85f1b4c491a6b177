/*
 * Keeps a capped copy of the activity feed and words its entries for a list view. When the feed
 * reports a change, follow() copies the entries again under a model reset, and data() answers from
 * that copy. Titles are built on request with m_names, so a newly learned name needs a renamed()
 * call but no reload. The feed is held by reference and has to outlive the model's use of it.
 */
#include "activity_rows_model.h"

#include "memory/collections/activity_view_model.h"
#include "memory/memory_words.h"

ActivityRowsModel::ActivityRowsModel(const ActivityViewModel &feed, QObject *parent)
    : QAbstractListModel(parent)
    , m_feed(feed)
{
    connect(&feed, &ActivityViewModel::entriesChanged, this, &ActivityRowsModel::follow);
    // The signal reports later changes only, so the entries already in the feed are taken here.
    follow();
}

void ActivityRowsModel::follow()
{
    beginResetModel();
    // With 450 entries this keeps 400 and sets m_hidden to 50; with 400 or fewer it is 0. The
    // count changes inside the reset, so whoever reads it on modelReset finds it in step with the
    // rows.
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
    // Rejects indexes that are invalid, out of range or from another model, so at() below gets an
    // existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return title(entry, m_names);
    case Qt::AccessibleTextRole:
        return title(entry, m_names) + QStringLiteral(", ") + entry.timeLabel;
    case DetailRole: {
        const std::optional<QString> line = detail(entry);
        // A missing detail becomes an invalid QVariant, which a delegate can tell from an empty
        // string.
        return line ? QVariant(*line) : QVariant();
    }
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
    // Leaves the switch for the shared return below, which a kind with no case of its own would
    // reach too.
    case ActivityKind::SourceImport:
        break;
    }
    return QStringLiteral("tray.and.arrow.down");
}

namespace {

QString headOfSentence(QString name)
{
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

} // namespace

QString ActivityRowsModel::title(const ActivityEntry &entry, const ObjectNames &names)
{
    // The first part present decides the wording, in the order object, relationship, source;
    // detail() checks them in the same order, so both lines describe the same thing. An object
    // entry of a kind other than ObjectCreated reads as updated.
    if (entry.object) {
        // A fact reads as a sentence of its own: the writer noted it.
        const bool created = entry.kind == ActivityKind::ObjectCreated;
        const bool fact = MemoryFactDTO::ofObject(*entry.object).has_value();
        const QString verb = fact
            ? (created ? QStringLiteral(" noted: ") : QStringLiteral(" updated: "))
            : (created ? QStringLiteral(" created ") : QStringLiteral(" updated "));
        return headOfSentence(ObjectNaming::source(*entry.object, names)) + verb
            + ObjectNaming::title(*entry.object, names);
    }
    if (entry.relationship)
        return QStringLiteral("Linked ")
            + ObjectNaming::endTitle(entry.relationship->sourceTitle, names)
            + QStringLiteral(" \u2192 ")
            + ObjectNaming::endTitle(entry.relationship->targetTitle, names);
    if (entry.source) {
        // Only a count of 1 drops the plural: "imported 1 item", but "imported 0 items".
        const qint64 count = entry.source->itemsCount24h;
        return headOfSentence(ObjectNaming::source(entry.source->provider, names))
            + QStringLiteral(" imported %1 item").arg(count)
            + (count == 1 ? QString() : QStringLiteral("s"));
    }
    return {};
}

std::optional<QString> ActivityRowsModel::detail(const ActivityEntry &entry)
{
    if (entry.object)
        return MemoryWords::kind(entry.object->type, entry.object->kind);
    if (entry.relationship)
        return MemoryWords::linkLabel(entry.relationship->type);
    if (entry.source)
        return MemoryWords::sourceStatus(entry.source->status);
    return std::nullopt;
}

QStringList ActivityRowsModel::factRoomIds() const
{
    QStringList rooms;
    for (const ActivityEntry &entry : m_entries) {
        // Entries that are not facts add nothing. A room named by several facts appears several
        // times, and entries past the cap are not looked at.
        if (const std::optional<MemoryFactDTO> fact
            = entry.object ? MemoryFactDTO::ofObject(*entry.object) : std::nullopt)
            rooms << FactReading::roomIds(*fact);
    }
    return rooms;
}

void ActivityRowsModel::renamed()
{
    // An empty list has no last row to name: the end index would be row -1. Only the two title
    // roles are announced, since the other roles do not use names.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1),
                           {Qt::DisplayRole, Qt::AccessibleTextRole});
}
