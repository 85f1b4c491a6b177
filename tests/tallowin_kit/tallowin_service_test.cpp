/*
 * Runs TallowinService through a real HTTP client against a local server that the fixture starts
 * anew for each test. A test seeds the server's state directly or by plain requests, calls the
 * service, and then checks both the decoded answer and the request the server recorded. The
 * recorded request is the latest one, so a check on it has to come before the next call. The last
 * part follows power commands between a client and a host, with a clock that the tests move by
 * hand.
 */
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "permission_requests.h"
#include "persona_catalog.h"
#include "tallowin_kit/agent_power.h"
#include "tallowin_kit/board.h"
#include "tallowin_kit/coding_tool_kinds.h"
#include "tallowin_kit/tallowin_service.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace tallowin_service_test {

using namespace TallowinKit;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

// Unwraps a call that is expected to succeed. An empty optional means the task gave no result at
// all. Both failures are recorded without ending the test, and a default-made T goes back, so a
// caller that indexes into the answer should assert its size first. Called as a bare statement, it
// still checks that the request worked.
template<typename T> T value(std::optional<APIResult<T>> result)
{
    if (!result) {
        ADD_FAILURE() << "no result";
        return T {};
    }
    if (!result->ok()) {
        ADD_FAILURE() << result->error().errorDescription().toStdString();
        return T {};
    }
    return result->value();
}

QJsonObject json(const QVariantMap &map)
{
    return QJsonObject::fromVariantMap(map);
}

} // namespace

// Holds one server, one signed-in client and one workspace named Alpha. The members are destroyed
// in reverse order, so the service and the client go before the network manager and the server
// they use.
class TallowinServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock has to exist by now, because the server gets its bare pointer here. A null
        // pointer is what the base fixture passes.
        cloud = LocalCloudServer::start(serverClock.get());
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
        // The second argument is a coroutine that finishes at once and changes nothing, so the
        // client keeps the same token for the whole test.
        auto tokens = std::make_shared<StaticTokenProvider>(
            LocalCloudServer::developmentToken, []() -> QCoro::Task<void> { co_return; });
        api = std::make_shared<URLSessionAPIClient>(cloud->baseUrl(), tokens, &network, apiClock,
                                                    5s);
        service = std::make_unique<TallowinService>(api);
    }

    // Needs a request to have reached the server already, since last() may not be called on an
    // empty list.
    const LocalCloud::HttpRequest &last() const { return cloud->received().last(); }
    // A body that is not a JSON object, an empty one included, reads as an empty object.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(last().body).object(); }

    // Writes straight into the server's state without an HTTP request, so the recorded requests
    // stay as they were. Returns the id of the new object.
    QString seedObject(const QString &type, const QString &title, const QVariantMap &content)
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, json(content))
            .value("id")
            .toString();
    }

    // What a host or another client says to the server, sent as it would.
    void post(const QString &path, const QVariantMap &body)
    {
        const auto reply = runTask(api->sendRaw(HTTPMethod::Post, "/api/workspaces/" + ws + path,
                                                encodeJSONObject(body), {}));
        // A fatal check in a helper leaves just the helper; the test that called it goes on, with
        // the failure recorded.
        ASSERT_TRUE(reply && reply->ok()) << path.toStdString();
    }

    // None means the system clock; a fixture that moves time sets one before SetUp.
    std::unique_ptr<TestSupport::ManualClock> serverClock;
    // Declared after serverClock so that it is destroyed first and does not outlive the clock it
    // points to.
    std::unique_ptr<LocalCloudServer> cloud;
    TestSupport::ManualClock apiClock;
    // The client is given the address of this object, so it must stay declared before api.
    QNetworkAccessManager network;
    QString ws;
    std::shared_ptr<URLSessionAPIClient> api;
    std::unique_ptr<TallowinService> service;
};

// More workspaces than the server gives a page are read to the list's end, page after page,
// in their order, and another's are not among them.
TEST_F(TallowinServiceTest, ListsEveryWorkspaceAcrossThePages)
{
    // The fixture's own workspace was made first and therefore leads the expected list.
    QStringList made {ws};
    for (int n = 0; n < 249; ++n) {
        made.append(cloud->state()
                        .createWorkspace(QStringLiteral("Crew %1").arg(n),
                                         QStringLiteral("crew-%1").arg(n),
                                         LocalCloudServer::developmentUser.id)
                        .id);
        // The other user's workspace is made in the middle, so it would fall between expected
        // entries if the server let it through.
        if (n == 120)
            cloud->state().createWorkspace("Theirs", "theirs", "user-other");
    }
    QStringList listed;
    for (const WorkspaceDTO &workspace : value(runTask(service->listWorkspaces())))
        listed.append(workspace.id);
    EXPECT_EQ(listed, made);
    // Alpha and the 249 crews make 250 workspaces, which take three requests. The count changes
    // when the server's page size changes enough.
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 3);
}

