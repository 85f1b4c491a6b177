// The presence dock's model over the program's roster store on the stand-in: which agents it
// lists and counts, its summary, presentation, hints, panel height, placeholders and the
// participant count it keeps between launches.
#include "../participants/participants_world.h"
#include "network_phase_double.h"

#include "app/connection_recovery.h"
#include "ui/presence/models/presence_dock_model.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

using namespace participants_world;
using Mode = PresenceDockModel::Mode;
using Hint = PresenceDockModel::Hint;

// Adds the network, the recovery controller and the model to the shared world. The model comes
// last because it is built from the others, and it exists before any roster is loaded, so the
// tests see it follow later changes.
struct Dock : World
{
    NetworkPhaseDouble network;
    ConnectionRecoveryController recovery {clock, [] { return true; }};
    PresenceDockModel model {{roster, recipes.store, attention, working, network, recovery,
                              defaults, loadingCounts, clock, agentWakes}};

    // The session failed: the controller asks for a sign-in.
    void needSignIn()
    {
        recovery.authSnapshot = [] {
            return ConnectionRecoveryController::AuthSnapshot {true, true};
        };
        // The new snapshot function is set first so that this evaluation works from it.
        recovery.evaluate();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(recovery.fixReason(), ConnectionFixReason::SignInRequired);
    }
};

TEST(PresenceDockModel, ModesFollowTheRosterAndTheCompactFlag)
{
    Dock dock;
    // Nothing loaded yet: the loading pill with three placeholders, no hint.
    EXPECT_EQ(dock.model.mode(), Mode::Loading);
    // The same number as for a workspace with no cached count.
    EXPECT_EQ(dock.model.placeholderCount(), 3);
    EXPECT_EQ(dock.model.hint(), Hint::None);
    dock.network.set(NetworkPhase::Offline);
    EXPECT_EQ(dock.model.hint(), Hint::Network);
    // Compact hides the loading pill altogether and its hint with it, whereas a loaded team turns
    // to Mode::Compact, as the end of this test shows.
    dock.model.setCompact(true);
    EXPECT_EQ(dock.model.mode(), Mode::Hidden);
    EXPECT_EQ(dock.model.hint(), Hint::None);
    dock.model.setCompact(false);

    // A workspace without agents has loaded: nothing at all, not even the network hint.
    dock.load();
    // The network is still Offline from above, so it is the empty roster that silences the hint.
    EXPECT_EQ(dock.model.mode(), Mode::Hidden);
    EXPECT_EQ(dock.model.hint(), Hint::None);

    // A second world, because the roster of the first has already been loaded without agents.
    Dock team;
    team.seedTeam();
    EXPECT_EQ(team.model.mode(), Mode::Full);
    team.model.setCompact(true);
    EXPECT_EQ(team.model.mode(), Mode::Compact);
}

TEST(PresenceDockModel, TheNetworkHintComesBeforeThePendingFix)
{
    Dock dock;
    dock.seedTeam();
    dock.needSignIn();
    EXPECT_EQ(dock.model.hint(), Hint::Connection);
    EXPECT_EQ(dock.model.fixReason(), ConnectionFixReason::SignInRequired);
    // Attached after the sign-in was raised, so it counts the phase change alone. No event loop
    // runs before the size is read, so the signal has to arrive within set().
    QSignalSpy changes(&dock.model, &PresenceDockModel::changed);
    dock.network.set(NetworkPhase::Reconnecting);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(dock.model.hint(), Hint::Network);
    EXPECT_EQ(dock.model.networkPhase(), NetworkPhase::Reconnecting);
    dock.network.set(NetworkPhase::Offline);
    EXPECT_EQ(dock.model.hint(), Hint::Network);
    dock.network.set(NetworkPhase::Online);
    // The fix was only covered by the network hint, not dropped, and returns without another
    // evaluation.
    EXPECT_EQ(dock.model.hint(), Hint::Connection);
}

