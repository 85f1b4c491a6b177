/*
 * Checks how timeline rows are ordered and marked as replies, how a duration is printed, and how
 * later events settle coordinator notes. The small builders fix the ids, sequence numbers and
 * times, and the local resolve turns a set of online agents into the predicate that Notes::resolve
 * takes. The note tests then look at which notes are retired, resolved in place or withheld.
 */
#include "agents/live_state/compact_duration.h"
#include "conversation_events.h"
#include "discussion/wake_notes.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace wake_notes_test {

using ConversationEvents::event;
using ConversationEvents::message;
using TallowinKit::CoordinationEvent;
namespace Notes = DiscussionWakeNotes;

namespace {

CoordinationEvent withParent(CoordinationEvent e, const QString &parent)
{
    e.parent_id = parent;
    return e;
}

TEST(TimelineRows, SortBySeqAndFlagRepliesToTheRunsRoot)
{
    // The rows come out by seq, not in the order given. r1 and r2 directly follow their parent top
    // and are flagged. "far" has a parent outside the run and breaks it, so "after" is not flagged
    // although it names top. "empty" has a blank parent and is a root again, which makes "again"
    // its reply.
    const auto rows = DiscussionTimelineRow::rows(
        {withParent(message("r2", 3, "agent.message", "a", "x"), "top"),
         message("top", 1, "agent.message", "a", "x"),
         withParent(message("r1", 2, "agent.message", "a", "x"), "top"),
         withParent(message("far", 4, "agent.message", "a", "x"), "older"),
         withParent(message("after", 5, "agent.message", "a", "x"), "top"),
         withParent(message("empty", 6, "agent.message", "a", "x"), ""),
         withParent(message("again", 7, "agent.message", "a", "x"), "empty")});
    QStringList shown;
    for (const auto &row : rows)
        shown << row.event.id + (row.isReply ? "*" : "");
    EXPECT_EQ(shown, QStringList({"top", "r1*", "r2*", "far", "after", "empty", "again*"}));
}

TEST(CompactDuration, PrintsSecondsMinutesOrHours)
{
    // Fractions are cut, not rounded: 59.9 stays below the minute.
    EXPECT_EQ(compactDuration(59.9), "59s");
    EXPECT_EQ(compactDuration(60), "1m00s");
    EXPECT_EQ(compactDuration(3599), "59m59s");
    EXPECT_EQ(compactDuration(3600), "1h00m");
    // 7325 is 2 hours, 2 minutes and 5 seconds; from an hour up the seconds are dropped and the
    // minutes keep two digits.
    EXPECT_EQ(compactDuration(7325), "2h02m");
    EXPECT_EQ(compactDuration(-5), "0s");
}

CoordinationEvent note(const QString &id, qint64 seq, const char *payload,
                       const QString &at = "2026-01-01T00:00:00.000Z")
{
    auto e = event(id, seq, "coordinator.note", "coord", payload);
    e.created_at = at;
    return e;
}

// The id comes from the seq, so messages in one list need different seqs to stay distinct. The
// default time is 42 seconds after that of note().
CoordinationEvent said(const QString &source, qint64 seq,
                       const QString &at = "2026-01-01T00:00:42.000Z",
                       const char *payload = R"({"text":"done"})")
{
    auto e = event("s" + QString::number(seq), seq, "agent.message", source, payload);
    e.created_at = at;
    return e;
}

// For unstarted, no value and an empty set differ: without a value no board note retires because
// of its cards, while an empty set says that all of them have started.
Notes::Outcome resolve(const QList<CoordinationEvent> &events, const QSet<QString> &online = {},
                       std::optional<QSet<QString>> unstarted = std::nullopt,
                       bool awaitsBoard = false)
{
    return Notes::resolve(
        events, [online](const QString &id) { return online.contains(id); }, unstarted,
        awaitsBoard);
}

TEST(WakeNotes, IgnoreUnknownKindsAndNotesWithoutTargets)
{
    EXPECT_EQ(resolve({}), Notes::Outcome {});
    EXPECT_EQ(resolve({note("n", 1, R"({"kind":"other","target_agent_id":"codex"})"),
                       note("k", 2, R"({"kind":5,"target_agent_id":"codex"})"),
                       note("w", 3, R"({"kind":"waking"})")},
                      {"codex"}),
              Notes::Outcome {});
}

TEST(WakeNotes, WakingRetiresOnceTheTargetIsOnlineButCheckinWaitsForSpeech)
{
    // The target list is split at commas, blank parts are dropped, and "Claude-Code" is matched
    // with the online id "claude".
    const auto waking = note("w", 1, R"({"kind":"waking","target_agent_id":", Claude-Code ,,"})");
    const auto checkin = note("c", 2, R"({"kind":"checkin","target_agent_id":"claude"})");
    EXPECT_EQ(resolve({waking, checkin}, {"claude"}).retire, QSet<QString>({"w"}));
    // A ready announcement is no reply; a later message is.
    const auto ready = said("claude", 3, {}, R"({"text":" 🟢 Ready and listening "})");
    // A payload with a host status and no text is not speech either, so the checkin note stays.
    const auto status = said("claude", 4, {}, R"({"host_status":"up"})");
    EXPECT_EQ(resolve({waking, checkin, ready, status}, {"claude"}).retire, QSet<QString>({"w"}));
    // Nobody is online here: the message at seq 5 alone retires both notes.
    EXPECT_EQ(resolve({waking, checkin, said("claude", 5)}).retire, QSet<QString>({"w", "c"}));
}

TEST(WakeNotes, ReplyTimeoutsResolveInPlaceWithTheWait)
{
    const auto timeout
        = note("t", 1, R"({"kind":"reply_timeout","target_agent_id":"codex,claude"})");
    // The wait runs until the last target has replied: codex takes 10 seconds and claude 125,
    // which gives 125 seconds and a count of 2. That count selects the "all replied" wording.
    const auto outcome = resolve({timeout, said("codex", 2, "2026-01-01T00:00:10.000Z"),
                                  said("claude", 3, "2026-01-01T00:02:05.000Z")});
    ASSERT_TRUE(outcome.resolved.contains("t"));
    EXPECT_EQ(outcome.resolved.value("t"), (Notes::Resolution {125.0, 2}));
    EXPECT_EQ(Notes::resolvedText(outcome.resolved.value("t")),
              QString::fromUtf8("Resolved — all replied 2m05s later"));
    EXPECT_TRUE(resolve({timeout, said("codex", 2)}).resolved.isEmpty()) << "claude has not spoken";

    const auto budget = note("b", 1, R"({"kind":"budget_exhausted","target_agent_id":"codex"})");
    // "soon" cannot be read as a time. The note still resolves, but without a wait, and the text
    // leaves the duration out.
    const auto unread = resolve({budget, said("codex", 2, "soon")}).resolved.value("b");
    EXPECT_EQ(unread, (Notes::Resolution {std::nullopt, 1}));
    EXPECT_EQ(Notes::resolvedText(unread), QString::fromUtf8("Resolved — replied"));
    EXPECT_EQ(Notes::resolvedText({42.0, 1}), QString::fromUtf8("Resolved — replied 42s later"));
}

TEST(WakeNotes, BoardNotesRetireWhenSupersededOrWhenTheirCardsStarted)
{
    const auto older = note("old", 1, R"({"kind":"board_idle","detail":"c1"})");
    const auto newer = note("new", 2, R"({"kind":"board_idle","detail":" c1, c2 ,"})");
    EXPECT_EQ(Notes::boardCardIDs(newer), QStringList({"c1", "c2"}));
    EXPECT_TRUE(Notes::boardCardIDs(said("codex", 3)).isEmpty());

    // The newer board note retires the older one. With awaitsBoard set, the newer is withheld,
    // although the empty set would otherwise retire it.
    auto awaiting = resolve({older, newer}, {}, QSet<QString> {}, true);
    EXPECT_EQ(awaiting.retire, QSet<QString>({"old"}));
    EXPECT_EQ(awaiting.withheld, QSet<QString>({"new"}));
    // c2 has not started, which is enough to keep the newer note although c1 is no longer listed.
    EXPECT_EQ(resolve({older, newer}, {}, QSet<QString> {"c2"}).retire, QSet<QString>({"old"}));
    EXPECT_EQ(resolve({older, newer}).retire, QSet<QString>({"old"}));
    EXPECT_EQ(resolve({older, newer}, {}, QSet<QString> {}).retire, QSet<QString>({"old", "new"}));
    // A note that names no cards does not count as one whose cards have all started, so the empty
    // set leaves it alone.
    const auto empty = note("e", 1, R"({"kind":"board_idle","detail":""})");
    EXPECT_TRUE(resolve({empty}, {}, QSet<QString> {}).retire.isEmpty());
}

} // namespace

} // namespace wake_notes_test
