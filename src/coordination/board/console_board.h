#pragma once

#include "coordination/board/coordination_records.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The console's values: the event stream without duplicates, the board grouped by status and
// lease urgency, and the actions a card offers. Pure: the caller passes the current time.

// Events of every page read so far, in ascending sequence order, and where the next page starts.
struct EventBuffer
{
    QList<CoordinationEvent> events;
    std::optional<qint64> cursor; // absent until the first page
    QSet<QString> seenIds;

    // Keeps the first event of each id, re-sorts by sequence, and moves the cursor forward to
    // the larger of `nextCursor` and the newest sequence; it never moves back.
    void ingest(const QList<CoordinationEvent> &page, qint64 nextCursor);
    bool operator==(const EventBuffer &) const = default;
};

// How much of a card's lease is left.
struct LeaseStatus
{
    enum class Kind {
        Ok, // 121 s or more
        Warning, // 61 to 120 s
        Critical, // 0 to 60 s
        None, // no claim, or a claim without expiry
        Expired, // 91 s or more past expiry
        Returning, // less than 91 s past expiry
    };
    Kind kind = Kind::None;
    QString text; // the remaining-time text of Ok, Warning and Critical

    bool operator==(const LeaseStatus &) const = default;
};

namespace TaskGrouping {

struct Section
{
    TaskStatus status = TaskStatus::Ready;
    QList<CoordinationTask> tasks;

    bool operator==(const Section &) const = default;
};

// Ready, claimed, running, blocked, completed, failed: cancelled and unknown cards have none.
const QList<TaskStatus> &sectionOrder();

// The six sections in order, empty ones included; claimed and running sorted (stably) by
// lease urgency, the others in input order.
QList<Section> group(const QList<CoordinationTask> &tasks, const QDateTime &now);

// Whole seconds to the lease's expiry, rounded half away from zero; none without an expiry.
std::optional<qint64> leaseSecondsLeft(const CoordinationTask &task, const QDateTime &now);
LeaseStatus leaseStatus(const CoordinationTask &task, const QDateTime &now);
// "45s left", "2m left", "1m 30s left".
QString leaseText(qint64 seconds);
// The card's lease line; none for a card without a lease.
std::optional<QString> leaseLabel(const LeaseStatus &status, const CoordinationTask &task);
// Returning 0 ... none 5: lower sorts first.
int leaseUrgencyRank(const LeaseStatus &status);

// Claimed and running cards per holding agent id (ids as they stand), highest count first.
QList<std::pair<QString, int>> loadByAgent(const QList<CoordinationTask> &tasks);
// Claimed and running cards with 0 to `within` seconds left, soonest first.
QList<CoordinationTask> leasesExpiring(const QList<CoordinationTask> &tasks, const QDateTime &now,
                                       qint64 within);
// Reclaim events ("task.reclaimed", "task.reclaim_exhausted", exactly) per former holder,
// highest count first.
QList<std::pair<QString, int>> reclaimsByAgent(const QList<CoordinationEvent> &events);

} // namespace TaskGrouping

namespace TaskRowActions {

enum class Kind { Claim, Start, Complete, Block, Release, Fail, Unblock };

const QList<Kind> &allKinds();
// "claim", "start", ...
QString rawValue(Kind kind);
// Exactly the seven raw values, case-sensitive.
std::optional<Kind> fromRawValue(const QString &raw);
// "Claim", "Start", ...
QString label(Kind kind);

// What a card offers a viewer: claim on any ready card, the rest only on cards that are free or
// the viewer's own.
std::optional<Kind> primary(const CoordinationTask &task, const QString &viewer);
QList<Kind> secondary(const CoordinationTask &task, const QString &viewer);

} // namespace TaskRowActions
