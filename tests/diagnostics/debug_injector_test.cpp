// The workspace injector against the stand-in: posts as the person, a coordinator and an agent
// (the last recorded as that agent's, through the loopback server's "/inject"), the resolvers'
// tables, the Rooms and team selection, the consult checks and the intake publish.
#include "diagnostics/debug_mirror/workspace_debug_injector.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "discussion/discussion_thread_service.h"
#include "event_log.h"
#include "foundation/user_defaults.h"
#include "realtime/subscription_client.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_service.h"

#include "loopback_client.h"
#include "loopback_mirror_double.h"
#include "memory_objects.h"
#include "recipe_folder.h"
#include "roster_agents.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace debug_injector_test {

namespace {

using LoopbackTesting::exchange;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The two tests that listen on real ports take separate ranges from this base: ten ports from
// 24370 for the debug server and four from 24390 for the intake, so neither can occupy a port the
// other needs.
constexpr quint16 rangeBase = 24370;

class DebugInjectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may use the cloud
        // and the folder without checking them again.
        ASSERT_TRUE(standIn.cloud);
        ASSERT_TRUE(dir.isValid());
        injector.bringToFront = [this] { ++broughtToFront; };
    }

    // Returns the new room's id, or an empty string on failure. The outer check asks whether the
    // task gave a result and the inner one whether the service call succeeded; both are needed
    // before the id is read, because a failed EXPECT does not stop the test.
    QString createRoom(const QString &name)
    {
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created = runTask(rooms.create({.objective = name + " goal", .name = name}));
        EXPECT_TRUE(created && *created);
        return created && *created ? (*created)->id : QString();
    }
    // Leaving the coordinator out creates a discussion without one, which is what the coordinator
    // test needs to reach its later fallbacks.
    QString createDiscussion(const QString &name, std::optional<QString> coordinator = {})
    {
        DiscussionThreadService threads(*standIn.client);
        const auto created
            = runTask(threads.createDiscussion(standIn.ws, name, coordinator, std::nullopt));
        EXPECT_TRUE(created && *created);
        return created && *created ? (*created)->id : QString();
    }
    // Gives the newest event recorded for the workspace. With an empty log it returns an empty
    // object, so the field comparisons in a test fail normally instead of reading past the end of
    // a list.
    QJsonObject lastEvent() const
    {
        const QList<QJsonObject> &events
            = standIn.cloud->state().area<LocalCloud::EventLog>().events(standIn.ws);
        return events.isEmpty() ? QJsonObject() : events.last();
    }
    // Lets a test show that a refused call recorded nothing, by comparing the count before and
    // after.
    qsizetype eventCount() const
    {
        return standIn.cloud->state().area<LocalCloud::EventLog>().events(standIn.ws).size();
    }
    DebugInjectResult inject(DebugInjectRequest request)
    {
        return runTask(injector.inject(std::move(request))).value();
    }
    WorkspaceDebugInjector::DiscussionResolution resolve(const QString &reference)
    {
        return runTask(injector.resolveDiscussion(reference, standIn.ws)).value();
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    RoomsNav nav {defaults};
    TestSupport::RecipeFolder folder;
    RecipeStore &recipes = folder.store;
    SubscriptionClient events {*standIn.client};
    // Members are built in the order they are declared, so the client, subscription, navigation
    // and recipes handed over here must stay above this one. The workspace and roster are declared
    // below it and do not exist yet while it is constructed; the callbacks capture only the
    // fixture and must not be called until construction is over.
    WorkspaceDebugInjector injector {
        *standIn.client, events, nav, recipes,
        WorkspaceDebugInjector::Reads {
            .selectedWorkspaceID = [this] { return workspace; },
            .roster = [this] { return roster; },
            .rosterLoaded = [] { return true; },
            .deviceID = [] { return QStringLiteral("device-7"); },
            .consultService = []() -> ExpertConsultService * { return nullptr; },
            .parentRoom = [](QString) -> std::optional<QString> { return std::nullopt; },
            .launchRoom = [](QString) -> std::optional<QString> { return std::nullopt; },
            .hasScopeFile = [](QString) { return false; },
            .runsHere = [](const AgentRecipe &) { return true; },
        }};
    // Optional so that a test can reset it and act as an app with no workspace selected.
    std::optional<QString> workspace = standIn.ws;
    // The entries overlap on purpose of matching: "claude" is the full id of the second agent and
    // also a part of the first one's id and name, so a search that took the first partial hit
    // would return the wrong agent.
    QList<DiscussionAgent> roster {
        rosterAgent("claude-code-1", "Claude Code",
                    {.rowId = "claude-code-1", .kind = "claude", .status = "online"}),
        rosterAgent("claude", "Cl", {.rowId = "claude", .kind = "claude", .status = "online"}),
        rosterAgent("milo", "Milo Builder",
                    {.rowId = "milo", .kind = "claude", .status = "online"})};
    int broughtToFront = 0;
};

