// Who works right now, as the journal's side column lists them, read off real live registries:
// the team filter, online agents only, the unobserved grace, rooms and tasks, the order and the
// idle line, and the scopes the naming store is asked for.
#include "rooms/journal/journal_right_now.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"

#include "manual_clock.h"
#include "recording_claims.h"

#include <gtest/gtest.h>

namespace journal_right_now_test {

using Naming = DiscussionObjectLinks::Naming;

// The tests fill the registries, the roster and the namings directly, then have the list computed
// from them on each call of rightNow; no list is kept between calls.
class JournalRightNowTest : public testing::Test
{
protected:
    QDateTime now() const { return clock.now(); }

    // The status can be overridden, so despite its name this also adds offline agents.
    void online(const QString &id, const QString &name, const QString &status = "online")
    {
        DiscussionAgent agent {.agentId = id, .displayName = name, .effectiveStatus = status};
        roster.append(agent);
    }

    // A turn that began `secondsAgo` in `scope`, seen making progress now.
    void working(const QString &id, std::optional<QString> scope = std::nullopt,
                 int secondsAgo = 75)
    {
        // The start time and the scope reach the registry through this call. A negative secondsAgo
        // puts the start ahead of the clock, and no scope means a turn that belongs to no room.
        registry.stop(id, "pane-" + id, true, now().addSecs(-secondsAgo),
                      WorkEndReason::ObservedIdle, scope);
        // Progress is noted at the present time, so the quiet period is measured from now and not
        // from the start of the turn.
        registry.noteProgress(id, now());
    }

    // Passing `at` looks at the same registries from a later moment without moving the clock.
    JournalRightNow rightNow(std::optional<QSet<QString>> team = std::nullopt,
                             std::optional<QDateTime> at = std::nullopt)
    {
        return JournalRightNowRules::rightNow({registry, activity, roster, namings, team},
                                              at.value_or(now()));
    }

    static QStringList names(const JournalRightNow &list)
    {
        QStringList names;
        for (const JournalRightNowEntry &entry : list.entries)
            names << entry.name;
        return names;
    }

