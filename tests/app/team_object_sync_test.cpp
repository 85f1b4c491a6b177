// The team sync of the composition root against the stand-in: deployed teams published as
// "team" objects stamped with the signed-in user, what a busy workspace's other objects and
// other users' copies keep, the keeper and orphan rules, the skipped run, the one-run flag and
// the hydration that holds orphans back.
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "application_info_keys.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "memory_objects.h"
#include "recipe_records.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "teams/store/recipe_lookups.h"
#include "teams/team_services.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QUuid>

#include <gtest/gtest.h>

namespace team_object_sync_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using RecipeLookups::seatKey;
using TestSupport::LogLines;
using TestSupport::runTask;

// The signed-in user, whose id each published copy carries in published_by.
const QString me = LocalCloudServer::developmentUser.id;

// Agents and member recipes are given in the same order, as in "ada" with "p-ada". Without members
// the field keeps its default instead of being set to an empty list.
DeployedTeam team(const QString &id, const QString &name, const QString &lead,
                  const QStringList &agents, const QStringList &members = {})
{
    DeployedTeam deployed;
    deployed.id = id;
    deployed.name = name;
    deployed.leadAgentId = lead;
    deployed.agentIds = agents;
    if (!members.isEmpty())
        deployed.memberRecipeIds = members;
    return deployed;
}

// Starts a run; the flag turns true when it ended.
std::shared_ptr<bool> started(QCoro::Task<> task)
{
    auto ended = std::make_shared<bool>(false);
    // The lambda captures nothing and takes the task and flag as parameters, because parameters
    // live in the coroutine's frame while captures would go with the temporary lambda. The run
    // starts at once, so one that never suspends has set the flag before started() returns.
    [](QCoro::Task<> inner, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(inner);
        *done = true;
    }(std::move(task), ended);
    return ended;
}

// Runs the whole app context against a local server. Tests seed objects in the server's state, put
// teams in the library with keep(), then call sync() and look at what is left.
class TeamObjectSync : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        // Created directly in the server's state, before the context exists, with the test user as
        // its owner.
        ws = cloud->state().createWorkspace("Harbour", "harbour", me).id;
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}),
            TestSupport::testHome() + QStringLiteral("/defaults.conf"),
            QStringLiteral("com.tallowin.Test.teams.")
                + QUuid::createUuid().toString(QUuid::Id128)};
        context = AppContext::makeDefault(std::move(environment));
        // The sync stamps copies with the signed-in user, so the session has to be up before any
        // test body runs.
        ASSERT_TRUE(runTask(context->signIn().session.start()));
        ASSERT_TRUE(context->signIn().session.isSignedIn());
    }

    // Writes straight into the server's state, so writes() does not count it. The content is any
    // JSON value, which lets a test seed a team object whose content is not an object at all.
    QString seed(const QString &type, const QJsonValue &content)
    {
        return objects()
            .create(cloud->state(), ws, type, QStringLiteral("seeded"), content)
            .value("id")
            .toString();
    }
    // The name "Old" matches no team in these tests, so a copy of a team still deployed differs
    // from the library and has to be rewritten.
    QJsonObject teamCopy(const QString &teamId, const QString &by = me)
    {
        return {{"team_id", teamId}, {"name", "Old"}, {"published_by", by}};
    }
    LocalCloud::MemoryObjects &objects()
    {
        return cloud->state().area<LocalCloud::MemoryObjects>();
    }
    // All of this user's team objects in the workspace, duplicates and orphans included. Content
    // that is not an object reads as empty here, so a malformed copy is passed over.
    QList<QJsonObject> mine()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object : objects().objects(ws)) {
            if (object.value("type") == QStringLiteral("team")
                && object.value("content").toObject().value("published_by") == me)
                found.append(object);
        }
        return found;
    }
    // Narrowed to object paths, so that other requests of the running app, such as those of
    // signing in, do not count.
    int writes() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            count += request.method != "GET" && request.path.contains("/objects");
        return count;
    }
    // A failed assertion returns from this helper and not from the test, which then carries on to
    // its own checks.
    void sync() { ASSERT_TRUE(runTask(context->syncWorkspaceObjects(ws), 30s)); }
    // Replaces the library's teams with those of the records: keeping empty records leaves no
    // deployed team.
    void keep(const TestSupport::RecipeRecords &records) { records.keep(context->teams().recipes); }
    void threeTeams()
    {
        TestSupport::RecipeRecords records;
        // The third team has neither a name nor agents, just a lead. Its copy is expected under
        // the title "Retired team".
        records.deployed = {team("t1", "Night", "ada", {"ada", "milo"}, {"p-ada", "p-milo"}),
                            team("t2", "Day", "verity", {"verity"}), team("t3", "", "zed", {})};
        records.roomTeams = {{"room-1", "t1"}};
        // Ada holds the lead's seat in the team itself, Milo a seat in the room.
        records.seats = {{seatKey("p-milo", "room-1"), "milo"}, {seatKey("p-ada", "t1"), "ada"}};
        records.avatars = {{"ada", 4}};
        AgentRecipe lead;
        lead.id = "p-ada";
        lead.role = "Lead";
        // Only p-ada gets a recipe. The expected copy lists a persona for ada and none for milo.
        records.custom = {lead};
        keep(records);
    }

    // Declared before the context, so the server outlives the app that talks to it.
    std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start();
    QString ws;
    std::unique_ptr<AppContext> context;
    LogLines logs {QString()};
};

