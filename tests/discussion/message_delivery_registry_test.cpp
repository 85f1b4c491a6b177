/*
 * Marks messages in a delivery registry and checks the receipt read back, the arc promotion and
 * the changed signal. Each test builds its own Registry, which joins a hand-driven clock, a
 * recording arc registry and a signal spy. Receipts move forward from Sent to Received, and
 * repeated or backward marks announce nothing. A landing adds an agent and a time to a Received
 * mark.
 */
#include "discussion/message_delivery_registry.h"
#include "discussion/reply_arc_registry.h"
#include "manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace message_delivery_registry_test {

namespace {

using Receipt = MessageDeliveryRegistry::Receipt;

// Records the promotions; only "tracked" has an arc.
struct RecordingArcs : ReplyArcRegistry
{
    using ReplyArcRegistry::ReplyArcRegistry;
    QStringList promoted;
    void promote(const QString &eventId, const ReplyArcStage &stage) override
    {
        // A stage other than the two short tags is written as name, slash, value, as in
        // "d1:waitingForTurn/claude". The base class is not called, so the promotion is only
        // recorded.
        promoted << eventId
                + (stage == ReplyArcStage::delivered() ? QStringLiteral(":delivered")
                       : stage == ReplyArcStage::delivering()
                       ? QStringLiteral(":delivering")
                       : QLatin1Char(':') + stage.name() + QLatin1Char('/') + stage.value);
    }
};

struct Registry
{
    // Members are built in this order: arcs needs the clock, registry needs both, and the spy
    // needs the registry. Reordering them would use members not yet built.
    TestSupport::ManualClock clock;
    RecordingArcs arcs {clock};
    MessageDeliveryRegistry registry {arcs, clock};
    QSignalSpy changes {&registry, &MessageDeliveryRegistry::changed};
};

TEST(MessageDeliveryRegistry, ReceivedThenSentKeepsReceivedAndAnnouncesOnce)
{
    Registry r;
    r.registry.mark("m1", Receipt::Received);
    r.registry.mark("m1", Receipt::Sent);
    r.registry.mark("m1", Receipt::Received);
    EXPECT_EQ(r.registry.receipt("m1"), Receipt::Received);
    EXPECT_EQ(r.changes.size(), 1);
    EXPECT_EQ(r.arcs.promoted, QStringList {"m1:delivered"});
}

TEST(MessageDeliveryRegistry, SentThenReceivedMovesForwardTwice)
{
    Registry r;
    r.registry.mark("m1", Receipt::Sent);
    r.registry.mark("m1", Receipt::Sent);
    r.registry.mark("m1", Receipt::Received);
    EXPECT_EQ(r.changes.size(), 2);
    EXPECT_EQ(r.arcs.promoted, (QStringList {"m1:delivering", "m1:delivered"}));
    EXPECT_EQ(r.registry.receipt("other"), std::nullopt);
}

TEST(MessageDeliveryRegistry, The5001stMessageEmptiesTheMapAndStillPromotesItsArc)
{
    Registry r;
    for (int i = 0; i < 5000; ++i)
        r.registry.mark(QString::number(i), Receipt::Sent);
    EXPECT_EQ(r.registry.receipt("4999"), Receipt::Sent);
    // Drops the 5000 earlier promotions and signals, so the checks below see the 5001st mark
    // alone. That mark is not kept either, yet it signals once.
    r.arcs.promoted.clear();
    r.changes.clear();
    r.registry.mark("last", Receipt::Sent);
    EXPECT_EQ(r.registry.receipt("last"), std::nullopt);
    EXPECT_EQ(r.registry.receipt("0"), std::nullopt);
    EXPECT_EQ(r.changes.size(), 1);
    EXPECT_EQ(r.arcs.promoted, QStringList {"last:delivering"});
}

TEST(MessageDeliveryRegistry, LandingsKeepTheFirstTimeAcrossAliasesOfOneAgent)
{
    Registry r;
    const QDateTime first = r.clock.now();
    r.registry.markLanded("m1", "claude-code", first);
    // All three spellings reach one agent's landing, so this time, 30 seconds later, does not
    // replace the first. The receipt is already Received, so no second signal follows.
    r.registry.markLanded("m1", "claude", first.addSecs(30));
    EXPECT_EQ(r.registry.landing("m1", "claude-mcp"), first);
    EXPECT_EQ(r.registry.landing("m2", "claude"), std::nullopt);
    EXPECT_EQ(r.registry.receipt("m1"), Receipt::Received);
    EXPECT_EQ(r.changes.size(), 1);
}

TEST(MessageDeliveryRegistry, AnEmptyAgentMarksReceivedWithoutALanding)
{
    Registry r;
    r.registry.markLanded("m1", "", r.clock.now());
    EXPECT_EQ(r.registry.receipt("m1"), Receipt::Received);
    EXPECT_EQ(r.registry.landing("m1", ""), std::nullopt);
}

TEST(MessageDeliveryRegistry, ARuntimesReceiptLandsAtTheClocksTime)
{
    Registry r;
    // Moves the clock off its start, so a landing stamped with the starting time would fail the
    // check.
    r.clock.advance(std::chrono::seconds(5));
    DeliveryReceipts &receipts = r.registry;
    receipts.markReceived("d1", "Codex");
    EXPECT_EQ(r.registry.landing("d1", "codex"), r.clock.now());
}

// A pane holding the message behind its agent's turn tells its arc, under the agent's
// canonical id; no receipt moves: nothing reached the agent.
TEST(MessageDeliveryRegistry, AMessageWaitingForTheTurnTellsItsArc)
{
    Registry r;
    DeliveryReceipts &receipts = r.registry;
    receipts.markWaitingForTurn("d1", "claude-code");
    EXPECT_EQ(r.arcs.promoted, QStringList {"d1:waitingForTurn/claude"});
    EXPECT_FALSE(r.registry.receipt("d1"));
    EXPECT_EQ(r.changes.size(), 0);
}

} // namespace

} // namespace message_delivery_registry_test
