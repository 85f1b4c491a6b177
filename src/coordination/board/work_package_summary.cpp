// The decoders of the room records: the summary, its roll-up, and a detail's links,
// cards and ingest sources, with the archive results.
#include "coordination/board/work_package_records.h"

#include "coordination/board/work_package_summary.h"
#include "foundation/json_decoding.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/task_status.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <numeric>

using TallowinKit::TaskStatus;
using TallowinKit::taskStatusOf;

namespace {

// None for a member that is missing, null or of another type, so a mistyped member costs itself
// and not the record. An empty text is still a text: "" gives an empty string, not none.
std::optional<QString> lenientText(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue member = object.value(key);
    return member.isString() ? std::optional<QString>(member.toString()) : std::nullopt;
}

// A list whose every element is text; none for anything else.
std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    // An empty array gives an empty list, not none. One element of another type drops them all:
    // ["plan", 3] gives none, not ["plan"].
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

// An object whose every member is an integer; none for anything else.
std::optional<QHash<QString, qint64>> integerMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    // An empty object gives an empty map, so callers can tell "no counts" from "not a map of
    // counts".
    QHash<QString, qint64> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<qint64> count = Json::decode<qint64>(it.value());
        if (!count)
            return std::nullopt;
        map.insert(it.key(), *count);
    }
    return map;
}

// QJsonObject::value() gives an undefined value for a key that is not there, so this treats a
// missing member and an explicit null alike.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// An object member that must be an object when present; `ok` turns false otherwise.
std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1String key, bool &ok)
{
    // `ok` is turned false here but not back to true, so one flag can gather the outcome of
    // several calls. None with `ok` untouched means the member is absent, which is no failure.
    const QJsonValue member = object.value(key);
    if (isAbsent(member))
        return std::nullopt;
    if (!member.isObject()) {
        ok = false;
        return std::nullopt;
    }
    return member.toObject();
}

std::optional<qint64> optionalCount(Json::ObjectReader &reader, const char *key)
{
    return reader.optional<qint64>(QLatin1String(key));
}

// A detail's links, read as a list of links is, their words shared among them.
struct LinksSharingTexts
{
    // A type of its own so that WorkPackageDetailDTO's reader can ask for the links by it and
    // reach the decoder below, which carries one set of words from link to link.
    QList<WorkPackageLinkDTO> links;

    static std::optional<LinksSharingTexts> fromJson(const QJsonValue &value)
    {
        if (!value.isArray())
            return std::nullopt;
        const QJsonArray array = value.toArray();
        LinksSharingTexts read;
        read.links.reserve(array.size());
        // Lives for this one list, so texts are shared among the links of one reply and not
        // between replies.
        WorkPackageLinkDTO::Words words;
        for (const QJsonValue &element : array) {
            std::optional<WorkPackageLinkDTO> link = WorkPackageLinkDTO::fromJson(element, words);
            if (!link)
                return std::nullopt;
            read.links.append(std::move(*link));
        }
        return read;
    }
};

} // namespace

// Has no way to fail: a value that is no object gives a default roll-up, and a count that does not
// decode is 0. The two collections are all or nothing, so one agent id that is not text empties
// the whole agent list.
WPTaskRollup WPTaskRollup::fromJson(const QJsonValue &value)
{
    WPTaskRollup rollup;
    if (!value.isObject())
        return rollup;
    const QJsonObject object = value.toObject();
    const auto count = [&object](const char *key) {
        return Json::decode<qint64>(object.value(QLatin1String(key))).value_or(0);
    };
    rollup.total = count("total");
    rollup.done = count("done");
    rollup.active = count("active");
    rollup.blocked = count("blocked");
    rollup.failed = count("failed");
    rollup.unassigned = count("unassigned");
    rollup.agentIDs = textList(object.value(QLatin1String("agent_ids"))).value_or(QStringList());
    rollup.byStatus
        = integerMap(object.value(QLatin1String("by_status"))).value_or(QHash<QString, qint64>());
    return rollup;
}