// The first sync must add its three copies without touching anything else, and the second must
// find nothing to do.
TEST_F(TeamObjectSync, ABusyWorkspaceGainsExactlyOneCopyPerTeamAndKeepsTheRest)
{
    for (int i = 0; i < 300; ++i)
        seed("note", QJsonObject {{"text", i}});
    // Has the id of a team in the library but another publisher, so it must be neither updated nor
    // counted as this user's copy.
    const QString theirs = seed("team", teamCopy("t1", "someone-else"));
    // An array where an object is expected: the sync has to step over it without failing or
    // deleting it.
    const QString malformed = seed("team", QJsonArray {"t1"});
    threeTeams();

    sync();
    const QList<QJsonObject> published = mine();
    ASSERT_EQ(published.size(), 3);
    EXPECT_EQ(published[0].value("title").toString(), "Night");
    EXPECT_EQ(published[0].value("content").toObject(),
              (QJsonObject {
                  {"team_id", "t1"},
                  {"name", "Night"},
                  {"agent_ids", QJsonArray {"ada", "milo"}},
                  {"room_ids", QJsonArray {"room-1"}},
                  // Milo's seat in the room, and Ada's in the team, which the room falls back to.
                  {"agent_ids_by_room", QJsonObject {{"room-1", QJsonArray {"ada", "milo"}}}},
                  {"avatars", QJsonObject {{"ada", 4}}},
                  {"personas",
                   QJsonObject {{"ada", QJsonObject {{"recipe_id", "p-ada"}, {"role", "Lead"}}}}},
                  {"published_by", me}}));
    EXPECT_EQ(published[2].value("title").toString(), "Retired team");
    // published=0 although two team objects were already there: neither the other user's copy nor
    // the malformed one counts.
    EXPECT_TRUE(
        logs.lines().contains("sync teams=3 wrote=3 unchanged=0 retired=0 deduped=0 published=0"));

    // Both are cleared so that the log line and the zero writes below belong to the second sync.
    logs.clear();
    cloud->clearReceived();
    sync();
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(
        logs.lines().contains("sync teams=3 wrote=0 unchanged=3 retired=0 deduped=0 published=3"));
    EXPECT_TRUE(objects().find(ws, theirs));
    EXPECT_TRUE(objects().find(ws, malformed));
    // 300 notes, the other user's copy, the malformed one and the three published copies make 305.
    EXPECT_EQ(objects().objects(ws).size(), 305);
}