TEST_F(DebugInjectorTest, RefusalsComeBackAsTheirSentenceAlone)
{
    struct Case
    {
        const char *name;
        DebugInjectRequest request;
        QString error;
    };
    // The rows also fix the order of the checks and how strict they are. Missing text is reported
    // before an unknown mode. A mode is matched without regard to case, so "AGENT" gets as far as
    // the agent lookup, but it is not trimmed, so " human" is unknown. The "obj_" prefix is
    // case-sensitive: "OBJ_1" is looked up as a name and not found, where the lower-case form
    // would be taken as an id.
    const QList<Case> cases {
        {"blank text", {.text = " \n\t "}, "`text` is required."},
        {"no text, unknown mode", {.asMode = "robot"}, "`text` is required."},
        {"leading blank in mode",
         {.asMode = " human", .text = "hi"},
         "Unknown `as` value \" human\". Use human | coordinator | agent."},
        {"agent without a name",
         {.asMode = "agent", .text = "hi"},
         "Unknown agent \"\". Call GET /agents for valid ids."},
        {"agent with an empty name",
         {.asMode = "agent", .agent = "", .text = "hi"},
         "Unknown agent \"\". Call GET /agents for valid ids."},
        {"agent nobody is",
         {.asMode = "AGENT", .agent = "zed", .text = "hi"},
         "Unknown agent \"zed\". Call GET /agents for valid ids."},
        {"unknown discussion",
         {.discussion = "Nowhere", .text = "hi"},
         "Unknown discussion/room \"Nowhere\". Call GET /discussions or GET /rooms for "
         "names/ids, use an obj_/disc_ id, or \"general\"."},
        {"capital OBJ_ is a name",
         {.discussion = "OBJ_1", .text = "hi"},
         "Unknown discussion/room \"OBJ_1\". Call GET /discussions or GET /rooms for "
         "names/ids, use an obj_/disc_ id, or \"general\"."},
    };
    for (const Case &c : cases) {
        const DebugInjectResult result = inject(c.request);
        EXPECT_EQ(result.toJson(), (QJsonObject {{"ok", false}, {"error", c.error}})) << c.name;
    }
    // Without a workspace a post is refused, yet the discussion list still offers the lobby, as an
    // entry with a name and no id.
    workspace.reset();
    EXPECT_EQ(inject({.text = "hi"}).error, DebugInjector::noWorkspaceText);
    const QList<DebugDiscussionInfo> lobbyOnly = runTask(injector.discussions()).value();
    ASSERT_EQ(lobbyOnly.size(), 1);
    EXPECT_EQ(lobbyOnly.first().toJson(), (QJsonObject {{"name", "Lobby"}}));
    // Counted once at the end, so it covers the refusals in the table as well as the one without a
    // workspace.
    EXPECT_EQ(eventCount(), 0);
}

TEST_F(DebugInjectorTest, HumanPostGoesToTheSelectedRoomWithResolvedMentions)
{
    const QString room = createRoom("Harbour");
    nav.setSelection(RoomSelection::room(room));
    // No discussion is given, so the room selected in the navigation decides where the post goes.
    // Mentions are trimmed, blanks are dropped, "Human" is lowered to its keyword and "milo" is
    // found in the roster. A mention that matches nobody is reported back separately and does not
    // stop the post.
    const DebugInjectResult result
        = inject({.text = "  ship it  ",
                  .mentions = QStringList {" all ", "", "Human", "nobody", "milo"},
                  .parentId = ""});
    ASSERT_TRUE(result.ok) << result.error.value_or("").toStdString();
    EXPECT_EQ(result.asMode, "human");
    EXPECT_EQ(result.discussionId, room);
    EXPECT_EQ(result.discussionName, "Harbour");
    EXPECT_EQ(result.mentions, (QStringList {"all", "human", "milo"}));
    EXPECT_EQ(result.unresolvedMentions, QStringList {"nobody"});
    EXPECT_FALSE(result.agentId);

    const QJsonObject event = lastEvent();
    EXPECT_EQ(event.value("id").toString(), result.eventId);
    // A person's post has its own type but shares the topic of agent messages, so code that tells
    // the two apart has to look at the type.
    EXPECT_EQ(event.value("type").toString(), "human.message");
    EXPECT_EQ(event.value("topic").toString(), "agent.message");
    EXPECT_EQ(event.value("subject_object_id").toString(), room);
    EXPECT_EQ(event.value("source").toString(), "manual");
    const QJsonObject payload = event.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "ship it");
    EXPECT_EQ(payload.value("room_id").toString(), room);
    EXPECT_EQ(payload.value("discussion_name").toString(), "Harbour");
    EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray({"all", "human", "milo"}));

    // The lobby posts to the workspace-wide channel.
    nav.setSelection(RoomSelection::lobby());
    // With the lobby selected the post has no room to name: the answer leaves out the discussion
    // and mention keys entirely instead of sending them empty, and the recorded event carries no
    // room id in either place.
    const DebugInjectResult general = inject({.text = "hello"});
    ASSERT_TRUE(general.ok);
    EXPECT_EQ(general.toJson().keys(), (QStringList {"as", "event_id", "ok"}));
    EXPECT_FALSE(lastEvent().contains("subject_object_id"));
    EXPECT_FALSE(lastEvent().value("payload").toObject().contains("room_id"));
}

