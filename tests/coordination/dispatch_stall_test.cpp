// Stalled dispatches folded per scope and phase, their sentence, and the stall registry.
#include "coordination/delivery/dispatch_stall_ladder.h"
#include "coordination/delivery/dispatch_stall_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace dispatch_stall_test {

using namespace DispatchStallLadder;
using P = DispatchPhase;
using T = DispatchTransport;

// The defaults describe the plain case: timed out, idle, in a terminal and with no elapsed time.
// The dispatch id is made from the agent, so two items of one agent also share their id.
StallItem item(const QString &agent, std::optional<QString> scope, P phase = P::TimedOut,
               std::optional<double> elapsed = std::nullopt,
               StallObservation seen = StallObservation::Idle, T transport = T::Terminal)
{
    return {"d_" + agent, agent, std::move(scope), phase, transport, elapsed, seen};
}

// Checks which items share a group, what the group keeps of them, and that the returned ledger
// silences a second report.
TEST(DispatchStallLadderTest, ItemsFoldPerTrackedScopeAndPhaseAndEachAgentOnce)
{
    EscalationLedger ledger;
    auto [none, unchanged] = group({}, ledger);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(unchanged, ledger);

    // " R " and "R" are one tracked scope, so a and b fold together while c, which failed, gets
    // its own group. The missing scope of d and the blank one of e both fall under "__general__".
    const auto [groups, after]
        = group({item("a", " R ", P::TimedOut, 40),
                 item("b", "R", P::TimedOut, 25, StallObservation::Unobserved, T::Api),
                 item("a", "R", P::TimedOut, 5), item("c", "R", P::Failed), item("d", std::nullopt),
                 item("e", "  ", P::TimedOut, 30)},
                ledger);
    ASSERT_EQ(groups.size(), 3);
    const StallGroup &room = groups.at(0);
    EXPECT_EQ(room.scope, " R ");
    EXPECT_EQ(room.trackedScope, "R");
    EXPECT_EQ(room.agents, QStringList({"a", "b"}));
    // This is the smaller of 40 and 25. The 5 comes from a second item of a, which is already in
    // the group, so it doesn't count.
    EXPECT_EQ(room.elapsed, 25);
    // One item came by terminal and the other by API, so the group names no transport. In the same
    // way, one unobserved agent is enough to make allObservedIdle false.
    EXPECT_FALSE(room.transport);
    EXPECT_FALSE(room.allObservedIdle);
    EXPECT_EQ(room.sourceEventId, "d_a");
    EXPECT_EQ(groups.at(1).agents, QStringList {"c"});
    EXPECT_EQ(groups.at(1).phase, P::Failed);
    EXPECT_EQ(groups.at(2).trackedScope, "__general__");
    EXPECT_EQ(groups.at(2).agents, QStringList({"d", "e"}));
    EXPECT_EQ(groups.at(2).elapsed, 30);
    EXPECT_EQ(groups.at(2).transport, T::Terminal);
    EXPECT_TRUE(groups.at(2).allObservedIdle);
    // Already reported: nothing more until the key leaves the ledger.
    EXPECT_TRUE(group({item("a", "R")}, after).first.isEmpty());
}

// A full ledger is dropped whole, which keeps it bounded at the price of repeating some reports.
TEST(DispatchStallLadderTest, TheLedgerIsEmptiedWholePastItsLimit)
{
    EscalationLedger ledger;
    for (int i = 0; i < EscalationLedger::limit; ++i)
        ledger.noted.insert(EscalationLedger::key(QString::number(i), "R"));
    const auto [groups, emptied] = group({item("new", "R")}, ledger);
    EXPECT_EQ(groups.size(), 1);
    // The new item is reported but not noted either, so the ledger starts again from nothing.
    EXPECT_TRUE(emptied.noted.isEmpty());
    // Agent "0" was noted before the emptying, so it is reported a second time.
    EXPECT_EQ(group({item("0", "R")}, emptied).first.size(), 1);
}

TEST(DispatchStallLadderTest, TheSentenceSaysWhatHappenedAndWhetherSomeoneFollowsUp)
{
    struct Case
    {
        QStringList names;
        P phase;
        std::optional<double> elapsed;
        bool following;
        QString text;
    };
    // Seconds are padded to two digits: 125 s is 2m05s and 180 s is 3m00s. A failed delivery
    // leaves its 12 s out, and without an elapsed time the "after" part is dropped.
    const QList<Case> cases {
        {{"Ada"},
         P::Failed,
         12,
         true,
         "⚠️ Your message never reached Ada — it wasn't delivered. I'm following up."},
        {{"Ada", "Bo"},
         P::TimedOut,
         125,
         false,
         "⚠️ Ada and Bo went idle without replying after 2m05s."},
        {{"Ada"},
         P::TimedOut,
         180,
         true,
         "⚠️ Ada went idle without replying after 3m00s. I'm following up."},
        {{"Ada", "Bo", "Cy"},
         P::TimedOut,
         std::nullopt,
         false,
         "⚠️ Ada, Bo and Cy went idle without replying."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stallText(c.names, c.phase, c.elapsed, c.following), c.text);
}

// The signal follows a difference in content and not a call: clearing an empty registry or
// repeating the same stall stays silent, while a changed attempt count alone is announced.
TEST(DispatchStallRegistryTest, OnlyAChangeIsAnnounced)
{
    DispatchStallRegistry registry;
    QSignalSpy changed(&registry, &DispatchStallRegistry::stallsChanged);
    registry.clear();
    EXPECT_EQ(changed.count(), 0);
    CoordinatorDispatchMonitor::ScopeStall stall;
    stall.waitingOn = {"ada"};
    stall.attempts = 1;
    registry.update({{"R", stall}});
    registry.update({{"R", stall}});
    EXPECT_EQ(changed.count(), 1);
    stall.attempts = 2;
    registry.update({{"R", stall}});
    EXPECT_EQ(changed.count(), 2);
    registry.clear();
    EXPECT_TRUE(registry.stalls().isEmpty());
    EXPECT_EQ(changed.count(), 3);
}

} // namespace dispatch_stall_test
