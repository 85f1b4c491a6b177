#include "rooms/board/room_board_lanes.h"

#include "discussion/discussion_agent.h"
#include "foundation/text_trimming.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/board_lanes.h"

#include <algorithm>
#include <numeric>

namespace {

// A "produced" or "has_defect" link as its card shows it.
RoomBoardFile fileOf(const WorkPackageLinkDTO &link)
{
    return {link.target.id, link.target.title, QString(), std::nullopt};
}

RoomBoardDefect defectOf(const WorkPackageLinkDTO &link)
{
    return {link.target.id, link.target.title,
            link.metadataSeverity().value_or(QStringLiteral("rework")),
            link.metadataDefectClass().value_or(QString())};
}

// The place in the lane table of a status's lane (the core lanes' count for "failed"), or -1:
// what the table's laneKey answers, without making a lower-cased copy of each card's status.
qsizetype laneIndex(const QString &status)
{
    const QList<TallowinKit::BoardLane::Lane> &lanes = TallowinKit::BoardLane::all();
    // A status nearly always comes as the table writes it.
    for (qsizetype index = 0; index < lanes.size(); ++index) {
        for (const QString &listed : lanes.at(index).statuses) {
            if (status == listed)
                return index;
        }
    }
    QStringView word(status);
    while (!word.isEmpty() && (word.front() == u' ' || word.front() == u'\t'))
        word = word.sliced(1);
    while (!word.isEmpty() && (word.back() == u' ' || word.back() == u'\t'))
        word.chop(1);
    if (!std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Lower-casing beyond ASCII is the table's.
        const std::optional<QString> key = TallowinKit::BoardLane::laneKey(status);
        if (!key)
            return -1;
        const auto lane
            = std::find_if(lanes.cbegin(), lanes.cend(),
                           [&key](const TallowinKit::BoardLane::Lane &l) { return l.key == *key; });
        return lane - lanes.cbegin();
    }
    for (qsizetype index = 0; index < lanes.size(); ++index) {
        for (const QString &listed : lanes.at(index).statuses) {
            if (word.compare(listed, Qt::CaseInsensitive) == 0)
                return index;
        }
    }
    return -1;
}

} // namespace

QHash<QString, QList<RoomBoardDefect>>
roomBoardDefectsByTask(const QList<WorkPackageLinkDTO> &links)
{
    QHash<QString, QList<RoomBoardDefect>> byTask;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.edgeType != QLatin1String("has_defect"))
            continue;
        const std::optional<QString> key = link.metadataTaskID();
        if (!key)
            continue;
        byTask[*key].append(defectOf(link));
    }
    return byTask;
}

QHash<QString, QList<RoomBoardFile>> roomBoardFilesByTask(const QList<WorkPackageLinkDTO> &links)
{
    QHash<QString, QList<RoomBoardFile>> byTask;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.edgeType != QLatin1String("produced") || link.target.task)
            continue;
        if (const std::optional<QString> key = link.metadataTaskID())
            byTask[*key].append(fileOf(link));
    }
    return byTask;
}

struct RoomBoardTask::Shared
{
    struct Attached
    {
        QList<RoomBoardFile> files;
        QList<RoomBoardDefect> defects;
    };
    QList<WorkPackageLinkDTO> links; // shared with the detail the board was read from
    QList<Attached> attached;
};

namespace {

// One link for a card written as values, read back by the card as a board's card reads its
// own.
std::shared_ptr<const RoomBoardTask::Shared> sharedOf(RoomBoardTask::Fields fields)
{
    auto shared = std::make_shared<RoomBoardTask::Shared>();
    WorkPackageLinkDTO link;
    link.edgeType = QStringLiteral("contains");
    link.target.id = std::move(fields.taskObjectId);
    link.target.title = std::move(fields.title);
    link.createdAt = std::move(fields.createdAt);
    WPTaskState &state = link.target.task.emplace();
    state.status = std::move(fields.status);
    state.agentID = std::move(fields.agentID);
    state.blockerReason = std::move(fields.blockerReason);
    state.updatedAt = std::move(fields.updatedAt);
    state.step = fields.step;
    state.held = fields.held;
    state.ingestSource = std::move(fields.ingestSource);
    state.assigneeID = std::move(fields.assigneeID);
    shared->links.append(std::move(link));
    if (!fields.files.isEmpty() || !fields.defects.isEmpty())
        shared->attached.append({std::move(fields.files), std::move(fields.defects)});
    return shared;
}

} // namespace

RoomBoardTask::RoomBoardTask()
    : RoomBoardTask(Fields {})
{ }

