// The loopback server's "/rooms" and "/teams" over the real server, against the stand-in and the
// persona and team store in a temporary folder: the error table, rooms created, listed, changed
// and deleted at the stand-in, teams saved and changed in the store, and a deploy that mints the
// team's agents at the stand-in.
#include "diagnostics/loopback/debug_crud.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "foundation/user_defaults.h"
#include "realtime/managed_coordinator_name.h"
#include "rooms/room_layout_state.h"
#include "teams/casting/library_team_casting.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"

#include "loopback_client.h"
#include "loopback_mirror_double.h"
#include "room_and_team_doubles.h"
#include "roster.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace loopback_crud_test {

namespace {

using LocalCloud::Fault;
using LoopbackTesting::exchange;
using TestSupport::runTask;
using TestSupport::waitUntil;

// SetUp passes this with a portCount of 10, and the test then uses the port in the URL the server
// reports, which need not be this one.
constexpr quint16 rangeBase = 24310;
// One value for both ends: SetUp hands it to setWriteToken and send() puts it into X-Debug-Token
// on every request, reads included. Changing it in one place only would break that match.
const QByteArray token = "tok-crud";

// Persona ids end in "-p" while the agents minted from them do not ("ada-p" becomes "ada"), so a
// failed comparison shows at once which kind of id leaked through. The preferred and the fallback
// model are the same name, so falling back cannot change the value. The teams test expects the
// kind "claude" for such a persona.
AgentRecipe persona(const QString &id, const QString &name, const QString &role)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = role,
                        .avatar = 2,
                        .colorHex = "#112233",
                        .model = {.prefers = "claude-x", .degradesTo = "claude-x"},
                        .reasoningEffort = "high",
                        .persona = "You are " + name + "."};
}

// A status of -1 means the bytes were no HTTP reply with a complete head; body then holds
// everything received, so the failure message shows it.
struct Answer
{
    int status = 0;
    QByteArray body;
};

class LoopbackCrudTest : public testing::Test
{
protected:
    // The asserts are fatal on purpose: when one fails, GoogleTest skips the test body, which
    // would otherwise use a null server or port 0.
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<RecipeStore>(RecipeStore::Around {
            dir.path() + "/recipes", standIn.clock, catalog, boards, nullptr, overrides});
        overrides.resolved = true;
        casting = std::make_unique<LibraryTeamCasting>(
            LibraryTeamCasting::Around {*store, catalog, managedName});
        // The personas are saved before the team that names them. The lead comes first and the
        // members follow in this order, which is the order the deploy test expects the agents in:
        // "ada", "milo", "verity".
        for (const AgentRecipe &p :
             {persona("ada-p", "Ada", "Lead"), persona("milo-p", "Milo", "Builder"),
              persona("verity-p", "Verity", "Reviewer")})
            store->saveCustom(p);
        store->saveTeam({.id = "night",
                         .name = "Night",
                         .leadRecipeId = "ada-p",
                         .memberRecipeIds = {"milo-p", "verity-p"}});

        // These reads are lambdas over the fixture, so they give the state at the moment they are
        // called. A test signs out by clearing `workspace` between two requests, without building
        // a new crud.
        crud = std::make_unique<DebugCrud>(
            *standIn.client, *store, defaults,
            DebugCrud::Reads {
                .selectedWorkspaceID = [this] { return workspace; },
                .rosterAgentIds =
                    [this] {
                        QStringList ids;
                        for (const QJsonObject &row : rosterRows())
                            ids << row.value("agent_id").toString();
                        return ids;
                    },
                .mint
                = [this](QList<AgentRecipe> personas, QString scope, std::optional<QString> lead,
                         QString ws, QSet<QString> taken) -> QCoro::Task<DebugMintResult> {
                    // The parameters are taken by value because they then live in the coroutine's
                    // frame and survive the suspension; references could dangle by the time the
                    // mint resumes. The temporary AgentAdminService lives until the end of the
                    // full expression, so it too outlasts the co_await. The captured `this` is
                    // part of the lambda object, which therefore has to outlive the running task.
                    const TeamMintResult minted = co_await casting->mint(
                        personas, scope, lead, AgentAdminService(*standIn.client, ws), taken);
                    co_return DebugMintResult {minted.leadAgentId, minted.mintedAgentIds};
                },
            });

