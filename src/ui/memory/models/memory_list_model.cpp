/*
 * Flattens the memory home's content into one list of headers and rows and serves it to a view.
 * items() does the whole translation without touching the model, so setContent() can build the
 * next list and compare it with the shown one before it tells the view anything. The selection is
 * kept apart from the items, as an id, so it outlives a reset and may name an object the list does
 * not hold. data() and flags() only read what was stored.
 */
#include "memory_list_model.h"

#include "memory/memory_words.h"
#include "ui/kit/object_naming.h"
#include "ui/memory/memory_status_labels.h"

QList<MemoryListModel::Item> MemoryListModel::items(const MemoryHomeContent &content,
                                                    const ObjectNames &names)
{
    QList<Item> items;
    // The flag alone decides the heading: when it is set and there are no facts, the heading still
    // stands with nothing under it.
    if (content.showsFacts) {
        items.append({ItemKind::FactsHeader,
                      {},
                      factsHeading,
                      std::nullopt,
                      MemoryKind::Fact,
                      0,
                      std::nullopt,
                      factsHeading});
        for (const MemoryFactDTO &fact : content.facts) {
            FactReading reading = FactReading::of(fact, names);
            items.append({ItemKind::Fact, fact.objectId, std::move(reading.title),
                          std::move(reading.detail), MemoryKind::Fact, 0, std::nullopt,
                          std::move(reading.spoken)});
        }
    }
    for (const MemoryKindGroup &group : content.groups) {
        const QString label = memoryKindWord(group.kind);
        // A group labelled "Plan" with 3 objects is spoken as "Plan (3)", while the title stays
        // "Plan" and the count travels in its own field. arg() applies to the literal only, so a
        // percent sign in the label is left alone.
        items.append({ItemKind::GroupHeader,
                      {},
                      label,
                      std::nullopt,
                      group.kind,
                      int(group.objects.size()),
                      std::nullopt,
                      label + QStringLiteral(" (%1)").arg(group.objects.size())});
        for (const MemoryObjectDTO &object : group.objects) {
            // Read from the object itself, not taken from the group; Note stands in when
            // memoryKind() gives no kind.
            const MemoryKind kind = memoryKind(object.kind, object.type).value_or(MemoryKind::Note);
            // Who wrote it, when something says: a stored source, or the program's own kind.
            const bool said = object.source() || MemoryWords::isProgramType(object.type);
            // The spoken text starts empty because it is put together below from the finished
            // title, subtitle and trust.
            Item row {
                ItemKind::Object,
                object.id,
                ObjectNaming::title(object, names),
                said ? std::optional(QStringLiteral("from ") + ObjectNaming::source(object, names))
                     : std::nullopt,
                kind,
                0,
                trustLabel(object),
                {}};
            // Gives for example "Plan: Trip, from you", with the trust text as a last part when
            // there is one; absent parts leave no stray comma.
            QStringList spoken {memoryKindWord(kind) + QStringLiteral(": ") + row.title};
            if (row.subtitle)
                spoken << *row.subtitle;
            if (row.trust)
                spoken << row.trust->first;
            row.spoken = spoken.join(QStringLiteral(", "));
            items.append(std::move(row));
        }
    }
    return items;
}

void MemoryListModel::setContent(const MemoryHomeContent &content, const ObjectNames &names)
{
    QList<Item> next = items(content, names);
    // Compares every field, so a changed name or trust label counts as a change. Skipping an equal
    // list matters because a reset makes views drop their persistent indexes.
    if (next == m_items)
        return;
    beginResetModel();
    m_items = std::move(next);
    endResetModel();
}

void MemoryListModel::setSelectedId(const std::optional<QString> &id)
{
    if (id == m_selectedId)
        return;
    // The old id is kept for the loop, which redraws both the row that loses the selection and the
    // one that gains it. The new id is stored before the signals because data() reads it in answer
    // to them.
    const std::optional<QString> before = m_selectedId;
    m_selectedId = id;
    for (int row = 0; row < m_items.size(); ++row) {
        const QString &itemId = m_items.at(row).id;
        // Headers have empty ids and are passed over. The loop runs on after a match, since more
        // than one row may carry the same id.
        if (!itemId.isEmpty() && ((before && itemId == *before) || (id && itemId == *id)))
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
    }
}

int MemoryListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id)
            return row;
    }
    return -1;
}

int MemoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant MemoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::AccessibleTextRole:
        return item.spoken;
    case ItemKindRole:
        return int(item.kind);
    case IdRole:
        return item.id;
    case SubtitleRole:
        // An invalid QVariant tells the delegate there is no subtitle, which differs from an empty
        // one.
        return item.subtitle ? QVariant(*item.subtitle) : QVariant();
    case MemoryKindRole:
        return int(item.memoryKind);
    case CountRole:
        return item.count;
    case TrustTextRole:
        return item.trust ? QVariant(item.trust->first) : QVariant();
    case TrustStatusRole:
        return item.trust ? QVariant(int(item.trust->second)) : QVariant();
    case SelectedRole:
        return !item.id.isEmpty() && m_selectedId && item.id == *m_selectedId;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags MemoryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable in Qt's sense: the selection is the model's own and
    // reaches the view through SelectedRole.
    const ItemKind kind = m_items.at(index.row()).kind;
    // Headers are drawn, never picked.
    return kind == ItemKind::Fact || kind == ItemKind::Object ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
