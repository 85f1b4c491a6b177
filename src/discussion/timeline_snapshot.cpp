/*
 * Turns a list of coordination events into the one value a conversation screen draws, and keeps
 * the last result by key. The build filters the events, makes rows of those left, then fills
 * tables keyed by row position, so rows must keep their order once the first table is written.
 * Later steps read what earlier ones stored: stacking needs the parsed requests, and header
 * folding needs the absorbed rows and the dividers. Decisions and answers come from the unfiltered
 * input, so an ask stays answered even when a filter hides its answer.
 */
#include "timeline_snapshot.h"

#include "feed_labels.h"

#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <cmath>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Applied twice: to the run of event types, then to the requests in it that could be parsed.
constexpr qsizetype stackMinimum = 3;
// Inclusive: messages 300 seconds apart still fold, 301 seconds apart do not.
constexpr qint64 groupingWindowSeconds = 300;

bool isDecided(const CoordinationEvent &event)
{
    return event.type == Contract::permissionDecidedEvent;
}

// Step 5: whether an event that passed the filter is shown.
bool isVisible(const CoordinationEvent &event, const SenderDirectory &directory, bool rosterKnown,
               int &unknownSenderDrops)
{
    // Stays empty when the roster is unknown, so the name is looked up below only if an event
    // without content needs it.
    std::optional<SenderAttribution> sender;
    if (rosterKnown) {
        sender = senderName(event, directory);
        if (!sender->isAttributed) {
            ++unknownSenderDrops;
            return false;
        }
    }
    // Readable text or an artifact is enough to show an event; the checks below only see events
    // that have neither.
    if (messageText(event) || !ArtifactRef::list(event.payload).isEmpty())
        return true;
    // A chat message or coordinator note with nothing to read shows only when its sender has the
    // System role. Other event types fall through and are shown.
    if (isChatEventType(event.type) || event.type.toLower() == Contract::coordinatorNoteType) {
        if (!sender)
            sender = senderName(event, directory);
        return sender->role == DiscussionRole::System;
    }
    return true;
}

// Step 15's sender key of a drawn message.
QString groupingKey(const DiscussionMessage &message)
{
    if (message.role == DiscussionRole::Human)
        return QStringLiteral("human");
    // The display name stands in when the message carries no agent id.
    return canonicalClientID(message.agentID.value_or(message.displayName));
}

} // namespace

QHash<QString, QString> stringMembers(const std::optional<JSONValue> &value)
{
    QHash<QString, QString> members;
    const std::optional<JSONValue::Object> object
        = value ? value->objectDictionary() : std::nullopt;
    if (!object)
        return members;
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        // A member that is not a string is skipped without rejecting the object: {"title": "x",
        // "count": 3} yields only "title".
        if (const std::optional<QString> text = it->stringValue())
            members.insert(it.key(), *text);
    }
    return members;
}

std::optional<CoordinationEvent> newestEvent(const QList<CoordinationEvent> &events)
{
    std::optional<CoordinationEvent> newest;
    for (const CoordinationEvent &event : events) {
        // The strict comparison is what settles ties: with seqs 4, 7, 7 the second event is kept
        // and the third does not replace it.
        if (!isDecided(event) && (!newest || event.seq > newest->seq))
            newest = event;
    }
    return newest;
}

bool isDrawnRow(const DiscussionTimelineRow &row, qsizetype index, const QSet<qsizetype> &absorbed)
{
    // The first row of a stack is not in the absorbed set, so a stack of five requests counts as
    // one drawn row.
    return !isDecided(row.event) && !absorbed.contains(index);
}

