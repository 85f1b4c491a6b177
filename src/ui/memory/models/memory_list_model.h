#pragma once

#include "memory/memory_home.h"
#include "ui/kit/fact_reading.h"
#include "ui/kit/status_views.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

// The memory home's list as one flat list of headers and rows, for one delegate to paint: the
// facts section's label and fact rows (read as `FactReading` gives them), then each kind's header
// (its badge, label and count) and object rows. A row is selected when its id (a fact's object id)
// is the selection.
class MemoryListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class ItemKind { FactsHeader, Fact, GroupHeader, Object };

    // What one list item shows.
    struct Item
    {
        ItemKind kind = ItemKind::Object;
        QString id; // the object a tap selects or opens; empty for headers
        QString title; // "Facts the AI knows", the kind's label, the fact's line, the title
        std::optional<QString> subtitle; // a fact's second line; "from <source>"
        MemoryKind memoryKind = MemoryKind::Note;
        int count = 0; // a group's objects
        std::optional<std::pair<QString, TWStatus>> trust;
        QString spoken;

        bool operator==(const Item &) const = default;
    };

    enum Roles {
        ItemKindRole = Qt::UserRole + 1, // int(ItemKind)
        IdRole, // QString
        SubtitleRole, // QString, absent for none
        MemoryKindRole, // int(MemoryKind)
        CountRole, // int
        TrustTextRole, // QString, absent for none
        TrustStatusRole, // int(TWStatus), absent for none
        SelectedRole, // bool
    };

    static inline const QString factsHeading = QStringLiteral("Facts the AI knows");

    // The items of a content, in order; the spoken texts as the rows read them.
    static QList<Item> items(const MemoryHomeContent &content, const ObjectNames &names);

    using QAbstractListModel::QAbstractListModel;

    // Resets only when the items changed.
    void setContent(const MemoryHomeContent &content, const ObjectNames &names);
    // Redraws the rows whose selection changed.
    void setSelectedId(const std::optional<QString> &id);
    const QList<Item> &itemList() const { return m_items; }
    // The row of the first item with this id; -1 for none.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Item> m_items;
    std::optional<QString> m_selectedId;
};
