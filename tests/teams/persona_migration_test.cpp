// The one-time persona migration against the stand-in: the seats text bindings imply, retired
// orphans deleted, rows without a kind removed except "all" and "human", the flag and its line.
#include "foundation/user_defaults.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/recipe_store.h"
#include "teams/retirement/persona_migration.h"

#include "fixed_cli_catalog.h"
#include "room_and_team_doubles.h"
#include "roster.h"
#include "stand_in_client.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace persona_migration_test {

namespace {

using LocalCloud::Fault;
using RecipeLookups::seatKey;

QJsonObject row(const QString &agentId, const std::optional<QString> &kind = "claude")
{
    QJsonObject r {{"id", "agt_" + agentId}, {"agent_id", agentId}, {"display_name", agentId}};
    if (kind)
        r.insert("kind", *kind);
    return r;
}

class PersonaMigrationTest : public testing::Test
{
protected:
    // Sets up one agent for each outcome. "ada" belongs to a deployed team and her text matches
    // lead-p despite the final newline, so she is seated. "old" matches critic-p but is in no
    // deployment, so it is retired. "stray" matches no persona and is left alone. "ghost" has no
    // kind and is removed, while "ALL" and "Human" have none either but are kept, whatever their
    // letter case.
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        store = std::make_unique<RecipeStore>(RecipeStore::Around {
            dir.path() + "/recipes", standIn.clock, catalog, boards, nullptr, overrides});
        store->saveCustom({.id = "lead-p", .name = "Lead", .persona = "You lead."});
        store->saveCustom({.id = "critic-p", .name = "Critic", .persona = "You criticise."});
        store->recordDeployment({.teamId = "night",
                                 .teamName = "Night",
                                 .leadAgentId = "ada",
                                 .mintedAgentIds = {"ada"}});
        store->assignTeam("night", "room-1");
        store->setPersonaText("You lead.\n", "ada");
        store->setPersonaText("You criticise.", "old");
        store->setPersonaText("Nothing like it.", "stray");
        rows() << row("ada") << row("old") << row("stray") << row("ghost", std::nullopt)
               << row("ALL", std::nullopt) << row("Human", std::nullopt);
    }

    // Returns the server's own list and not a copy, so a row removed by a delete request is gone
    // from here too.
    QList<QJsonObject> &rows()
    {
        return standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents;
    }
    QList<DiscussionAgent> roster()
    {
        QList<DiscussionAgent> agents;
        for (const QJsonObject &r : rows())
            agents << *DiscussionAgent::fromJson(r);
        return agents;
    }
    // Lists the deletes that were sent, in order, by the last part of their path. A delete that
    // the server refused is listed as well.
    QStringList deletes(qsizetype from = 0) const
    {
        QStringList ids;
        const QList<LocalCloud::HttpRequest> &received = standIn.cloud->received();
        for (qsizetype i = from; i < received.size(); ++i) {
            if (received[i].method == "DELETE")
                ids << received[i].segments.last();
        }
        return ids;
    }
    void migrate(const QList<DiscussionAgent> &agents)
    {
        ASSERT_TRUE(TestSupport::runTask(PersonaMigration::migratePersonasV2(
            agents, AgentAdminService(*standIn.client, standIn.ws), *store, defaults,
            [this](const QString &line) { lines << line; })));
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir dir;
    FixedCLICatalog catalog {CLICatalog::builtIn().kinds};
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    std::unique_ptr<RecipeStore> store;
    UserDefaults defaults {dir.path() + "/defaults.conf"};
    QStringList lines;
};

} // namespace

TEST_F(PersonaMigrationTest, SeatsRetiresOrphansRemovesGhostsAndRunsOnce)
{
    migrate(roster());
    // The seat is filed under the room because the team "night" is assigned to room-1.
    EXPECT_EQ(store->seat("lead-p", "room-1"), "ada");
    EXPECT_EQ(store->personaByRetiredAgent(), (QMap<QString, QString> {{"old", "critic-p"}}));
    EXPECT_EQ(deletes(), (QStringList {"old", "ghost"}));
    EXPECT_EQ(lines,
              QStringList {"persona migration: 1 seats, 1 instances retired, 1 ghosts "
                           "removed"});
    EXPECT_TRUE(defaults.boolValue(PersonaMigration::completedKey));
    QStringList left;
    for (const QJsonObject &r : rows())
        left << r.value("agent_id").toString();
    EXPECT_EQ(left, (QStringList {"ada", "stray", "ALL", "Human"}));

    const qsizetype from = standIn.cloud->received().size();
    migrate(roster());
    EXPECT_EQ(standIn.cloud->received().size(), from) << "a second run sends nothing";
    EXPECT_EQ(lines.size(), 1);
}

// With no room assigned, the same seat is filed under the team's own id.
TEST_F(PersonaMigrationTest, WithoutATeamBindingTheSeatIsAtTeamScope)
{
    store->clearTeam("room-1");
    migrate(roster());
    EXPECT_EQ(store->seat("lead-p", "night"), "ada");
}

TEST_F(PersonaMigrationTest, FailedDeletesStillCompleteTheRunWithNothingCounted)
{
    // The prefix covers a delete of any agent in the workspace, and ten faults are more than the
    // two deletes need. Each id still appears once below, so a refused delete is not tried again.
    standIn.cloud->faults().add(
        Fault::status(500, "boom", "No.")
            .on("DELETE", "/api/workspaces/" + standIn.ws + "/agents/", Fault::PathMatch::Prefix)
            .times(10));
    migrate(roster());
    EXPECT_EQ(deletes(), (QStringList {"old", "ghost"}));
    // Only deletes that succeeded are counted, but seating needs none, so its count stays at 1.
    // The flag is set all the same, and the run is not repeated.
    EXPECT_EQ(lines,
              QStringList {"persona migration: 1 seats, 0 instances retired, 0 ghosts "
                           "removed"});
    EXPECT_TRUE(defaults.boolValue(PersonaMigration::completedKey));
}

TEST_F(PersonaMigrationTest, AnEmptyRosterOrACompletedFlagChangesAndSendsNothing)
{
    // An empty roster must not set the flag, or a run made before the agents are loaded would use
    // up the only migration.
    migrate({});
    EXPECT_FALSE(defaults.contains(PersonaMigration::completedKey));
    // With the flag set by hand, the full roster that would otherwise cause a seat and two deletes
    // does nothing.
    defaults.setValue(PersonaMigration::completedKey, true);
    migrate(roster());
    EXPECT_TRUE(deletes().isEmpty());
    EXPECT_FALSE(store->seat("lead-p", "room-1"));
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace persona_migration_test