        DebugHTTPServer::Options options;
        options.firstPort = rangeBase;
        options.portCount = 10;
        server = std::make_unique<DebugHTTPServer>(standIn.clock, standIn.clock, options);
        // Two levels of optional keep two answers apart: the outer one says the callback has run,
        // the inner one whether the server got a URL. Waiting on the outer one alone lets a failed
        // start end at the next assert instead of running into the time limit.
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
        ASSERT_TRUE(ready->has_value());
        port = quint16(ready->value().port());
        server->attachMirror(mirror.attachment());
        // The mirror double supplies a full set of providers and just the rooms and teams ones are
        // replaced here, so the other paths keep the double's answers.
        DebugMirrorProviders providers = mirror.providers();
        providers.roomsProvider
            = [this](QString method, std::optional<QString> id, QByteArray body) {
                  return crud->handleRooms(std::move(method), std::move(id), std::move(body));
              };
        providers.teamsProvider
            = [this](QString method, std::optional<QString> id, QByteArray body) {
                  return crud->handleTeams(std::move(method), std::move(id), std::move(body));
              };
        server->setProviders(providers);
        server->setWriteToken(QString::fromUtf8(token));
    }

    // Writes the request by hand over a new connection and returns once the server has closed it.
    // An empty body sends no Content-Length at all, which is how the tests make a request without
    // a body.
    Answer send(const QByteArray &method, const QByteArray &target, const QByteArray &body = {})
    {
        QByteArray request = method + " " + target
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Debug-Token: " + token + "\r\n";
        if (!body.isEmpty())
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        const QByteArray received = exchange(port, request + "\r\n" + body);
        const qsizetype split = received.indexOf("\r\n\r\n");
        // exchange() returns "<still open>" when the server never closed, and that text ends up
        // here as status -1. In a proper reply "HTTP/1.1 " takes 9 bytes, so mid(9, 3) is the
        // code, as in "404", and the body starts 4 bytes after the split, past the blank line.
        if (!received.startsWith("HTTP/1.1 ") || split < 0)
            return {-1, received};
        return {received.mid(9, 3).toInt(), received.mid(split + 4)};
    }
    // Uses EXPECT because ASSERT needs a function returning void, so the test goes on after a
    // wrong status. A body that is not a JSON object gives an empty object, and the caller's
    // comparison then fails too.
    QJsonObject sendJSON(const QByteArray &method, const QByteArray &target,
                         const QByteArray &body = {})
    {
        const Answer answer = send(method, target, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return QJsonDocument::fromJson(answer.body).object();
    }
    QList<QJsonObject> rosterRows() const
    {
        return standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents;
    }
    // A deployed team "night" of the store, as the app's own deploy would leave it.
    void deployNight()
    {
        store->recordDeployment({.teamId = "night",
                                 .teamName = "Night",
                                 .leadAgentId = "ada",
                                 .mintedAgentIds = {"ada", "milo"},
                                 .leadRecipeId = "ada-p",
                                 .recipeIds = {"ada-p", "milo-p"},
                                 .roomId = "night"});
    }
    // Creates the room through the service and not through "/rooms", so no team is bound to it. On
    // failure it records the error and returns an empty id; both levels of the result are checked
    // before the room is read.
    QString createRoom(const QString &objective)
    {
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created = runTask(rooms.create({.objective = objective}));
        EXPECT_TRUE(created && *created);
        return created && *created ? (*created)->id : QString();
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir dir;
    // Kept in the temporary folder so that the layout state a test stores goes away with the
    // folder and never reaches the user's own settings.
    UserDefaults defaults {dir.filePath("defaults.conf")};
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, standIn.clock};
    ManagedCoordinatorName managedName;
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    std::unique_ptr<RecipeStore> store;
    std::unique_ptr<LibraryTeamCasting> casting;
    std::unique_ptr<DebugCrud> crud;
    std::optional<QString> workspace = standIn.ws;
    LoopbackTesting::MirrorDouble mirror;
    std::unique_ptr<DebugHTTPServer> server;
    quint16 port = 0;
};

} // namespace