TEST_F(TallowinServiceTest, ReadsTheSeededWorkspace)
{
    auto &log = cloud->state().area<LocalCloud::EventLog>();
    // Injected before the room is created, so the listing has codex's message at index 0 and the
    // room's own event at index 1.
    log.injectAsAgent(cloud->state(), ws, "codex", "agent.message", "agent.message",
                      {{"text", "hello"}});
    auto discussion = value(runTask(service->listDiscussions(ws)));
    EXPECT_TRUE(discussion.isEmpty());
    auto room = value(runTask(service->createWorkPackage(ws, "Ship the beta", "Beta")));

    EXPECT_EQ(value(runTask(service->listWorkspaces())).size(), 1);
    EXPECT_EQ(value(runTask(service->getWorkspace(ws))).name, "Alpha");
    const auto rooms = value(runTask(service->listRooms(ws, 10)));
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms[0].id, room.id);
    // The room has both an objective and a name, and the name is what the title shows.
    EXPECT_EQ(rooms[0].roomDisplayTitle(), "Beta");
    const auto detail = value(runTask(service->getRoomDetail(ws, room.id)));
    EXPECT_EQ(detail.work_package->id, room.id);
    EXPECT_TRUE(detail.links.isEmpty());
    const auto events = value(runTask(service->listEvents(ws, {})));
    ASSERT_EQ(events.events.size(), 2);
    EXPECT_EQ(events.events[0].source, "codex");
    EXPECT_EQ(events.events[1].type, "work_package.created") << "the room's creation is an event";
}

// The selection by type happens in the client: the request names a limit and no type, and the
// service then picks the objects that decode as a team or as a step set. The object titled Broken
// has the right type but no list of steps, so it is passed over without failing the call. With a
// limit of 2 the page holds just the note and the team, which leaves no step set.
TEST_F(TallowinServiceTest, PicksTeamsAndStepSetsOutOfTheObjects)
{
    seedObject("note", "A note", {{"body", "text"}});
    seedObject(TeamObject::type, "Core",
               TeamObject::content("core", "Core", {"codex", "claude"}, {"room_1"}));
    seedObject(StepsObject::type, "Release",
               StepsObject::content("release", "Release", "How we ship",
                                    {{"Build", "compile"}, {"Ship", "upload"}}, {}));
    seedObject("fact", "A fact", {{"key", "k"}});
    seedObject(StepsObject::type, "Review",
               StepsObject::content("review", "Review", "", {{"Read", ""}}, {"room_1"}));
    seedObject(StepsObject::type, "Broken", {{"steps", "not a list"}});

    const auto teams = value(runTask(service->listProjections(ws, 50)));
    ASSERT_EQ(teams.size(), 1);
    EXPECT_EQ(teams[0].name, "Core");
    EXPECT_EQ(teams[0].agentIds, (QStringList {"codex", "claude"}));
    const auto sets = value(runTask(service->listStepsSets(ws, 50)));
    QStringList slugs;
    for (const auto &set : sets)
        slugs << set.slug;
    EXPECT_EQ(slugs, (QStringList {"release", "review"}));
    EXPECT_EQ(QString::fromUtf8(last().target), "/api/workspaces/" + ws + "/objects?limit=50");

    // The limit applies before the selection.
    EXPECT_TRUE(value(runTask(service->listStepsSets(ws, 2))).isEmpty());
}

TEST_F(TallowinServiceTest, ReadsThePersonaLibrary)
{
    // Replaces the server's whole library. The null version has to read as no version and not as
    // an error.
    cloud->state().area<LocalCloud::PersonaCatalog>().library
        = QJsonObject {{"version", QJsonValue::Null},
                       {"personas",
                        QJsonArray {QJsonObject {{"id", "p1"},
                                                 {"name", "Ada"},
                                                 {"avatar", 3},
                                                 {"colorHex", "#AABBCC"},
                                                 {"kind", "codex"}}}}};
    const auto library = value(runTask(service->personaLibrary()));
    EXPECT_EQ(library.version, std::nullopt);
    ASSERT_EQ(library.personas.size(), 1);
    // The two empty members are the ones that the JSON leaves out, so they may be missing, whereas
    // a persona without avatar and kind does not read.
    EXPECT_EQ(library.personas[0], (PersonaRecipe {"p1", "Ada", {}, {}, 3, "#AABBCC", "codex"}));

    // A persona that does not read costs itself; a library none of whose personas reads, or
    // without its list, does not read.
    cloud->state().area<LocalCloud::PersonaCatalog>().library = QJsonObject {
        {"personas",
         QJsonArray {
             QJsonObject {{"id", "p0"}, {"name", "Bo"}},
             QJsonObject {{"id", "p1"}, {"name", "Ada"}, {"avatar", 3}, {"kind", "codex"}}}}};
    const auto kept = value(runTask(service->personaLibrary()));
    ASSERT_EQ(kept.personas.size(), 1);
    EXPECT_EQ(kept.personas[0].id, "p1");
    // Two ways to have nothing readable: a list whose one persona lacks avatar and kind, and an
    // object where the list should be.
    for (const QJsonValue &personas :
         {QJsonValue(QJsonArray {QJsonObject {{"id", "p1"}, {"name", "Ada"}}}),
          QJsonValue(QJsonObject {{"id", "p1"}, {"name", "Ada"}})}) {
        cloud->state().area<LocalCloud::PersonaCatalog>().library
            = QJsonObject {{"personas", personas}};
        // Kept as the raw result, since value() would record the expected error as a test failure.
        const auto broken = runTask(service->personaLibrary());
        ASSERT_TRUE(broken && !broken->ok());
        EXPECT_EQ(broken->error(), APIError::decoding());
    }
}

struct EventQueryCase
{
    const char *name;
    TallowinService::EventQuery query;
    QString expected;
};