RoomBoardTask::RoomBoardTask(Fields fields)
    : m_shared(sharedOf(std::move(fields)))
    , m_link(m_shared->links.constData())
    , m_attached(m_shared->attached.isEmpty() ? -1 : 0)
{ }

RoomBoardTask::RoomBoardTask(std::shared_ptr<const Shared> shared, const WorkPackageLinkDTO *link,
                             qint32 attached)
    : m_shared(std::move(shared))
    , m_link(link)
    , m_attached(attached)
{ }

const QList<RoomBoardFile> &RoomBoardTask::files() const
{
    static const QList<RoomBoardFile> none;
    return m_attached < 0 ? none : m_shared->attached.at(m_attached).files;
}

const QList<RoomBoardDefect> &RoomBoardTask::defects() const
{
    static const QList<RoomBoardDefect> none;
    return m_attached < 0 ? none : m_shared->attached.at(m_attached).defects;
}

RoomBoardTask::Fields RoomBoardTask::fields() const
{
    return {taskObjectId(),  title(),     status(), agentID(), createdAt(),
            blockerReason(), updatedAt(), step(),   held(),    ingestSource(),
            assigneeID(),    files(),     defects()};
}

bool RoomBoardTask::operator==(const RoomBoardTask &other) const
{
    if (m_link == other.m_link && m_attached == other.m_attached && m_shared == other.m_shared)
        return true;
    return taskObjectId() == other.taskObjectId() && title() == other.title()
        && status() == other.status() && agentID() == other.agentID()
        && createdAt() == other.createdAt() && blockerReason() == other.blockerReason()
        && updatedAt() == other.updatedAt() && step() == other.step() && held() == other.held()
        && ingestSource() == other.ingestSource() && assigneeID() == other.assigneeID()
        && files() == other.files() && defects() == other.defects();
}

namespace {

// A card as the board sorts it: its lane, the rank of its creation time (newest first), its
// files and defects, its place in the links.
struct Placed
{
    qint32 lane;
    qint32 rank;
    qint32 attached;
    qint32 position;
};

// The columns of cards placed in the links' order, their ranks below `ranks`. Each card is made
// in its place; a card only points into the links the board shares, so making and dropping one
// touches no link: in a large room a lane's order jumps across the links, whose memory is then
// mostly out of cache. `make` makes a card of its place in the links and its files' and defects'
// place.
template<typename Make>
QList<RoomBoardColumn> columnsOf(const QList<Placed> &placed, qint32 ranks, const Make &make)
{
    const QList<TallowinKit::BoardLane::Lane> &lanes = TallowinKit::BoardLane::all();
    // Newest first, in the links' order within a time: counted out by rank, which keeps the
    // links' order and takes time in step with the room, then each lane takes its cards in turn.
    QList<qint32> first(ranks + 1, 0);
    QList<qsizetype> inLane(lanes.size(), 0);
    for (const Placed &card : placed) {
        ++first[card.rank + 1];
        ++inLane[card.lane];
    }
    std::partial_sum(first.cbegin(), first.cend(), first.begin());
    QList<qint32> byRank(placed.size());
    for (qint32 at = 0; at < placed.size(); ++at)
        byRank[first[placed.at(at).rank]++] = at;
    QList<QList<RoomBoardTask>> made(lanes.size()); // the core lanes, then "failed"
    for (qsizetype lane = 0; lane < made.size(); ++lane)
        made[lane].reserve(inLane.at(lane));
    for (const qint32 at : std::as_const(byRank)) {
        const Placed &card = placed.at(at);
        made[card.lane].append(make(card.position, card.attached));
    }
    QList<RoomBoardColumn> columns;
    columns.reserve(made.size());
    // "failed" follows only while it has cards.
    for (qsizetype index = 0; index < lanes.size(); ++index) {
        if (index < lanes.size() - 1 || !made.at(index).isEmpty())
            columns.append({lanes.at(index).key, lanes.at(index).title, std::move(made[index])});
    }
    return columns;
}

} // namespace

