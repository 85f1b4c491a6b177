// The discussion, discussion-list and direct-message services against the local stand-in.
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "discussion/direct_message_service.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "permission_requests.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_service_test {

using LocalCloud::EventLog;
using LocalCloud::LocalCloudServer;
using LocalCloud::PermissionRequests;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

// A mode says which events are wanted and a position says which page of them; the query is the
// exact text expected for the pair.
struct QueryCase
{
    const char *name;
    DiscussionMode mode;
    EventPagePosition position;
    const char *query;
};

class EventPageQueryTest : public testing::TestWithParam<QueryCase>
{
};

TEST_P(EventPageQueryTest, HasScopeTopicPositionAndLimitInOrder)
{
    // Compared as whole text, so a changed order of the parameters fails too.
    EXPECT_EQ(eventPageQuery(GetParam().mode, GetParam().position), GetParam().query);
}

// Ids are trimmed and then percent-encoded: " room 1 " becomes "room%201", and the "&" in
// "disc_a&b" becomes "%26", since a bare one would start a new parameter. A blank object id gives
// no scope at all, which is not the lobby's query: that one asks for unscoped events of one topic.
// A position of 0 is still sent as "after=0" and not taken for a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventPageQueryTest,
    testing::Values(
        QueryCase {"ObjectNewest", DiscussionMode::object(" room 1 "), EventPagePosition::latest(),
                   "?subject_object_id=room%201&latest=1&limit=50"},
        QueryCase {"DiscussionNewer", DiscussionMode::discussion("disc_a&b"),
                   EventPagePosition::after(17), "?subject_object_id=disc_a%26b&after=17&limit=50"},
        QueryCase {"BlankObjectOlder", DiscussionMode::object("  "), EventPagePosition::before(9),
                   "?before=9&limit=50"},
        QueryCase {"LobbyNewest", DiscussionMode::workspace(), EventPagePosition::latest(),
                   "?unscoped=1&topic=agent.message&latest=1&limit=50"},
        QueryCase {"LobbyNewer", DiscussionMode::workspace(), EventPagePosition::after(0),
                   "?unscoped=1&topic=agent.message&after=0&limit=50"}),
    [](const auto &info) { return std::string(info.param.name); });

// The "obj:" and "disc:" tags keep an object and a discussion with the same id under separate
// keys, and the workspace in front keeps equal scopes of two workspaces apart.
TEST(TranscriptScopeKey, NamesTheScopeInItsWorkspace)
{
    EXPECT_EQ(transcriptScopeKey("ws", DiscussionMode::object("room")), "ws|obj:room");
    EXPECT_EQ(transcriptScopeKey("ws", DiscussionMode::discussion("disc_1")), "ws|disc:disc_1");
    EXPECT_EQ(transcriptScopeKey("ws", DiscussionMode::workspace()), "ws|general");
}

// Runs the services over real HTTP requests to a local server. The members are declared in the
// order in which they depend on each other, so they are destroyed in reverse: the services before
// the client, and the server before the clock it points to.
class DiscussionServices : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server and the client share one manual clock, so a test can let a request expire
        // without waiting.
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        // Owned by the development user, whose token the client sends.
        ws = cloud->state()
                 .createWorkspace("Talk", "talk", LocalCloudServer::developmentUser.id)
                 .id;
        // Needs the server's address, so the server has to be running by now.
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        discussions = std::make_unique<DiscussionThreadService>(*client);
        service = std::make_unique<DiscussionService>(*client);
        directMessages = std::make_unique<DirectMessageService>(*client);
    }

    // The JSON body of the last request to the path.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        // Searches from the newest request backwards, so repeated calls to one path give the
        // latest body. No match and a body that is not JSON both give an empty object.
        for (auto it = cloud->received().crbegin(); it != cloud->received().crend(); ++it) {
            if (it->method == method && it->path == path)
                return it->jsonBody().value_or(QJsonObject());
        }
        return {};
    }

    QString path(const QString &suffix) const { return "/api/workspaces/" + ws + suffix; }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> client;
    std::unique_ptr<DiscussionThreadService> discussions;
    std::unique_ptr<DiscussionService> service;
    std::unique_ptr<DirectMessageService> directMessages;
};

