/*
 * Keeps sent messages by event id in one mutex-guarded hash, so that reading an entry, or reading
 * and removing it, is a single step for other threads.
 */
#include "hosted_send_ledger.h"

#include <QMutexLocker>

void HostedSendLedger::record(const QString &eventId, const std::optional<QString> &scopeId,
                              const QStringList &mentions, const QDateTime &at)
{
    QMutexLocker locker(&m_lock);
    QSet<QString> lowered;
    for (const QString &mention : mentions)
        lowered.insert(mention.toLower());
    m_sent.insert(eventId, HumanSend {at, scopeId, lowered});
    if (m_sent.size() <= capacity)
        return;
    // Only a 501st entry gets here, so one erase restores the limit. The hash has no time order,
    // hence the full scan; a new send older than the others is itself dropped.
    auto earliest = m_sent.begin();
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        if (it->at < earliest->at)
            earliest = it;
    }
    m_sent.erase(earliest);
}

std::optional<HumanSend> HostedSendLedger::lookup(const QString &eventId) const
{
    QMutexLocker locker(&m_lock);
    const auto found = m_sent.constFind(eventId);
    if (found == m_sent.cend())
        return std::nullopt;
    return *found;
}

std::optional<HumanSend> HostedSendLedger::take(const QString &eventId)
{
    QMutexLocker locker(&m_lock);
    const auto found = m_sent.find(eventId);
    if (found == m_sent.end())
        return std::nullopt;
    HumanSend send = *found;
    m_sent.erase(found);
    return send;
}

void HostedSendLedger::clear()
{
    QMutexLocker locker(&m_lock);
    m_sent.clear();
}
