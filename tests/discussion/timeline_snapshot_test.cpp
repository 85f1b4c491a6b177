/*
 * Checks how a list of coordination events turns into a feed snapshot, and when a cached snapshot
 * is built again. Small helpers make events with known ids and payloads, and the local build()
 * passes them on with a fixed user and a fixed time, so the results can be written as literals.
 * Keys of stacks, dividers and folded headers are zero-based row positions, not seq values: the
 * event with seq 1 is row 0.
 */
#include "conversation_events.h"
#include "discussion/timeline_snapshot.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace timeline_snapshot_test {

using ConversationEvents::agent;
using ConversationEvents::event;
using ConversationEvents::message;
using TallowinKit::CoordinationEvent;

namespace {

// Day labels are relative to this moment, so it is fixed; with the real clock "Yesterday" would
// stop matching.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

CoordinationEvent at(CoordinationEvent e, const QString &time)
{
    e.created_at = time;
    return e;
}

DiscussionTimelineSnapshot build(const QList<CoordinationEvent> &events,
                                 const QList<DiscussionAgent> &agents = {},
                                 const TimelineNeighbours &neighbours = {},
                                 const DiscussionFilterState &filters = {})
{
    return DiscussionTimelineSnapshot::build(events, agents, filters, {}, QString("u1"), {}, {},
                                             now, neighbours);
}

QStringList ids(const QList<CoordinationEvent> &events)
{
    QStringList list;
    for (const auto &e : events)
        list << e.id;
    return list;
}

// The event id doubles as the permission request id, which is what decided() must name to settle
// it. Ids go into the JSON unescaped, so they must not contain quotes or backslashes. The
// temporary bytes behind constData() last until the full expression ends, which covers the call.
CoordinationEvent request(const QString &id, qint64 seq)
{
    return event(id, seq, "permission.requested", "codex",
                 ("{\"permission_request_id\":\"" + id + "\",\"action\":\"a\",\"detail\":\"d\"}")
                     .toUtf8()
                     .constData());
}

CoordinationEvent decided(const QString &id, qint64 seq, const QString &requestId)
{
    return event(id, seq, "permission.decided", "manual",
                 ("{\"permission_request_id\":\"" + requestId + "\",\"decision\":\"deny\"}")
                     .toUtf8()
                     .constData(),
                 "u1");
}

TEST(TimelineSnapshot, AnEmptyTranscriptHasNothing)
{
    const auto snapshot = build({});
    EXPECT_TRUE(snapshot.rows.isEmpty());
    EXPECT_EQ(snapshot.drawnRows, 0);
    EXPECT_EQ(snapshot.newestScrollTargetID, std::nullopt);
}

// With a roster three events disappear, but only "ghost" is counted: "empty" has blank text, and
// "agentNote" is a coordinator note sent by an agent. The board is not in the roster either, yet
// its events stay. Without a roster no sender is unknown, so "ghost" and "agentNote" return while
// the blank message stays hidden.
TEST(TimelineSnapshot, WithARosterUnknownSendersAreDroppedAndCounted)
{
    const QList<CoordinationEvent> events {
        message("ghost", 1, "agent.message", "ghost", "hello"),
        message("known", 2, "agent.message", "codex", "hi"),
        event("system", 3, "task.claimed", "board"),
        event("empty", 4, "agent.message", "codex", R"({"text":" "})"),
        event("note", 5, "coordinator.note", "board", R"({"kind":"x"})"),
        event("agentNote", 6, "coordinator.note", "codex", R"({"kind":"x"})"),
        request("ask", 7)};
    const auto withRoster = build(events, {agent("codex", "Codex", "codex")});
    EXPECT_EQ(ids(withRoster.visibleEvents), QStringList({"known", "system", "note", "ask"}));
    EXPECT_EQ(withRoster.unknownSenderDrops, 1);
    const auto withoutRoster = build(events);
    EXPECT_EQ(ids(withoutRoster.visibleEvents),
              QStringList({"ghost", "known", "system", "note", "agentNote", "ask"}));
    EXPECT_EQ(withoutRoster.unknownSenderDrops, 0);
}

// The newest target is "b", last by seq, although "a" comes last in the input.
TEST(TimelineSnapshot, RowsFollowSeqWhileVisibleEventsKeepTheirOrder)
{
    const auto snapshot = build({message("b", 2, "agent.message", "codex", "x"),
                                 message("a", 1, "agent.message", "codex", "x")});
    EXPECT_EQ(ids(snapshot.visibleEvents), QStringList({"b", "a"}));
    EXPECT_EQ(snapshot.rows.first().event.id, "a");
    EXPECT_EQ(snapshot.newestScrollTargetID, "b");
}

TEST(TimelineSnapshot, ThreeRequestsStackAcrossADecision)
{
    const auto two = build(
        {request("p1", 1), request("p2", 2), message("m", 3, "agent.message", "codex", "x")});
    EXPECT_TRUE(two.stacksByFirstIndex.isEmpty());

    // The rows are p1, p2, d, p3. The stack is keyed by row 0 and absorbs rows 1 and 3; the
    // decision in row 2 is attached to p1 and not drawn, which leaves one drawn row. The scroll
    // target is still p3, even though that row is absorbed.
    const auto three
        = build({request("p1", 1), request("p2", 2), decided("d", 3, "p1"), request("p3", 4)});
    ASSERT_EQ(three.stacksByFirstIndex.size(), 1);
    const auto stack = three.stacksByFirstIndex.value(0);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.first().decision->decision, "deny");
    EXPECT_EQ(three.absorbed, QSet<qsizetype>({1, 3}));
    EXPECT_EQ(three.drawnRows, 1);
    EXPECT_FALSE(three.dividerLabels.contains(2)) << "a decision never gets a divider";
    EXPECT_EQ(three.newestScrollTargetID, "p3");