TEST_F(DiscussionServices, CreatesWithOnlyTheMembersGivenThenRenamesAndDeletes)
{
    // A missing coordinator and an empty purpose are both left out of the body, which then holds
    // the name alone.
    const auto bare = *runTask(discussions->createDiscussion(ws, "Launch", std::nullopt, ""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(lastBody("POST", path("/discussions")), (QJsonObject {{"name", "Launch"}}));
    EXPECT_TRUE(bare->id.startsWith("disc_"));
    EXPECT_EQ(bare->workspaceId, ws);

    const auto full
        = *runTask(discussions->createDiscussion(ws, "Ship", QString("codex"), QString("Ship it")));
    ASSERT_TRUE(full);
    EXPECT_EQ(lastBody("POST", path("/discussions")),
              (QJsonObject {
                  {"name", "Ship"}, {"coordinator_agent_id", "codex"}, {"purpose", "Ship it"}}));

    const auto renamed = *runTask(discussions->renameDiscussion(ws, bare->id, "Liftoff"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, "Liftoff");
    EXPECT_EQ(lastBody("PATCH", path("/discussions/" + bare->id)),
              (QJsonObject {{"name", "Liftoff"}}));

    ASSERT_TRUE(*runTask(discussions->deleteDiscussion(ws, bare->id)));
    const auto listed = *runTask(discussions->listDiscussions(ws));
    ASSERT_TRUE(listed);
    // Two were created and one deleted, so exactly the other one must be left.
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first().id, full->id);
    // Deleting twice is an error the caller sees, not a silent success.
    const auto again = *runTask(discussions->deleteDiscussion(ws, bare->id));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), APIError::Kind::NotFound);
}

TEST_F(DiscussionServices, ResetClearsEveryDiscussionAndDirectMessageMessage)
{
    const auto discussion = *runTask(discussions->createDiscussion(ws, "Launch", {}, {}));
    const auto channel = *runTask(directMessages->openDirectMessage(ws, "codex"));
    ASSERT_TRUE(discussion && channel);
    auto &log = cloud->state().area<EventLog>();
    // Appends one agent message under the given subject, directly in the server's log.
    const auto post = [&](const QString &subject) {
        EventLog::NewEvent event {
            "agent.message", "agent.message", QJsonObject {{"text", "hi"}}, subject, {}, {},
            "codex",         "codex"};
        log.append(cloud->state(), ws, event);
    };
    // One message in the discussion and two in the channel make the three that are cleared. The
    // fourth belongs to neither and must survive.
    post(discussion->id);
    post(channel->id);
    post(channel->id);
    post("room_1");

    const auto cleared = *runTask(discussions->resetDiscussions(ws));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared.value(), 3);
    ASSERT_EQ(log.events(ws).size(), 1) << "a room's messages stay";
}

TEST_F(DiscussionServices, DirectMessagesOpenOncePerAgentAndCountUnreadAgentMessages)
{
    const auto first = *runTask(directMessages->openDirectMessage(ws, "codex"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->id.startsWith("dm_"));
    EXPECT_EQ(first->partnerAgentId(), "codex");
    EXPECT_EQ(lastBody("POST", path("/direct-messages")),
              (QJsonObject {{"partner_agent_id", "codex"}}));
    // Opening is repeatable: the second call gives back the channel that is already there.
    const auto second = *runTask(directMessages->openDirectMessage(ws, "codex"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, first->id);

    auto &log = cloud->state().area<EventLog>();
    // Both events share the topic and differ in type and sender, so the count of 1 shows that only
    // the agent's message is unread.
    log.append(cloud->state(), ws,
               {"agent.message", "agent.message", {}, first->id, {}, {}, "codex", "codex"});
    log.append(cloud->state(), ws,
               {"agent.message", "human.message", {}, first->id, {}, {}, "manual", "dev-user"});
    // Not const, because the list is fetched again after the channel has been marked as read.
    auto listed = *runTask(directMessages->listDirectMessages(ws));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first().unreadCount, 1) << "the person's own message is no unread one";

    ASSERT_TRUE(*runTask(directMessages->markRead(ws, first->id)));
    listed = *runTask(directMessages->listDirectMessages(ws));
    EXPECT_EQ(listed->first().unreadCount, 0);
}

TEST_F(DiscussionServices, AnAttachmentNamedWithQueryCharactersComesBackWhole)
{
    // Put into a query unencoded, "&" would end the value, "#" would cut off the rest, and "+" or
    // "%" could be decoded into something else.
    const QString name = "a&b=c+d #1%.txt";
    QByteArray bytes;
    // 600 bytes cover each byte value from 0 to 255 at least twice. Zero bytes and bytes that are
    // not valid UTF-8 are among them, so content handled as text on the way would come back
    // changed.
    for (int i = 0; i < 600; ++i)
        bytes.append(char(i % 256));
    const auto uploaded = *runTask(service->uploadAttachment(ws, bytes, name, "text/plain"));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->filename, name);
    EXPECT_EQ(uploaded->mime, "text/plain");
    EXPECT_EQ(uploaded->sizeBytes, bytes.size());
    const auto content = *runTask(service->artifactContent(ws, uploaded->objectId));
    ASSERT_TRUE(content);
    EXPECT_EQ(content.value(), bytes);
}