// Works the roll-up out from the links instead of the server's figures. A link counts when its
// target has a task with a status, whatever its edge type, so the total can be smaller than the
// number of links. For cards that are ready, running and completed it gives total 3, active 1 and
// done 1; the ready card shows up in the total and in byStatus alone.
WPTaskRollup WPTaskRollup::fromTasks(const QList<WorkPackageLinkDTO> &links)
{
    WPTaskRollup rollup;
    QStringList agents;
    for (const WorkPackageLinkDTO &link : links) {
        const std::optional<WPTaskState> &task = link.target.task;
        if (!task || task->status.isEmpty())
            continue;
        const QString &status = task->status;
        ++rollup.total;
        // Keyed by the status text as sent, so a status that taskStatusOf() does not know still
        // has its own count here. A status not yet in the map starts from 0.
        ++rollup.byStatus[status];
        switch (taskStatusOf(status)) {
        case TaskStatus::Completed:
            ++rollup.done;
            break;
        case TaskStatus::Claimed:
        case TaskStatus::Running:
            ++rollup.active;
            break;
        case TaskStatus::Blocked:
            ++rollup.blocked;
            break;
        case TaskStatus::Failed:
            ++rollup.failed;
            break;
        case TaskStatus::Ready:
        case TaskStatus::Cancelled:
        case TaskStatus::Unknown:
            break;
        }
        // The agent working the card decides this, not its assignee, and an empty id counts as no
        // agent. Each agent is listed once, however many cards it has.
        if (task->agentID && !task->agentID->isEmpty()) {
            if (!agents.contains(*task->agentID))
                agents.append(*task->agentID);
        } else {
            ++rollup.unassigned;
        }
    }
    // Sorted so that the same agents give an equal list whatever the order of the links.
    std::sort(agents.begin(), agents.end());
    rollup.agentIDs = agents;
    return rollup;
}

// Failures are kept in two places: the reader holds those of the members read through it, and `ok`
// those of the nested values checked by hand. Reading goes on after a failure, and the check at
// the end settles whether there is a room.
std::optional<WorkPackageSummaryDTO> WorkPackageSummaryDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    WorkPackageSummaryDTO room;
    room.id = reader.required<QString>(QLatin1String("id"));
    room.objective = reader.required<QString>(QLatin1String("objective"));
    room.name = reader.optional<QString>(QLatin1String("name"));
    room.subtitle = reader.optional<QString>(QLatin1String("subtitle"));
    room.band = reader.optional<QString>(QLatin1String("band"));
    room.phase = reader.optional<QString>(QLatin1String("phase"));
    // A copy of the reader's state so far. Members required further down change the reader and not
    // this flag, which is why the last check asks both.
    bool ok = reader.ok();
    if (const auto lifecycle = optionalObject(reader.object(), QLatin1String("lifecycle"), ok)) {
        WPLifecycle read;
        // Inside the lifecycle everything is lenient: a missing template keeps the default name,
        // and bad phases become an empty list. Only a lifecycle that is present and no object
        // fails the room.
        read.templateName
            = lenientText(*lifecycle, QLatin1String("template")).value_or(read.templateName);
        read.phases = textList(lifecycle->value(QLatin1String("phases"))).value_or(QStringList());
        room.lifecycle = read;
    }
    // A status text that matches none of the known ones becomes Unknown and the room still
    // decodes.
    room.status = wpStatusMatching(reader.required<QString>(QLatin1String("status")))
                      .value_or(WPStatus::Unknown);
    if (const auto repo = optionalObject(reader.object(), QLatin1String("repo"), ok)) {
        // Stricter than the lifecycle: the repo has its own reader, whose result must be carried
        // over into `ok`, or a repo without a url would pass as one with an empty url.
        Json::ObjectReader repoReader(*repo);
        WPRepo read;
        read.url = repoReader.required<QString>(QLatin1String("url"));
        read.defaultBranch = repoReader.optional<QString>(QLatin1String("default_branch"));
        ok = ok && repoReader.ok();
        room.repo = read;
    }
    room.createdAt = reader.required<QString>(QLatin1String("created_at"));
    room.updatedAt = reader.required<QString>(QLatin1String("updated_at"));
    room.archivedAt = reader.optional<QString>(QLatin1String("archived_at"));
    room.parentId = reader.optional<QString>(QLatin1String("parent_id"));
    // An absent roll-up leaves room.tasks unset, while one that is present but malformed sets it
    // to default figures, as the roll-up's decoder does not fail.
    const QJsonValue tasks = reader.object().value(QLatin1String("tasks"));
    if (!isAbsent(tasks))
        room.tasks = WPTaskRollup::fromJson(tasks);
    const QJsonValue evidence = reader.object().value(QLatin1String("evidence"));
    if (!isAbsent(evidence)) {
        // Unlike the roll-up, evidence that is present must decode: one member that is no integer
        // leaves the map unset and fails the room.
        room.evidence = integerMap(evidence);
        ok = ok && room.evidence.has_value();
    }
    if (!ok || !reader.ok())
        return std::nullopt;
    return room;
}

