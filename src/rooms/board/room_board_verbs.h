#pragma once

#include "coordination/board/work_package_records.h"

#include <QList>
#include <QString>

#include <optional>

// The task verbs that carry a card between lanes, in this order.
enum class RoomBoardVerb { Claim, Start, Block, Unblock, Release, Complete, Reopen };

// "claim", "start", ...: the verb's own name, lower case.
QString roomBoardVerbRawValue(RoomBoardVerb verb);
std::optional<RoomBoardVerb> roomBoardVerbFromRawValue(const QString &raw);

namespace RoomBoardVerbs {

// The verbs moving a card from one lane key to another, or none when the move is refused: the
// same lane, anything into "failed", anything out of "done", and every pair outside the seven
// legal moves. Keys are compared exactly. Returns one of seven shared lists.
std::optional<QList<RoomBoardVerb>> sequence(const QString &from, const QString &to);
// Whether the move needs somebody to claim the card (ready to progress only).
bool needsClaim(const QString &from, const QString &to);

} // namespace RoomBoardVerbs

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