    auto broken = request("p2", 2);
    // Without action and detail this no longer counts as a request, so two usable ones remain,
    // below the three a stack needs.
    broken.payload = TallowinKit::JSONValue::decode(R"({"permission_request_id":"p2"})");
    EXPECT_TRUE(build({request("p1", 1), broken, request("p3", 3)}).stacksByFirstIndex.isEmpty());
}

// The first two messages are two minutes apart but on either side of midnight UTC, so each gets a
// divider. Times that cannot be parsed share one group: "later" opens it with an empty label, and
// "never" adds no further divider.
TEST(TimelineSnapshot, DividersFallOnUTCDays)
{
    const auto snapshot
        = build({at(message("a", 1, "agent.message", "codex", "x"), "2026-03-08T23:59:00.000Z"),
                 at(message("b", 2, "agent.message", "codex", "x"), "2026-03-09T00:01:00.000Z"),
                 at(message("c", 3, "agent.message", "codex", "x"), "later"),
                 at(message("d", 4, "agent.message", "codex", "x"), "never")});
    EXPECT_EQ(snapshot.dividerLabels,
              (QHash<qsizetype, QString> {{0, "Mar 8"}, {1, "Yesterday"}, {2, ""}}));
}

TEST(TimelineSnapshot, HeadersFoldWithinFiveMinutesOfTheSameSender)
{
    const auto from = [](const QString &id, qint64 seq, const QString &time) {
        return at(message(id, seq, "agent.message", "codex", "x"), "2026-03-10T" + time + ".000Z");
    };
    // The reply comes 9 s after "c" and "d" 10 s after the reply, so time alone would fold both;
    // the parent id and the card in between prevent it.
    auto reply = from("reply", 4, "10:10:10");
    reply.parent_id = "c";
    const auto snapshot
        = build({from("a", 1, "10:00:00"), from("b", 2, "10:05:00"), from("c", 3, "10:10:01"),
                 reply, request("ask", 5), from("d", 6, "10:10:20")},
                {agent("codex", "Codex", "codex")});
    EXPECT_EQ(snapshot.groupedHeaderHidden, QSet<qsizetype>({1}))
        << "300 s folds, 301 s does not, a reply shows its header, a card resets";
}