class ListEventsQuery
    : public TallowinServiceTest
    , public ::testing::WithParamInterface<EventQueryCase>
{
};

// Compares the raw request target, so the order of the parameters and their percent-encoding count
// as well as their values.
TEST_P(ListEventsQuery, SendsTheQueryInOrder)
{
    const auto result = runTask(service->listEvents(ws, GetParam().query));
    ASSERT_TRUE(result && result->ok());
    EXPECT_EQ(QString::fromUtf8(last().target),
              "/api/workspaces/" + ws + "/events?" + GetParam().expected);
}

namespace {
// Starts from the default query, so a row names just the fields it changes and the defaults, such
// as the limit of 50, stay in force.
TallowinService::EventQuery q(std::function<void(TallowinService::EventQuery &)> fill)
{
    TallowinService::EventQuery query;
    fill(query);
    return query;
}
} // namespace

// Some fields depend on others. A subject id suppresses unscoped, and include_root is sent only
// together with a parent. after=0 is sent, because zero is a cursor and differs from no cursor. In
// values, & becomes %26, a space becomes %20 and a slash becomes %2F.
INSTANTIATE_TEST_SUITE_P(
    Tables, ListEventsQuery,
    ::testing::Values(
        EventQueryCase {"LimitOnly", q([](auto &) {}), "limit=50"},
        EventQueryCase {"SubjectWinsOverUnscoped", q([](auto &e) {
                            e.subjectObjectId = "disc_1";
                            e.unscoped = true;
                        }),
                        "limit=50&subject_object_id=disc_1"},
        EventQueryCase {"Unscoped", q([](auto &e) { e.unscoped = true; }), "limit=50&unscoped=1"},
        EventQueryCase {"IncludeRootWithoutParent", q([](auto &e) { e.includeRoot = true; }),
                        "limit=50"},
        EventQueryCase {"TopicWithAmpersand", q([](auto &e) { e.topic = "a&b=c"; }),
                        "limit=50&topic=a%26b%3Dc"},
        EventQueryCase {"AfterZero", q([](auto &e) { e.after = 0; }), "limit=50&after=0"},
        EventQueryCase {"Everything", q([](auto &e) {
                            e.limit = 20;
                            e.topic = "agent.message";
                            e.after = 3;
                            e.before = 9;
                            e.latest = true;
                            e.roots = true;
                            e.parentId = "evt 1";
                            e.includeRoot = true;
                            e.mentionedAgent = "codex/mcp";
                        }),
                        "limit=20&topic=agent.message&after=3&before=9&latest=1&roots=1&parent_"
                        "id=evt%201&include_root=1&mentioned_agent=codex%2Fmcp"}),
    [](const auto &info) { return std::string(info.param.name); });

// Two events are enough to tell the filters apart. The first has no parent and no subject and
// mentions claude; the second is its reply and belongs to disc_1. Without includeRoot a thread
// gives the reply alone, and with it both.
TEST_F(TallowinServiceTest, ListEventsFiltersAtTheServer)
{
    auto &log = cloud->state().area<LocalCloud::EventLog>();
    const auto root
        = log.injectAsAgent(cloud->state(), ws, "codex", "agent.message", "agent.message",
                            {{"text", "root"}, {"mentions", QJsonArray {"claude"}}});
    LocalCloud::EventLog::NewEvent reply;
    reply.topic = "agent.message";
    reply.type = "agent.message";
    reply.source = "claude";
    reply.actorId = "claude";
    reply.parentId = root.value("id").toString();
    reply.subjectObjectId = "disc_1";
    log.append(cloud->state(), ws, reply);

    const auto count = [&](const std::function<void(TallowinService::EventQuery &)> &fill) {
        return value(runTask(service->listEvents(ws, q(fill)))).events.size();
    };
    EXPECT_EQ(count([](auto &e) { e.roots = true; }), 1);
    EXPECT_EQ(count([](auto &e) { e.mentionedAgent = "claude"; }), 1);
    EXPECT_EQ(count([&](auto &e) { e.parentId = root.value("id").toString(); }), 1);
    EXPECT_EQ(count([&](auto &e) {
                  e.parentId = root.value("id").toString();
                  e.includeRoot = true;
              }),
              2);
    // The reply has a subject, so the root is the one event that counts as unscoped.
    EXPECT_EQ(count([](auto &e) { e.unscoped = true; }), 1);
}

// What one event of a listing is made of: small, about 3 MiB (a dozen pass what a reply may
// weigh), or larger alone than a reply may weigh.
enum class Weight { Small, Large, TooLargeAlone };

struct EventsOverTheCapCase
{
    const char *name;
    // The events in the order they are appended, which makes a position here the index that read
    // refers to.
    QList<Weight> events;
    TallowinService::EventQuery query;
    // The indexes of the events the listing holds, oldest first.
    QList<int> read;
};

// GoogleTest finds this by the type's namespace and uses it to print the row. Without it the row
// would be printed as raw bytes, so it has to stay in the same namespace as the struct.
inline void PrintTo(const EventsOverTheCapCase &row, std::ostream *os)
{
    *os << row.name;
}

class ListEventsOverTheCap
    : public TallowinServiceTest
    , public ::testing::WithParamInterface<EventsOverTheCapCase>
{
};