TEST_F(DebugInjectorTest, CoordinatorIsTheDiscussionsThenTheTeamLeadThenTheWorkspaces)
{
    // Three scopes reach three different sources: "Ops" has its own coordinator, the room has only
    // a bound team with a lead, and "Quiet" has neither and must fall through to the workspace.
    const QString withLead = createDiscussion("Ops", QStringLiteral("ada"));
    const QString without = createDiscussion("Quiet");
    const QString room = createRoom("Dock");
    folder.deployed = {DeployedTeam {.id = "t1", .name = "Night", .leadAgentId = "lead-9"}};
    folder.roomTeams = {{room, "t1"}};
    folder.write();

    EXPECT_EQ(inject({.asMode = "Coordinator", .discussion = withLead, .text = "a"}).agentId,
              "ada");
    EXPECT_EQ(inject({.asMode = "coordinator", .discussion = room, .text = "b"}).agentId, "lead-9");
    // The workspace has no coordinator yet, so the last fallback is empty too. The post is refused
    // rather than sent under some other identity.
    EXPECT_EQ(inject({.asMode = "coordinator", .discussion = without, .text = "c"}).error,
              "No coordinator set for this scope. Set a discussion or workspace coordinator, or "
              "post as a specific agent instead.");
    // Once the workspace has a coordinator, the same discussion that was just refused accepts the
    // post. It is now referred to by its name in lower case, which must still resolve to the same
    // id.
    standIn.cloud->state().workspace(standIn.ws)->coordinatorAgentId = "boss";
    const DebugInjectResult fallback
        = inject({.asMode = "coordinator", .discussion = "quiet", .text = "d"});
    EXPECT_EQ(fallback.agentId, "boss");
    EXPECT_EQ(fallback.discussionId, without);
    // The event's source is the coordinator's id, where a person's post has "manual".
    EXPECT_EQ(lastEvent().value("source").toString(), "boss");
}

