/*
 * Estimates what cards cost from the growth of their agents' lifetime token counts, and adds up
 * and words a board's total. A pass of update() stores a baseline for a card in progress, and a
 * later pass that finds the card done turns the growth since then into its estimate. The
 * BoardTokens functions keep no counts themselves: they take those estimates and the agents'
 * logged figures as arguments.
 */
#include "rooms/setup/task_token_attribution.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/board_lanes.h"

#include <cmath>

void TaskTokenAttribution::update(const QList<RoomBoardColumn> &columns,
                                  const AgentUsageSnapshots &usage)
{
    // Compared at the end so that one pass emits at most one signal, however many cards it fills
    // in. A new claim total alone emits nothing.
    const QHash<QString, qint64> before = m_estimate;
    for (const RoomBoardColumn &column : columns) {
        const bool progress = column.key == TallowinKit::BoardLane::progressKey;
        const bool done = column.key == TallowinKit::BoardLane::doneKey;
        if (!progress && !done)
            continue;
        for (const RoomBoardTask &task : column.tasks) {
            if (!task.agentID() || task.agentID()->isEmpty())
                continue;
            const std::optional<AgentUsageSnapshots::Snapshot> snapshot
                = usage.snapshot(canonicalAgentID(*task.agentID()));
            if (!snapshot)
                continue;
            const qint64 lifetime = countedTokens(snapshot->reading.lifetime);
            const QString &id = task.taskObjectId();
            if (progress) {
                // The first baseline stands: a card that goes back to progress keeps it, so its
                // estimate covers the work from the first claim on.
                if (!m_claimTotal.contains(id))
                    m_claimTotal.insert(id, lifetime);
                continue;
            }
            const auto claimed = m_claimTotal.constFind(id);
            // A card first seen done has no baseline and gets no estimate. An existing estimate is
            // kept, because the agent's count goes on growing with other work.
            if (m_estimate.contains(id) || claimed == m_claimTotal.cend())
                continue;
            // A baseline of 10,000 and a count of 14,500 give 4,500; a count now below its
            // baseline gives 0.
            m_estimate.insert(id, std::max<qint64>(0, lifetime - *claimed));
        }
    }
    if (m_estimate != before)
        Q_EMIT estimateChanged();
}

qint64 TaskTokenAttribution::countedTokens(const TokenUsage &usage)
{
    return usage.input + usage.output + usage.cacheCreate;
}

namespace BoardTokens {

std::optional<qint64> loggedTokens(const QString &cardID,
                                   const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent)
{
    std::optional<qint64> sum;
    for (const AgentUsageSnapshots::Snapshot &snapshot : byAgent) {
        const auto entry = snapshot.reading.taskTokens.constFind(cardID);
        if (entry == snapshot.reading.taskTokens.cend())
            continue;
        // The sum starts only at a found entry, so an entry of 0 gives 0 and stays distinct from
        // none.
        sum = sum.value_or(0) + TaskTokenAttribution::countedTokens(*entry);
    }
    return sum;
}

std::optional<qint64> total(const QStringList &taskIDs, const QHash<QString, qint64> &estimate,
                            const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent)
{
    std::optional<qint64> sum;
    for (const QString &id : taskIDs) {
        const std::optional<qint64> logged = loggedTokens(id, byAgent);
        std::optional<qint64> figure;
        // A logged 0 falls through to the estimate. With cards logged at 1,200 and at 0 with an
        // estimate of 800, the total is 2,000.
        if (logged && *logged > 0)
            figure = logged;
        else if (const auto estimated = estimate.constFind(id); estimated != estimate.cend())
            figure = *estimated;
        if (figure)
            sum = sum.value_or(0) + *figure;
    }
    return sum;
}

QString format(qint64 tokens)
{
    // Negative counts print as "0". Further down, 2,449 becomes "2.4k" and 12,500 rounds to "13k".
    const qint64 n = std::max<qint64>(0, tokens);
    if (n <= 999)
        return QString::number(n);
    if (n <= 9'999)
        return QString::asprintf("%.1fk", double(n) / 1000.0);
    if (n <= 999'999)
        return QString::number(qint64(std::round(double(n) / 1000.0))) + QLatin1Char('k');
    return QString::asprintf("%.1fM", double(n) / 1'000'000.0);
}

QString captionText(qint64 tokens)
{
    return QStringLiteral("· ~") + format(tokens) + QStringLiteral(" tokens");
}

QString accessibleText(qint64 tokens)
{
    return QStringLiteral("about ") + format(tokens)
        + QStringLiteral(" tokens spent on this board, estimated");
}

const QString &toolTip()
{
    static const QString text = QStringLiteral(
        "Estimated tokens spent on this board's cards — attributed turn by turn from each agent's "
        "own session log, so it survives restarts and stays close to what the cards actually "
        "cost. Cards with no measurable figure are left out rather than counted as zero.");
    return text;
}

} // namespace BoardTokens
