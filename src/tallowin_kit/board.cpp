#include "board.h"

#include "text_rules.h"

#include <QHash>

#include <algorithm>

namespace TallowinKit {

namespace BoardLane {

const QList<Lane> &coreLanes()
{
    static const QList<Lane> lanes {
        {QStringLiteral("ready"), QStringLiteral("To Do"), {QStringLiteral("ready")}},
        {QStringLiteral("progress"),
         QStringLiteral("In Progress"),
         {QStringLiteral("claimed"), QStringLiteral("running")}},
        {QStringLiteral("blocked"), QStringLiteral("Blocked"), {QStringLiteral("blocked")}},
        {QStringLiteral("done"), QStringLiteral("Done"), {QStringLiteral("completed")}},
    };
    return lanes;
}

QString title(const QString &laneKey)
{
    for (const Lane &lane : coreLanes()) {
        if (lane.key == laneKey)
            return lane.title;
    }
    return laneKey == failedKey ? failedTitle : laneKey;
}

std::optional<QString> laneKey(const QString &status)
{
    const QString normalized = TextRules::trimmedBlanks(status.toLower());
    if (normalized.isEmpty())
        return std::nullopt;
    for (const Lane &lane : coreLanes()) {
        if (lane.statuses.contains(normalized))
            return lane.key;
    }
    if (normalized == QLatin1String("failed"))
        return failedKey;
    return std::nullopt;
}

QList<BoardLaneColumn> lanes(const QList<WorkPackageLinkDTO> &links)
{
    QHash<QString, QList<BoardCard>> filed;
    for (const WorkPackageLinkDTO &link : links) {
        if (!link.target.task)
            continue;
        const WPTaskState &task = *link.target.task;
        const auto key = laneKey(task.status);
        if (!key)
            continue;
        filed[*key].append(BoardCard {link.target.id, link.target.title, task.status, task.agentID,
                                      task.blockerReason, link.created_at, task.step});
    }
    // Newest first; a stable sort keeps equal times in input order.
    for (auto &cards : filed) {
        std::stable_sort(cards.begin(), cards.end(), [](const BoardCard &a, const BoardCard &b) {
            return a.createdAt > b.createdAt;
        });
    }
    QList<BoardLaneColumn> columns;
    for (const Lane &lane : coreLanes())
        columns.append({lane.key, lane.title, filed.value(lane.key)});
    if (!filed.value(failedKey).isEmpty())
        columns.append({failedKey, failedTitle, filed.value(failedKey)});
    return columns;
}

QList<WorkPackageLinkDTO> applying(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID, const QString &status,
                                   const BoardOwner &owner)
{
    QList<WorkPackageLinkDTO> result;
    result.reserve(links.size());
    for (const WorkPackageLinkDTO &link : links) {
        if (link.target.id != targetObjectID || !link.target.task) {
            result.append(link);
            continue;
        }
        const WPTaskState &previous = *link.target.task;
        WPTaskState next;
        next.status = status;
        switch (owner.kind) {
        case BoardOwner::Kind::Set:
            next.agentID = owner.agentID;
            break;
        case BoardOwner::Kind::Keep:
            next.agentID = previous.agentID;
            break;
        case BoardOwner::Kind::Clear:
            break;
        }
        if (status != QLatin1String("ready"))
            next.blockerReason = previous.blockerReason;
        next.reclaimCount = previous.reclaimCount;
        next.dueDate = previous.dueDate;
        WorkPackageLinkDTO rebuilt = link;
        rebuilt.target.task = next;
        result.append(rebuilt);
    }
    return result;
}

QList<WorkPackageLinkDTO> dropping(const QList<WorkPackageLinkDTO> &links,
                                   const QString &targetObjectID)
{
    QList<WorkPackageLinkDTO> result;
    for (const WorkPackageLinkDTO &link : links) {
        if (link.target.id != targetObjectID)
            result.append(link);
    }
    return result;
}

QString emptyCopy(const QString &laneKey)
{
    static const QHash<QString, QString> copies {
        {QStringLiteral("ready"), QStringLiteral("Nothing to do")},
        {QStringLiteral("progress"), QStringLiteral("Nothing in progress")},
        {QStringLiteral("blocked"), QStringLiteral("Nothing blocked")},
        {QStringLiteral("done"), QStringLiteral("Nothing done yet")},
        {QStringLiteral("failed"), QStringLiteral("Nothing failed")},
    };
    return copies.value(laneKey, QStringLiteral("Empty"));
}

std::optional<QString> landingStatus(const QString &laneKey)
{
    static const QHash<QString, QString> statuses {
        {QStringLiteral("ready"), QStringLiteral("ready")},
        {QStringLiteral("progress"), QStringLiteral("running")},
        {QStringLiteral("blocked"), QStringLiteral("blocked")},
        {QStringLiteral("done"), QStringLiteral("completed")},
        {QStringLiteral("failed"), QStringLiteral("failed")},
    };
    const auto it = statuses.constFind(laneKey);
    if (it == statuses.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace BoardLane

namespace {
const QList<std::pair<BoardVerb, QString>> &verbWords()
{
    static const QList<std::pair<BoardVerb, QString>> words {
        {BoardVerb::Claim, QStringLiteral("claim")},
        {BoardVerb::Start, QStringLiteral("start")},
        {BoardVerb::Block, QStringLiteral("block")},
        {BoardVerb::Unblock, QStringLiteral("unblock")},
        {BoardVerb::Complete, QStringLiteral("complete")},
        {BoardVerb::Release, QStringLiteral("release")},
        {BoardVerb::Reopen, QStringLiteral("reopen")},
    };
    return words;
}
} // namespace

QString rawValue(BoardVerb verb)
{
    for (const auto &[candidate, word] : verbWords()) {
        if (candidate == verb)
            return word;
    }
    return {};
}

std::optional<BoardVerb> boardVerbFromRawValue(const QString &raw)
{
    for (const auto &[verb, word] : verbWords()) {
        if (word == raw)
            return verb;
    }
    return std::nullopt;
}

namespace BoardTransition {

std::optional<QList<BoardVerb>> verbs(const QString &from, const QString &to)
{
    if (from == to || to == QLatin1String("failed") || from == QLatin1String("done"))
        return std::nullopt;
    struct Move
    {
        const char *from;
        const char *to;
        QList<BoardVerb> verbs;
    };
    static const QList<Move> moves {
        {"ready", "progress", {BoardVerb::Claim, BoardVerb::Start}},
        {"progress", "blocked", {BoardVerb::Block}},
        {"progress", "done", {BoardVerb::Complete}},
        {"progress", "ready", {BoardVerb::Release}},
        {"blocked", "progress", {BoardVerb::Unblock}},
        {"blocked", "ready", {BoardVerb::Release}},
        {"failed", "ready", {BoardVerb::Reopen}},
    };
    for (const Move &move : moves) {
        if (from == QLatin1String(move.from) && to == QLatin1String(move.to))
            return move.verbs;
    }
    return std::nullopt;
}

bool canDrop(const QString &from, const QString &to)
{
    return verbs(from, to).has_value();
}

bool needsAgent(const QString &from, const QString &to)
{
    const auto list = verbs(from, to);
    return list && list->contains(BoardVerb::Claim);
}

} // namespace BoardTransition

} // namespace TallowinKit