QList<RoomBoardColumn> roomBoardTasks(const QList<WorkPackageLinkDTO> &links)
{
    // One pass over the links finds each card's lane and each file's and defect's card. Cards
    // share few creation times, so the times are ranked once and the cards sorted by rank
    // rather than by comparing the times' strings.
    using Attached = RoomBoardTask::Shared::Attached;
    auto shared = std::make_shared<RoomBoardTask::Shared>();
    shared->links = links;
    QList<Attached> &attached = shared->attached;
    QList<Placed> placed;
    placed.reserve(links.size());
    QHash<QString, qint32> rankOf;
    QHash<QString, qint32> attachedAt;
    const auto attachedTo = [&](const QString &taskId) -> Attached & {
        auto found = attachedAt.constFind(taskId);
        if (found == attachedAt.cend()) {
            found = attachedAt.insert(taskId, qint32(attached.size()));
            attached.emplace_back();
        }
        return attached[*found];
    };
    for (qsizetype position = 0; position < links.size(); ++position) {
        const WorkPackageLinkDTO &link = links.at(position);
        if (link.edgeType == QLatin1String("contains")) {
            if (!link.target.task)
                continue;
            const qsizetype lane = laneIndex(link.target.task->status);
            if (lane < 0)
                continue;
            auto time = rankOf.constFind(link.createdAt);
            if (time == rankOf.cend())
                time = rankOf.insert(link.createdAt, qint32(rankOf.size()));
            placed.append({qint32(lane), *time, -1, qint32(position)});
        } else if (link.edgeType == QLatin1String("produced")) {
            if (link.target.task)
                continue;
            if (const std::optional<QString> key = link.metadataTaskID())
                attachedTo(*key).files.append(fileOf(link));
        } else if (link.edgeType == QLatin1String("has_defect")) {
            if (const std::optional<QString> key = link.metadataTaskID())
                attachedTo(*key).defects.append(defectOf(link));
        }
    }
    // Each card's files and defects, found in the links' order. Each card's id is fetched a few
    // cards ahead: in a large room the ids are out of cache, and one read waiting on another
    // would leave the lookups waiting on memory one by one.
    if (!attachedAt.isEmpty()) {
        constexpr qsizetype ahead = 8;
        for (qsizetype at = 0; at < placed.size(); ++at) {
            if (at + ahead < placed.size())
                __builtin_prefetch(links.at(placed.at(at + ahead).position).target.id.constData());
            Placed &card = placed[at];
            card.attached = attachedAt.value(links.at(card.position).target.id, -1);
        }
    }
    // Newest first.
    QList<QString> times(rankOf.size());
    for (auto it = rankOf.cbegin(); it != rankOf.cend(); ++it)
        times[it.value()] = it.key();
    QList<qint32> byTime(times.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    std::sort(byTime.begin(), byTime.end(),
              [&times](qint32 a, qint32 b) { return times.at(a) > times.at(b); });
    QList<qint32> rank(times.size());
    for (qint32 order = 0; order < byTime.size(); ++order)
        rank[byTime.at(order)] = order;
    for (Placed &card : placed)
        card.rank = rank.at(card.rank);
    return columnsOf(placed, qint32(times.size()), [&shared](qint32 position, qint32 at) {
        // Read through the board's own copy of the list, which shares the links' memory.
        return RoomBoardTask(shared, shared->links.constData() + position, at);
    });
}

QList<RoomBoardColumn> roomBoardTasks(const WorkPackageDetailDTO &detail)
{
    const WorkPackageLinkIndex *index = detail.indexOfLinks();
    if (!index)
        return roomBoardTasks(detail.links);
    // The same pass as above, reading the index's numbers: a link is read only for a file or a
    // defect it adds to a card.
    using Attached = RoomBoardTask::Shared::Attached;
    using Edge = WorkPackageLinkIndex::Edge;
    const QList<WorkPackageLinkDTO> &links = detail.links;
    auto shared = std::make_shared<RoomBoardTask::Shared>();
    shared->links = links;
    QList<Attached> &attached = shared->attached;
    QList<qint32> laneOf(index->statuses().size());
    for (qsizetype status = 0; status < laneOf.size(); ++status)
        laneOf[status] = qint32(laneIndex(index->statuses().at(status)));
    QList<qint32> attachedAt(index->ids(), -1);
    const auto attachedTo = [&](qint32 taskID) -> Attached & {
        qint32 &at = attachedAt[taskID];
        if (at < 0) {
            at = qint32(attached.size());
            attached.emplace_back();
        }
        return attached[at];
    };
    QList<Placed> placed;
    placed.reserve(links.size());
    const WorkPackageLinkIndex::Entry *const entries = index->entries().constData();
    for (qsizetype position = 0; position < links.size(); ++position) {
        const WorkPackageLinkIndex::Entry &entry = entries[position];
        switch (entry.edge) {
        case Edge::Contains:
            if (entry.status >= 0 && laneOf.at(entry.status) >= 0) {
                // Newest first; the card's id waits in `attached` for the join.
                placed.append({laneOf.at(entry.status), index->times() - 1 - entry.time, entry.card,
                               qint32(position)});
            }
            break;
        case Edge::Produced:
            if (entry.status < 0 && entry.taskID >= 0)
                attachedTo(entry.taskID).files.append(fileOf(links.at(position)));
            break;
        case Edge::HasDefect:
            if (entry.taskID >= 0)
                attachedTo(entry.taskID).defects.append(defectOf(links.at(position)));
            break;
        case Edge::Other:
            break;
        }
    }
    for (Placed &card : placed)
        card.attached = attachedAt.at(card.attached);
    return columnsOf(placed, index->times(), [&shared](qint32 position, qint32 at) {
        // Read through the board's own copy of the list, which shares the links' memory.
        return RoomBoardTask(shared, shared->links.constData() + position, at);
    });
}

QList<RoomBoardTask> flattenBoardTasks(const QList<RoomBoardColumn> &columns)
{
    QList<RoomBoardTask> all;
    for (const RoomBoardColumn &column : columns)
        all.append(column.tasks);
    return all;
}

QSet<QString> doneTaskIDs(const QList<RoomBoardColumn> &columns)
{
    QSet<QString> done;
    const auto column
        = std::find_if(columns.cbegin(), columns.cend(), [](const RoomBoardColumn &c) {
              return c.key == TallowinKit::BoardLane::doneKey;
          });
    if (column == columns.cend())
        return done;
    for (const RoomBoardTask &task : column->tasks)
        done.insert(task.taskObjectId());
    return done;
}

QSet<QString> newlyAddedIDs(const std::optional<QSet<QString>> &previous,
                            const QSet<QString> &current)
{
    if (!previous)
        return {};
    return QSet<QString>(current).subtract(*previous);
}

QList<RoomTaskCompletion> recentCompletions(const QList<RoomBoardTask> &tasks,
                                            const QList<DiscussionAgent> &roster, int limit)
{
    QList<RoomBoardTask> ordered = tasks;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RoomBoardTask &a, const RoomBoardTask &b) {
                         if (a.createdAt() != b.createdAt())
                             return a.createdAt() > b.createdAt();
                         return a.taskObjectId() < b.taskObjectId();
                     });
    QList<RoomTaskCompletion> completions;
    for (const RoomBoardTask &task : std::as_const(ordered)) {
        if (completions.size() >= qMax(limit, 0))
            break;
        std::optional<QString> name;
        if (const auto agent = WorkspaceRosterStore::resolveAgent(task.agentID(), roster)) {
            const QString trimmed = trimSpacesAndTabs(agent->displayName);
            if (!trimmed.isEmpty())
                name = trimmed;
        }
        completions.append({task.taskObjectId(), task.title(), task.agentID(), name});
    }
    return completions;
}

