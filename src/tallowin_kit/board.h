#pragma once

#include "board_lanes.h"
#include "work_package.h"

#include <QStringList>

#include <optional>

namespace TallowinKit {

// One task of a room as its board shows it.
struct BoardCard
{
    QString taskObjectID;
    QString title;
    QString status; // as the server sent it
    std::optional<QString> agentID;
    std::optional<QString> blockerReason;
    QString createdAt;
    std::optional<qint64> step;

    QString id() const { return taskObjectID; }
    friend bool operator==(const BoardCard &, const BoardCard &) = default;
};

// What a local move does with the card's holder.
struct BoardOwner
{
    enum class Kind { Set, Keep, Clear };
    Kind kind = Kind::Keep;
    QString agentID; // for Set

    static BoardOwner set(const QString &agentID) { return {Kind::Set, agentID}; }
    static BoardOwner keep() { return {Kind::Keep, {}}; }
    static BoardOwner clear() { return {Kind::Clear, {}}; }
    friend bool operator==(const BoardOwner &, const BoardOwner &) = default;
};

struct BoardLaneColumn
{
    QString key;
    QString title;
    QList<BoardCard> cards;

    QString id() const { return key; }
    friend bool operator==(const BoardLaneColumn &, const BoardLaneColumn &) = default;
};

// The board's columns of a room's links, and the local edits a move makes. Pure.
namespace BoardLane {

QList<BoardLaneColumn> lanes(const QList<WorkPackageLinkDTO> &links);
// Every link to the task rebuilt with the new status and holder; the step is dropped.
QList<WorkPackageLinkDTO> applying(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID, const QString &status,
                                   const BoardOwner &owner);
QList<WorkPackageLinkDTO> dropping(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID);

} // namespace BoardLane

} // namespace TallowinKit
