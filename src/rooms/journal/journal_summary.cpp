/*
 * Condenses the loaded objects, defects, events and cards into one JournalSummary.
 * JournalSummary::build first derives a single lower time bound from the window and indexes the
 * events by attached object: room, credited agents, and what the person attached. deliverable then
 * joins those indexes to an object by its id. The bound applies to outputs, code links, quality
 * and cards, while the chart's dates and what waits on the person are taken from the whole lists.
 * Nothing is kept between calls.
 */
#include "rooms/journal/journal_summary.h"

#include "foundation/agent_id.h"
#include "memory/artifacts/object_artifact.h"
#include "memory/artifacts/produced_rule.h"
#include "rooms/journal/journal_digest.h"

#include <algorithm>

namespace {

using TallowinKit::CoordinationEvent;

// Matched exactly in two passes of build, the count of code links and the chart's dates, so both
// see the same events.
const QString codeLinkedType = QStringLiteral("work_package.code_linked");

// With a bound, whether the text reads and falls at or after it; without, always.
bool inWindow(const QString &timestamp, const std::optional<QDateTime> &since)
{
    // Returns before the text is parsed, so for all time even an unreadable timestamp passes.
    // Callers that need a real date must parse it themselves, as deliverable and cardsDone do.
    if (!since)
        return true;
    const std::optional<QDateTime> at = parseTimestamp(timestamp);
    // The bound itself is included, and there is no upper bound: a timestamp later than now passes
    // too.
    return at && *at >= *since;
}

} // namespace

namespace {

// A message the person posted: the server's "manual" source, or a "human." type.
bool isPersonsEvent(const CoordinationEvent &event)
{
    // The source must be the whole word in either case, while the type needs just the prefix:
    // "MANUAL" and "Human.note" both match.
    return event.source.compare(QLatin1String("manual"), Qt::CaseInsensitive) == 0
        || event.type.toLower().startsWith(QLatin1String("human."));
}

} // namespace