TEST_F(DebugInjectorTest, AgentPostThroughTheLoopbackServerIsRecordedAsThatAgents)
{
    DebugHTTPServer::Options options;
    options.firstPort = rangeBase;
    options.portCount = 10;
    DebugHTTPServer server(standIn.clock, standIn.clock, options);
    // The outer optional tells whether the start callback has run, the inner one whether the
    // server obtained an address. Keeping them apart lets the test distinguish a server that is
    // still starting from one that found no port.
    std::optional<std::optional<QUrl>> ready;
    server.start([&ready](const std::optional<QUrl> &url) { ready = url; });
    ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
    ASSERT_TRUE(ready->has_value());
    LoopbackTesting::MirrorDouble mirror;
    server.attachMirror(mirror.attachment());
    DebugMirrorProviders providers = mirror.providers();
    providers.injectProvider
        = [this](DebugInjectRequest request) { return injector.inject(std::move(request)); };
    server.setProviders(providers);
    // Must equal the X-Debug-Token header sent below for the write to be accepted in this test.
    server.setWriteToken("tok-inject");

    const QByteArray body = R"({"as":"agent","agent":"milo","text":"from milo","parentId":""})";
    // Content-Length is taken from the encoded bytes of the body, and the empty line ends the
    // headers. A wrong length would leave the server waiting for more or reading a shortened JSON
    // text.
    const QByteArray received = exchange(
        quint16(ready->value().port()),
        "POST /inject HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Debug-Token: tok-inject\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(received.startsWith("HTTP/1.1 200")) << received.toStdString();
    // The JSON starts right after the blank line, so the search result is moved on by the four
    // characters of "\r\n\r\n".
    const QJsonObject answer
        = QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
    EXPECT_EQ(answer.value("ok"), true);
    EXPECT_EQ(answer.value("as"), "agent");
    EXPECT_EQ(answer.value("agent_id"), "milo");

    const QJsonObject event = lastEvent();
    EXPECT_EQ(event.value("id").toString(), answer.value("event_id").toString());
    EXPECT_EQ(event.value("source").toString(), "milo");
    EXPECT_EQ(event.value("actor_id").toString(), "milo");
    // The last part comes from the fixture's deviceID callback, so the event shows which device
    // posted on the agent's behalf.
    EXPECT_EQ(event.value("host_session_id").toString(), "console-native:device-7");
    EXPECT_EQ(event.value("type").toString(), "agent.message");
    // The request sent an empty parentId, which counts as no parent: the key is absent from the
    // event, not present with an empty value.
    EXPECT_FALSE(event.contains("parent_id"));
    EXPECT_EQ(event.value("payload").toObject().value("text").toString(), "from milo");
}

// The order of the passes matters more than the order of the roster. "claude" is the exact id of
// the second agent and wins over the first, which merely contains it. "CLAUDE CODE" matches a
// whole name in another case, "build" is part of "Milo Builder", and "code" is found inside the
// first agent.
TEST_F(DebugInjectorTest, AgentReferencesPreferExactIdsThenNamesThenParts)
{
    EXPECT_EQ(WorkspaceDebugInjector::resolveAgentID("claude", roster), "claude");
    EXPECT_EQ(WorkspaceDebugInjector::resolveAgentID("CLAUDE CODE", roster), "claude-code-1");
    EXPECT_EQ(WorkspaceDebugInjector::resolveAgentID("build", roster), "milo");
    EXPECT_EQ(WorkspaceDebugInjector::resolveAgentID("code", roster), "claude-code-1");
    EXPECT_FALSE(WorkspaceDebugInjector::resolveAgentID("zed", roster));
    EXPECT_FALSE(WorkspaceDebugInjector::resolveAgentID("claude", {}));
    // An empty name matches nobody rather than the first agent.
    EXPECT_FALSE(WorkspaceDebugInjector::resolveAgentID("", roster));
}

TEST_F(DebugInjectorTest, DiscussionReferencesResolveByPrefixRoomTitleThenName)
{
    // This room and the discussion below differ only in the case of their names. "SHARED" matches
    // both, and the expected answer is the room, so room titles are tried before discussion names.
    const QString room = createRoom("Shared");
    const QString discussion = createDiscussion("shared");
    const QString other = createDiscussion("Design", QStringLiteral("ada"));
    using Scope = WorkspaceDebugInjector::DiscussionScope;
    struct Case
    {
        QString reference;
        Scope scope;
    };
    // A scope is compared as id, name, coordinator and whether it is a room. "General" and a blank
    // reference both give the empty scope. An id with a known prefix is accepted even when nothing
    // is stored under it: "obj_missing" becomes a room without a name and "disc_unknown" a
    // discussion without one. Known ids get their name and coordinator filled in.
    const QList<Case> cases {
        {"  General ", {}},
        {"", {}},
        {"obj_missing", {"obj_missing", std::nullopt, std::nullopt, true}},
        {room, {room, "Shared", std::nullopt, true}},
        {"disc_unknown", {"disc_unknown", std::nullopt, std::nullopt, false}},
        {"SHARED", {room, "Shared", std::nullopt, true}},
        {"design", {other, "Design", "ada", false}},
        {other, {other, "Design", "ada", false}},
    };
    for (const Case &c : cases) {
        const auto resolved = resolve(c.reference);
        ASSERT_TRUE(std::holds_alternative<Scope>(resolved)) << c.reference.toStdString();
        EXPECT_EQ(std::get<Scope>(resolved), c.scope) << c.reference.toStdString();
    }
    // The discussion's id appears in none of the rows. Checking it here proves that the rival to
    // the room really existed when "SHARED" was resolved.
    EXPECT_FALSE(discussion.isEmpty());
}

TEST_F(DebugInjectorTest, AgentListNamesEachAgentsLaunchRoomAndWhetherItFollowsIt)
{
    // The last roster entry is milo, who is expected to be listed as offline once the effective
    // status is gone.
    roster.last().effectiveStatus.reset();
    // Replacing the callbacks on the finished injector works because it consults them on each
    // listing. Both claude and milo get a launch room but only claude has a scope file, which
    // makes the first "live" and the second "frozen". The remaining agent has no launch room, so
    // its JSON carries no scope keys at all.
    injector.reads.launchRoom = [](QString agentId) -> std::optional<QString> {
        if (agentId == "claude" || agentId == "milo")
            return QStringLiteral("obj_r");
        return std::nullopt;
    };
    injector.reads.hasScopeFile = [](QString agentId) { return agentId == "claude"; };
    const QList<DebugAgentInfo> agents = injector.agentList();
    ASSERT_EQ(agents.size(), 3);
    EXPECT_EQ(agents[0].toJson(),
              (QJsonObject {{"agent_id", "claude-code-1"},
                            {"name", "Claude Code"},
                            {"kind", "claude"},
                            {"online", true}}));
    EXPECT_EQ(agents[1].scopeMode, "live");
    EXPECT_EQ(agents[2].scopeRoom, "obj_r");
    EXPECT_EQ(agents[2].scopeMode, "frozen");
    EXPECT_FALSE(agents[2].online);
    roster.clear();
    EXPECT_TRUE(injector.agentList().isEmpty());
}

// Several task states share one column: claimed 2 and running 1 add up to progress 3, and
// completed is shown as done. Failed and cancelled tasks belong to no column and are left out of
// the counts. A column without tasks has no entry, so a reader must treat a missing key as zero.
TEST_F(DebugInjectorTest, TaskCountsKeepOnlyTheFourBoardColumns)
{
    EXPECT_EQ(WorkspaceDebugInjector::taskCountsByColumn(
                  {{"claimed", 2}, {"running", 1}, {"failed", 3}, {"cancelled", 1}}),
              (QHash<QString, int> {{"progress", 3}}));
    EXPECT_EQ(WorkspaceDebugInjector::taskCountsByColumn(
                  {{"ready", 1}, {"blocked", 2}, {"completed", 4}}),
              (QHash<QString, int> {{"ready", 1}, {"blocked", 2}, {"done", 4}}));
}

TEST_F(DebugInjectorTest, RoomAndTeamSelection)
{
    const QString room = createRoom("Harbour");
    // The room is bound to one team while the test later selects the other. That keeps the bound
    // and the selected team apart in the answer; with a single team a mix-up of the two would go
    // unnoticed.
    folder.deployed = {DeployedTeam {.id = "t1", .name = "Night", .agentIds = {"ada"}},
                       DeployedTeam {.id = "t2", .name = "Day", .agentIds = {"bo"}}};
    folder.roomTeams = {{room, "t2"}};
    folder.write();
    const auto select = [this](std::optional<QString> r, std::optional<QString> t) {
        return runTask(injector.selectRoom(std::move(r), std::move(t))).value();
    };

    EXPECT_EQ(select(std::nullopt, std::nullopt).error,
              "provide `room` (all|lobby|name|obj_ id) and/or `team` (id|name|all).");
    // "lobby" is a valid room, but the unknown team fails the whole request before the navigation
    // is touched, so the selection is still the initial one.
    EXPECT_EQ(select("lobby", "ghost").error,
              "Unknown or non-deployed team \"ghost\". Call GET /teams for deployed ids/names, or "
              "use \"all\".");
    EXPECT_EQ(nav.selection(), RoomSelection::allRooms());

    // Both names are matched without regard to case. Selecting a team does not change the room's
    // binding: the answer lists t2 with "bo" as bound and t1 with "ada" as selected.
    DebugSelectRoomResult chosen = select("harbour", "NIGHT");
    ASSERT_TRUE(chosen.room) << chosen.error.toStdString();
    EXPECT_EQ(*chosen.room,
              (QJsonObject {{"kind", "room"},
                            {"room_id", room},
                            {"name", "Harbour"},
                            {"default_scope", room},
                            {"bound_team_id", "t2"},
                            {"bound_team_members", QJsonArray {"bo"}},
                            {"selected_team_id", "t1"},
                            {"selected_team", QJsonArray {"ada"}}}));
    EXPECT_EQ(nav.selection(), RoomSelection::room(room));

    // An empty team is a request to clear the selection, unlike an absent one, which leaves the
    // team alone. Afterwards the selected-team key disappears from the answer.
    chosen = select(std::nullopt, "");
    ASSERT_TRUE(chosen.room);
    EXPECT_FALSE(recipes.currentTeamId());
    EXPECT_FALSE(chosen.room->contains("selected_team_id"));

    chosen = select("General", std::nullopt);
    EXPECT_EQ(*chosen.room, (QJsonObject {{"kind", "lobby"}, {"default_scope", "general"}}));
    chosen = select("ALL", std::nullopt);
    EXPECT_EQ(*chosen.room, (QJsonObject {{"kind", "all"}, {"default_scope", "general"}}));
    // An unlisted id with the "obj_" prefix is selected as it stands. There is no name to report,
    // so that key is missing while the default scope still follows the id.
    chosen = select("obj_nowhere", std::nullopt);
    EXPECT_EQ(*chosen.room,
              (QJsonObject {
                  {"kind", "room"}, {"room_id", "obj_nowhere"}, {"default_scope", "obj_nowhere"}}));
    EXPECT_EQ(injector.currentRoomId(), "obj_nowhere");

    // The capital letter makes this a name, and no room has it. The team is applied before the
    // room is looked up: no team was selected before this call, so t1 can only come from it, while
    // the room selection stays where it was.
    chosen = select("Obj_nowhere", "t1");
    EXPECT_EQ(chosen.error,
              "Unknown room \"Obj_nowhere\". Call GET /rooms for names/ids, or use "
              "\"lobby\"/\"all\".");
    EXPECT_EQ(recipes.currentTeamId(), "t1");
    EXPECT_EQ(nav.selection(), RoomSelection::room("obj_nowhere"));
}

// Each request supplies what the previous one lacked, so the answers reveal the order of the
// checks: expert, question, discussion, delivery. The fixture has no consult service from the
// start, yet the unknown discussion is reported first.
TEST_F(DebugInjectorTest, ConsultChecksRunInOrderAndExpertsNeedDelivery)
{
    const auto consult = [this](DebugConsultRequest request) {
        return runTask(injector.consult(std::move(request))).value();
    };
    EXPECT_EQ(consult({}).error, "`expert` is required. Call GET /experts for names.");
    EXPECT_EQ(consult({.expert = " Ada "}).error, "`question` is required.");
    EXPECT_EQ(consult({.expert = "Ada", .question = "why?", .discussion = "Nowhere"}).error,
              "Unknown discussion/room \"Nowhere\". Call GET /discussions or GET /rooms for "
              "names/ids, use an obj_/disc_ id, or \"general\".");
    EXPECT_EQ(consult({.expert = "Ada", .question = "why?"}).toJson(),
              (QJsonObject {{"ok", false},
                            {"error",
                             "app-managed delivery is off — enable it in Settings → Runtime, or "
                             "the host has no delivery service"}}));
    // The persona is now stored, but the list stays empty because the consult service is still
    // null. Nobody is offered who could not be asked.
    folder.custom = {AgentRecipe {.id = "ada-p", .name = "Ada", .role = "Lead"}};
    folder.write();
    EXPECT_TRUE(runTask(injector.experts(std::nullopt)).value().isEmpty());
}

// The experts offered are the consultable personas that run here, so the page's first choice
// can answer: not a room member, not a second of one name and role, not one whose tool is not on
// this computer.
TEST(DebugInjectorExperts, OfferOnlyConsultablePersonasThatRunHere)
{
    const QList<AgentRecipe> personas {
        AgentRecipe {.id = "cursor-p", .name = "Iris", .role = "Design", .kind = "cursor"},
        AgentRecipe {.id = "ada-p", .name = "Ada", .role = "Lead", .kind = "claude"},
        AgentRecipe {.id = "ada-twin", .name = "Ada", .role = "Lead", .kind = "claude"},
        AgentRecipe {.id = "milo-p", .name = "Milo", .role = "Coder", .kind = "claude"},
        AgentRecipe {.id = "bo-p", .name = "Bo", .role = "QA", .kind = "codex"}};
    QStringList offered;
    // Of the five, "cursor-p" is rejected by the predicate, "milo-p" is in the list of excluded
    // ids, and "ada-twin" repeats the name and role of "ada-p", of which the first is kept. The
    // two left come out in their original order.
    for (const DebugExpertInfo &expert : WorkspaceDebugInjector::offeredExperts(
             personas, {"milo-p"},
             [](const AgentRecipe &persona) { return persona.kind != QStringLiteral("cursor"); }))
        offered << expert.id;
    EXPECT_EQ(offered, (QStringList {"ada-p", "bo-p"}));
}

TEST_F(DebugInjectorTest, IntakePublishLandsInTheRoomWithItsStampAndSelectsIt)
{
    const QString room = createRoom("Gallery");
    const QString other = createRoom("Elsewhere");
    // Another room is selected first, so the test can tell that the query chose the target and
    // that publishing moved the selection to it.
    nav.setSelection(RoomSelection::room(other));
    IntakeRequest request;
    request.roomQuery = QStringLiteral("gallery");
    // Written in capitals to show that the field goes through the agent lookup: the event and the
    // stored file both carry the roster id "milo", not the text as sent.
    request.agentIdField = QStringLiteral("MILO");
    request.filename = QStringLiteral("a&b=c.html");
    request.mime = QStringLiteral("text/html");
    request.content = "<h1>hi</h1>";
    request.note = QStringLiteral("Look at this");
    request.pageTitle = QStringLiteral("Hi page");

    const IntakePublishing published = runTask(injector.publishIntake(request)).value();
    ASSERT_TRUE(std::holds_alternative<IntakePublishOutcome>(published))
        << std::get<IntakeError>(published).message.toStdString();
    const IntakePublishOutcome outcome = std::get<IntakePublishOutcome>(published);
    EXPECT_EQ(outcome.roomId, room);
    EXPECT_EQ(outcome.roomName, "Gallery");
    const QJsonObject event = lastEvent();
    EXPECT_EQ(event.value("id").toString(), outcome.eventId);
    EXPECT_EQ(event.value("subject_object_id").toString(), room);
    // The page is posted as the person's message even though an agent made it, so it has no host
    // session. The agent is credited only in the page details and on the stored file.
    EXPECT_EQ(event.value("type").toString(), "human.message");
    EXPECT_FALSE(event.contains("host_session_id"));
    const QJsonObject payload = event.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "Look at this");
    EXPECT_EQ(payload.value("room_id").toString(), room);
    EXPECT_EQ(payload.value("discussion_name").toString(), "Gallery");
    EXPECT_EQ(
        payload.value("page_send").toObject(),
        (QJsonObject {{"filename", "a&b=c.html"}, {"page_title", "Hi page"}, {"made_by", "milo"}}));
    // The attachment must point to the object the outcome reports, otherwise the message would
    // show a file other than the one uploaded.
    const QJsonObject attachment = payload.value("attachments").toArray().first().toObject();
    EXPECT_EQ(attachment.value("object_id").toString(), outcome.objectId);
    EXPECT_EQ(attachment.value("filename").toString(), "a&b=c.html");
    // The room made the page: the file is its product, as its board and Files read it.
    APIWorkPackagesService rooms(*standIn.client, standIn.ws);
    const APIResult<WorkPackageDetailDTO> detail = runTask(rooms.detail(room)).value();
    ASSERT_TRUE(detail);
    // Links of other kinds are ignored. Comparing the whole list also catches a file linked twice
    // as a product.
    QStringList produced;
    for (const WorkPackageLinkDTO &link : detail->links)
        if (link.edgeType == "produced")
            produced << link.target.id;
    EXPECT_EQ(produced, QStringList {outcome.objectId});
    EXPECT_EQ(nav.selection(), RoomSelection::room(room));
    EXPECT_EQ(broughtToFront, 1);
    // The file names its maker as its source, so search and memory say who sent it.
    const auto sourceOf = [&](const QString &id) {
        const QJsonObject *stored
            = standIn.cloud->state().area<LocalCloud::MemoryObjects>().find(standIn.ws, id);
        // A missing object gives "(gone)", while one stored without a source gives an empty
        // string. The check on the uncredited page below depends on that difference.
        return stored ? stored->value("metadata").toObject().value("source").toString()
                      : QString("(gone)");
    };
    EXPECT_EQ(sourceOf(outcome.objectId), "milo");

    // An unknown maker is not credited and does not stop the page; an unlisted id still takes it.
    request.roomQuery = QStringLiteral("obj_unlisted");
    request.agentIdField = QStringLiteral("ghost");
    const IntakePublishing unlisted = runTask(injector.publishIntake(request)).value();
    ASSERT_TRUE(std::holds_alternative<IntakePublishOutcome>(unlisted));
    // The outcome needs some name to show and falls back to "the room", but that filler must not
    // reach the event, which leaves the discussion name out.
    EXPECT_EQ(std::get<IntakePublishOutcome>(unlisted).roomName, "the room");
    EXPECT_FALSE(lastEvent().value("payload").toObject().contains("discussion_name"));
    EXPECT_FALSE(
        lastEvent().value("payload").toObject().value("page_send").toObject().contains("made_by"));
    EXPECT_EQ(sourceOf(std::get<IntakePublishOutcome>(unlisted).objectId), "");
}