bool roomBoardTaskMatches(const RoomBoardTask &task, const QString &query,
                          const QStringList &extraNames)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    const auto has = [&needle](const QString &text) { return text.toLower().contains(needle); };
    if (has(task.title()) || has(task.taskObjectId()))
        return true;
    if (std::any_of(task.files().cbegin(), task.files().cend(),
                    [&has](const RoomBoardFile &file) { return has(file.name); }))
        return true;
    if (std::any_of(task.defects().cbegin(), task.defects().cend(),
                    [&has](const RoomBoardDefect &defect) { return has(defect.title); }))
        return true;
    return std::any_of(extraNames.cbegin(), extraNames.cend(), has);
}

int boardLanePageCount(int count, int pageSize)
{
    if (pageSize < 1)
        return 1;
    return qMax(1, (count + pageSize - 1) / pageSize);
}

QList<RoomBoardTask> boardLanePage(const QList<RoomBoardTask> &tasks, int page, int pageSize)
{
    if (tasks.isEmpty() || pageSize < 1)
        return {};
    const int pages = boardLanePageCount(int(tasks.size()), pageSize);
    const int clamped = std::clamp(page, 0, pages - 1);
    const qsizetype start = qsizetype(clamped) * pageSize;
    return tasks.mid(start, qMin<qsizetype>(pageSize, tasks.size() - start));
}

QString roomBoardDragPayload(const QString &laneKey, const QString &taskObjectId)
{
    return laneKey + u'|' + taskObjectId;
}

std::optional<RoomBoardDragRef> roomBoardDragRef(const QString &payload)
{
    const QStringList parts = payload.split(u'|');
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return std::nullopt;
    return RoomBoardDragRef {parts.at(1), parts.at(0)};
}

QList<WorkPackageLinkDTO> linksRemovingTarget(const QList<WorkPackageLinkDTO> &links,
                                              const QString &id)
{
    QList<WorkPackageLinkDTO> kept;
    std::copy_if(links.cbegin(), links.cend(), std::back_inserter(kept),
                 [&id](const WorkPackageLinkDTO &link) { return link.target.id != id; });
    return kept;
}
