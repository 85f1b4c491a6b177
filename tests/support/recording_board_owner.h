/*
 * Stands in for the owner a board calls back to, turning requests into lists a test can compare.
 * `offers` answers from `offered`, while the request methods append without consulting it, so a
 * request for an action taken out of the set is still recorded. Order is kept within a list, not
 * between two lists.
 */
#pragma once

#include "rooms/ports/room_board_owner.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace TestSupport {

// A room board's owner as the tests read it: offers every action unless told otherwise and
// records each request, in order.
struct RecordingBoardOwner final : RoomBoardOwner
{
    struct Move
    {
        QString id, from, to;
        std::optional<QString> agent;
        // Lets a test compare `moves` with an expected list in one check, agent included.
        bool operator==(const Move &) const = default;
    };

    QSet<Action> offered {Action::Select, Action::Delete,   Action::Move,
                          Action::Add,    Action::OpenFile, Action::FileDefect};
    QList<Move> moves;
    QStringList deleted;
    QStringList added;
    QStringList selected;
    QStringList opened;
    QStringList defects;

    bool offers(Action action) const override { return offered.contains(action); }
    void selectTask(const QString &id, const QString &) override { selected << id; }
    void deleteTask(const QString &id, const QString &) override { deleted << id; }
    void moveTask(const QString &id, const QString &from, const QString &to,
                  const std::optional<QString> &agentID) override
    {
        moves.append({id, from, to, agentID});
    }
    void addTask(const QString &title) override { added << title; }
    void openFile(const QString &fileObjectID) override { opened << fileObjectID; }
    // Keeps the card's task object id, not the card itself.
    void fileDefect(const RoomBoardTask &card) override { defects << card.taskObjectId(); }
};

} // namespace TestSupport