// The listing has to give back events even when the full answer would pass the limit for one
// reply. The seeded ids are kept in order, and the row's indexes are turned into the ids expected.
TEST_P(ListEventsOverTheCap, ReadsWhatFitsAndStepsOverAnEventTooLargeAlone)
{
    const EventsOverTheCapCase &row = GetParam();
    QStringList ids;
    for (const Weight weight : row.events) {
        // A large event has 3 * 1024 * 1024 = 3145728 characters of text. The largest has 1024
        // more than the limit on a body, so it cannot fit in any reply, whatever the page size.
        const qsizetype size = weight == Weight::Small ? 8
            : weight == Weight::Large                  ? 3 * 1024 * 1024
                                                       : InputLimits::maxBodyBytes + 1024;
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = "agent.message";
        event.payload = QJsonObject {{"text", QString(size, u'x')}};
        event.source = "codex";
        event.actorId = "codex";
        ids << cloud->state()
                   .area<LocalCloud::EventLog>()
                   .append(cloud->state(), ws, event)
                   .value("id")
                   .toString();
    }
    QStringList expected;
    for (const int index : row.read)
        expected << ids[index];

    QStringList read;
    // A listing that failed outright would be reported by value() and then compared as an empty
    // one.
    for (const CoordinationEvent &event : value(runTask(service->listEvents(ws, row.query))).events)
        read << event.id;
    // Joined into one string so that a mismatch shows both whole lists in one message.
    EXPECT_EQ(read.join(' ').toStdString(), expected.join(' ').toStdString());
}

namespace {
TallowinService::EventQuery newest(qint64 limit)
{
    TallowinService::EventQuery query;
    query.latest = true;
    query.limit = limit;
    return query;
}

// A cursor of zero asks for events from the start of the log, oldest first, and makes the call a
// page after a cursor instead of a listing of the newest.
TallowinService::EventQuery afterZero(qint64 limit)
{
    TallowinService::EventQuery query;
    query.after = 0;
    query.limit = limit;
    return query;
}

// The round brackets pick the constructor that takes a count and a value, giving twelve equal
// entries.
const QList<Weight> dozenLarge(12, Weight::Large);
} // namespace

