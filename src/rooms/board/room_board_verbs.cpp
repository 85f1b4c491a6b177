#include "rooms/board/room_board_verbs.h"

#include <array>

namespace {

constexpr std::array<RoomBoardVerb, 7> allVerbs {
    RoomBoardVerb::Claim,   RoomBoardVerb::Start,    RoomBoardVerb::Block, RoomBoardVerb::Unblock,
    RoomBoardVerb::Release, RoomBoardVerb::Complete, RoomBoardVerb::Reopen};

struct Move
{
    const char *from;
    const char *to;
    QList<RoomBoardVerb> verbs;
};

// The seven legal moves, built once and shared.
const QList<Move> &moveTable()
{
    static const QList<Move> table {
        {"ready", "progress", {RoomBoardVerb::Claim, RoomBoardVerb::Start}},
        {"progress", "ready", {RoomBoardVerb::Release}},
        {"progress", "blocked", {RoomBoardVerb::Block}},
        {"progress", "done", {RoomBoardVerb::Complete}},
        {"blocked", "ready", {RoomBoardVerb::Release}},
        {"blocked", "progress", {RoomBoardVerb::Unblock}},
        {"failed", "ready", {RoomBoardVerb::Reopen}}};
    return table;
}

} // namespace

QString roomBoardVerbRawValue(RoomBoardVerb verb)
{
    switch (verb) {
    case RoomBoardVerb::Claim:
        return QStringLiteral("claim");
    case RoomBoardVerb::Start:
        return QStringLiteral("start");
    case RoomBoardVerb::Block:
        return QStringLiteral("block");
    case RoomBoardVerb::Unblock:
        return QStringLiteral("unblock");
    case RoomBoardVerb::Release:
        return QStringLiteral("release");
    case RoomBoardVerb::Complete:
        return QStringLiteral("complete");
    case RoomBoardVerb::Reopen:
        break;
    }
    return QStringLiteral("reopen");
}

std::optional<RoomBoardVerb> roomBoardVerbFromRawValue(const QString &raw)
{
    for (RoomBoardVerb verb : allVerbs) {
        if (roomBoardVerbRawValue(verb) == raw)
            return verb;
    }
    return std::nullopt;
}

std::optional<QList<RoomBoardVerb>> RoomBoardVerbs::sequence(const QString &from, const QString &to)
{
    if (from == to || to == QLatin1String("failed") || from == QLatin1String("done"))
        return std::nullopt;
    for (const Move &move : moveTable()) {
        if (from == QLatin1String(move.from) && to == QLatin1String(move.to))
            return move.verbs;
    }
    return std::nullopt;
}

bool RoomBoardVerbs::needsClaim(const QString &from, const QString &to)
{
    const std::optional<QList<RoomBoardVerb>> verbs = sequence(from, to);
    return verbs && verbs->contains(RoomBoardVerb::Claim);
}

QList<WorkPackageLinkDTO> linksAfterMove(const QList<WorkPackageLinkDTO> &links,
                                         const QString &taskID, const QString &status,
                                         const BoardAgentChange &agent)
{
    QList<WorkPackageLinkDTO> moved = links;
    for (WorkPackageLinkDTO &link : moved) {
        if (link.target.id != taskID || !link.target.task)
            continue;
        const WPTaskState &old = *link.target.task;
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