DiscussionTimelineSnapshot DiscussionTimelineSnapshot::build(
    const QList<CoordinationEvent> &events, const QList<DiscussionAgent> &agents,
    const DiscussionFilterState &filters, const QSet<QString> &hiddenNoteIds,
    const std::optional<QString> &currentUserId, const QHash<QString, QString> &retiredNames,
    const QHash<QString, QString> &knownNames, const QDateTime &now,
    const TimelineNeighbours &neighbours)
{
    DiscussionTimelineSnapshot snapshot;

    // 1-2: names (a retired name wins) and the roster by client id.
    QHash<QString, QString> names = knownNames;
    // Inserting a hash overwrites equal keys, so the retired names must go in after the known
    // ones.
    names.insert(retiredNames);
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    directory.retiredNames = names;
    directory.claims = neighbours.claims;
    directory.hostedStamps = neighbours.hostedStamps;

    // 3-5: sender choices, the filter, the visibility rules.
    snapshot.senderOptions = feedSenderOptions(events, directory.agents, currentUserId);
    QList<CoordinationEvent> passed = filters.filter(events, directory.agents, currentUserId);
    // Hidden notes leave before the visibility check, so they never add to the count of unknown
    // senders.
    passed.removeIf(
        [&hiddenNoteIds](const CoordinationEvent &e) { return hiddenNoteIds.contains(e.id); });
    // Visibility looks senders up without the claims recorder. Only the projection in steps 14-15
    // uses the directory that carries it, so events dropped here never reach it.
    SenderDirectory quietDirectory = directory;
    quietDirectory.claims = nullptr;
    for (const CoordinationEvent &event : std::as_const(passed)) {
        if (isVisible(event, quietDirectory, !agents.isEmpty(), snapshot.unknownSenderDrops))
            snapshot.visibleEvents.append(event);
    }

    // 6-10: rows, decisions and answers from every input event, dates.
    snapshot.rows = DiscussionTimelineRow::rows(snapshot.visibleEvents);
    snapshot.permissionDecisions = PermissionDecision::byRequestID(events);
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        // A row whose timestamp does not parse gets no entry, and the later steps treat it as
        // undated.
        if (const auto date = TallowinKit::ISO8601DateParser::parse(
                QStringView(snapshot.rows.at(i).event.created_at)))
            snapshot.datesByRowIndex.insert(i, *date);
    }
    snapshot.decisionAnswers = DiscussionDecisions::answersByRequest(events);
    for (const DecisionAnswer &answer : std::as_const(snapshot.decisionAnswers)) {
        // Runs on every build, so the hook is told the same answer again each time the snapshot is
        // rebuilt.
        if (answer.requestId.startsWith(Contract::resumeKeyPrefix))
            neighbours.recordResumeAnswer(answer.requestId,
                                          answer.optionId == Contract::continueAnswer);
    }
    snapshot.staffingAnswers = staffingAnswersByPlan(events);

    // 11: what each row carries.
    QStringList types;
    // Kept parallel to the rows, so the positions in a run of types are row indexes.
    types.reserve(snapshot.rows.size());
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        const CoordinationEvent &event = snapshot.rows.at(i).event;
        types.append(event.type);
        // These checks are independent rather than exclusive; each one that succeeds files the row
        // in its own table under the same index.
        if (auto recovery = RecoveryAffordance::fromEvent(event))
            snapshot.recoveries.insert(i, std::move(*recovery));
        if (auto request = ParsedPermissionRequest::fromEvent(event))
            snapshot.parsedRequests.insert(i, std::move(*request));
        if (auto ask = ParsedDecisionRequest::fromEvent(event))
            snapshot.parsedDecisions.insert(i, std::move(*ask));
        if (auto plan = ParsedStaffingPlan::fromEvent(event))
            snapshot.parsedStaffing.insert(i, std::move(*plan));
        if (event.type == Contract::consultReplyType) {
            QHash<QString, QString> members = stringMembers(event.payload);
            if (neighbours.readsAsConsultProfile(members))
                snapshot.consults.insert(i, std::move(members));
        }
    }

    // 12: runs of three or more permission requests stack into one card.
    for (const QList<qsizetype> &run : permissionRequestRuns(types, stackMinimum)) {
        QList<PermissionRequestStackItem> items;
        QList<qsizetype> members;
        for (qsizetype i : run) {
            // Runs are found by event type alone, so a member may have failed to parse. It is left
            // out of the card and stays a row of its own.
            const auto request = snapshot.parsedRequests.constFind(i);
            if (request == snapshot.parsedRequests.cend())
                continue;
            const auto decision = snapshot.permissionDecisions.constFind(request->permId);
            items.append({*request,
                          decision == snapshot.permissionDecisions.cend()
                              ? std::nullopt
                              : std::optional<PermissionDecision>(*decision),
                          snapshot.datesByRowIndex.contains(i)
                              ? std::optional<QDateTime>(snapshot.datesByRowIndex.value(i))
                              : std::nullopt});
            members.append(i);
        }
        // A run of four with one unparsed request still stacks three; a run of three with one
        // unparsed leaves two, which stay separate rows.
        if (items.size() < stackMinimum)
            continue;
        // The card sits at the first member and the rest are absorbed: members 4, 5, 6 give a
        // stack at 4 and absorb 5 and 6.
        snapshot.stacksByFirstIndex.insert(members.first(), items);
        for (qsizetype k = 1; k < members.size(); ++k)
            snapshot.absorbed.insert(members.at(k));
    }

    // 13: a divider above the first row of each UTC day.
    std::optional<QString> previousDay;
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        // A decision is not drawn, so it neither takes the divider nor changes the previous day;
        // the next other row of that day gets it.
        if (isDecided(snapshot.rows.at(i).event))
            continue;
        const std::optional<QDateTime> date = snapshot.datesByRowIndex.contains(i)
            ? std::optional<QDateTime>(snapshot.datesByRowIndex.value(i))
            : std::nullopt;
        const QString day = feedDayKey(date);
        // An empty previous day equals no string, so the first row that is not a decision always
        // gets a divider.
        if (previousDay == day)
            continue;
        snapshot.dividerLabels.insert(i, dayDividerLabel(date, now));
        previousDay = day;
    }

    // 14-15: messages to draw, and headers folded into the message above.
    snapshot.projected.reserve(snapshot.rows.size());
    std::optional<QString> previousSender;
    std::optional<QDateTime> previousTime;
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i) {
        const DiscussionTimelineRow &row = snapshot.rows.at(i);
        std::optional<DiscussionMessage> message;
        // Decisions, absorbed rows and parsed permission requests get no message, which also ends
        // the current group of headers below.
        if (!isDecided(row.event) && !snapshot.absorbed.contains(i)
            && !snapshot.parsedRequests.contains(i))
            message = DiscussionMessage::fromEvent(row.event, directory);
        // Only what someone wrote folds its header into the row above: a card's status row
        // ("task completed") always names its sender, and the message after it names its own.
        const bool written = message && message->role != DiscussionRole::System && message->body
            && !message->body->trimmed().isEmpty() && isChatEventType(row.event.type.toLower());
        // Breaks the chain: for the same sender before and after a status row, the second message
        // shows its header again.
        if (!written) {
            previousSender.reset();
            previousTime.reset();
        } else {
            const QString sender = groupingKey(*message);
            // The gap is taken as an absolute value because neighbouring rows may be out of time
            // order. A missing date on either side counts as not close.
            const bool close = previousTime && message->createdAt
                && std::llabs(previousTime->secsTo(*message->createdAt)) <= groupingWindowSeconds;
            if (previousSender == sender && !snapshot.dividerLabels.contains(i) && close
                && !row.isReply)
                snapshot.groupedHeaderHidden.insert(i);
            previousSender = sender;
            // The window is measured from the previous message, not from the start of the group:
            // messages at 0, 4 and 8 minutes all fold, since each gap is 240 seconds.
            previousTime = message->createdAt;
        }
        // Appended for every row, even when empty, so that positions here match those in the rows.
        snapshot.projected.append(std::move(message));
    }

    // 16-20: what waits, the scroll target, the drawn count.
    QSet<QString> decidedPermissions;
    for (auto it = snapshot.permissionDecisions.cbegin(); it != snapshot.permissionDecisions.cend();
         ++it)
        decidedPermissions.insert(it.key());
    snapshot.pendingDecisions = DiscussionDecisions::pending(
        snapshot.parsedDecisions, snapshot.decisionAnswers, decidedPermissions);
    snapshot.askedCardIDs
        = DiscussionDecisions::askedCardIDs(snapshot.parsedDecisions, snapshot.decisionAnswers);
    snapshot.pendingStaffing
        = pendingStaffingPlans(snapshot.parsedStaffing, snapshot.staffingAnswers);
    // Taken from the visible events, so the scroll target is never one the filter removed; it
    // stays unset when only decisions are visible.
    if (const auto newest = newestEvent(snapshot.visibleEvents))
        snapshot.newestScrollTargetID = newest->id;
    for (qsizetype i = 0; i < snapshot.rows.size(); ++i)
        snapshot.drawnRows += isDrawnRow(snapshot.rows.at(i), i, snapshot.absorbed) ? 1 : 0;
    return snapshot;
}

const DiscussionTimelineSnapshot &
DiscussionTimelineCache::snapshot(const DiscussionTimelineKey &key,
                                  const std::function<DiscussionTimelineSnapshot()> &build)
{
    // Lists are compared through their version counters, so a change that does not raise its
    // counter returns the old snapshot. The returned reference points into this cache, and a later
    // call with another key replaces what it shows.
    if (!m_key || *m_key != key || !m_snapshot) {
        m_snapshot = build();
        m_key = key;
        ++m_buildCount;
    }
    return *m_snapshot;
}
