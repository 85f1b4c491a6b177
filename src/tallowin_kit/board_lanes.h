#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace TallowinKit {

// A room's lanes: four fixed ones, and "failed" shown only while it holds cards. The one table
// of them that the rooms, the journal and the screens read. Pure.
namespace BoardLane {

// How a lane is tinted; the screens give each its colour.
enum class Tint { Neutral, Info, Warning, Success, Danger };

struct Lane
{
    QString key;
    QString title;
    // The task statuses whose cards the lane shows.
    QStringList statuses;
    // The caption of the lane without cards.
    QString emptyText;
    // The status a card moved into the lane gets.
    QString landingStatus;
    Tint tint = Tint::Neutral;
    // Whether the Journal's board summary lists the lane even without cards.
    bool listedWhenEmpty = false;
};

inline const QString readyKey = QStringLiteral("ready");
inline const QString progressKey = QStringLiteral("progress");
inline const QString blockedKey = QStringLiteral("blocked");
inline const QString doneKey = QStringLiteral("done");
inline const QString failedKey = QStringLiteral("failed");

// The core lanes, then "failed".
const QList<Lane> &all();
// ready "To Do", progress "In Progress", blocked "Blocked", done "Done".
const QList<Lane> &coreLanes();
// The "failed" lane ("Failed"), which follows the core lanes only while it has cards.
const Lane &failedLane();
// The lane of a key, compared exactly; none for any other key.
const Lane *find(const QString &laneKey);
// The lane's title; any other key as it is.
QString title(const QString &laneKey);
// The lane of a status, lower-cased and trimmed of spaces and tabs.
std::optional<QString> laneKey(const QString &status);
// The lane's caption without cards; "Empty" for any other key.
QString emptyCopy(const QString &laneKey);
std::optional<QString> landingStatus(const QString &laneKey);

} // namespace BoardLane

// The task operations a lane move stands for.
enum class BoardVerb { Claim, Start, Block, Unblock, Complete, Release, Reopen };

QString rawValue(BoardVerb verb);
std::optional<BoardVerb> boardVerbFromRawValue(const QString &raw);

namespace BoardTransition {

// The verbs, in order, for a drag between lane keys; none when the move is refused: the same
// lane, anything into "failed", anything out of "done", and every pair outside the seven legal
// moves. Keys are compared exactly.
std::optional<QList<BoardVerb>> verbs(const QString &from, const QString &to);
bool canDrop(const QString &from, const QString &to);
// Whether the move needs somebody to claim the card (ready to progress only).
bool needsAgent(const QString &from, const QString &to);

} // namespace BoardTransition

} // namespace TallowinKit