// The two kinds of query treat a reply that is too heavy differently. For the newest events, the
// service goes on until the page is filled, so the dozen comes back complete, and an event that is
// too large is stepped over with the small ones on both sides kept. After a cursor a shorter page
// is a full answer: six of the dozen, or the first readable event behind the one too large, with
// event 2 left for the next page.
INSTANTIATE_TEST_SUITE_P(
    Tables, ListEventsOverTheCap,
    ::testing::Values(EventsOverTheCapCase {"NewestPageOfADozenLargeEvents",
                                            dozenLarge,
                                            newest(50),
                                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      EventsOverTheCapCase {"NewestEventTooLargeAlone",
                                            {Weight::Small, Weight::Small, Weight::TooLargeAlone},
                                            newest(10),
                                            {0, 1}},
                      EventsOverTheCapCase {"OlderEventTooLargeAlone",
                                            {Weight::Small, Weight::Small, Weight::TooLargeAlone,
                                             Weight::Small, Weight::Small},
                                            newest(10),
                                            {0, 1, 3, 4}},
                      // A page after a cursor is one page: the reader goes on from its cursor.
                      EventsOverTheCapCase {"PageAfterACursorOfADozenLargeEvents",
                                            dozenLarge,
                                            afterZero(50),
                                            {0, 1, 2, 3, 4, 5}},
                      EventsOverTheCapCase {"EventTooLargeAloneAfterACursor",
                                            {Weight::TooLargeAlone, Weight::Small, Weight::Small},
                                            afterZero(10),
                                            {1}}),
    [](const auto &info) { return std::string(info.param.name); });

// Follows one message from the uploads to the event read back from the server, checking the body
// that was sent on the way.
TEST_F(TallowinServiceTest, PostsAMessageWithAttachmentsAndADecisionAnswer)
{
    const auto first = value(
        runTask(service->uploadArtifact(ws, "shot one.png", "image/png", QByteArray(2048, 'x'))));
    const auto second
        = value(runTask(service->uploadArtifact(ws, "notes.txt", "text/plain", "hello")));
    // The kind comes from the MIME type, image/png giving image and text/plain giving text, and
    // the file name keeps its space.
    EXPECT_EQ(first.kind, "image");
    EXPECT_EQ(first.size_bytes, 2048);
    EXPECT_EQ(first.filename, "shot one.png");
    EXPECT_EQ(second.mime, "text/plain");
    EXPECT_EQ(second.kind, "text");
    EXPECT_EQ(value(runTask(service->artifactData(ws, second.object_id))), "hello");

    TallowinService::MessageDraft draft;
    draft.text = "Here you go";
    draft.mentions = {"codex", "claude"};
    draft.subjectObjectId = "disc_1";
    // An empty discussion name is left out of the payload, as the list of keys further down shows.
    draft.discussionName = "";
    draft.roomID = "room_1";
    draft.attachments = {first, second};
    draft.decisionAnswer = DecisionAnswerStamp {"card:1", "opt_a", "Ship it"};
    const auto posted = value(runTask(service->publishMessage(ws, draft)));
    EXPECT_EQ(posted.type, "human.message");

    const QJsonObject body = lastBody();
    // The subject id travels beside the payload while the room id is inside it. QJsonObject sorts
    // its keys, so both lists are alphabetical.
    EXPECT_EQ(body.keys(), (QStringList {"payload", "subject_object_id", "topic", "type"}));
    const QJsonObject payload = body.value("payload").toObject();
    EXPECT_EQ(payload.keys(),
              (QStringList {"attachments", "decision_answer", "mentions", "room_id", "text"}));
    // The size has to stay a JSON number, which Qt reports as a double, and not turn into a
    // string.
    EXPECT_TRUE(
        payload.value("attachments").toArray()[0].toObject().value("size_bytes").isDouble());

    const auto page
        = value(runTask(service->listEvents(ws, q([](auto &e) { e.subjectObjectId = "disc_1"; }))));
    ASSERT_EQ(page.events.size(), 1);
    const CoordinationEvent &read = page.events[0];
    // The event returned by the post and the one from a later listing must be equal, so a caller
    // can show the first and match it with the second.
    EXPECT_EQ(read, posted);
    EXPECT_EQ(ArtifactRef::attachments(read.payload), (QList<ArtifactRef> {first, second}));
    EXPECT_EQ(stringMember(read.payload, "text"), "Here you go");
    const auto answer = (*read.payload)["decision_answer"];
    ASSERT_TRUE(answer);
    EXPECT_EQ(stringMember(answer, "option_id"), "opt_a");
    EXPECT_EQ(stringMember(answer, "label"), "Ship it");
}

// A default draft still sends its text, as an empty string, while the unset parts do not appear as
// empty or null keys.
TEST_F(TallowinServiceTest, AnEmptyMessageHasOnlyItsText)
{
    value(runTask(service->publishMessage(ws, {})));
    EXPECT_EQ(lastBody(),
              (QJsonObject {{"topic", "agent.message"},
                            {"type", "human.message"},
                            {"payload", QJsonObject {{"text", ""}}}}));
}

TEST_F(TallowinServiceTest, ACardMovesThroughTheLanes)
{
    const auto room = value(runTask(service->createWorkPackage(ws, "Ship", "")));
    // The empty name is left out of the body. The check sits here because the next call replaces
    // the last request.
    EXPECT_EQ(QJsonDocument::fromJson(last().body).object(), (QJsonObject {{"objective", "Ship"}}));
    const auto task = value(runTask(service->createTask(ws, "Write the notes", "for beta")));
    // laneOf reads the room's links, so the card cannot be found in a lane until it is attached.
    value(runTask(service->attachToRoom(ws, room.id, task.id, "contains")));

    // Asks the server again at each call and returns the key of the lane that holds the card, or a
    // null string when no lane does.
    const auto laneOf = [&]() -> QString {
        const auto detail = value(runTask(service->getRoomDetail(ws, room.id)));
        for (const auto &column : BoardLane::lanes(detail.links)) {
            for (const auto &card : column.cards) {
                if (card.taskObjectID == task.id)
                    return column.key;
            }
        }
        return {};
    };
    EXPECT_EQ(laneOf(), "ready");

    // A move between lanes may need several verbs, sent one after the other in the order given.
    // The fatal check inside works because the lambda returns void, and it ends the move, not the
    // test.
    const auto moveTo = [&](const QString &from, const QString &to) {
        const auto verbs = BoardTransition::verbs(from, to);
        ASSERT_TRUE(verbs);
        for (BoardVerb verb : *verbs)
            value(runTask(service->taskVerb(ws, task.id, verb, "codex", std::nullopt, "")));
    };
    moveTo("ready", "progress");
    // The move to progress ends with the start verb. The missing lease is left out of the body,
    // while the empty reason is sent, so missing and empty differ here.
    EXPECT_EQ(lastBody(), (QJsonObject {{"agent_id", "codex"}, {"reason", ""}}));
    EXPECT_TRUE(QString::fromUtf8(last().target).endsWith("/tasks/" + task.id + "/start"));
    EXPECT_EQ(laneOf(), "progress");
    EXPECT_EQ(value(runTask(service->listRooms(ws, 5)))[0].tasks->agentIDs(),
              QStringList {"codex"});
    moveTo("progress", "done");
    EXPECT_EQ(laneOf(), "done");

    const auto rooms = value(runTask(service->listRooms(ws, 5)));
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms[0].tasks->total, 1);
    EXPECT_EQ(rooms[0].tasks->done, 1);

    // The card is done by now, so starting it again is refused, and the code comes from the
    // server. The body is the mirror of the earlier one: the lease of 60 is sent and the missing
    // reason is not.
    const auto refused
        = runTask(service->taskVerb(ws, task.id, BoardVerb::Start, "codex", 60, std::nullopt));
    ASSERT_TRUE(refused && !refused->ok());
    EXPECT_EQ(refused->error().code(), "invalid_transition");
    EXPECT_EQ(lastBody(), (QJsonObject {{"agent_id", "codex"}, {"lease_seconds", 60}}));
}

