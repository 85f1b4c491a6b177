#pragma once

#include "rooms/supervision/room_hot_potato.h"
#include "rooms/supervision/room_resume.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

// The three decisions that say whether a room's coordinator must be asked to move the board now,
// and about which cards. Pure: everything comes in the snapshot, and the caller remembers what
// was asked.
namespace RoomHotPotato {

inline constexpr qint64 cooldownSeconds = 30;
inline constexpr qint64 pickupReaskSeconds = 900;
inline constexpr qint64 blockedReviewReaskSeconds = 14400;
inline constexpr qint64 stallReaskSeconds = 180;
// More stall asks than this on the same cards and the watch gives up.
inline constexpr int stallAsksBeforeGivingUp = 2;

struct Snapshot
{
    QList<RoomBoardColumn> columns;
    QList<DiscussionAgent> cast;
    std::optional<QString> coordinatorID; // as configured: maybe blank, padded or a variant
    QSet<QString> workingAgentIDs; // canonical; never offered as free
    QSet<QString> observablyWorkingAgentIDs; // canonical; seen working right now
    QSet<QString> restingAgentIDs; // canonical; never offered as free
    bool boardLoaded = false;
    bool rosterKnown = false;
    bool boardHeld = false;
    std::optional<QDateTime> lastAskedAt; // of this same decision in this room
    QSet<QString> lastAskedCardIDs;
    int idleAsksOnSameCards = 0; // stall only
    bool coordinatorAnsweredLastAsk = false; // stall only
    std::optional<QDateTime> launchedAt;
    RoomResume::State resume = RoomResume::State::NotInterrupted;
    QString boardLabel;
    QDateTime now;
};

struct Ask
{
    QString coordinatorID; // canonical
    QStringList cardIDs; // in the selection's order
    QStringList freeAgentIDs; // pickup only, in cast order
    QString note;
    QString nudge;

    bool operator==(const Ask &) const = default;
};

// Why no ask is due; its raw value is the case name.
enum class Hold {
    BoardNotLoaded,
    RosterUnknown,
    NothingUnstarted,
    NoCoordinator,
    CoordinatorWorking,
    NobodyFree,
    Cooldown,
    SameCardsTooSoon,
    NothingStale,
    BoardHeld,
    BoardFinished,
    SomeoneWorking,
    ServerHosted,
    AwaitingResume,
    NotResumed,
    IdleExhausted,
    CoordinatorAnswered,
};

QString rawValue(Hold hold);
std::optional<Hold> holdFromRaw(const QString &raw);

// A hold or an ask.
using Outcome = std::variant<Hold, Ask>;

// While cards the last quit interrupted are among `cards`, the room's resume answer decides:
// awaiting it (unasked, pending), or notResumed (declined).
std::optional<Hold> resumeHold(const QList<Card> &cards, const Snapshot &snapshot);

// To Do cards wait while agents are free.
Outcome pickup(const Snapshot &snapshot);
// Blocked cards have not moved for two hours or more.
Outcome blockedReview(const Snapshot &snapshot);
// Cards are open, nobody is working and nothing moves.
Outcome boardStall(const Snapshot &snapshot);

} // namespace RoomHotPotato