TEST_F(DebugInjectorTest, IntakePublishRefusesWithoutARoomBeforeUploading)
{
    const QString discussion = createDiscussion("Chat");
    // Taken after the discussion is created, so that anything its creation records is not blamed
    // on the refusals.
    const qsizetype before = eventCount();
    IntakeRequest request;
    request.filename = QStringLiteral("p.html");
    request.mime = QStringLiteral("text/html");
    request.content = "x";
    const QString pick = QStringLiteral("Pick a room in Dizuri first, or send a room id.");
    struct Case
    {
        std::optional<QString> roomQuery;
        RoomSelection selection;
        IntakeError error;
    };
    // An absent query falls back to the selection, which helps only if a room is selected; the
    // lobby and the all-rooms view are not enough. A query that is present but empty does not fall
    // back: it is refused even with "obj_x" selected. "general" and a discussion's id do resolve,
    // but not to a room.
    const QList<Case> cases {
        {std::nullopt, RoomSelection::lobby(), {"400 Bad Request", pick}},
        {std::nullopt, RoomSelection::allRooms(), {"400 Bad Request", pick}},
        {QString(), RoomSelection::room("obj_x"), {"400 Bad Request", pick}},
        {QStringLiteral("general"), RoomSelection::allRooms(), {"400 Bad Request", pick}},
        {discussion, RoomSelection::allRooms(), {"400 Bad Request", pick}},
    };
    for (const Case &c : cases) {
        request.roomQuery = c.roomQuery;
        nav.setSelection(c.selection);
        const IntakePublishing refused = runTask(injector.publishIntake(request)).value();
        ASSERT_TRUE(std::holds_alternative<IntakeError>(refused));
        EXPECT_EQ(std::get<IntakeError>(refused), c.error);
    }
    // The request still carries the discussion id from the last row, which earned a 400 above.
    // Getting 503 now shows that the workspace is checked before the room.
    workspace.reset();
    EXPECT_EQ(
        std::get<IntakeError>(runTask(injector.publishIntake(request)).value()),
        (IntakeError {"503 Service Unavailable", "Dizuri is not signed in to a workspace yet."}));
    // Neither the log nor the window may change on a refusal, and this covers the table and the
    // call without a workspace together.
    EXPECT_EQ(eventCount(), before);
    EXPECT_EQ(broughtToFront, 0);
}

