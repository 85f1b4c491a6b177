#include "idempotent_replies.h"

#include <QCryptographicHash>

#include <algorithm>

namespace LocalCloud {

namespace {

QString digest(const QByteArray &request)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex());
}

} // namespace

QJsonObject IdempotentReplies::rowOf(const Kept &kept)
{
    return {{QStringLiteral("request"), kept.request},
            {QStringLiteral("status"), kept.answer.status},
            {QStringLiteral("body"), QString::fromUtf8(kept.answer.body)},
            {QStringLiteral("content_type"), QString::fromUtf8(kept.answer.contentType)},
            {QStringLiteral("at"), keptTime(kept.at)}};
}

void IdempotentReplies::keep(KeptRows &rows) const
{
    keepUnder({QStringLiteral("reply")}, rows);
}

void IdempotentReplies::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (prefix.value(0) != QLatin1String("reply"))
        return;
    for (auto list = m_kept.cbegin(); list != m_kept.cend(); ++list) {
        if (prefix.size() > 1 && prefix[1] != list.key())
            continue;
        for (const Kept &kept : *list) {
            if (!kept.acrossRuns || (prefix.size() > 2 && prefix[2] != kept.caller)
                || (prefix.size() > 3 && prefix[3] != kept.key))
                continue;
            rows.append(keyOf(list.key(), kept), rowOf(kept));
        }
    }
}

void IdempotentReplies::forgetKept()
{
    const QHash<QStringList, ChangedRows::Change> &unsaved = m_changes.changes();
    for (auto list = m_kept.begin(); list != m_kept.end();) {
        list->removeIf([&](const Kept &kept) {
            return kept.acrossRuns || unsaved.contains(keyOf(list.key(), kept));
        });
        list = list->isEmpty() ? m_kept.erase(list) : std::next(list);
    }
}

void IdempotentReplies::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("reply"))
            continue;
        const QJsonObject &value = row.object;
        Kept kept {row.segment(2),
                   row.segment(3),
                   value.value(QStringLiteral("request")).toString(),
                   {int(value.value(QStringLiteral("status")).toInteger()),
                    value.value(QStringLiteral("body")).toString().toUtf8(),
                    value.value(QStringLiteral("content_type")).toString().toUtf8()},
                   restoredTime(value.value(QStringLiteral("at"))),
                   true,
                   true};
        m_kept[row.segment(1)].append(kept);
    }
}

void IdempotentReplies::forgetExpired(const QString &workspaceId, const QDateTime &now)
{
    const auto list = m_kept.find(workspaceId);
    if (list == m_kept.end())
        return;
    const QDateTime oldest = now.addSecs(-keptSeconds);
    const QDateTime recent = now.addSecs(-keptAcrossRunsSeconds);
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](const Kept &kept) {
                                   // One of an earlier run is kept only while it is recent.
                                   const bool gone = !kept.at.isValid() || kept.at < oldest
                                       || (kept.restored && kept.at < recent);
                                   if (gone && kept.acrossRuns)
                                       m_changes.touch(keyOf(workspaceId, kept));
                                   return gone;
                               }),
                list->end());
    for (Kept &kept : *list) {
        if (kept.at < recent && kept.acrossRuns) {
            kept.acrossRuns = false;
            m_changes.touch(keyOf(workspaceId, kept));
        }
    }
    if (list->isEmpty())
        m_kept.erase(list);
}

std::optional<IdempotentReplies::Earlier>
IdempotentReplies::earlier(const QString &workspaceId, const QString &caller, const QString &key,
                           const QByteArray &request, const QDateTime &now)
{
    forgetExpired(workspaceId, now);
    for (const Kept &kept : m_kept.value(workspaceId)) {
        if (kept.caller == caller && kept.key == key)
            return Earlier {kept.request == digest(request), kept.answer};
    }
    return std::nullopt;
}

void IdempotentReplies::record(const QString &workspaceId, const QString &caller,
                               const QString &key, const QByteArray &request, const Answer &answer,
                               const QDateTime &now, bool acrossRuns)
{
    QList<Kept> &list = m_kept[workspaceId];
    list.append({caller, key, digest(request), answer, now, acrossRuns, false});
    m_changes.appended(keyOf(workspaceId, list.last()));
    while (list.size() > keptPerWorkspace) {
        m_changes.touch(keyOf(workspaceId, list.first()));
        list.removeFirst();
    }
}

} // namespace LocalCloud
