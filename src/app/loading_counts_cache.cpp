/*
 * Keeps the counts as one compact JSON object in the user defaults, keyed by workspace and then by
 * kind, and reads them back from there. Writing and reading share the same decoding and the same
 * kind names, and both hold a count to the cap. A second key remembers the workspace recorded
 * last, which answers a read that names none.
 */
#include "loading_counts_cache.h"

#include "foundation/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QString kindKey(LoadingCountsCache::Kind kind)
{
    return kind == LoadingCountsCache::Kind::Rooms ? QStringLiteral("rooms")
                                                   : QStringLiteral("participants");
}

// Undecodable data reads as an empty map.
QJsonObject storedCounts(const UserDefaults &defaults)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(defaults.value(LoadingCountsCache::countsKey).toByteArray());
    return document.isObject() ? document.object() : QJsonObject {};
}

} // namespace

void LoadingCountsCache::record(Kind kind, int count, const QString &workspaceId)
{
    // The whole object is read, changed in one place and written back, so the other workspaces and
    // the other kind keep their numbers: 40 rooms for "w1" beside 5 participants gives
    // {"w1":{"participants":5,"rooms":24}}.
    QJsonObject counts = storedCounts(m_defaults);
    if (!workspaceId.isEmpty() && count >= 0) {
        QJsonObject inner = counts.value(workspaceId).toObject();
        inner.insert(kindKey(kind), std::min(count, cap));
        counts.insert(workspaceId, inner);
    }
    m_defaults.setValue(countsKey, QJsonDocument(counts).toJson(QJsonDocument::Compact));
    m_defaults.setValue(lastWorkspaceKey, workspaceId);
}

std::optional<int> LoadingCountsCache::count(Kind kind,
                                             const std::optional<QString> &workspaceId) const
{
    QString workspace = workspaceId.value_or(QString());
    if (workspace.isEmpty()) {
        if (!m_defaults.contains(lastWorkspaceKey))
            return std::nullopt;
        workspace = m_defaults.stringValue(lastWorkspaceKey);
    }
    const QJsonValue value
        = storedCounts(m_defaults).value(workspace).toObject().value(kindKey(kind));
    // A missing workspace or kind passes through the chained lookups as an undefined value and
    // ends here, so it is told apart from a stored 0.
    if (!value.isDouble())
        return std::nullopt;
    return std::min(value.toInt(), cap);
}

QString LoadingCountsCache::taskID(const std::optional<QString> &workspaceId, bool loaded,
                                   int count)
{
    return workspaceId.value_or(QString()) + QLatin1Char('|')
        + (loaded ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|')
        + QString::number(count);
}