std::optional<WPIngestSource> WPIngestSource::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WPIngestSource source;
    source.webhookID = lenientText(object, QLatin1String("webhook_id"));
    source.inboxID = lenientText(object, QLatin1String("inbox_id"));
    // A source names its sender before anything else is read.
    if (!source.webhookID && !source.inboxID)
        return std::nullopt;
    // An empty name passes, as does an empty webhook or inbox id above; what is refused is a
    // member that is missing or not text.
    const std::optional<QString> name = lenientText(object, QLatin1String("name"));
    if (!name)
        return std::nullopt;
    source.name = *name;
    source.url = lenientText(object, QLatin1String("url"));
    return source;
}

std::optional<WPTaskState> WPTaskState::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WPTaskState state;
    // A missing status becomes an empty text, which WPTaskRollup::fromTasks() then leaves out of
    // its counts.
    state.status = lenientText(object, QLatin1String("status")).value_or(QString());
    state.agentID = lenientText(object, QLatin1String("agent_id"));
    state.blockerReason = lenientText(object, QLatin1String("blocker_reason"));
    state.reclaimCount
        = Json::decode<qint64>(object.value(QLatin1String("reclaim_count"))).value_or(0);
    state.dueDate = lenientText(object, QLatin1String("due_date"));
    state.updatedAt = lenientText(object, QLatin1String("updated_at"));
    state.step = Json::decode<qint64>(object.value(QLatin1String("step")));
    state.held = Json::decode<bool>(object.value(QLatin1String("held"))).value_or(false);
    state.ingestSource = WPIngestSource::fromJson(object.value(QLatin1String("ingest_source")));
    state.assigneeID = lenientText(object, QLatin1String("assignee_agent_id"));
    return state;
}

QString WPTaskState::statusLabel(const QString &status)
{
    // Built on the first call and kept for the later ones. The keys are lower case because the
    // lookup lowers the status first.
    static const QHash<QString, QString> labels {
        {QStringLiteral("ready"), QStringLiteral("Ready")},
        {QStringLiteral("claimed"), QStringLiteral("Claimed")},
        {QStringLiteral("running"), QStringLiteral("In progress")},
        {QStringLiteral("completed"), QStringLiteral("Done")},
        {QStringLiteral("blocked"), QStringLiteral("Blocked")},
        {QStringLiteral("failed"), QStringLiteral("Failed")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}};
    if (const auto found = labels.constFind(status.toLower()); found != labels.cend())
        return *found;
    // A status outside the table is reworded: "needs_review" becomes "needs review" and then
    // "Needs review". Its other letters keep their case, so "ON_HOLD" gives "ON HOLD".
    QString words = trimSpacesAndTabs(QString(status).replace(u'_', u' '));
    // A status such as "__" has nothing left after trimming and is returned as it came. This also
    // keeps the access to the first letter below within the text.
    if (words.isEmpty())
        return status;
    words[0] = words.at(0).toUpper();
    return words;
}

std::optional<WorkPackageLinkDTO::Target>
WorkPackageLinkDTO::Target::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Target target;
    target.id = reader.required<QString>(QLatin1String("id"));
    target.title = reader.required<QString>(QLatin1String("title"));
    target.kind = reader.required<QString>(QLatin1String("kind"));
    target.type = reader.required<QString>(QLatin1String("type"));
    target.task = reader.optional<WPTaskState>(QLatin1String("task"));
    return reader.finish(std::move(target));
}