// An empty app version is left out of the body, and the platform is filled in by the service. The
// token goes back into the path when the device is removed, so its slash and space must be encoded
// there, or the slash would split it into two path segments.
TEST_F(TallowinServiceTest, RegistersTestsAndUnregistersADevice)
{
    value(runTask(service->registerDevice("tok/en 1", "sandbox", "")));
    EXPECT_EQ(
        lastBody(),
        (QJsonObject {{"token", "tok/en 1"}, {"platform", "ios"}, {"environment", "sandbox"}}));
    value(runTask(service->registerDevice("tok2", "production", "1.2")));
    EXPECT_EQ(lastBody().value("app_version"), "1.2");
    // Two devices are registered at this point. After one is removed, the count must fall to one.
    EXPECT_EQ(value(runTask(service->sendTestNotification())),
              (TallowinService::TestNotificationResult {true, 2, 2, 0}));
    EXPECT_EQ(lastBody(), QJsonObject {});

    value(runTask(service->unregisterDevice("tok/en 1")));
    EXPECT_EQ(QString::fromUtf8(last().target), "/api/devices/tok%2Fen%201");
    EXPECT_EQ(value(runTask(service->sendTestNotification())).devices, 1);
}

struct EncodedCase
{
    const char *name;
    QString text;
};

// Each row is a text that would change the shape of a URL if it were put in unencoded: a/b would
// add a path segment, and a#b would cut off what follows the hash.
class UnsafeIds
    : public TallowinServiceTest
    , public ::testing::WithParamInterface<EncodedCase>
{
};

// The results are ignored, since no such ids exist on the server; what counts is the request that
// arrived. The server's split and decoded path must hold the text as one segment, which is the
// last one for a room and the one before last where the path goes on after the id.
TEST_P(UnsafeIds, ReachTheServerAsOneValue)
{
    const QString text = GetParam().text;
    runTask(service->getRoomDetail(ws, text));
    EXPECT_EQ(last().segments.last(), text);
    runTask(service->listHostCommands(ws, text));
    EXPECT_EQ(last().segments.value(last().segments.size() - 2), text);
    runTask(service->setAgentPower(ws, text, AgentPowerAction::TurnOn));
    EXPECT_EQ(last().segments.value(last().segments.size() - 2), text);
    runTask(service->taskVerb(ws, text, BoardVerb::Claim, "codex", std::nullopt, std::nullopt));
    EXPECT_EQ(last().segments.value(last().segments.size() - 2), text);
    runTask(service->listPermissionRequests(ws, text));
    EXPECT_EQ(last().queryValue("status"), text);
    // For pending&status=x an unencoded value would arrive as two items. The count shows that it
    // stayed one.
    EXPECT_EQ(last().query.queryItems().size(), 1);
    runTask(service->artifactData(ws, text));
    EXPECT_EQ(last().segments.value(last().segments.size() - 2), text);
}

INSTANTIATE_TEST_SUITE_P(Tables, UnsafeIds,
                         ::testing::Values(EncodedCase {"Slash", "a/b"},
                                           EncodedCase {"Ampersand", "pending&status=x"},
                                           EncodedCase {"Hash", "a#b"},
                                           EncodedCase {"Question", "a?b=c"}),
                         [](const auto &info) { return std::string(info.param.name); });

// No status leaves the parameter out, while an empty one sends it without a value. The QString()
// is null, yet it counts as given because the optional is filled.
TEST_F(TallowinServiceTest, PermissionStatusIsOptional)
{
    runTask(service->listPermissionRequests(ws, std::nullopt));
    EXPECT_EQ(QString::fromUtf8(last().target), "/api/workspaces/" + ws + "/permission-requests");
    runTask(service->listPermissionRequests(ws, QString()));
    EXPECT_EQ(QString::fromUtf8(last().target),
              "/api/workspaces/" + ws + "/permission-requests?status=");
}