// One loop runs every failing request against the same fixture, so no case may leave anything
// behind. The two checks after the loop confirm that no agent was created and no deployment
// recorded by any of them.
TEST_F(LoopbackCrudTest, EveryFailureAnswersItsStatusAndSortedCompactError)
{
    const QString ws = "/api/workspaces/" + standIn.ws;
    // This team exists but its lead names a persona the store does not have. Its deploy therefore
    // gets past the 404 for an unknown team and fails with 400 on resolving the personas.
    store->saveTeam({.id = "ghost", .name = "Ghost", .leadRecipeId = "nobody-p"});
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray target;
        QByteArray body;
        std::optional<Fault> fault;
        bool signedOut;
        int status;
        QString error;
    };
    // Some rows pin down a choice between two answers. A blank `description` is refused even
    // though `objective` holds "Ship", so it does not fall back to the objective. "/rooms/" with
    // nothing after the slash counts as having no id. The refused deploy repeats its fault 3
    // times, matching the three personas of "night": with fewer, an agent could be minted and the
    // answer would no longer be "minted no agents".
    const QList<Case> cases {
        {"rooms without a workspace",
         "GET",
         "/rooms",
         {},
         {},
         true,
         503,
         "no active workspace — sign in and select one in the app first"},
        {"deploy without a workspace",
         "POST",
         "/teams/night/deploy",
         {},
         {},
         true,
         503,
         "no active workspace — sign in and select one in the app first"},
        {"an empty create body", "POST", "/rooms", {}, {}, false, 400, "invalid JSON body"},
        {"a body that is not JSON", "POST", "/rooms", "{oops", {}, false, 400, "invalid JSON body"},
        {"unbind as text",
         "PATCH",
         "/rooms/obj_x",
         R"({"unbind":"yes"})",
         {},
         false,
         400,
         "invalid JSON body"},
        {"members as text",
         "POST",
         "/teams",
         R"({"name":"A","memberRecipeIds":"x"})",
         {},
         false,
         400,
         "invalid JSON body"},
        {"a change without id",
         "PATCH",
         "/rooms",
         R"({"name":"x"})",
         {},
         false,
         400,
         "room id required in the path"},
        {"a delete without id",
         "DELETE",
         "/rooms/",
         {},
         {},
         false,
         400,
         "room id required in the path"},
        {"a blank purpose",
         "POST",
         "/rooms",
         R"({"description":" \t ","objective":"Ship"})",
         {},
         false,
         400,
         "`description` (what the room is for) is required"},
        {"a refused listing",
         "GET",
         "/rooms",
         {},
         Fault::status(500, "internal", "down").on("GET", ws + "/work-packages"),
         false,
         400,
         "list failed"},
        {"a refused create", "POST", "/rooms", R"({"description":"Ship"})",
         Fault::status(500, "internal", "down").on("POST", ws + "/work-packages"), false, 400,
         "create failed"},
        {"a delete of no room",
         "DELETE",
         "/rooms/obj_00000000-0000-0000-0000-000000000000",
         {},
         {},
         false,
         404,
         "delete failed — room not found, or not the workspace owner"},
        {"a team change without id",
         "PATCH",
         "/teams",
         R"({"name":"x"})",
         {},
         false,
         400,
         "team id required in the path"},
        {"a team delete without id",
         "DELETE",
         "/teams",
         {},
         {},
         false,
         400,
         "team id required in the path"},
        {"a team without name",
         "POST",
         "/teams",
         R"({"name":"  ","leadRecipeId":"ada-p"})",
         {},
         false,
         400,
         "`name` is required"},
        {"a team without lead",
         "POST",
         "/teams",
         R"({"name":"Crew","leadRecipeId":""})",
         {},
         false,
         400,
         "`leadRecipeId` is required"},
        {"a deploy of no saved team",
         "POST",
         "/teams/nope/deploy",
         {},
         {},
         false,
         404,
         "no saved team nope"},
        {"a deploy without personas",
         "POST",
         "/teams/ghost/deploy",
         {},
         {},
         false,
         400,
         "team ghost resolves to no recipes in the library"},
        {"a deploy whose agents are refused",
         "POST",
         "/teams/night/deploy",
         {},
         Fault::status(500, "internal", "down").on("POST", ws + "/agents").times(3),
         false,
         400,
         "deploy minted no agents (does the local API accept POST …/agents?)"},
        {"another method on rooms",
         "PUT",
         "/rooms",
         R"({})",
         {},
         false,
         400,
         "unsupported method PUT for /rooms"},
        {"another method on teams",
         "PUT",
         "/teams/night",
         R"({})",
         {},
         false,
         400,
         "unsupported method PUT for /teams"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fault that its case did not use up would otherwise hit the next case, and `workspace`
        // is set anew each round for the same reason.
        standIn.cloud->faults().clear();
        if (c.fault)
            standIn.cloud->faults().add(*c.fault);
        workspace = c.signedOut ? std::nullopt : std::optional<QString>(standIn.ws);
        const Answer answer = send(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status);
        // Compared as bytes, not as parsed JSON, so the key order ("error" before "ok") and the
        // lack of spaces count as well. The text is inserted unescaped, so an expected error may
        // not contain a double quote or a backslash.
        const QByteArray expected = R"({"error":")" + c.error.toUtf8() + R"(","ok":false})";
        EXPECT_EQ(answer.body, expected);
    }
    EXPECT_TRUE(rosterRows().isEmpty());
    EXPECT_TRUE(store->deployedTeams().isEmpty());
}

