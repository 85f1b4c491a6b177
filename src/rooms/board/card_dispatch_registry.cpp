/*
 * Remembers which agent each card was last dispatched to and decides what a board shows from that
 * memory. record stores an entry, prunes the table and signals, and dispatched reads it back; the
 * caller passes that entry to isStaleDispatch and shownAgent, which are pure functions of their
 * arguments. Two free functions find the scopes belonging to a room and the agents working in
 * them.
 */
#include "rooms/board/card_dispatch_registry.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/task_status.h"

#include <algorithm>

CardDispatchRegistry::CardDispatchRegistry(QObject *parent)
    : QObject(parent)
{ }

std::optional<CardDispatchRegistry::Dispatched>
CardDispatchRegistry::dispatched(const QString &taskID) const
{
    // The key is looked up as given, whereas record stores it trimmed, so callers should pass an
    // id without surrounding blanks.
    const auto found = m_byTask.constFind(taskID);
    return found == m_byTask.cend() ? std::nullopt : std::optional(*found);
}

void CardDispatchRegistry::record(const QString &taskID, const QString &agentID,
                                  const QDateTime &at)
{
    const QString card = taskID.trimmed();
    const QString agent = canonicalAgentID(agentID);
    if (card.isEmpty() || agent.isEmpty())
        return;
    // A second dispatch of the same card replaces both agent and time. Pruning comes before the
    // signal, so listeners see the table at its final size.
    m_byTask.insert(card, {agent, at});
    prune();
    Q_EMIT changed();
}

void CardDispatchRegistry::clear()
{
    if (m_byTask.isEmpty())
        return;
    m_byTask.clear();
    Q_EMIT changed();
}

void CardDispatchRegistry::prune()
{
    if (m_byTask.size() <= pruneAbove)
        return;
    QList<std::pair<QString, Dispatched>> entries;
    entries.reserve(m_byTask.size());
    for (auto it = m_byTask.cbegin(); it != m_byTask.cend(); ++it)
        entries.append({it.key(), it.value()});
    // Newest first, so the cut below drops the oldest dispatches. Entries with equal times have no
    // fixed order, and either may be dropped.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second.at > b.second.at; });
    // The minimum keeps resize from padding the list with empty entries.
    entries.resize(qMin<qsizetype>(entries.size(), pruneTo));
    QHash<QString, Dispatched> kept;
    for (const auto &[card, dispatched] : std::as_const(entries))
        kept.insert(card, dispatched);
    m_byTask = std::move(kept);
}

bool CardDispatchRegistry::isWaiting(const QString &status)
{
    const QString word = status.trimmed().toLower();
    return TallowinKit::taskStatusOf(word) == TallowinKit::TaskStatus::Ready
        || word == QLatin1String("pending");
}

bool CardDispatchRegistry::isStaleDispatch(const std::optional<Dispatched> &dispatched,
                                           const QString &status, const QDateTime &now)
{
    // The product is formed in 64 bits to avoid int overflow. A dispatch exactly staleSeconds old
    // already counts as stale, one dated after now does not, and a card that is no longer waiting
    // never does.
    return dispatched && dispatched->at.msecsTo(now) >= qint64(staleSeconds) * 1000
        && isWaiting(status);
}

std::optional<QString> CardDispatchRegistry::shownAgent(const std::optional<Dispatched> &dispatched,
                                                        const QString &status,
                                                        const std::optional<QString> &agentID,
                                                        const std::optional<QString> &assigneeID)
{
    const auto present
        = [](const std::optional<QString> &id) { return id && !id->trimmed().isEmpty(); };
    // An agent on the card itself wins whatever the status. Assignee and remembered dispatch count
    // only while the card waits, so a finished card without an agent shows none, even if it was
    // dispatched earlier.
    if (present(agentID))
        return agentID;
    if (!isWaiting(status))
        return std::nullopt;
    if (present(assigneeID))
        return assigneeID;
    if (dispatched)
        return dispatched->agentID;
    return std::nullopt;
}

QSet<QString> roomScopeIDs(const QString &roomID, const QHash<QString, QString> &parentByBoard)
{
    QSet<QString> scopes;
    if (roomID.isEmpty())
        return scopes;
    scopes.insert(roomID);
    // Only direct children are taken: with board A under room R and board B under A, the scopes of
    // R are R and A, not B.
    for (auto it = parentByBoard.cbegin(); it != parentByBoard.cend(); ++it) {
        if (!it.key().isEmpty() && it.value() == roomID)
            scopes.insert(it.key());
    }
    return scopes;
}

QStringList agentsWorking(const QSet<QString> &scopes, const QHash<QString, QString> &scopeByAgent)
{
    QSet<QString> agents;
    if (scopes.isEmpty())
        return {};
    for (auto it = scopeByAgent.cbegin(); it != scopeByAgent.cend(); ++it) {
        // Ids are made canonical before entering the set, so spellings with the same canonical
        // form yield one agent.
        if (!it.key().isEmpty() && !it.value().isEmpty() && scopes.contains(it.value()))
            agents.insert(canonicalAgentID(it.key()));
    }
    QStringList sorted(agents.cbegin(), agents.cend());
    // A set has no stable order; sorting gives equal input the same list each time.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