TEST_F(TallowinServiceTest, ReadsSeededAgentsHostsAndPermissionRequests)
{
    // The listing is checked by position, so codex has to be registered before claude.
    post("/agents", {{"agent_id", "codex"}, {"kind", "codex"}, {"display_name", "Codex"}});
    post("/agents", {{"agent_id", "claude"}, {"kind", "claude"}});
    // One report does two things: it makes codex online and it makes the host Desk known, with
    // claude as an agent it can launch. claude is not among the running ids, so it stays offline.
    post("/agents/presence",
         {{"agent_ids", QVariantList {"codex"}},
          {"host_session_id", "console-native:desk"},
          {"host",
           QVariantMap {
               {"name", "Desk"},
               {"platform", "linux"},
               {"launchable_agents",
                QVariantList {QVariantMap {{"agent_id", "claude"}, {"kind", "claude"}}}}}}});
    auto &permissions = cloud->state().area<LocalCloud::PermissionRequests>();
    const QString asked = permissions.create(cloud->state(), ws, "codex", "run", "make test")
                              .value("id")
                              .toString();

    const auto agents = value(runTask(service->listAgents(ws)));
    ASSERT_EQ(agents.size(), 2);
    EXPECT_EQ(agents[0].agent_id, "codex");
    EXPECT_EQ(agents[0].display_name, "Codex");
    EXPECT_EQ(agents[0].effective_status, "online");
    ASSERT_TRUE(agents[0].hosted_by);
    EXPECT_EQ(agents[0].hosted_by->name, "Desk");
    EXPECT_EQ(agents[1].effective_status, "offline");

    const auto hosts = value(runTask(service->listHosts(ws)));
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts[0].name, "Desk");
    EXPECT_EQ(hosts[0].platform, "linux");
    EXPECT_TRUE(hosts[0].online);
    // The launchable agent was sent with an id and a kind, and the two parts left out read as
    // nullopt.
    EXPECT_EQ(hosts[0].launchable_agents,
              (QList<LaunchableAgentDTO> {{"claude", "claude", std::nullopt, std::nullopt}}));
    EXPECT_TRUE(value(runTask(service->listHostCommands(ws, hosts[0].id))).isEmpty());

    const auto pending = value(runTask(service->listPermissionRequests(ws, "pending")));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].id, asked);
    EXPECT_EQ(pending[0].action, "run");
    EXPECT_EQ(pending[0].detail, "make test");
    EXPECT_TRUE(pending[0].needsHumanDecision());
    EXPECT_TRUE(value(runTask(service->listPermissionRequests(ws, "decided"))).isEmpty());

    // The decision takes the request out of the pending list, and the reply already carries the
    // decided state.
    const auto decided
        = value(runTask(service->decidePermissionRequest(ws, asked, "deny", QString("not now"))));
    EXPECT_EQ(lastBody(), (QJsonObject {{"decision", "deny"}, {"reason", "not now"}}));
    EXPECT_EQ(decided.decision, "deny");
    EXPECT_EQ(decided.reason, "not now");
    EXPECT_FALSE(decided.isPending());
    EXPECT_TRUE(value(runTask(service->listPermissionRequests(ws, "pending"))).isEmpty());
    // The first decision stands: a second one is refused even though it says something else. It is
    // kept as the raw result because the error is expected.
    const auto again = runTask(service->decidePermissionRequest(ws, asked, "approve", {}));
    ASSERT_TRUE(again && !again->ok());
    EXPECT_EQ(again->error().code(), "already_decided");

    post("/discussions",
         {{"name", "Launch"}, {"purpose", "Plan the beta"}, {"coordinator_agent_id", "claude"}});
    const auto discussions = value(runTask(service->listDiscussions(ws)));
    ASSERT_EQ(discussions.size(), 1);
    EXPECT_EQ(discussions[0].name, "Launch");
    EXPECT_EQ(discussions[0].purpose, "Plan the beta");
    EXPECT_EQ(discussions[0].coordinator_agent_id, "claude");
}

// The power controls read from the server's own host and command rows while a command
// travels, on the server's clock.
class AgentPowerFromTheServer : public TallowinServiceTest
{
protected:
    // Runs before SetUp, which is the moment at which the server is given its clock.
    AgentPowerFromTheServer() { serverClock = std::make_unique<TestSupport::ManualClock>(); }

    // Made before SetUp and gone with the fixture, so the scope spans the whole test.
    const CodingToolKinds::Scope kinds {{"codex"}};

    void SetUp() override
    {
        // Must come first, since post() needs the client and the workspace that the base fixture
        // makes.
        TallowinServiceTest::SetUp();
        post("/agents", {{"agent_id", "codex"}, {"kind", "codex"}});
    }

    // The Desk host checks in, running `running` and able to launch codex.
    void deskReports(const QVariantList &running)
    {
        // A report states what runs now, not what changed. An agent that an earlier report held
        // and this one does not goes offline, so deskReports({}) is how the tests stop codex. The
        // session id stays the same, so the reports come from one host.
        post("/agents/presence",
             {{"agent_ids", running},
              {"host_session_id", "console-native:desk"},
              {"host",
               QVariantMap {
                   {"name", "Desk"},
                   {"launchable_agents", QVariantList {QVariantMap {{"agent_id", "codex"}}}}}}});
    }

    // Reads the roster anew at each call. codex is the one agent in it, and value(0) gives an
    // empty row instead of failing when the list is empty.
    AgentDTO codex() { return value(runTask(service->listAgents(ws))).value(0); }
    QString deskId() { return value(runTask(service->listHosts(ws))).value(0).id; }
    HostCommandDTO latestCommand()
    {
        // The newest command is last in the list. There has to be one, because last() needs a list
        // that is not empty.
        return value(runTask(service->listHostCommands(ws, deskId()))).last();
    }
    // Asks for the change as a client would and expects a command rather than an answer that
    // nothing needs doing. If there is none, the failure is recorded and an empty command goes
    // back.
    HostCommandDTO queued(AgentPowerAction action)
    {
        const auto reply = value(runTask(service->setAgentPower(ws, "codex", action)));
        EXPECT_FALSE(reply.isNoOp());
        return reply.queued.value_or(HostCommandDTO {});
    }
    // Speaks for the host: reports how far it has got with a command. The error is sent only when
    // there is one.
    void hostMarks(const HostCommandDTO &command, const QString &status, const QString &error = {})
    {
        QVariantMap body {{"status", status}};
        if (!error.isEmpty())
            body.insert("error", error);
        post("/hosts/" + deskId() + "/commands/" + command.id + "/status", body);
    }
    // Joins the server's latest command and its current roster, as a client that polls would.
    // streak is passed in by the test as the number of polls in a row that have agreed with the
    // goal.
    std::optional<AgentPowerProgress> progress(AgentPowerAction action, int streak)
    {
        return AgentPowerProgress::resolve(latestCommand(), action, codex(), streak);
    }

    static constexpr auto on = AgentPowerAction::TurnOn;
    static constexpr auto off = AgentPowerAction::TurnOff;
};