TEST_F(DebugInjectorTest, APagePostedToTheIntakeLandsInTheOpenRoom)
{
    const QString room = createRoom("Open Room");
    nav.setSelection(RoomSelection::room(room));
    // Starts above the range used by the debug server test and tries at most four ports. Its
    // support folder lies in the fixture's temporary directory, so the files go away with the
    // test.
    LocalArtifactIntake intake(dir.filePath("support"), standIn.clock, standIn.clock,
                               DebugHTTPServer::Options {quint16(rangeBase + 20), 4});
    intake.start();
    // The intake only gets a pointer, and the injector belongs to the fixture, which outlives this
    // local object.
    intake.setInjector(&injector);
    ASSERT_TRUE(waitUntil([&] { return intake.serverURL().has_value(); }));
    const quint16 port = quint16(intake.serverURL()->port());

    // The body names no room, so the selected one has to be used. The token is read from the
    // running intake, and "page" and "agent_id" come back in the event as page title and maker.
    const QByteArray body = QJsonDocument(QJsonObject {{"token", intake.token()},
                                                       {"filename", "survey.html"},
                                                       {"content", "<p>done</p>"},
                                                       {"agent_id", "milo"},
                                                       {"page", "Survey"}})
                                .toJson(QJsonDocument::Compact);
    // The Host header includes the port that was actually obtained, which is known only after the
    // wait above. Accept asks for a JSON answer, which the parsing below relies on.
    const QByteArray received
        = exchange(port,
                   "POST /artifacts HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                       + "\r\nContent-Type: application/json\r\nAccept: application/json\r\n"
                         "Content-Length: "
                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(received.startsWith("HTTP/1.1 200")) << received.toStdString();
    const QJsonObject answer
        = QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
    EXPECT_EQ(answer.value("room").toObject(), (QJsonObject {{"id", room}, {"name", "Open Room"}}));

    const QJsonObject event = lastEvent();
    EXPECT_EQ(event.value("id").toString(), answer.value("event_id").toString());
    EXPECT_EQ(event.value("subject_object_id").toString(), room);
    EXPECT_EQ(
        event.value("payload").toObject().value("page_send").toObject(),
        (QJsonObject {{"filename", "survey.html"}, {"page_title", "Survey"}, {"made_by", "milo"}}));
    intake.stop();
}

TEST(DebugInjectorRecords, DecodeAndEncodeEdges)
{
    // An empty object is a valid request with nothing set; it is the injector that later refuses
    // it for lacking text. A field of the wrong type or a top-level array, in contrast, fails the
    // decoding as a whole.
    const std::optional<DebugInjectRequest> empty = DebugInjectRequest::fromJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->text || empty->asMode || empty->mentions || empty->parentId);
    EXPECT_FALSE(DebugInjectRequest::fromJson(R"({"mentions":"all"})"));
    EXPECT_FALSE(DebugInjectRequest::fromJson("[]"));
    // Both spellings are known, and the camel-case one is taken first. The number under the other
    // spelling would be a wrong type, but it does no harm because it is not needed.
    EXPECT_EQ(DebugInjectRequest::fromJson(R"({"parentId":"e1","parent_id":5})")->parentId, "e1");

    EXPECT_EQ(DebugCurrentRoom {}.toJson(),
              (QJsonObject {{"kind", "all"}, {"default_scope", "general"}}));
    // This text has a kind and a room id but no default scope, and it is refused instead of being
    // given the "general" that a default-constructed record holds.
    EXPECT_FALSE(DebugCurrentRoom::fromJson(R"({"kind":"room","room_id":"obj_1"})"));
    DebugCurrentRoom room;
    room.kind = "room";
    room.roomId = "obj_1";
    room.defaultScope = "obj_1";
    room.tasksDone = 1;
    room.tasksTotal = 3;
    room.tasksByColumn = QHash<QString, int> {{"done", 1}, {"ready", 2}};
    room.boundTeamMembers = QStringList {"ada"};
    // Encoding and decoding must give back an equal record, including the task totals, the counts
    // per column and the team members.
    EXPECT_EQ(DebugCurrentRoom::fromJson(QJsonDocument(room.toJson()).toJson()), room);

    EXPECT_FALSE(DebugRoomSelectRequest::fromJson(R"({"room":1})"));
    // A null team is read as absent, so it neither fails the request nor hides the room, whereas
    // the number given as room above is refused.
    EXPECT_EQ(DebugRoomSelectRequest::fromJson(R"({"team":null,"room":"lobby"})")->room, "lobby");

    // Optional fields without a value are left out of the JSON and not written as null.
    EXPECT_EQ((DebugAgentInfo {"a", "A", std::nullopt, true, std::nullopt, std::nullopt}).toJson(),
              (QJsonObject {{"agent_id", "a"}, {"name", "A"}, {"online", true}}));
    EXPECT_EQ((DebugInjectResult {.ok = false, .error = "no"}).toJson().keys(),
              (QStringList {"error", "ok"}));
}

} // namespace

} // namespace debug_injector_test
