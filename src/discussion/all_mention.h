#pragma once

#include "foundation/agent_id.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

// "@all" in a room with a seated team addresses its members: the seated ids followed by the
// mentions, without "all", without ids that canonicalise to nothing, one entry per canonical
// id (the first stays). Unchanged without seats or without "all", or when nothing would remain.
inline QStringList expandAllMention(const QStringList &mentions, const QStringList &seatedIds)
{
    const auto isAll = [](const QString &m) {
        return m.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
    };
    if (seatedIds.isEmpty() || std::none_of(mentions.cbegin(), mentions.cend(), isAll))
        return mentions;
    QStringList expanded;
    QSet<QString> taken;
    for (const QString &entry : seatedIds + mentions) {
        if (isAll(entry))
            continue;
        const QString canonical = canonicalAgentID(entry);
        if (canonical.isEmpty() || taken.contains(canonical))
            continue;
        taken.insert(canonical);
        expanded.append(entry);
    }
    return expanded.isEmpty() ? mentions : expanded;
}