// Two of the team's online agents: one whose pane here still starts, one whose CLI ended.
void wakeAndEnd(Dock &dock)
{
    // Both are online in seedTeam() and share a persona with nobody, so each takes exactly one off
    // the online count.
    dock.agentWakes.markLaunched("cy");
    dock.agentWakes.recordEnd("lin",
                              PaneEnd {true, "Its coding tool ended while starting (code 1)."});
}

TEST(PresenceDockModel, CountsOnlineWaitingAndWorkingAgentsOncePerPersona)
{
    Dock dock;
    // Two online seats of one persona besides the team's two offline ones.
    dock.add({"dee-c", "Dee C", "claude", true});
    dock.add({"dee-d", "Dee D", "codex", true});
    dock.seedTeam();
    // Comes after seedTeam(), which assigns the whole `personas` map and would wipe these entries.
    // They reach the store only with write().
    dock.recipes.personas.insert("dee-c", "persona-echo");
    dock.recipes.personas.insert("dee-d", "persona-echo");
    dock.recipes.write();
    // An offline agent's waiting pane does not count.
    dock.attention.setNeedsAttention("ed", "pane-9", true);

    const QStringList ids = idsOf(dock.model.agents());
    // Either seat may stand for the persona, so the sum is checked rather than a particular id.
    EXPECT_EQ(ids.count("dee-a") + ids.count("dee-b"), 1);
    EXPECT_EQ(ids.count("dee-c") + ids.count("dee-d"), 1);
    EXPECT_EQ(idsOf(dock.model.needsYouAgents()), QStringList {"ada"});
    EXPECT_EQ(dock.model.workingCount(), 1);
    // Kept as the reference for the summaries below and for the drop by two at the end.
    const int online = dock.model.onlineCount();
    EXPECT_EQ(dock.model.summary(), QString::number(online) + " online · 1 working");
    EXPECT_EQ(dock.model.needYouPart(), ", 1 need you");

    // A room: its cast leads the summary, zero when nobody matches.
    dock.model.setScope({dock.ws, {"ada", "bo"}, std::nullopt, std::nullopt});
    EXPECT_EQ(dock.model.summary(),
              "2 in room · " + QString::number(online) + " online · 1 working");
    dock.model.setScope({dock.ws, {"nobody"}, std::nullopt, std::nullopt});
    EXPECT_TRUE(dock.model.summary().startsWith("0 in room · "));

    // Listed online while its CLI still starts, or after it ended: not online.
    dock.model.setScope({dock.ws, {}, std::nullopt, std::nullopt});
    wakeAndEnd(dock);
    EXPECT_EQ(dock.model.onlineCount(), online - 2);
}

TEST(PresenceDockModel, SummaryTable)
{
    // The arguments are the room's cast, the online count, the working count and whether a room is
    // in scope. Without a room the first is left out, and a working count of 0 is left out too,
    // but "0 in room" and "0 online" stay.
    EXPECT_EQ(PresenceDockModel::presenceSummary(2, 3, 1, true),
              "2 in room · 3 online · 1 working");
    EXPECT_EQ(PresenceDockModel::presenceSummary(0, 4, 0, false), "4 online");
    EXPECT_EQ(PresenceDockModel::presenceSummary(0, 0, 0, true), "0 in room · 0 online");
}

TEST(PresenceDockModel, PanelHeightTable)
{
    const double infinite = std::numeric_limits<double>::infinity();
    struct Row
    {
        int agents;
        // With 0 the height is estimated from the agents: 3 * 46 + 44 + 41 = 223. A measured 100
        // replaces the rows and the 44, giving 100 + 41 = 141.
        double measured;
        // Zero, negative and infinite values set no limit. With 500, twenty agents come down from
        // 20 * 46 + 85 = 1005 to 454, and with 100 three agents still get 136.
        double available;
        int height;
    };
    for (const Row &row : {Row {3, 0, 0, 3 * 46 + 44 + 41}, Row {3, 100, 0, 141},
                           Row {3, 0, infinite, 223}, Row {3, 0, 100, 136}, Row {20, 0, 500, 454},
                           Row {1, 0, 1000, 46 + 44 + 41}, Row {0, 0, -5, 85}}) {
        EXPECT_EQ(PresenceDockModel::panelHeight(row.agents, row.measured, row.available),
                  row.height)
            << row.agents << " agents, measured " << row.measured << ", available "
            << row.available;
    }
}

