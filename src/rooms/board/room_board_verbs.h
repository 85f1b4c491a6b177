#pragma once

#include "coordination/board/work_package_records.h"
#include "tallowin_kit/board_lanes.h"

#include <QList>
#include <QString>

// The move table is the kit's (`TallowinKit::BoardTransition`), keyed by its lane table.

// How a move's patch treats the card's agent.
struct BoardAgentChange
{
    enum class Kind { Keep, Clear, Set };
    Kind kind = Kind::Keep;
    QString agentId; // for Set

    static BoardAgentChange keep() { return {}; }
    static BoardAgentChange clear() { return {Kind::Clear, {}}; }
    static BoardAgentChange set(QString agentId) { return {Kind::Set, std::move(agentId)}; }
    bool operator==(const BoardAgentChange &) const = default;
};

// The links with every task state of the card replaced after a move: the new status, the agent
// kept, cleared or set (the assignee cleared but when kept), the reason, reclaims, due date,
// update time and ingest source copied, no step and not held. Other links are unchanged.
QList<WorkPackageLinkDTO> linksAfterMove(const QList<WorkPackageLinkDTO> &links,
                                         const QString &taskID, const QString &status,
                                         const BoardAgentChange &agent);
