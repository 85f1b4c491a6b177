/*
 * Builds a room's board columns from its work package links and makes the edited link lists for a
 * local move or removal. The links are the only source: applying() and dropping() return new lists
 * and leave their input alone, and lanes() has to be run again on the result to get the new
 * columns. Which lane a status belongs to is decided by laneKey().
 */
#include "board.h"

#include "text_rules.h"

#include <QHash>

#include <algorithm>

namespace TallowinKit {

namespace BoardLane {

QList<BoardLaneColumn> lanes(const QList<WorkPackageLinkDTO> &links)
{
    QHash<QString, QList<BoardCard>> filed;
    for (const WorkPackageLinkDTO &link : links) {
        if (!link.target.task)
            continue;
        const WPTaskState &task = *link.target.task;
        const auto key = laneKey(task.status);
        // A status that no lane lists leaves the task off the board altogether.
        if (!key)
            continue;
        filed[*key].append(BoardCard {link.target.id, link.target.title, task.status, task.agentID,
                                      task.blockerReason, link.created_at, task.step});
    }
    // Newest first; a stable sort keeps equal times in input order.
    for (auto &cards : filed) {
        std::stable_sort(cards.begin(), cards.end(), [](const BoardCard &a, const BoardCard &b) {
            // These are strings, so the order follows time only while the timestamps share one
            // format and offset.
            return a.createdAt > b.createdAt;
        });
    }
    QList<BoardLaneColumn> columns;
    for (const Lane &lane : coreLanes())
        columns.append({lane.key, lane.title, filed.value(lane.key)});
    // The failed lane is not among the core lanes and is added last, only when it has cards.
    if (!filed.value(failedKey).isEmpty())
        columns.append({failedKey, failedLane().title, filed.value(failedKey)});
    return columns;
}

QList<WorkPackageLinkDTO> applying(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID, const QString &status,
                                   const BoardOwner &owner)
{
    QList<WorkPackageLinkDTO> result;
    result.reserve(links.size());
    for (const WorkPackageLinkDTO &link : links) {
        if (link.target.id != targetObjectID || !link.target.task) {
            result.append(link);
            continue;
        }
        const WPTaskState &previous = *link.target.task;
        // Starts from an empty state, so a member that is not copied below is reset. A field added
        // to WPTaskState that should survive a move needs its own line here.
        WPTaskState next;
        next.status = status;
        switch (owner.kind) {
        case BoardOwner::Kind::Set:
            next.agentID = owner.agentID;
            break;
        case BoardOwner::Kind::Keep:
            next.agentID = previous.agentID;
            break;
        case BoardOwner::Kind::Clear:
            break;
        }
        // Moving to ready drops the blocker reason; a move to any other status carries it along.
        if (taskStatusOf(status) != TaskStatus::Ready)
            next.blockerReason = previous.blockerReason;
        next.reclaimCount = previous.reclaimCount;
        next.dueDate = previous.dueDate;
        WorkPackageLinkDTO rebuilt = link;
        rebuilt.target.task = next;
        result.append(rebuilt);
    }
    return result;
}

QList<WorkPackageLinkDTO> dropping(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID)
{
    QList<WorkPackageLinkDTO> result;
    for (const WorkPackageLinkDTO &link : links) {
        // Removes every link to the object, whether or not it has a task.
        if (link.target.id != targetObjectID)
            result.append(link);
    }
    return result;
}

} // namespace BoardLane

} // namespace TallowinKit