TEST_F(LoopbackCrudTest, ARoomIsCreatedListedChangedAndDeletedAtTheStandIn)
{
    // The deployment has to be on record before the room is created, because a room is bound only
    // to a team that was deployed.
    deployNight();
    // With both texts given, `description` wins over `objective` and is trimmed: "  Ship the hero
    // \t" is listed further down as "Ship the hero".
    const QJsonObject created = sendJSON(
        "POST", "/rooms",
        R"({"name":"Launch","description":"  Ship the hero \t","objective":"ignored","teamId":"night","tags":["a"]})");
    const QString id = created.value("id").toString();
    ASSERT_TRUE(id.startsWith("obj_"));
    EXPECT_EQ(created.value("boundTeamId").toString(), "night");
    EXPECT_EQ(store->teamByRoom().value(id), "night");

    // A saved team that was never deployed binds nothing, and says so.
    const QJsonObject unbound
        = sendJSON("POST", "/rooms", R"({"objective":"Docs: write them","teamId":"ghost"})");
    EXPECT_TRUE(unbound.value("boundTeamId").isNull());

    // Created and archived through the service, to show that the listing leaves archived rooms
    // out.
    const QString archived = createRoom("Old work");
    APIWorkPackagesService rooms(*standIn.client, standIn.ws);
    ASSERT_TRUE(runTask(rooms.setArchived({archived}, true)));

    const Answer listed = send("GET", "/rooms");
    ASSERT_EQ(listed.status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(listed.body).object().value("rooms").toArray();
    QStringList ids;
    for (const QJsonValue &row : rows)
        ids << row["id"].toString();
    EXPECT_FALSE(ids.contains(archived));
    ASSERT_TRUE(ids.contains(id));
    // `ids` was filled row by row, so an index in it is also the index in `rows`. The assert above
    // keeps indexOf from returning -1.
    const QJsonObject launch = rows.at(ids.indexOf(id)).toObject();
    // Equality of the whole object means that a listed room has these four fields and no others;
    // the tags sent on creation are not among them.
    EXPECT_EQ(launch,
              (QJsonObject {{"id", id},
                            {"name", "Launch"},
                            {"objective", "Ship the hero"},
                            {"boundTeamId", "night"}}));
    // Parsing loses the order of the keys, so the sorted output is checked on the raw bytes.
    EXPECT_TRUE(listed.body.startsWith(R"({"ok":true,"rooms":[{"boundTeamId":)"));

    const QJsonObject renamed
        = sendJSON("PATCH", "/rooms/" + id.toUtf8(), R"({"name":"Relaunch","unbind":true})");
    EXPECT_EQ(renamed, (QJsonObject {{"boundTeamId", QJsonValue::Null}, {"id", id}, {"ok", true}}));
    const auto detail = runTask(rooms.detail(id));
    ASSERT_TRUE(detail && *detail);
    EXPECT_FALSE(store->teamByRoom().contains(id));
    // Both a team and "unbind": the team is bound.
    EXPECT_EQ(sendJSON("PATCH", "/rooms/" + id.toUtf8(), R"({"teamId":"night","unbind":true})")
                  .value("boundTeamId")
                  .toString(),
              "night");

    // Stores a value that differs from the default, so the load after the delete can tell whether
    // the room's layout was removed: chatVisible comes back true only if the stored false is gone.
    RoomLayoutState {.chatVisible = false}.store(id, defaults);
    const Answer deleted = send("DELETE", "/rooms/" + id.toUtf8());
    EXPECT_EQ(deleted.status, 200);
    const QJsonObject counts = QJsonDocument::fromJson(deleted.body).object();
    // Just the names of the counts are fixed here, not their values; keys() returns them sorted.
    EXPECT_EQ(counts.keys(), (QStringList {"edges", "events", "ok", "tasks"}));
    EXPECT_TRUE(counts.value("ok").toBool());
    EXPECT_FALSE(store->teamByRoom().contains(id));
    EXPECT_TRUE(RoomLayoutState::load(id, defaults).chatVisible);
}

// The body asks for a rename and an unbind together. The refused rename must stop the request
// before the unbind, or the room would lose its team although the caller was told 400.
TEST_F(LoopbackCrudTest, ARefusedRenameAnswers400AndLeavesTheBindingAlone)
{
    deployNight();
    const QString id = createRoom("Ship the hero");
    store->assignTeam("night", id);
    standIn.cloud->faults().add(
        Fault::status(403, "forbidden", "not yours")
            .on("PATCH", "/api/workspaces/" + standIn.ws + "/work-packages/" + id));

    const Answer answer
        = send("PATCH", "/rooms/" + id.toUtf8(), R"({"name":"Renamed","unbind":true})");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, R"({"error":"rename failed","ok":false})");
    EXPECT_EQ(store->teamByRoom().value(id), "night");
}

