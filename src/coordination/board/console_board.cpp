/*
 * Turns task and event records into what a console shows, without keeping a clock or any state
 * beyond the event buffer. Seconds left on a claim's lease are the base: they decide the lease
 * status, which in turn gives the label and the urgency rank that orders the working sections. The
 * row actions depend on a card's status and on whether its claim is free or the viewer's. Callers
 * should pass one and the same time for a whole pass, so that sections, labels and expiry lists
 * agree.
 */
#include "coordination/board/console_board.h"

#include <QHash>

#include <algorithm>
#include <cmath>

void EventBuffer::ingest(const QList<CoordinationEvent> &page, qint64 nextCursor)
{
    for (const CoordinationEvent &event : page) {
        // Overlapping pages are harmless: a repeated id is skipped even if its content differs, so
        // the first copy read stays.
        if (seenIds.contains(event.id))
            continue;
        seenIds.insert(event.id);
        events.append(event);
    }
    // Pages may arrive in any order, so the whole list is sorted again. Being stable, it leaves
    // events of equal sequence in arrival order.
    std::stable_sort(
        events.begin(), events.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    // The last event is the newest only because of the sort above. With a newest event at 45 and
    // nextCursor 43 the cursor becomes 45; a late page with nextCursor 30 then leaves it at 45.
    const qint64 newest = events.isEmpty() ? nextCursor : std::max(nextCursor, events.last().seq);
    cursor = cursor ? std::max(*cursor, newest) : newest;
}

namespace {

bool isWorkingStatus(TaskStatus status)
{
    return status == TaskStatus::Claimed || status == TaskStatus::Running;
}

// Counts sorted by count, highest first; equal counts by id, so the list does not shuffle.
QList<std::pair<QString, int>> sortedCounts(const QHash<QString, int> &counts)
{
    QList<std::pair<QString, int>> out(counts.keyValueBegin(), counts.keyValueEnd());
    // Ids are unique hash keys, so no two entries tie and a plain sort gives one fixed order: b 2,
    // a 2, c 5 becomes c, a, b.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return out;
}

// Free (no claim, or a claim naming nobody) or held by the viewer, compared exactly.
bool isFreeOrMine(const CoordinationTask &task, const QString &viewer)
{
    // A working card whose claim names nobody therefore counts as the viewer's, whoever is
    // looking.
    const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
    return !claim || !claim->agentId || *claim->agentId == viewer;
}

} // namespace

namespace TaskGrouping {

const QList<TaskStatus> &sectionOrder()
{
    static const QList<TaskStatus> order {TaskStatus::Ready,     TaskStatus::Claimed,
                                          TaskStatus::Running,   TaskStatus::Blocked,
                                          TaskStatus::Completed, TaskStatus::Failed};
    return order;
}

QList<Section> group(const QList<CoordinationTask> &tasks, const QDateTime &now)
{
    QList<Section> sections;
    for (TaskStatus status : sectionOrder())
        sections.append(Section {status, {}});
    for (const CoordinationTask &task : tasks) {
        // The sections were appended in sectionOrder(), so an index there is also the index of the
        // section. A status outside the order gives -1 and the card is dropped.
        const qsizetype index = sectionOrder().indexOf(task.content.status);
        if (index >= 0)
            sections[index].tasks.append(task);
    }
    for (Section &section : sections) {
        if (!isWorkingStatus(section.status))
            continue;
        // Sorts by rank and not by seconds: cards with 900 s and 200 s left are both Ok and keep
        // their input order.
        std::stable_sort(section.tasks.begin(), section.tasks.end(),
                         [&now](const CoordinationTask &a, const CoordinationTask &b) {
                             return leaseUrgencyRank(leaseStatus(a, now))
                                 < leaseUrgencyRank(leaseStatus(b, now));
                         });
    }
    return sections;
}

std::optional<qint64> leaseSecondsLeft(const CoordinationTask &task, const QDateTime &now)
{
    const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
    if (!claim || !claim->leaseExpiresAt)
        return std::nullopt;
    // Rounding decides the borders: 60.4 s left gives 60, 60.5 s gives 61. A lease 400 ms past its
    // expiry still gives 0, while 500 ms past gives -1.
    const double seconds = double(now.msecsTo(*claim->leaseExpiresAt)) / 1000.0;
    return qint64(std::llround(seconds));
}

LeaseStatus leaseStatus(const CoordinationTask &task, const QDateTime &now)
{
    const std::optional<qint64> left = leaseSecondsLeft(task, now);
    if (!left)
        return {LeaseStatus::Kind::None, {}};
    const qint64 s = *left;
    // -90 is still Returning and -91 is Expired. Zero is not negative, so it falls through to
    // Critical and reads "0s left".
    if (s < 0)
        return {-s < 91 ? LeaseStatus::Kind::Returning : LeaseStatus::Kind::Expired, {}};
    if (s <= 60)
        return {LeaseStatus::Kind::Critical, leaseText(s)};
    if (s <= 120)
        return {LeaseStatus::Kind::Warning, leaseText(s)};
    return {LeaseStatus::Kind::Ok, leaseText(s)};
}

// Expects zero or more; leaseStatus handles negative values before calling it. 60 gives "1m left"
// and 90 gives "1m 30s left".
QString leaseText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s left").arg(seconds);
    if (seconds % 60 == 0)
        return QStringLiteral("%1m left").arg(seconds / 60);
    return QStringLiteral("%1m %2s left").arg(seconds / 60).arg(seconds % 60);
}

std::optional<QString> leaseLabel(const LeaseStatus &status, const CoordinationTask &task)
{
    switch (status.kind) {
    case LeaseStatus::Kind::Ok:
    case LeaseStatus::Kind::Warning:
        // Only a running card gets the suffix; a claimed one with the same lease shows the time
        // alone.
        return task.content.status == TaskStatus::Running
            ? status.text + QStringLiteral(" \u00b7 working")
            : status.text;
    case LeaseStatus::Kind::Critical:
        return QStringLiteral("\u26a0 ") + status.text;
    case LeaseStatus::Kind::Expired:
        return QStringLiteral("\u21ba Lease expired");
    case LeaseStatus::Kind::Returning:
        return QStringLiteral("\u21ba Returning to queue\u2026");
    case LeaseStatus::Kind::None:
        break;
    }
    return std::nullopt;
}

// Follows urgency, not the order of the enum, where Expired and Returning come last. Returning
// ranks above Expired although its expiry is more recent.
int leaseUrgencyRank(const LeaseStatus &status)
{
    switch (status.kind) {
    case LeaseStatus::Kind::Returning:
        return 0;
    case LeaseStatus::Kind::Expired:
        return 1;
    case LeaseStatus::Kind::Critical:
        return 2;
    case LeaseStatus::Kind::Warning:
        return 3;
    case LeaseStatus::Kind::Ok:
        return 4;
    case LeaseStatus::Kind::None:
        break;
    }
    return 5;
}

QList<std::pair<QString, int>> loadByAgent(const QList<CoordinationTask> &tasks)
{
    QHash<QString, int> counts;
    for (const CoordinationTask &task : tasks) {
        if (!isWorkingStatus(task.content.status))
            continue;
        const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
        // A missing key starts at zero, so the first card of an agent makes its count 1.
        if (claim && claim->agentId)
            ++counts[*claim->agentId];
    }
    return sortedCounts(counts);
}

QList<CoordinationTask> leasesExpiring(const QList<CoordinationTask> &tasks, const QDateTime &now,
                                       qint64 within)
{
    QList<std::pair<qint64, CoordinationTask>> kept;
    for (const CoordinationTask &task : tasks) {
        if (!isWorkingStatus(task.content.status))
            continue;
        const std::optional<qint64> left = leaseSecondsLeft(task, now);
        // Both ends are included: with `within` at 120, cards at 0 and 120 are kept, those at -1
        // and 121 are not. A negative `within` keeps nothing.
        if (left && *left >= 0 && *left <= within)
            kept.append({*left, task});
    }
    // The seconds were stored beside each card, so sorting does not read the claims again. Cards
    // with equal time stay in input order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CoordinationTask> out;
    for (const auto &entry : std::as_const(kept))
        out.append(entry.second);
    return out;
}

QList<std::pair<QString, int>> reclaimsByAgent(const QList<CoordinationEvent> &events)
{
    QHash<QString, int> counts;
    for (const CoordinationEvent &event : events) {
        if (event.type != QLatin1String("task.reclaimed")
            && event.type != QLatin1String("task.reclaim_exhausted"))
            continue;
        const std::optional<QString> owner
            = TallowinKit::stringMember(event.payload, QStringLiteral("prev_owner"));
        // An event without a former holder counts for nobody, so the totals can be lower than the
        // number of reclaim events.
        if (owner && !owner->isEmpty())
            ++counts[*owner];
    }
    return sortedCounts(counts);
}

} // namespace TaskGrouping