// Covers three rules in one run: the newest copy wins, a tie goes to the one created last, and a
// copy without a team is deleted.
TEST_F(TeamObjectSync, TheLaterCopyOfATeamStaysAndARemovedTeamsCopyIsRetired)
{
    // Created first but given the later date below, so it can survive by its date and not by its
    // place in the listing.
    const QString later = seed("team", teamCopy("t1"));
    const QString earlier = seed("team", teamCopy("t1"));
    objects().find(ws, later)->insert("updated_at", "2026-06-02T00:00:00.000Z");
    objects().find(ws, earlier)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    const QString tieFirst = seed("team", teamCopy("t2"));
    const QString tieSecond = seed("team", teamCopy("t2"));
    // Equal dates on both copies leave the order of creation as the one difference between them.
    objects().find(ws, tieFirst)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    objects().find(ws, tieSecond)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    // No team in the records has this id, which makes it the orphan of the run.
    const QString removed = seed("team", teamCopy("gone"));
    TestSupport::RecipeRecords records;
    records.deployed = {team("t1", "Night", "ada", {"ada"}), team("t2", "Day", "bo", {"bo"})};
    keep(records);

    sync();
    EXPECT_TRUE(objects().find(ws, later));
    EXPECT_FALSE(objects().find(ws, earlier));
    EXPECT_TRUE(objects().find(ws, tieSecond));
    EXPECT_FALSE(objects().find(ws, tieFirst));
    EXPECT_FALSE(objects().find(ws, removed));
    // The surviving copy is also brought up to date: it was seeded as "Old".
    EXPECT_EQ(objects().find(ws, later)->value("content").toObject().value("name"), "Night");
    // published=3 counts teams and not objects: five copies were seeded for t1, t2 and "gone". Two
    // duplicates go, one orphan is retired, and the two kept copies are rewritten.
    EXPECT_TRUE(
        logs.lines().contains("sync teams=2 wrote=2 unchanged=0 retired=1 deduped=2 published=3"));
}

// A listing read halfway must lead to no change at all, since a copy on the unread page would look
// as if it did not exist.
TEST_F(TeamObjectSync, AFailingSecondPageSkipsTheSyncAndTheNextOneRuns)
{
    // Enough copies that the listing needs a second page. None of their ids is in the library, so
    // a run acting on the first page alone would start deleting.
    for (int i = 0; i < 250; ++i)
        seed("team", teamCopy(QStringLiteral("old-%1").arg(i)));
    threeTeams();
    // Matches the second listing request for teams, so the first page is read well and the failure
    // comes in the middle.
    cloud->faults().add(Fault::status(500, "boom", "Down.")
                            .on("GET", "/api/workspaces/" + ws + "/objects")
                            .withQuery("type", "team")
                            .nth(2));

    sync();
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(logs.lines().contains("sync skipped: could not read published teams"));

    // The flag went with the skipped run.
    sync();
    // The next run reads everything, retires the 250 old copies and leaves one for each of the
    // three teams.
    EXPECT_EQ(mine().size(), 3);
}

// Unlike the Steps gate, a call made during a run is dropped and not kept for later.
TEST_F(TeamObjectSync, ASecondCallDuringARunDoesNothing)
{
    threeTeams();
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holds the reply to the listing, which keeps the first run in progress until the gate opens.
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    const std::shared_ptr<bool> first = started(context->syncWorkspaceObjects(ws));
    const auto listed = [&] {
        int lists = 0;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            lists += request.method == "GET" && request.path.endsWith("/objects");
        return lists;
    };
    // Makes sure the first run has reached the server before the second call is made.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listed() == 1; }));

    const std::shared_ptr<bool> second = started(context->syncWorkspaceObjects(ws));
    // Checked without waiting and with the gate still closed: the second call must end at once
    // rather than wait for the first.
    EXPECT_TRUE(*second);
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *first; }, 30s));
    EXPECT_EQ(mine().size(), 3);
    // One listing for both calls, so the second neither read anything itself nor left a run
    // behind.
    EXPECT_EQ(listed(), 1);
}

