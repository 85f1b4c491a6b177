/*
 * Compares the done lane with the set remembered from the last look and turns fresh cards into a
 * short list of completions; the returned tracking has to go into the next look.
 */
#include "rooms/board/room_completions.h"

#include "discussion/discussion_agent.h"

namespace RoomCompletions {

Look look(const Tracking &tracking, const QString &scopeID, const QList<RoomBoardColumn> &columns,
          const QList<DiscussionAgent> &roster)
{
    Look result {tracking, {}};
    if (result.tracking.scopeID != scopeID) {
        result.tracking.scopeID = scopeID;
        result.tracking.seenDoneIDs.reset();
    }
    const QSet<QString> done = doneTaskIDs(columns);
    const QSet<QString> fresh = newlyAddedIDs(result.tracking.seenDoneIDs, done);
    // Replaced rather than merged, and before the early return, so a card that leaves done is
    // forgotten and a first look still stores its set.
    result.tracking.seenDoneIDs = done;
    if (fresh.isEmpty())
        return result;
    QList<RoomBoardTask> tasks;
    for (const RoomBoardTask &task : flattenBoardTasks(columns)) {
        if (fresh.contains(task.taskObjectId()))
            tasks.append(task);
    }
    result.completions = recentCompletions(tasks, roster, limit);
    return result;
}

QList<RoomTaskCompletion> merged(const QList<RoomTaskCompletion> &added,
                                 const QList<RoomTaskCompletion> &shown)
{
    QList<RoomTaskCompletion> list = added + shown;
    if (list.size() > limit)
        list.resize(limit);
    return list;
}

} // namespace RoomCompletions
