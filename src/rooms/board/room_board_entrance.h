#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The placements (card id to lane key) the board view last saw for a board, from which it tells
// the cards that just arrived in a lane.
namespace RoomBoardEntrance {

struct Seen
{
    std::optional<QString> board; // the board (room) these placements belong to
    QHash<QString, QString> placements; // card id -> lane key

    bool operator==(const Seen &) const = default;
};

// A card the placements do not know, or knew in another lane.
inline bool isArrival(const QString &cardId, const QString &laneKey,
                      const QHash<QString, QString> &placements)
{
    const auto found = placements.constFind(cardId);
    return found == placements.cend() || *found != laneKey;
}

} // namespace RoomBoardEntrance