// After a failed hydration a team missing from the library may simply not have been restored, so
// its copy must not be deleted.
TEST_F(TeamObjectSync, AFailedHydrationKeepsOrphansButStillPublishes)
{
    const QString orphan = seed("team", teamCopy("gone"));
    // The prefix match makes every GET below this path fail, whichever piece of state is asked
    // for.
    cloud->faults().add(Fault::status(500, "boom", "Down.")
                            .on("GET", "/api/client-state/", Fault::PathMatch::Prefix));
    // The task itself completes even though hydration fails. The failure shows in the outcome
    // checked next.
    ASSERT_TRUE(runTask(context->shell().clientState.hydrate()));
    ASSERT_EQ(context->shell().clientState.hydrationOutcome(),
              ClientStateSync::HydrationOutcome::Failed);
    // The library's files written after the hydration, which restores only into an empty one.
    threeTeams();

    sync();
    EXPECT_TRUE(objects().find(ws, orphan));
    // The three new copies and the orphan: holding back deletions does not stop publishing.
    EXPECT_EQ(mine().size(), 4);
}

// A library that lost every team (its data folder gone with a reset) takes this user's copies
// back, lead first, with the rooms, the seats and the avatars they list, and the run keeps them;
// another user's copy is not taken. One that still holds a team takes nothing back.
TEST_F(TeamObjectSync, ALibraryThatLostEveryTeamTakesBackItsCopiesAndKeepsThem)
{
    seed("team",
         QJsonObject {{"team_id", "theirs"},
                      {"name", "Theirs"},
                      {"agent_ids", QJsonArray {"zoe"}},
                      {"published_by", "someone-else"}});
    // The first sync puts the copies in place that the emptied library is later rebuilt from.
    threeTeams();
    sync();
    ASSERT_EQ(mine().size(), 3);
    // Empties the library while the copies stay on the server. Without the take-back the next sync
    // would see all three as orphans.
    keep(TestSupport::RecipeRecords {});
    RecipeStore &recipes = context->teams().recipes;
    ASSERT_TRUE(recipes.deployedTeams().isEmpty());
    logs.clear();

    sync();
    QStringList taken;
    for (const DeployedTeam &each : recipes.deployedTeams())
        taken << each.id;
    // The other user's team is absent, and the three come back in the order they were published.
    EXPECT_EQ(taken, QStringList({"t1", "t2", "t3"}));
    const DeployedTeam night = recipes.deployedTeams().first();
    EXPECT_EQ(night.name, "Night");
    EXPECT_EQ(night.leadAgentId, "ada");
    EXPECT_EQ(night.agentIds, QStringList({"ada", "milo"}));
    // The recipe id comes back through the copy's persona for ada, which carries recipe_id
    // "p-ada".
    EXPECT_EQ(night.leadRecipeId, QStringLiteral("p-ada"));
    EXPECT_EQ(recipes.teamByRoom().value("room-1"), "t1");
    // Ada's seat was first kept under the team, "t1". The copy lists agents by room, so it returns
    // under "room-1".
    EXPECT_EQ(recipes.seats().value(seatKey("p-ada", "room-1")), "ada");
    EXPECT_EQ(recipes.avatarBindings().value("ada"), 4);
    EXPECT_EQ(mine().size(), 3) << "no copy retired";
    // Filters on two parts of the log line, leaving the written and unchanged counts open. Logs
    // were cleared above, so one match means one such run.
    EXPECT_EQ(logs.lines().filter("sync teams=3 ").filter(" retired=0 ").size(), 1)
        << logs.lines().join('\n').toStdString();

    TestSupport::RecipeRecords one;
    // One team is enough to stop the take-back, although copies of t1, t2 and t3 were on the
    // server when this sync began.
    one.deployed = {team("t9", "Solo", "kai", {"kai"})};
    keep(one);
    sync();
    EXPECT_EQ(recipes.deployedTeams().size(), 1) << "a library holding a team takes none back";
}

} // namespace

} // namespace team_object_sync_test