TEST_F(AgentPowerFromTheServer, TurningOnIsAckedThenSettles)
{
    using Kind = AgentPowerEligibility::Kind;
    // The last argument says whether the hosts have been loaded. An empty list that was not loaded
    // means unknown, while an empty one that was loaded means that no host is online.
    EXPECT_EQ(AgentPowerEligibility::resolve(codex(), {}, false),
              AgentPowerEligibility::of(Kind::HostsUnknown));
    EXPECT_EQ(AgentPowerEligibility::resolve(codex(), value(runTask(service->listHosts(ws))), true),
              AgentPowerEligibility::of(Kind::NoHostOnline));

    deskReports({});
    EXPECT_EQ(AgentPowerEligibility::resolve(codex(), value(runTask(service->listHosts(ws))), true),
              AgentPowerEligibility::canTurnOn("Desk"));

    const HostCommandDTO command = queued(on);
    EXPECT_EQ(command.status, "requested");
    EXPECT_EQ(command.action, "start");
    EXPECT_EQ(command.host_name, "Desk");
    // The request and the command use different words: the client asks for online, and the host is
    // given start.
    EXPECT_EQ(lastBody(), (QJsonObject {{"action", "online"}}));
    EXPECT_EQ(progress(on, 0), AgentPowerProgress::working(on, QString("Desk")));

    // Asking again while it travels gives the same command back.
    const HostCommandDTO again = queued(on);
    EXPECT_EQ(again.id, command.id);
    // The server marks the repeated answer, which lets a client tell a command it has joined from
    // a new one. The host still has just one command to carry out.
    EXPECT_EQ(again.deduplicated, true);
    EXPECT_EQ(value(runTask(service->listHostCommands(ws, deskId()))).size(), 1);

    hostMarks(command, "acked");
    EXPECT_EQ(latestCommand().status, "acked");
    EXPECT_EQ(progress(on, 0), AgentPowerProgress::working(on, QString("Desk")));

    deskReports({"codex"});
    EXPECT_EQ(codex().effective_status, "online");
    // The command is merely acked here, so one poll that shows codex online is not enough. It
    // takes requiredAgreementPolls in a row to settle without word from the host.
    EXPECT_EQ(progress(on, 1), AgentPowerProgress::working(on, QString("Desk")));
    EXPECT_EQ(progress(on, AgentPowerProgress::requiredAgreementPolls),
              AgentPowerProgress::settled());
    hostMarks(command, "completed");
    // With the host's completed and an agreeing roster, no streak is needed, so zero is enough.
    EXPECT_EQ(progress(on, 0), AgentPowerProgress::settled());

    EXPECT_EQ(AgentPowerEligibility::resolve(codex(), value(runTask(service->listHosts(ws))), true),
              AgentPowerEligibility::canTurnOff(QString("Desk")));
    // codex is online already, so no command is queued and the reply carries a message instead.
    const auto noOp = value(runTask(service->setAgentPower(ws, "codex", on)));
    EXPECT_TRUE(noOp.isNoOp());
    EXPECT_EQ(noOp.message, "Already online.");
}

// Shows that completed is not enough by itself. The roster must agree with the goal too, so even a
// streak of 5 does not settle the stop while codex is still listed as online. Once the host
// reports without codex, a streak of zero is enough.
TEST_F(AgentPowerFromTheServer, ACompletedStopDoesNotSettleUntilTheRosterAgrees)
{
    deskReports({"codex"});
    const HostCommandDTO command = queued(off);
    EXPECT_EQ(command.action, "stop");
    hostMarks(command, "completed");
    // The host has not reported since, so the roster still shows codex online.
    EXPECT_EQ(progress(off, 5), AgentPowerProgress::working(off, QString("Desk")));
    deskReports({});
    EXPECT_EQ(codex().effective_status, "offline");
    EXPECT_EQ(progress(off, 0), AgentPowerProgress::settled());
}

TEST_F(AgentPowerFromTheServer, ACommandNoHostTakesExpires)
{
    deskReports({});
    const HostCommandDTO first = queued(on);
    // The limit is exactly one minute: at 59 seconds the command is still requested, and one
    // second more makes it expired. No host acts in between; the server's clock alone decides.
    serverClock->advance(std::chrono::seconds(59));
    EXPECT_EQ(latestCommand().status, "requested");
    serverClock->advance(std::chrono::seconds(1));
    EXPECT_EQ(latestCommand().status, "expired");
    EXPECT_EQ(progress(on, 0), AgentPowerProgress::failed("No host picked it up. Is Desk awake?"));

    // An expired command is no longer in flight: asking again queues a new one.
    const HostCommandDTO second = queued(on);
    EXPECT_NE(second.id, first.id);
    // A joined command would carry the mark, so a missing mark counts as false and fits a new
    // command.
    EXPECT_FALSE(second.deduplicated.value_or(false));
}

TEST_F(AgentPowerFromTheServer, AHostFailureCarriesItsError)
{
    deskReports({});
    const HostCommandDTO command = queued(on);
    hostMarks(command, "failed", " codex is not installed\n");
    // The server keeps the host's text as it came, spaces and line end included. Trimming happens
    // where the progress is made for display.
    EXPECT_EQ(latestCommand().error, " codex is not installed\n");
    EXPECT_EQ(progress(on, 0), AgentPowerProgress::failed("codex is not installed"));
    // Once the roster agrees with the goal, the host's failure no longer matters.
    EXPECT_EQ(progress(off, AgentPowerProgress::requiredAgreementPolls),
              AgentPowerProgress::settled());
}

} // namespace tallowin_service_test