namespace JournalBuilder {

QHash<QString, QString> attachmentRoomIndex(const QList<CoordinationEvent> &events)
{
    QHash<QString, QString> rooms;
    // The index holds a full Room for an object; just its id is carried over, because that is what
    // a deliverable stores.
    const QHash<QString, ProducedRule::Room> attached = ProducedRule::attachedIndex(events);
    for (auto it = attached.cbegin(); it != attached.cend(); ++it)
        rooms.insert(it.key(), it.value().id);
    return rooms;
}

QSet<QString> personsAttachments(const QList<CoordinationEvent> &events)
{
    QSet<QString> theirs;
    QSet<QString> seen;
    for (const CoordinationEvent &event : events) {
        for (const QString &id : ProducedRule::attachedObjectIds(event)) {
            if (seen.contains(id))
                continue;
            // The id is marked before asking who sent the event, so the first event in the given
            // order decides. If an agent attached an object and the person attached it again
            // later, it is not counted as the person's.
            seen.insert(id);
            if (isPersonsEvent(event))
                theirs.insert(id);
        }
    }
    return theirs;
}

QHash<QString, QStringList> attachmentCastIndex(const QList<CoordinationEvent> &events)
{
    QHash<QString, QStringList> cast;
    for (const CoordinationEvent &event : events) {
        const QStringList attached = ProducedRule::attachedObjectIds(event);
        if (attached.isEmpty())
            continue;
        // What the person attached first is theirs: the agents a message names receive it,
        // they did not make it, and no later event credits them.
        if (isPersonsEvent(event)) {
            // The empty list is a marker: the key now exists, so contains() stops later events
            // from filling it. An object an earlier event already credited keeps its agents.
            for (const QString &id : attached)
                if (!cast.contains(id))
                    cast.insert(id, {});
            continue;
        }
        // The sender comes first, then the mentioned agents in order, without repeats and without
        // "all". From sender "ada" with mentions "bob", "all" and "ada", ids already in canonical
        // form, the authors are ada and bob.
        QStringList authors;
        if (!event.source.isEmpty())
            authors.append(canonicalAgentID(event.source));
        const std::optional<TallowinKit::JSONValue> mentions
            = (*event.payload)[QStringLiteral("mentions")];
        if (const auto list = mentions ? mentions->arrayValue() : std::nullopt) {
            for (const TallowinKit::JSONValue &mention : *list) {
                const std::optional<QString> text = mention.stringValue();
                if (!text)
                    continue;
                const QString id = canonicalAgentID(*text);
                if (!id.isEmpty() && !authors.contains(id) && id != QLatin1String("all"))
                    authors.append(id);
            }
        }
        // An event without authors credits nothing, so a later one still may.
        if (authors.isEmpty())
            continue;
        // The first event with authors wins; a later attachment of the same object adds nobody to
        // its cast.
        for (const QString &id : attached)
            if (!cast.contains(id))
                cast.insert(id, authors);
    }
    return cast;
}

std::optional<JournalDeliverable> deliverable(const MemoryObjectDTO &object,
                                              const QHash<QString, QString> &roomByObject,
                                              const QHash<QString, QStringList> &castByObject,
                                              const QSet<QString> &personsAttachments)
{
    const std::optional<QDateTime> created = parseTimestamp(object.createdAt);
    const QString title = object.title.trimmed();
    // An output needs a readable creation time to be sorted and a title to be shown. build repeats
    // these two tests when it collects the chart's dates, and they must stay alike.
    if (!created || title.isEmpty())
        return std::nullopt;
    JournalDeliverable output;
    output.id = object.id;
    output.title = title;
    output.kind = memoryKind(object.kind, object.type).value_or(MemoryKind::Note);
    output.date = *created;
    // A room known from the index outranks the one the object carries itself, which is used just
    // when the index has no entry.
    if (const auto room = roomByObject.constFind(object.id); room != roomByObject.cend())
        output.roomID = *room;
    else
        output.roomID = ProducedRule::carriedRoom(object);
    // An object missing from the index gets an empty cast, just as one the person attached first
    // does; byThePerson tells the two apart.
    output.cast = castByObject.value(object.id);
    output.byThePerson = personsAttachments.contains(object.id);
    output.type = object.type;
    output.source = object.source();
    output.excerpt = JournalDigest::excerpt(object.content);
    output.artifact
        = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
    output.contentVersion = object.updatedAt;
    return output;
}

// Sorts the window's defects into caught and escaped. Given found_at values of "pre_merge", none
// and "downstream", the result is caught 2, preMerge 1 and escaped 1.
JournalQuality quality(const QList<MemoryObjectDTO> &defects, const std::optional<QDateTime> &since)
{
    JournalQuality counts;
    for (const MemoryObjectDTO &defect : defects) {
        // Archived defects count too.
        if (defect.type != QLatin1String("defect") || !inWindow(defect.createdAt, since))
            continue;
        std::optional<QString> foundAt;
        if (defect.content && defect.content->kind() == JSONValue::Kind::Object) {
            const std::optional<JSONValue> disputed = (*defect.content)[QStringLiteral("disputed")];
            // A disputed defect counts on neither side until its resolution is some text other
            // than "open". A `disputed` value that does not read as a boolean is taken as false.
            if (disputed && disputed->boolValue().value_or(false)) {
                const std::optional<QString> resolution
                    = stringMember(defect.content, QStringLiteral("resolution"));
                if (!resolution || resolution->isEmpty() || *resolution == QLatin1String("open"))
                    continue;
            }
            foundAt = stringMember(defect.content, QStringLiteral("found_at"));
            if (foundAt && foundAt->isEmpty())
                foundAt.reset();
        }
        if (foundAt
            && (*foundAt == QLatin1String("post_completion")
                || *foundAt == QLatin1String("downstream"))) {
            ++counts.escaped;
            continue;
        }
        // Whatever is not known to have escaped counts as caught, including a defect with a
        // missing, empty or unfamiliar found_at.
        ++counts.caught;
        // preMerge is raised in addition to caught, never instead of it, so it cannot exceed
        // caught. An empty optional compares unequal here.
        if (foundAt == QStringLiteral("pre_merge"))
            ++counts.preMerge;
    }
    return counts;
}

JournalCardsDone cardsDone(const QList<CoordinationTask> &tasks,
                           const std::optional<QDateTime> &since)
{
    QList<std::pair<QDateTime, QString>> done;
    for (const CoordinationTask &task : tasks) {
        if (task.content.status != TaskStatus::Completed)
            continue;
        // Without a readable time a card is left out even for all time.
        const std::optional<QDateTime> at = parseTimestamp(task.updated_at);
        if (!at || (since && *at < *since))
            continue;
        done.append({*at, task.title.trimmed()});
    }
    // Newest first, so the search below can stop at the first title. Cards with the same time keep
    // the order of the task list.
    std::stable_sort(done.begin(), done.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    JournalCardsDone cards;
    cards.count = int(done.size());
    // A blank title is passed over but its card still counts: if the newest of two cards has no
    // title, the count is 2 and the title is the older card's.
    for (const auto &[at, title] : done) {
        if (!title.isEmpty()) {
            cards.newestTitle = title;
            break;
        }
    }
    return cards;
}

std::optional<QString> waitingQuestionRoom(const QList<CoordinationEvent> &events,
                                           const std::optional<QSet<QString>> &rosterAgentIDs)
{
    const QList<CoordinationEvent> waiting
        = JournalNeedsYou::waitingQuestions(events, rosterAgentIDs);
    // Points into `waiting`, so that list must stay alive and unchanged until the return. The
    // highest seq wins, whatever the order of the events.
    const CoordinationEvent *newest = nullptr;
    for (const CoordinationEvent &event : waiting) {
        if (!newest || event.seq > newest->seq)
            newest = &event;
    }
    // The newest question alone decides. If it names no subject the result is none, and older
    // questions are not tried.
    if (!newest || !newest->subject_object_id || newest->subject_object_id->isEmpty())
        return std::nullopt;
    return newest->subject_object_id;
}

} // namespace JournalBuilder

JournalSummary JournalSummary::build(JournalWindow window, const QList<MemoryObjectDTO> &objects,
                                     const QList<MemoryObjectDTO> &defects,
                                     const QList<CoordinationEvent> &events,
                                     const QList<CoordinationTask> &tasks,
                                     const std::optional<QSet<QString>> &rosterAgentIDs,
                                     const QHash<QString, QString> &linkedRooms,
                                     const QDateTime &now, const QTimeZone &zone, int limit)
{
    using namespace JournalBuilder;
    const std::optional<QDateTime> since = journalWindowStart(window, now, zone);

    QHash<QString, QString> roomByObject = attachmentRoomIndex(events);
    // Linked rooms just fill gaps: when an object has both an attachment and a link, the room of
    // the attachment stays.
    for (auto it = linkedRooms.cbegin(); it != linkedRooms.cend(); ++it) {
        if (!roomByObject.contains(it.key()))
            roomByObject.insert(it.key(), it.value());
    }
    const QHash<QString, QStringList> castByObject = attachmentCastIndex(events);
    const QSet<QString> theirs = personsAttachments(events);

    // What counts as produced is the Files page's rule: by type alone (the output's kind may
    // still come from its kind field), and no bug report.
    const QSet<QString> snapshots = ProducedRule::bugReportSnapshots(objects);
    JournalSummary summary;
    summary.window = window;
    for (const MemoryObjectDTO &object : objects) {
        if (!ProducedRule::countsAsProduced(object, snapshots)
            || !inWindow(object.createdAt, since))
            continue;
        if (std::optional<JournalDeliverable> output
            = deliverable(object, roomByObject, castByObject, theirs))
            summary.deliverables.append(*output);
    }
    std::stable_sort(
        summary.deliverables.begin(), summary.deliverables.end(),
        [](const JournalDeliverable &a, const JournalDeliverable &b) { return a.date > b.date; });
    // The cut must follow the sort, or it would drop arbitrary outputs instead of the oldest. A
    // negative limit is taken as 0 and gives an empty list.
    summary.deliverables = summary.deliverables.mid(0, std::max(limit, 0));

    for (const CoordinationEvent &event : events) {
        if (event.type != codeLinkedType || !inWindow(event.created_at, since))
            continue;
        ++summary.codeLinked;
        // An event without a subject is in the total but in no room, so the counts by room may add
        // up to less than codeLinked.
        if (event.subject_object_id && !event.subject_object_id->isEmpty())
            ++summary.codeLinkedByRoom[*event.subject_object_id];
    }

    // The chart counts what the outputs count, so "+3 produced" never stands beside "Outputs 0".
    for (const MemoryObjectDTO &object : objects) {
        // Neither the window nor the limit applies here: the chart also needs the dates of the
        // period before, which JournalShape::build counts as previousTotal.
        if (!ProducedRule::countsAsProduced(object, snapshots) || object.title.trimmed().isEmpty())
            continue;
        if (const std::optional<QDateTime> at = parseTimestamp(object.createdAt))
            summary.producedDates.append(*at);
    }
    for (const CoordinationEvent &event : events) {
        if (event.type != codeLinkedType)
            continue;
        if (const std::optional<QDateTime> at = parseTimestamp(event.created_at))
            summary.producedDates.append(*at);
    }
    // A finished card is work done that day too, as the headline's "cards completed" counts it:
    // a day the team finished cards is no empty day.
    for (const CoordinationTask &task : tasks) {
        if (task.content.status != TaskStatus::Completed)
            continue;
        if (const std::optional<QDateTime> at = parseTimestamp(task.updated_at))
            summary.producedDates.append(*at);
    }

    for (const CoordinationTask &task : tasks) {
        // Counts cards of any status by their last update, so a card completed in the window is in
        // both cardsMoved and cardsDone.
        if (inWindow(task.updated_at, since))
            ++summary.cardsMoved;
    }
    // The namespace is spelled out because inside this member function the plain names `quality`
    // and `cardsDone` would find the summary's own fields first.
    summary.quality = JournalBuilder::quality(defects, since);
    summary.cardsDone = JournalBuilder::cardsDone(tasks, since);
    // Takes the full lists without the bound, so a question asked before the window began can
    // still show as waiting.
    summary.needsYou = JournalNeedsYou::compute(events, tasks, rosterAgentIDs);
    summary.questionRoom = waitingQuestionRoom(events, rosterAgentIDs);
    return summary;
}