// The members are not checked one by one: the reader remembers a failure, and finish() gives the
// link or none.
std::optional<WorkPackageLinkDTO> WorkPackageLinkDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    WorkPackageLinkDTO link;
    link.edgeId = reader.required<QString>(QLatin1String("edge_id"));
    link.edgeType = reader.required<QString>(QLatin1String("edge_type"));
    link.metadata = reader.optional<TallowinKit::JSONValue>(QLatin1String("metadata"));
    link.target = reader.required<Target>(QLatin1String("target"));
    link.createdAt = reader.required<QString>(QLatin1String("created_at"));
    // Must follow the reading of `metadata`, from which it is derived. The decoder that shares
    // words calls this one, so its links carry the summary too.
    link.metadataMemo.summary = MetadataSummary::of(link.metadata);
    return reader.finish(std::move(link));
}

namespace {

// None when there is no metadata, when it has no such key, or when the value there is not text.
std::optional<QString> metadataText(const std::optional<TallowinKit::JSONValue> &metadata,
                                    const QString &key)
{
    // Looked up in place: a copy of the whole metadata costs more than the lookup.
    const std::optional<TallowinKit::JSONValue> value = metadata ? (*metadata)[key] : std::nullopt;
    return value ? value->stringValue() : std::nullopt;
}

} // namespace

// "  t-7 " gives "t-7" and a text of blanks gives none. The trimming matters to the link index,
// which numbers these ids in one table with the cards' ids: with its blanks kept, the id would get
// another number than its card.
std::optional<QString>
WorkPackageLinkDTO::MetadataSummary::taskIDOf(const std::optional<TallowinKit::JSONValue> &metadata)
{
    const std::optional<QString> taskID = metadataText(metadata, QStringLiteral("task_id"));
    if (!taskID)
        return std::nullopt;
    QString trimmed = taskID->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Returned as sent, neither trimmed nor dropped when empty, unlike the task id.
std::optional<QString> WorkPackageLinkDTO::MetadataSummary::severityOf(
    const std::optional<TallowinKit::JSONValue> &metadata)
{
    return metadataText(metadata, QStringLiteral("severity"));
}

std::optional<QString> WorkPackageLinkDTO::MetadataSummary::defectClassOf(
    const std::optional<TallowinKit::JSONValue> &metadata)
{
    return metadataText(metadata, QStringLiteral("defect_class"));
}

WorkPackageLinkDTO::MetadataSummary
WorkPackageLinkDTO::MetadataSummary::of(const std::optional<TallowinKit::JSONValue> &metadata)
{
    // The order must follow the members' declaration: all three have the same type, so swapped
    // values would still compile.
    return {taskIDOf(metadata), severityOf(metadata), defectClassOf(metadata)};
}

std::optional<QString> WorkPackageLinkDTO::metadataTaskID() const
{
    // The presence of the summary decides, not that of the member in it: a decoded link without a
    // task id answers none at once and does not walk the metadata again.
    return metadataMemo.summary ? metadataMemo.summary->taskID
                                : MetadataSummary::taskIDOf(metadata);
}

std::optional<QString> WorkPackageLinkDTO::metadataSeverity() const
{
    return metadataMemo.summary ? metadataMemo.summary->severity
                                : MetadataSummary::severityOf(metadata);
}

std::optional<QString> WorkPackageLinkDTO::metadataDefectClass() const
{
    return metadataMemo.summary ? metadataMemo.summary->defectClass
                                : MetadataSummary::defectClassOf(metadata);
}

std::optional<WorkPackageLinkDTO> WorkPackageLinkDTO::fromJson(const QJsonValue &value,
                                                               Words &words)
{
    // Decoded in full first, so a link that fails adds nothing to the shared words, and sharing
    // has no part in whether a link is accepted.
    std::optional<WorkPackageLinkDTO> link = fromJson(value);
    if (!link)
        return link;
    // Equal texts mostly end up as one string after this. The index relies on it for speed with
    // the statuses and creation times, which SharedTextNumbers then knows by address; its numbers
    // come out the same without it.
    words.edgeTypes.share(link->edgeType);
    words.times.share(link->createdAt);
    words.kinds.share(link->target.kind);
    words.kinds.share(link->target.type);
    if (std::optional<WPTaskState> &task = link->target.task) {
        words.statuses.share(task->status);
        words.agents.share(task->agentID);
        words.agents.share(task->assigneeID);
        words.times.share(task->updatedAt);
    }
    return link;
}

std::optional<WorkPackageDetailDTO> WorkPackageDetailDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    WorkPackageDetailDTO detail;
    detail.workPackage
        = reader.required<TallowinKit::MemoryObjectDTO>(QLatin1String("work_package"));
    detail.links = reader.required<LinksSharingTexts>(QLatin1String("links")).links;
    // A detail that has already failed is about to be dropped, so no index is made for it. For a
    // good one the links are final here, and moving the detail out keeps their array and so the
    // index's hold on it.
    if (reader.ok())
        detail.linkIndex.index = WorkPackageLinkIndex::of(detail.links);
    return reader.finish(std::move(detail));
}