// A team's id is derived from its trimmed name: "  Night Shift\t" becomes "night-shift". Posting
// "Night Shift" gives the same id, which is why the second POST replaces the first team and the
// count below must be exactly 1, with the new lead.
TEST_F(LoopbackCrudTest, TeamsAreSavedChangedListedAndDeletedInTheStore)
{
    const QJsonObject created = sendJSON(
        "POST", "/teams",
        R"({"name":"  Night Shift\t","leadRecipeId":"ada-p","memberRecipeIds":["milo-p"]})");
    EXPECT_EQ(created, (QJsonObject {{"id", "night-shift"}, {"ok", true}}));
    // The same name again replaces that team.
    sendJSON("POST", "/teams", R"({"name":"Night Shift","leadRecipeId":"milo-p"})");
    QList<SavedTeam> shifts;
    for (const SavedTeam &team : store->savedTeams())
        if (team.id == "night-shift")
            shifts << team;
    ASSERT_EQ(shifts.size(), 1);
    EXPECT_EQ(shifts.first().name, "Night Shift");
    EXPECT_EQ(shifts.first().leadRecipeId, "milo-p");

    // "leadRecipeId" alone changes nothing; a POST to a team id creates from the body.
    EXPECT_EQ(sendJSON("PATCH", "/teams/night", R"({"leadRecipeId":"milo-p"})"),
              (QJsonObject {{"id", "night"}, {"ok", true}}));
    EXPECT_EQ(sendJSON("POST", "/teams/night", R"({"name":"Day","leadRecipeId":"ada-p"})")
                  .value("id")
                  .toString(),
              "day");
    sendJSON("PATCH", "/teams/night",
             R"({"name":" Late Night ","removeMember":"verity-p","addMember":"milo-p"})");
    // Reads the store afresh on each call. When the team is gone it returns an empty SavedTeam, so
    // the name check fails instead of the test crashing.
    const auto night = [this] {
        for (const SavedTeam &team : store->savedTeams())
            if (team.id == "night")
                return team;
        return SavedTeam {};
    };
    EXPECT_EQ(night().name, "Late Night");
    EXPECT_FALSE(night().memberRecipeIds.contains("verity-p"));

    deployNight();
    const Answer listed = send("GET", "/teams");
    ASSERT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body.startsWith(R"({"deployed":[{"agentIds":["ada","milo"],"id":"night",)"));
    const QJsonObject lists = QJsonDocument::fromJson(listed.body).object();
    EXPECT_EQ(lists.value("saved").toArray().size(), store->savedTeams().size());
    QJsonObject ada;
    for (const QJsonValue &row : lists.value("recipes").toArray())
        if (row["id"] == "ada-p")
            ada = row.toObject();
    // The row carries four fields only; avatar, colour, effort and persona text stay out of the
    // listing. If "ada-p" were not listed, `ada` would still be empty and fail here.
    EXPECT_EQ(
        ada,
        (QJsonObject {{"id", "ada-p"}, {"name", "Ada"}, {"role", "Lead"}, {"kind", "claude"}}));

    // Listing and deleting teams works on the local store and so needs no workspace, unlike a
    // deploy, which answers 503. Deleting an unknown id also answers 200, so a repeated delete is
    // no error.
    workspace.reset();
    EXPECT_EQ(send("GET", "/teams").status, 200);
    EXPECT_EQ(sendJSON("DELETE", "/teams/day"), (QJsonObject {{"id", "day"}, {"ok", true}}));
    EXPECT_EQ(sendJSON("DELETE", "/teams/none"), (QJsonObject {{"id", "none"}, {"ok", true}}));
    for (const SavedTeam &team : store->savedTeams())
        EXPECT_NE(team.id, "day");
}

