#pragma once

#include "memory/collections/activity_feed.h"
#include "ui/kit/object_naming.h"

#include <QAbstractListModel>

class ActivityViewModel;

// The first 400 entries of the activity feed as list items; follows the model's entries.
class ActivityRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int rowCap = 400;

    enum Roles {
        // Qt::DisplayRole: the title, a fact named by its sentence; Qt::AccessibleTextRole:
        // "<title>, <time>".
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
    // The entry's title with these names: "<writer> created <object>" or "… updated …" (a
    // fact "<writer> noted: <its sentence>"),
    // "Linked <object> → <object>" (a deleted one as deleted), "<source> imported N items".
    static QString title(const ActivityEntry &entry, const ObjectNames &names);
    // Its second line: the object's kind, the link's kind, the source's status; none for none.
    static std::optional<QString> detail(const ActivityEntry &entry);

    // Where a fact's sentence takes its names; none known until set.
    ObjectNames &objectNames() { return m_names; }
    // The rooms the shown facts' sentences name.
    QStringList factRoomIds() const;
    // Redraws every title after a name became known.
    void renamed();

private:
    void follow();

    const ActivityViewModel &m_feed;
    QList<ActivityEntry> m_entries;
    int m_hidden = 0;
    ObjectNames m_names;
};
