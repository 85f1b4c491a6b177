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

void IdempotentReplies::forgetExpired(const QString &workspaceId, const QDateTime &now)
{
    const auto list = m_kept.find(workspaceId);
    if (list == m_kept.end())
        return;
    const QDateTime oldest = now.addSecs(-keptSeconds);
    list->erase(std::remove_if(
                    list->begin(), list->end(),
                    [&oldest](const Kept &kept) { return !kept.at.isValid() || kept.at < oldest; }),
                list->end());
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
                               const QDateTime &now)
{
    QList<Kept> &list = m_kept[workspaceId];
    list.append({caller, key, digest(request), answer, now});
    while (list.size() > keptPerWorkspace)
        list.removeFirst();
}

} // namespace LocalCloud
