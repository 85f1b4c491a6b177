/*
 * Builds the link list that a card move should leave behind: it copies the list, finds the links
 * that target the card and rebuilds their task state field by field.
 */
#include "rooms/board/room_board_verbs.h"

QList<WorkPackageLinkDTO> linksAfterMove(const QList<WorkPackageLinkDTO> &links,
                                         const QString &taskID, const QString &status,
                                         const BoardAgentChange &agent)
{
    QList<WorkPackageLinkDTO> moved = links;
    for (WorkPackageLinkDTO &link : moved) {
        if (link.target.id != taskID || !link.target.task)
            continue;
        const WPTaskState &old = *link.target.task;
        // Starting from a blank state means a field not copied below falls back to its default, so
        // a new field that must survive a move has to be added here.
        WPTaskState state;
        state.status = status;
        switch (agent.kind) {
        case BoardAgentChange::Kind::Keep:
            state.agentID = old.agentID;
            state.assigneeID = old.assigneeID;
            break;
        case BoardAgentChange::Kind::Clear:
            break;
        case BoardAgentChange::Kind::Set:
            state.agentID = agent.agentId;
            break;
        }
        state.blockerReason = old.blockerReason;
        state.reclaimCount = old.reclaimCount;
        state.dueDate = old.dueDate;
        state.updatedAt = old.updatedAt;
        state.ingestSource = old.ingestSource;
        link.target.task = state;
    }
    return moved;
}