    // The registry's initializer uses the clock and the claims, so both must be declared before
    // it.
    TestSupport::ManualClock clock;
    TestSupport::RecordingClaims claims;
    AgentWorkingRegistry registry {claims, clock};
    AgentActivityRegistry activity;
    QList<DiscussionAgent> roster;
    // Keyed by the scope a turn runs in, not by agent.
    QHash<QString, Naming> namings;
};

// Cy works but is outside the team, so he is missing from the first list; Bob is in the team
// without a turn, so he is the idle one.
TEST_F(JournalRightNowTest, TheCurrentTeamNarrowsWhoIsListedAndWhoIsIdle)
{
    online("a", "Ada");
    online("b", "Bob");
    online("c", "Cy");
    working("a");
    working("c");
    const JournalRightNow team = rightNow(QSet<QString> {"a", "b"});
    EXPECT_EQ(names(team), QStringList {"Ada"});
    EXPECT_EQ(team.idleLine, "Bob is idle");
    const JournalRightNow everyone = rightNow();
    EXPECT_EQ(names(everyone), (QStringList {"Ada", "Cy"}));
}

// Ada has a running turn just like Bob, so her status alone keeps her off both lists.
TEST_F(JournalRightNowTest, AnOfflineAgentIsNeitherListedNorIdle)
{
    online("a", "Ada", "offline");
    online("b", "Bob");
    working("a");
    working("b");
    const JournalRightNow list = rightNow();
    EXPECT_EQ(names(list), QStringList {"Bob"});
    EXPECT_EQ(list.idleLine, std::nullopt);
}

TEST_F(JournalRightNowTest, AnUnobservedTurnCountsForItsGrace)
{
    online("a", "Ada");
    working("a", std::nullopt, 0);
    // Quiet for the progress window, then 100 s unobserved: still listed.
    const double window = AgentWorkingRegistry::progressWindow;
    // Holds only while the cap on unobserved time is at least 100 seconds.
    EXPECT_EQ(names(rightNow({}, now().addSecs(qint64(window) + 100))), QStringList {"Ada"});
    // The cast drops any fraction of a second, and the added second makes up for it: a sum of 10.5
    // would become 10 and then 11, which is past the limit.
    const QDateTime past = now().addSecs(qint64(window + AgentWorkingRegistry::unobservedCap) + 1);
    EXPECT_TRUE(rightNow({}, past).entries.isEmpty());
    // Ada is still online, so when her turn lapses she moves to the idle line instead of
    // vanishing.
    EXPECT_EQ(rightNow({}, past).idleLine, "Ada is idle");
}

// One agent for each case: Ada's scope is a named room, Bob's has no naming, Cy's is named but is
// a plan and not a room, and Dee has no scope.
TEST_F(JournalRightNowTest, ARoomTitleTheTaskOrElsewhere)
{
    online("a", "Ada");
    online("b", "Bob");
    online("c", "Cy");
    online("d", "Dee");
    namings.insert("room-docs", Naming {QStringLiteral("Docs"), QStringLiteral("Room"), true});
    namings.insert("obj-plan", Naming {QStringLiteral("The plan"), QStringLiteral("Plan"), true});
    const AgentActivityNote note {"Fix the tests", AgentActivitySource::BoardCard, now(), {}};
    // Ada and Dee get the same note, so the difference in their tasks below comes from the scope
    // alone: the task shows only for the turn without one.
    activity.record("a", note, now());
    activity.record("d", note, now());
    working("a", "room-docs");
    working("b", "room-unknown");
    working("c", "obj-plan");
    working("d");
    const JournalRightNow list = rightNow();
    ASSERT_EQ(names(list), (QStringList {"Ada", "Bob", "Cy", "Dee"}));
    const JournalRightNowEntry &ada = list.entries.at(0);
    EXPECT_EQ(ada.roomName, "Docs");
    EXPECT_FALSE(ada.elsewhere);
    EXPECT_EQ(ada.task, std::nullopt);
    // The 75 seconds are the default start of working().
    EXPECT_EQ(ada.detailLine(), "in Docs · 1m15s");
    for (const JournalRightNowEntry &away : {list.entries.at(1), list.entries.at(2)}) {
        EXPECT_TRUE(away.elsewhere);
        EXPECT_EQ(away.roomName, std::nullopt);
        EXPECT_EQ(away.task, std::nullopt);
    }
    const JournalRightNowEntry &dee = list.entries.at(3);
    EXPECT_EQ(dee.task, "Fix the tests");
    EXPECT_FALSE(dee.elsewhere);
    EXPECT_EQ(dee.roomName, std::nullopt);
    // With no one idle there is no line at all, rather than an empty one.
    EXPECT_EQ(list.idleLine, std::nullopt);
}

TEST_F(JournalRightNowTest, ATurnStartedAheadOfTheClockHasRunNoTime)
{
    online("a", "Ada");
    // Minus 30 starts the turn half a minute in the future. The agent must still be listed, with
    // zero elapsed instead of a negative time.
    working("a", std::nullopt, -30);
    const JournalRightNow list = rightNow();
    ASSERT_EQ(list.entries.size(), 1);
    EXPECT_EQ(list.entries.first().elapsed, 0);
}

TEST_F(JournalRightNowTest, TheIdleLineNamesEveryOnlineAgentNotWorking)
{
    online("z", "Zed");
    online("a", "Ada");
    online("m", "mo");
    // Names sort by character code, capitals before small letters, so "mo" comes after "Zed"
    // whatever the order of the roster.
    EXPECT_EQ(rightNow().idleLine, "Ada, Zed and mo are idle");
}

TEST_F(JournalRightNowTest, WorkingScopesAreSortedWithRepeats)
{
    working("a", "b");
    working("c", "a");
    working("d", "b");
    working("e");
    // The turn without a scope adds nothing, and "b" appears twice because two agents work there.
    // The roster plays no part: no agent was put online.
    EXPECT_EQ(JournalRightNowRules::workingScopeIDs(registry, now()),
              (QStringList {"a", "b", "b"}));
}

} // namespace journal_right_now_test