TEST_F(LoopbackCrudTest, ADeployMintsTheTeamsAgentsAtTheStandInAndBindsTheRoom)
{
    const QString room = createRoom("Ship the hero");
    const QJsonObject deployed = sendJSON("POST", "/teams/night/deploy",
                                          QByteArray(R"({"roomId":")") + room.toUtf8() + "\"}");
    QStringList created;
    for (const QJsonObject &row : rosterRows())
        created << row.value("agent_id").toString();
    EXPECT_EQ(created, (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(deployed,
              (QJsonObject {{"agentIds", QJsonArray {"ada", "milo", "verity"}},
                            {"id", "night"},
                            {"leadAgentId", "ada"},
                            {"ok", true}}));
    EXPECT_EQ(store->teamByRoom().value(room), "night");
    EXPECT_EQ(store->seat("milo-p", room), "milo");

    // Without a body the team's own id is the seat scope, and the room stays unbound.
    const QJsonObject again = sendJSON("POST", "/teams/night/deploy");
    EXPECT_EQ(again.value("id").toString(), "night");
    // The roster already holds the three agents of the first deploy, so this asks only whether a
    // seat exists under "night", not which agent id it holds.
    EXPECT_EQ(store->seat("ada-p", "night").has_value(), true);
}

} // namespace loopback_crud_test
