#pragma once

#include "wire_records.h"

#include <optional>

namespace TallowinKit {

// How a page of events was fetched.
enum class FeedDirection { Latest, Older, Forward };

// The cursor state of one feed.
struct FeedPagination
{
    qint64 cursor = 0;
    std::optional<qint64> oldestCursor;
    bool hasOlder = false;

    bool canLoadOlder() const { return oldestCursor.has_value() && hasOlder; }
    void apply(const EventListResult &page, FeedDirection direction);
    void noteTrim(qint64 oldestCursor, bool hasOlder);

    friend bool operator==(const FeedPagination &, const FeedPagination &) = default;
};

// What trimming the window removes.
struct FeedTrim
{
    QStringList droppedIDs;
    qint64 oldestSeq = 0;
    bool hasOlder = false;

    bool isEmpty() const { return droppedIDs.isEmpty(); }
    friend bool operator==(const FeedTrim &, const FeedTrim &) = default;
};

// The bounded window of a feed (oldest event first) and when it follows its tail.
namespace FeedWindow {

inline constexpr int liveCap = 50;
inline constexpr int deferredHardCap = 150;
inline constexpr int maxPagedRows = 200;
inline constexpr double tailSlack = 80.0;

int retainedCap(int pagedRows);
bool shouldTrim(qsizetype count, qsizetype cap, bool followingTail);
FeedTrim trim(const QList<CoordinationEvent> &events, qsizetype cap, qint64 oldestSeq,
              bool hasOlder);
FeedTrim trimNewest(const QList<CoordinationEvent> &events, qsizetype cap);
bool nextFollowingTail(bool previous, double contentMinY, double contentMaxY,
                       std::optional<double> previousContentMinY,
                       std::optional<double> viewportHeight);
bool shouldRepinTail(bool following, double contentMinY, double contentMaxY,
                     std::optional<double> previousContentMinY,
                     std::optional<double> previousContentMaxY,
                     std::optional<double> viewportHeight);

} // namespace FeedWindow

} // namespace TallowinKit