// Null for a detail built by hand and after a change to `links`, so callers need a way to read the
// links themselves. The index belongs to the memo: the pointer is good only while that, or another
// holder, keeps it.
const WorkPackageLinkIndex *WorkPackageDetailDTO::indexOfLinks() const
{
    const WorkPackageLinkIndex *index = linkIndex.index.get();
    return index && index->indexes(links) ? index : nullptr;
}

namespace {

// Numbers each distinct text in the order first seen.
qint32 numberOf(QHash<QString, qint32> &numbers, const QString &text)
{
    auto found = numbers.constFind(text);
    // The size before the insertion is the next free number: "a", "b", "a" are numbered 0, 1, 0.
    if (found == numbers.cend())
        found = numbers.insert(text, qint32(numbers.size()));
    return *found;
}

// The same for a member whose equal texts mostly share one string (see TextSharing): a string
// seen before is known by its address, without hashing its text.
struct SharedTextNumbers
{
    // Two tables, because equal texts may still sit in separate strings: the second string misses
    // by address, then finds the first one's number by text. The addresses are good only while the
    // strings live unchanged, so the tables must not outlast the links they were filled from.
    QHash<QString, qint32> byText;
    QHash<const QChar *, qint32> byString;

    qint32 numberOf(const QString &text)
    {
        auto found = byString.constFind(text.constData());
        if (found == byString.cend())
            found = byString.insert(text.constData(), ::numberOf(byText, text));
        return *found;
    }
};

// The match is exact, case included. Any other type is Other, and the index keeps neither a card
// nor a task id for it.
WorkPackageLinkIndex::Edge edgeOf(const QString &edgeType)
{
    using Edge = WorkPackageLinkIndex::Edge;
    if (edgeType == QLatin1String("contains"))
        return Edge::Contains;
    if (edgeType == QLatin1String("produced"))
        return Edge::Produced;
    if (edgeType == QLatin1String("has_defect"))
        return Edge::HasDefect;
    return Edge::Other;
}

} // namespace

