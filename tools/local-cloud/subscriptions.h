#pragma once

#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace LocalCloud {

// Committed cursors of named subscribers, per workspace. Reach it as state.area<Subscriptions>().
class Subscriptions
{
public:
    static inline const QString keptAs = QStringLiteral("subscriptions");
    void keep(KeptRows &rows) const
    {
        for (auto it = m_cursors.cbegin(); it != m_cursors.cend(); ++it)
            rows.put({QStringLiteral("cursor"), it.key().first, it.key().second},
                     {{QStringLiteral("cursor"), *it}});
    }
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        if (prefix.size() < 3) {
            KeptRows all;
            keep(all);
            for (const KeptRows::Row &row : all.rows()) {
                if (prefix.size() < 2 || row.segment(1) == prefix.value(1))
                    rows.put(row.key, row.object);
            }
            return;
        }
        if (const auto found = m_cursors.constFind({prefix[1], prefix[2]});
            found != m_cursors.cend())
            rows.put(prefix, {{QStringLiteral("cursor"), *found}});
    }
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows())
            m_cursors.insert({row.segment(1), row.segment(2)},
                             row.object.value(QStringLiteral("cursor")).toInteger());
    }
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept() { m_cursors.clear(); }

    // A new subscriber starts at the log's head (no replay after a fresh install); tests may
    // switch it to start at 0.
    bool startAtHead = true;

    std::optional<qint64> committed(const QString &workspaceId, const QString &subscriber) const;
    // Idempotent: an existing subscriber keeps its cursor. Returns the committed cursor.
    qint64 registerSubscriber(const QString &workspaceId, const QString &subscriber,
                              qint64 startCursor);
    // The cursor only moves forward; none for an unknown subscriber.
    std::optional<qint64> commit(const QString &workspaceId, const QString &subscriber,
                                 qint64 cursor);

private:
    ChangedRows m_changes;
    QHash<std::pair<QString, QString>, qint64> m_cursors;
};

} // namespace LocalCloud