namespace TaskRowActions {

// fromRawValue searches this list, so a new kind has to be added here as well as in rawValue, or
// its text will not parse.
const QList<Kind> &allKinds()
{
    static const QList<Kind> kinds {Kind::Claim,   Kind::Start, Kind::Complete, Kind::Block,
                                    Kind::Release, Kind::Fail,  Kind::Unblock};
    return kinds;
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Claim:
        return QStringLiteral("claim");
    case Kind::Start:
        return QStringLiteral("start");
    case Kind::Complete:
        return QStringLiteral("complete");
    case Kind::Block:
        return QStringLiteral("block");
    case Kind::Release:
        return QStringLiteral("release");
    case Kind::Fail:
        return QStringLiteral("fail");
    case Kind::Unblock:
        break;
    }
    return QStringLiteral("unblock");
}

std::optional<Kind> fromRawValue(const QString &raw)
{
    for (Kind kind : allKinds())
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString label(Kind kind)
{
    QString text = rawValue(kind);
    // Writing to index 0 relies on rawValue giving a non-empty text for each kind.
    text[0] = text[0].toUpper();
    return text;
}

// The order of the checks matters. Claimed is also a working status, so testing for it first is
// what offers Start; after that only a running card can reach Complete.
std::optional<Kind> primary(const CoordinationTask &task, const QString &viewer)
{
    const TaskStatus status = task.content.status;
    const bool mine = isFreeOrMine(task, viewer);
    if (status == TaskStatus::Ready)
        return Kind::Claim;
    if (status == TaskStatus::Claimed && mine)
        return Kind::Start;
    // A blocked card without a blocker text gets no primary action, even for its holder.
    if (status == TaskStatus::Blocked && task.blockerText() && mine)
        return Kind::Unblock;
    if (isWorkingStatus(status) && mine)
        return Kind::Complete;
    return std::nullopt;
}

// A card claimed by the viewer has Start as primary and gets Complete, Block, Release, Fail here;
// once running, Complete is the primary and the rest remain. A ready card held by someone else
// still has Claim as primary but nothing here.
QList<Kind> secondary(const CoordinationTask &task, const QString &viewer)
{
    const TaskStatus status = task.content.status;
    const bool mine = isFreeOrMine(task, viewer);
    const bool working = isWorkingStatus(status) && mine;
    // Wider than working: a ready card that is free or the viewer's can be released too, but not
    // completed, blocked or failed.
    const bool releasable = (status == TaskStatus::Ready || isWorkingStatus(status)) && mine;
    const std::optional<Kind> first = primary(task, viewer);
    QList<Kind> out;
    if (working && first != Kind::Complete)
        out.append(Kind::Complete);
    if (working)
        out.append(Kind::Block);
    if (releasable)
        out.append(Kind::Release);
    if (working)
        out.append(Kind::Fail);
    if (first)
        out.removeAll(*first);
    return out;
}

} // namespace TaskRowActions