TEST(PresenceDockModel, PlaceholdersFollowTheCachedCount)
{
    // An unknown count gives 3, while a known one is held between 1 and 4, so 0 still gives one
    // placeholder and 30 gives four.
    EXPECT_EQ(PresenceDockModel::placeholderCount(std::nullopt), 3);
    EXPECT_EQ(PresenceDockModel::placeholderCount(0), 1);
    EXPECT_EQ(PresenceDockModel::placeholderCount(1), 1);
    EXPECT_EQ(PresenceDockModel::placeholderCount(30), 4);
    EXPECT_EQ(PresenceDockModel::placeholderPhases(1), QList<double> {0.0});
    const QList<double> three = PresenceDockModel::placeholderPhases(3);
    ASSERT_EQ(three.size(), 3);
    EXPECT_DOUBLE_EQ(three[0], 0.0);
    // Each placeholder starts 0.31 after the one before it, so the third is at 0.62.
    EXPECT_DOUBLE_EQ(three[1], 0.31);
    EXPECT_DOUBLE_EQ(three[2], 0.62);

    Dock dock;
    dock.loadingCounts.record(LoadingCountsCache::Kind::Participants, 30, "ws-big");
    // This workspace is never loaded here, so the cached count is all the model has to go by.
    dock.model.setScope({QString("ws-big"), {}, std::nullopt, std::nullopt});
    // The cache itself caps what it keeps, 30 becoming 24, separately from the model's limit of
    // four placeholders.
    EXPECT_EQ(dock.loadingCounts.count(LoadingCountsCache::Kind::Participants, QString("ws-big")),
              24);
    EXPECT_EQ(dock.model.placeholderCount(), 4);
    dock.loadingCounts.record(LoadingCountsCache::Kind::Participants, 0, "ws-big");
    // The model picks up the new count without another setScope(), and a recorded 0 is not taken
    // for a missing count, which would give 3.
    EXPECT_EQ(dock.model.placeholderCount(), 1);
}

TEST(PresenceDockModel, KeepsTheTeamSizeOnlyOnceTheRosterHasLoaded)
{
    Dock dock;
    dock.model.setScope({dock.ws, {}, std::nullopt, std::nullopt});
    // No value rather than 0: an unloaded roster must not be remembered as an empty team.
    EXPECT_EQ(dock.loadingCounts.count(LoadingCountsCache::Kind::Participants, dock.ws),
              std::nullopt);
    EXPECT_FALSE(dock.defaults.contains(LoadingCountsCache::lastWorkspaceKey));

    dock.seedTeam();
    // seedTeam() adds nine agents, and the two seats of "persona-dee" count as one, which leaves
    // 8. The same number goes into the cache, without the test recording it.
    EXPECT_EQ(dock.model.countTaskKey(), dock.ws + "|true|8");
    EXPECT_EQ(dock.loadingCounts.count(LoadingCountsCache::Kind::Participants, dock.ws), 8);
    EXPECT_EQ(dock.defaults.value(LoadingCountsCache::lastWorkspaceKey).toString(), dock.ws);
}

TEST(PresenceDockModel, ExpandedIsOneStoredPreference)
{
    Dock dock;
    EXPECT_FALSE(dock.model.expanded());
    QSignalSpy expanded(&dock.model, &PresenceDockModel::expandedChanged);
    dock.model.toggleExpanded();
    EXPECT_TRUE(dock.defaults.boolValue(PresenceDockModel::expandedKey));
    // Built over the same defaults, it stands for the next launch and takes its state from the
    // stored value.
    PresenceDockModel other {{dock.roster, dock.recipes.store, dock.attention, dock.working,
                              dock.network, dock.recovery, dock.defaults, dock.loadingCounts,
                              dock.clock, dock.agentWakes}};
    EXPECT_TRUE(other.expanded());
    // Already true, so no signal follows and the spy still holds just the one from the toggle.
    dock.model.setExpanded(true);
    EXPECT_EQ(expanded.size(), 1);
}

} // namespace