// One pass over the links numbers their texts and fills one entry per link, at the link's own
// position; a second step turns the time numbers into ranks if needed.
std::shared_ptr<const WorkPackageLinkIndex>
WorkPackageLinkIndex::of(const QList<WorkPackageLinkDTO> &links)
{
    auto index = std::make_shared<WorkPackageLinkIndex>();
    // Shares the list's array and copies no link. Holding it makes a later change to the caller's
    // list detach, which is what indexes() detects.
    index->m_links = links;
    index->m_entries.reserve(links.size());
    SharedTextNumbers statuses;
    SharedTextNumbers times;
    QHash<QString, qint32> ids;
    ids.reserve(links.size());
    QStringList timeTexts; // as first seen
    for (const WorkPackageLinkDTO &link : links) {
        Entry entry;
        entry.edge = edgeOf(link.edgeType);
        if (link.target.task) {
            const QString &status = link.target.task->status;
            entry.status = statuses.numberOf(status);
            // The number equals the list's size just when the status is new, so statuses().at(n)
            // is the text numbered n: "ready", "running", "ready" give 0, 1, 0 and a list of two.
            // An empty status is numbered as well; -1 is left for links without a task.
            if (entry.status == index->m_statuses.size())
                index->m_statuses.append(status);
        }
        // A number in the order first seen for now, replaced by the rank below when the times did
        // not come in order.
        entry.time = times.numberOf(link.createdAt);
        if (entry.time == timeTexts.size())
            timeTexts.append(link.createdAt);
        if (entry.edge == Edge::Contains) {
            // Cards and task ids are numbered in one table, so a file whose metadata names the
            // task "t1" gets the number of the card "t1", whichever link comes first. Comparing
            // two numbers then stands in for comparing the texts.
            entry.card = numberOf(ids, link.target.id);
        } else if (entry.edge != Edge::Other) {
            if (const std::optional<QString> taskID = link.metadataTaskID())
                entry.taskID = numberOf(ids, *taskID);
        }
        index->m_entries.append(entry);
    }
    // The times ranked by their text; a room's links mostly come in time order already.
    if (!std::is_sorted(timeTexts.cbegin(), timeTexts.cend())) {
        // `order` lists the first-seen numbers by ascending text, and `rank` is its inverse. Times
        // seen as "c", "a", "b" give order 1, 2, 0 and rank 2, 0, 1, so the entries of "c" go from
        // 0 to 2. In sorted order the first-seen numbers are already the ranks, and this is
        // skipped.
        QList<qint32> order(timeTexts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&timeTexts](qint32 a, qint32 b) { return timeTexts.at(a) < timeTexts.at(b); });
        QList<qint32> rank(order.size());
        for (qint32 at = 0; at < order.size(); ++at)
            rank[order.at(at)] = at;
        for (Entry &entry : index->m_entries)
            entry.time = rank.at(entry.time);
    }
    index->m_times = qint32(timeTexts.size());
    index->m_ids = qint32(ids.size());
    return index;
}

// Compares the arrays' addresses and sizes, not the links, so the cost does not grow with the
// room. An equal list built separately is refused. The address can be relied on because the index
// keeps its array alive, so no other list can come to occupy it.
bool WorkPackageLinkIndex::indexes(const QList<WorkPackageLinkDTO> &links) const
{
    return links.constData() == m_links.constData() && links.size() == m_links.size();
}

std::optional<ArchiveItemResultDTO> ArchiveItemResultDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    ArchiveItemResultDTO item;
    item.id = reader.required<QString>(QLatin1String("id"));
    item.ok = reader.required<bool>(QLatin1String("ok"));
    item.reason = reader.optional<QString>(QLatin1String("reason"));
    // A count the server did not send stays none, so it can be told from a real 0.
    item.tasks = optionalCount(reader, "tasks");
    item.boards = optionalCount(reader, "boards");
    return reader.finish(std::move(item));
}

std::optional<ArchiveBulkResultDTO> ArchiveBulkResultDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    ArchiveBulkResultDTO result;
    result.results = reader.required<QList<ArchiveItemResultDTO>>(QLatin1String("results"));
    result.changed = optionalCount(reader, "changed");
    result.deleted = optionalCount(reader, "deleted");
    // The one count that must be there; without it the whole result fails, while the others may be
    // absent.
    result.total = reader.required<qint64>(QLatin1String("total"));
    result.tasks = optionalCount(reader, "tasks");
    result.boards = optionalCount(reader, "boards");
    return reader.finish(std::move(result));
}

// Goes by `ok` alone and not by whether a reason is given. The items are copied, so `results`
// keeps them all, and the list is empty when everything succeeded.
QList<ArchiveItemResultDTO> ArchiveBulkResultDTO::failures() const
{
    QList<ArchiveItemResultDTO> failed;
    std::copy_if(results.cbegin(), results.cend(), std::back_inserter(failed),
                 [](const ArchiveItemResultDTO &item) { return !item.ok; });
    return failed;
}
