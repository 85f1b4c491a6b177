/*
 * Runs the transcript cache and the first-message milestone on hand-built events. The cache tests
 * store windows under scope keys and check what is left after eviction, an empty store or an
 * invalidation. The milestone test takes one object through observe, markSent and reset, so each
 * step builds on the state and signal counts left by the one before.
 */
#include "conversation_events.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace transcript_cache_test {

using ConversationEvents::agent;
using ConversationEvents::event;
using ConversationEvents::message;

namespace {

QList<TallowinKit::CoordinationEvent> window(const QString &id)
{
    return {message(id, 1, "agent.message", "codex", "x")};
}

TEST(TranscriptCache, EvictsTheScopeStoredLongestAgo)
{
    DiscussionTranscriptCache cache;
    for (int i = 1; i <= 8; ++i)
        cache.store(window("e"), i, 1, false, "ws|obj:" + QString::number(i));
    // Storing obj:1 again renews its place, which leaves obj:2 as the oldest of the eight; the
    // ninth scope then pushes out obj:2 and the size stays 8.
    cache.store(window("e"), 0, 1, false, "ws|obj:1");
    EXPECT_TRUE(cache.entry("ws|obj:2"));
    cache.entry("ws|obj:2"); // a lookup does not protect it
    cache.store(window("e"), 9, 1, false, "ws|obj:9");
    EXPECT_FALSE(cache.entry("ws|obj:2"));
    EXPECT_TRUE(cache.entry("ws|obj:1"));
    EXPECT_EQ(cache.order().size(), 8);
}

TEST(TranscriptCache, NeverStoresAnEmptyWindow)
{
    DiscussionTranscriptCache cache;
    cache.store(window("a"), 4, 1, true, "ws|general");
    cache.store(window("b"), 5, 1, false, "ws|obj:x");
    // The empty window brings cursor 9, yet the entry keeps cursor 4 and its first place in the
    // order.
    cache.store({}, 9, 0, false, "ws|general");
    EXPECT_EQ(cache.entry("ws|general")->cursor, 4);
    EXPECT_EQ(cache.order(), QStringList({"ws|general", "ws|obj:x"}));
}

TEST(TranscriptCache, InvalidatesObjectsAndEmptiesUnderNewGenerations)
{
    DiscussionTranscriptCache cache;
    for (const char *key : {"ws|obj:room", "ws|disc:room", "ws|general"})
        cache.store(window("e"), 1, 1, false, key);
    // Only the "obj:" key of room goes; "ws|disc:room" has the same id under another prefix and
    // stays.
    cache.invalidateObjects("ws", {"room", ""});
    EXPECT_FALSE(cache.entry("ws|obj:room"));
    EXPECT_TRUE(cache.entry("ws|disc:room"));
    EXPECT_TRUE(cache.entry("ws|general"));
    EXPECT_EQ(cache.generation(), 1);
    // Even an empty list of ids moves the generation on, from 1 to 2.
    cache.invalidateObjects("ws", {});
    EXPECT_EQ(cache.generation(), 2);
    cache.removeAll();
    EXPECT_FALSE(cache.entry("ws|general"));
    EXPECT_EQ(cache.generation(), 3);
}

TEST(FirstMessageMilestone, WaitsForAnAgentReplyAfterTheFirstSend)
{
    FirstMessageMilestone milestone;
    QSignalSpy sent(&milestone, &FirstMessageMilestone::hasOccurredChanged);
    QSignalSpy replied(&milestone, &FirstMessageMilestone::replyReceivedChanged);
    const QList<DiscussionAgent> roster {agent("codex", "Codex", "codex")};
    // Nothing has been sent yet, so there is no anchor and even seq 9 is no reply.
    milestone.observe({message("early", 9, "agent.message", "codex", "hi")}, roster, {});
    EXPECT_FALSE(milestone.replyReceived());

    milestone.markSent("ws", 5);
    // Only the first send sets the anchor; this one neither moves it nor signals.
    milestone.markSent("other", 1);
    EXPECT_EQ(milestone.anchor(), (FirstMessageMilestone::SendAnchor {"ws", 5}));
    EXPECT_EQ(sent.count(), 1);

    auto elsewhere = message("x", 99, "agent.message", "codex", "hi");
    elsewhere.workspace_id = "other";
    // None of these counts: seq 5 is not past the anchor, seq 99 is in another workspace, and the
    // other two are a retry and a human message.
    milestone.observe({message("same", 5, "agent.message", "codex", "hi"), elsewhere,
                       event("retry", 8, "task.retry_scheduled", "codex"),
                       event("mine", 8, "human.message", "manual", R"({"text":"x"})", "u1")},
                      roster, QString("u1"));
    EXPECT_FALSE(milestone.replyReceived());
    // Seq 6 is past anchor 5, and the hand-off counts although the roster holds only codex.
    milestone.observe({message("hand-off", 6, "cursor.to_claude", "cursor", "hi")}, roster, {});
    EXPECT_TRUE(milestone.replyReceived());
    EXPECT_EQ(replied.count(), 1);

    milestone.reset();
    EXPECT_FALSE(milestone.hasOccurred());
    EXPECT_FALSE(milestone.anchor());
    EXPECT_EQ(sent.count(), 2);
    milestone.reset();
    EXPECT_EQ(sent.count(), 2) << "an unset milestone publishes nothing";
}

} // namespace

} // namespace transcript_cache_test