TEST_F(DiscussionServices, DecisionsAreRecordedOrToldExpiredOrAlreadyDecided)
{
    // Requests are created on the server directly, as the agent's side would do, and the service
    // under test only lists and decides them.
    auto &requests = cloud->state().area<PermissionRequests>();
    const QString id
        = requests.create(cloud->state(), ws, "codex", "run", "ls").value("id").toString();
    // Given a lifetime of 60 seconds, so that moving the clock makes this one expire.
    const QString late
        = requests.create(cloud->state(), ws, "codex", "run", "ls", 60).value("id").toString();

    const auto pending = *runTask(service->listPermissionRequests(ws, QString("pending")));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->size(), 2);
    // The whole target is compared, which fixes the filter, the limit and their order.
    EXPECT_EQ(cloud->received().last().target,
              ("/api/workspaces/" + ws + "/permission-requests?status=pending&limit=100").toUtf8());

    const auto recorded = *runTask(service->decidePermission(ws, id, "approve", QString()));
    EXPECT_EQ(recorded.outcome, PermissionDecisionOutcome::Recorded);
    ASSERT_TRUE(recorded.request);
    EXPECT_EQ(recorded.request->decision, "approve");
    EXPECT_EQ(lastBody("POST", path("/permission-requests/" + id + "/decide")),
              (QJsonObject {{"decision", "approve"}}))
        << "an empty reason is left out";

    // The first decision stands. A second one is answered as already decided even though it
    // differs, and it counts as settled because there is nothing left to ask.
    const auto twice = *runTask(service->decidePermission(ws, id, "deny", QString("no")));
    EXPECT_EQ(twice.outcome, PermissionDecisionOutcome::AlreadyDecided);
    EXPECT_TRUE(twice.isSettled());

    // One second past the lifetime of the late request, which nobody has decided so far.
    clock.advance(61s);
    const auto expired = *runTask(service->decidePermission(ws, late, "approve", std::nullopt));
    EXPECT_EQ(expired.outcome, PermissionDecisionOutcome::Expired);
    EXPECT_TRUE(expired.isSettled());

    // An unknown id is a plain failure that carries the error, unlike the two settled outcomes
    // above.
    const auto missing = *runTask(service->decidePermission(ws, "perm_none", "approve", {}));
    EXPECT_EQ(missing.outcome, PermissionDecisionOutcome::Failed);
    EXPECT_EQ(missing.error->kind(), APIError::Kind::NotFound);
}

struct DotCase
{
    const char *name;
    const char *id;
};

// The shared fixture has no parameter of its own, so the interface adds one without a second copy
// of the setup.
class DotIdTest
    : public DiscussionServices
    , public testing::WithParamInterface<DotCase>
{
};

// An id becomes a path segment. "." and ".." are special there: resolving ".../discussions/.."
// would leave the workspace itself as the target, and an empty id would leave the collection. Such
// ids must be refused before anything is sent.
TEST_P(DotIdTest, NeverReachesAnotherPath)
{
    const QString id = GetParam().id;
    // Forgets earlier requests, so the final check sees only what the calls below send.
    cloud->clearReceived();
    const auto decided = *runTask(service->decidePermission(ws, id, "approve", {}));
    // The refusal is reported as a decoding error, made on the client's side without an answer
    // from the server.
    EXPECT_EQ(decided.error->kind(), APIError::Kind::Decoding);
    EXPECT_EQ(runTask(service->artifactContent(ws, id))->error().kind(), APIError::Kind::Decoding);
    EXPECT_FALSE(*runTask(discussions->renameDiscussion(ws, id, "x")));
    EXPECT_FALSE(*runTask(discussions->deleteDiscussion(ws, id)));
    EXPECT_FALSE(*runTask(directMessages->markRead(ws, id)));
    // The proof for all five calls at once: a single request that went out would show up here.
    EXPECT_TRUE(cloud->received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DotIdTest,
                         testing::Values(DotCase {"Empty", ""}, DotCase {"Dot", "."},
                                         DotCase {"DotDot", ".."}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace discussion_service_test