// The filter hides the decision from the feed, yet it must still settle the question. The ask's id
// "perm:p9" is matched with permission request "p9". The card id stays recorded after settling,
// and without the decision the same ask is pending.
TEST(TimelineSnapshot, AsksAreSettledFromEveryEventNotOnlyTheVisibleOnes)
{
    const auto ask = event("q", 1, "agent.message", "codex",
                           R"({"text":"ok?","decision_request":{"id":"perm:p9","question":"Run?",
                               "task_id":"card-1","options":[{"label":"A"},{"label":"B"}]}})");
    const auto decision = decided("d", 2, "p9");
    DiscussionFilterState messagesOnly;
    messagesOnly.kind = DiscussionFeedKind::Messages;
    const auto settled = build({ask, decision}, {}, {}, messagesOnly);
    EXPECT_TRUE(settled.pendingDecisions.isEmpty());
    EXPECT_EQ(settled.askedCardIDs, QSet<QString>({"card-1"}));
    EXPECT_EQ(build({ask}).pendingDecisions.size(), 1);
}

TEST(TimelineSnapshot, ResumeAnswersAreRecordedAndConsultsRead)
{
    QHash<QString, bool> recorded;
    TimelineNeighbours neighbours;
    neighbours.recordResumeAnswer
        = [&recorded](const QString &id, bool continued) { recorded.insert(id, continued); };
    // Event "n" has no expert name, so value() returns an empty string and the event is not read
    // as a consult.
    neighbours.readsAsConsultProfile = [](const QHash<QString, QString> &members) {
        return !members.value("consult_expert_name").trimmed().isEmpty();
    };
    const auto answer = [](const QString &id, const char *option) {
        return event(id, 1, "human.message", "manual",
                     (std::string(R"({"text":"x","decision_answer":{"request_id":")")
                      + id.toStdString() + R"(","option_id":")" + option + R"("}})")
                         .c_str(),
                     "u1");
    };
    // Only the exact option id "continue" is recorded as true; the upper-case one is still
    // recorded, but as false. The consult keeps its string members, so the boolean
    // consult_degraded is missing from the expected hash.
    const auto snapshot
        = build({answer("resume:r1", "continue"), answer("resume:r2", "CONTINUE"),
                 event("c", 2, "consult.reply", "panel",
                       R"({"text":"advice","consult_expert_name":"Ada","consult_degraded":true})"),
                 event("n", 3, "consult.reply", "panel", R"({"text":"advice"})"),
                 event("rec", 4, "coordinator.note", "board",
                       R"({"text":"update","recovery":"tool_too_old","target_agent_id":"codex"})")},
                {}, neighbours);
    EXPECT_EQ(recorded, (QHash<QString, bool> {{"resume:r1", true}, {"resume:r2", false}}));
    ASSERT_EQ(snapshot.consults.size(), 1);
    EXPECT_EQ(snapshot.consults.value(2),
              (QHash<QString, QString> {{"text", "advice"}, {"consult_expert_name", "Ada"}}));
    EXPECT_EQ(snapshot.recoveries.value(4).kind, "tool_too_old");
}

TEST(TimelineCache, RebuildsOnlyWhenTheKeyChanges)
{
    DiscussionTimelineCache cache;
    int builds = 0;
    // Counts its own calls, so buildCount() is checked against an independent number. Of three
    // lookups the second reuses the stored snapshot, and the changed query forces the other build.
    const auto make = [&] {
        ++builds;
        return build({message("a", 1, "agent.message", "codex", "x")});
    };
    DiscussionTimelineKey key {1, 1, 0, 0, {}, {}, QString("u1")};
    cache.snapshot(key, make);
    cache.snapshot(key, make);
    key.filters.query = "a";
    EXPECT_EQ(cache.snapshot(key, make).rows.size(), 1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(cache.buildCount(), 2);
}

} // namespace

} // namespace timeline_snapshot_test
