#pragma once

#include "tallowin_kit/task_status.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Counts of a board listing (the list-tasks reply); statuses are read in any letter case.
namespace BoardGranularity {

struct Stats
{
    int open = 0; // "ready"
    int active = 0; // "claimed" or "running"
    int blocked = 0; // "blocked"
    int done = 0; // "completed"
    int held = 0; // every card, whatever its status

    bool operator==(const Stats &) const = default;
};

std::optional<Stats> parseStats(const QString &json);
// The note appended to a dispatch that urges filing the missing cards (one live card or none)
// or merging small ones (eight or more waiting, none in progress); none otherwise.
std::optional<QString> readout(const std::optional<Stats> &stats,
                               const std::optional<QDateTime> &fetchedAt, const QDateTime &now,
                               bool isRoom);

} // namespace BoardGranularity

// A room's board as agents see it through their dispatch texts, and the room-id rules.
namespace BoardScope {

using TallowinKit::TaskStatus;

struct BoardItem
{
    QString title;
    TaskStatus status = TaskStatus::Unknown;

    bool operator==(const BoardItem &) const = default;
};

struct CacheEntry
{
    BoardGranularity::Stats stats;
    QSet<QString> taskIDs;
    bool truncated = false;
    QList<BoardItem> items;
    QDateTime fetchedAt;

    bool operator==(const CacheEntry &) const = default;
};

struct TaskIDs
{
    QSet<QString> ids;
    bool truncated = false; // the listing was as long as the limit: the board may hold more

    bool operator==(const TaskIDs &) const = default;
};

// The answer of the card-move guard.
class CardMoveVerdict
{
public:
    enum class Kind { Allow, Unverifiable, Refuse };

    static CardMoveVerdict allow() { return CardMoveVerdict(Kind::Allow); }
    static CardMoveVerdict unverifiable() { return CardMoveVerdict(Kind::Unverifiable); }
    static CardMoveVerdict refuse() { return CardMoveVerdict(Kind::Refuse); }

    Kind kind() const { return m_kind; }
    // Why the move is not made; none for allow.
    std::optional<QString> message() const;
    bool operator==(const CardMoveVerdict &) const = default;

private:
    explicit CardMoveVerdict(Kind kind)
        : m_kind(kind)
    { }
    Kind m_kind;
};

// The ids of every card, trimmed and not empty (never capped by the limit).
std::optional<TaskIDs> parseTaskIDs(const QString &json, int limit);
// The live cards (ready, claimed, running, blocked) in listing order, at most `limit`.
std::optional<QList<BoardItem>> parseItems(const QString &json, int limit);
// The live cards of the room a coordinator runs, grouped as To do, In progress and Blocked.
std::optional<QString> roomBoardText(const std::optional<QList<BoardItem>> &items,
                                     const std::optional<QString> &ownerName,
                                     std::optional<int> done, bool truncated, int limit);
QString doneLine(int done, bool truncated);
CardMoveVerdict guardCardMove(const QString &cardId, const std::optional<QString> &roomId,
                              const std::optional<QSet<QString>> &roomCardIds, bool truncated);

// The text trimmed of white space and line breaks when it is "obj_" and a UUID.
std::optional<QString> roomID(const std::optional<QString> &text);
std::optional<QString> firstRoomID(const std::optional<QString> &first,
                                   const std::optional<QString> &second);
std::optional<QString> lookupRoom(const QString &key, const QHash<QString, QString> &rooms,
                                  const QSet<QString> &known);
std::optional<QString> resolveRoom(const std::optional<QString> &scope,
                                   const std::optional<QString> &fallback,
                                   const QHash<QString, QString> &rooms,
                                   const QSet<QString> &known);
bool isOtherRoom(const std::optional<QString> &candidate, const std::optional<QString> &own);

} // namespace BoardScope
