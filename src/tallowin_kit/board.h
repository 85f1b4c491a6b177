#pragma once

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

// A room's lanes: four fixed ones, and "failed" shown only while it holds cards. Pure.
namespace BoardLane {

struct Lane
{
    QString key;
    QString title;
    QStringList statuses;
};

inline const QString failedKey = QStringLiteral("failed");
inline const QString failedTitle = QStringLiteral("Failed");

// ready "To Do", progress "In Progress", blocked "Blocked", done "Done".
const QList<Lane> &coreLanes();
QString title(const QString &laneKey);
// The lane of a status, lower-cased and trimmed of spaces and tabs.
std::optional<QString> laneKey(const QString &status);
QList<BoardLaneColumn> lanes(const QList<WorkPackageLinkDTO> &links);
// Every link to the task rebuilt with the new status and holder; the step is dropped.
QList<WorkPackageLinkDTO> applying(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID, const QString &status,
                                   const BoardOwner &owner);
QList<WorkPackageLinkDTO> dropping(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID);
QString emptyCopy(const QString &laneKey);
std::optional<QString> landingStatus(const QString &laneKey);

} // namespace BoardLane

// The task operations a lane move stands for.
enum class BoardVerb { Claim, Start, Block, Unblock, Complete, Release, Reopen };

QString rawValue(BoardVerb verb);
std::optional<BoardVerb> boardVerbFromRawValue(const QString &raw);

namespace BoardTransition {

// The verbs, in order, for a drag between lanes; none when the move is refused.
std::optional<QList<BoardVerb>> verbs(const QString &from, const QString &to);
bool canDrop(const QString &from, const QString &to);
bool needsAgent(const QString &from, const QString &to);

} // namespace BoardTransition

} // namespace TallowinKit
