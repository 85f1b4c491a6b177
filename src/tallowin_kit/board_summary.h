#pragma once

#include "board.h"
#include "duration.h"

#include <QDateTime>
#include <QMap>

#include <optional>
#include <utility>

namespace TallowinKit {

// The one-line status chip of a room's board.
namespace BoardPulse {

enum class Phase { Hidden, Watching, Checking, Verdict };

struct State
{
    Phase phase = Phase::Hidden;
    QString title;
    QString subtitle;

    static State hidden() { return {}; }
    friend bool operator==(const State &, const State &) = default;
};

struct Verdict
{
    enum class Kind { WaitingOnYou, Moving, Stuck, AllDone };
    Kind kind = Kind::AllDone;
    // WaitingOnYou
    qint64 decisions = 0;
    qint64 approvals = 0;
    qint64 atYourMac = 0;
    qint64 needsHuman = 0;
    // Moving: cards moved; Stuck: cards open
    qint64 count = 0;

    static Verdict waitingOnYou(qint64 decisions, qint64 approvals, qint64 atYourMac,
                                qint64 needsHuman)
    {
        return {Kind::WaitingOnYou, decisions, approvals, atYourMac, needsHuman, 0};
    }
    static Verdict moving(qint64 moved) { return {Kind::Moving, 0, 0, 0, 0, moved}; }
    static Verdict stuck(qint64 open) { return {Kind::Stuck, 0, 0, 0, 0, open}; }
    static Verdict allDone() { return {}; }
    friend bool operator==(const Verdict &, const Verdict &) = default;
};

inline constexpr Milliseconds quietWindow = std::chrono::seconds(30);
inline constexpr Milliseconds checkInterval = std::chrono::seconds(30);
inline constexpr Milliseconds checkingDuration {1100};
inline constexpr Milliseconds verdictDuration = std::chrono::seconds(4);

State resting(qint64 openCards);
State checkingState();
Verdict verdict(qint64 moved, qint64 decisions, qint64 approvals, qint64 atYourMac, qint64 open,
                qint64 done);
State verdictState(const Verdict &verdict);
QString waitingSubtitle(qint64 decisions, qint64 approvals, qint64 atYourMac, qint64 needsHuman);
qint64 attentionCount(qint64 pendingApprovals, qint64 pendingDecisions, qint64 atYourMacNotices,
                      qint64 needsHuman);
bool armed(bool quiet, bool boardLoaded, qint64 openCards);
bool isQuiet(const std::optional<QDateTime> &lastActivityAt, const QDateTime &now,
             Milliseconds window);

} // namespace BoardPulse

// Cards per lane, and how two boards differ.
struct BoardRollup
{
    QMap<QString, qint64> counts; // only lanes that hold cards
    qint64 open = 0;
    qint64 done = 0;
    qint64 total = 0;

    static BoardRollup empty() { return {}; }
    // Every lane but done.
    static const QStringList &liveLaneKeys();
    static BoardRollup make(const QList<BoardLaneColumn> &columns);
    qint64 count(const QString &laneKey) const { return counts.value(laneKey, 0); }
    // Task object id -> lane key; a repeated id keeps its later lane.
    static QHash<QString, QString> cardLanes(const QList<BoardLaneColumn> &columns);
    // Cards that moved lane, appeared or disappeared.
    static qint64 moved(const QList<BoardLaneColumn> &from, const QList<BoardLaneColumn> &to);

    friend bool operator==(const BoardRollup &, const BoardRollup &) = default;
};

// Which workflow step a board is on.
namespace BoardSteps {

struct Card
{
    std::optional<qint64> step;
    bool done = false;
    friend bool operator==(const Card &, const Card &) = default;
};

struct Tallies
{
    QMap<qint64, qint64> open;
    QMap<qint64, qint64> done;
};

struct Progress
{
    qint64 current = 0;
    qint64 known = 0;
    friend bool operator==(const Progress &, const Progress &) = default;
};

// The explicit step when in 1...count, else a leading "step N" of the title when in range.
std::optional<qint64> step(const std::optional<qint64> &stamp, const QString &title, qint64 count);
Tallies tallies(const QList<Card> &cards, qint64 count);
std::optional<qint64> currentStep(qint64 count, const QMap<qint64, qint64> &open,
                                  const QMap<qint64, qint64> &done);
std::optional<qint64> position(const QList<BoardCard> &cards, qint64 count);
std::optional<QString> line(const QList<BoardCard> &cards, const std::optional<qint64> &count);
std::optional<Progress> position(const QList<BoardCard> &cards);
std::optional<QString> line(const QList<BoardCard> &cards);

} // namespace BoardSteps

} // namespace TallowinKit
