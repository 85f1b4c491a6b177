#include "rooms/supervision/room_hot_potato.h"

#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "tallowin_kit/text_rules.h"

#include <algorithm>

namespace RoomHotPotato {

QList<Free> freeAgents(const QList<RoomBoardColumn> &columns, const QList<DiscussionAgent> &cast,
                       const QSet<QString> &workingAgentIDs, const QSet<QString> &restingAgentIDs)
{
    QSet<QString> busy;
    const auto progress
        = std::find_if(columns.cbegin(), columns.cend(), [](const RoomBoardColumn &column) {
              return column.key == QLatin1String("progress");
          });
    if (progress != columns.cend()) {
        for (const RoomBoardTask &task : progress->tasks) {
            if (task.agentID)
                busy.insert(canonicalAgentID(*task.agentID));
        }
    }
    QList<Free> free;
    QSet<QString> taken;
    for (const DiscussionAgent &member : cast) {
        if (!member.kind || member.effectiveStatus != QLatin1String("online"))
            continue;
        const QString id = canonicalAgentID(member.agentId);
        if (busy.contains(id) || workingAgentIDs.contains(id) || restingAgentIDs.contains(id)
            || taken.contains(id))
            continue;
        taken.insert(id);
        free.append({id, member.displayName});
    }
    return free;
}

std::optional<std::pair<QString, QString>>
coordinatorSeat(const std::optional<QString> &coordinatorID, const QList<DiscussionAgent> &cast)
{
    const QString trimmed = coordinatorID ? coordinatorID->trimmed() : QString();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString id = canonicalAgentID(trimmed);
    for (const DiscussionAgent &member : cast) {
        if (canonicalAgentID(member.agentId) == id)
            return std::pair(id, member.displayName);
    }
    return std::nullopt;
}

QString clip(const QString &text, int limit)
{
    const QString flat = trimSpacesAndTabs(RoomBoardRules::oneLine(text));
    if (TallowinKit::TextRules::graphemeCount(flat) <= limit)
        return flat;
    return TallowinKit::TextRules::graphemePrefix(flat, qMax(limit - 1, 0)) + QStringLiteral("…");
}

} // namespace RoomHotPotato
