/*
 * Exercises the subscription client over HTTP against a local server that the tests can also reach
 * directly. Events go straight into the server's state, then the client registers, polls a page
 * and commits its next cursor. The checks cover the decoded results and the requests as the server
 * received them. A separate table of JSON texts checks page decoding alone, with no server
 * involved.
 */
#include "api/api_client.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "realtime/subscriber_name.h"
#include "realtime/subscription_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace subscription_client_test {

using LocalCloud::EventLog;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

namespace {

// Declaration order matters here. Members are destroyed in reverse, so the client goes before the
// API object it was built on, and that goes before the network manager, the tokens and the clock.
class SubscriptionClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        // A fatal failure here ends SetUp and keeps the test body from running, so the later uses
        // of the server pointer never meet null.
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        // The supplied text has spaces and a newline around it. The body checks in the tests
        // compare whole objects, so they would fail if this text were added to those requests.
        client
            = std::make_unique<SubscriptionClient>(*api, [] { return QStringLiteral(" Desk \n"); });
    }

    void appendEvents(int count)
    {
        for (int i = 0; i < count; ++i)
            cloud->state().area<EventLog>().injectAsAgent(cloud->state(), ws, "codex",
                                                          "agent.message", "agent.message");
    }
    // Reads the newest request, so call it right after the client call under test. A body that is
    // not a JSON object gives an empty object, which equals none of the expected ones.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(cloud->received().last().body).object();
    }
    // Kept as raw bytes so that percent-encoding and the order of query items can be compared
    // exactly.
    QByteArray lastTarget() const { return cloud->received().last().target; }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<SubscriptionClient> client;
};

// Events 1 and 2 come before registration, so the cursor starts at 2. Events 3 to 5 follow, and a
// poll limited to 2 returns 3 and 4 with next cursor 4. Committing 4 leaves only event 5 for the
// restarted client.
TEST_F(SubscriptionClientTest, PagesCommitAndContinueAfterARestartWithoutReplay)
{
    // The name holds a colon and a slash. In the path they must become %3A and %2F, or the slash
    // would split the name into two segments.
    const QString subscriber = consoleNativeSubscriber(QStringLiteral("dev/1"));
    appendEvents(2); // before registration: a new subscriber starts at the head
    ASSERT_TRUE(*runTask(client->registerSubscriber(ws, subscriber, QString())));
    EXPECT_EQ(lastBody(), (QJsonObject {{"subscriber", subscriber}}));
    appendEvents(3);

    const APIResult<SubscriptionPage> first = *runTask(client->poll(ws, subscriber, {}, 2));
    ASSERT_TRUE(first) << first.error().errorDescription().toStdString();
    EXPECT_EQ(lastTarget(),
              QByteArray("/api/workspaces/") + ws.toUtf8()
                  + "/subscriptions/console-native%3Adev%2F1/poll?limit=2");
    EXPECT_EQ(first->cursor, 2);
    EXPECT_EQ(first->events.size(), 2);
    EXPECT_EQ(first->nextCursor, 4);
    ASSERT_TRUE(*runTask(client->commit(ws, subscriber, {}, first->nextCursor)));
    EXPECT_EQ(lastBody(), (QJsonObject {{"cursor", 4}}));

    // A restarted client registers again and continues from the server's cursor.
    SubscriptionClient restarted(*api);
    // Registering a known name again must keep its cursor at 4. If it moved to the head, which is
    // now 5, the next page would be empty.
    ASSERT_TRUE(*runTask(restarted.registerSubscriber(ws, subscriber, {})));
    const APIResult<SubscriptionPage> second = *runTask(restarted.poll(ws, subscriber, {}, 50));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cursor, 4);
    ASSERT_EQ(second->events.size(), 1);
    EXPECT_EQ(second->events.first().seq, 5);
    EXPECT_EQ(second->nextCursor, 5);
}

// Only an empty topic is left out. A single space is not empty and must be sent unchanged, without
// trimming.
TEST_F(SubscriptionClientTest, TopicGoesIntoBodyAndQueryOnlyWhenNotEmpty)
{
    ASSERT_TRUE(*runTask(client->registerSubscriber(ws, "s", QStringLiteral(" "))));
    EXPECT_EQ(lastBody(), (QJsonObject {{"subscriber", "s"}, {"topic", " "}}));
    ASSERT_TRUE(*runTask(client->poll(ws, "s", QStringLiteral("human.message"), 50)));
    EXPECT_TRUE(lastTarget().endsWith("/subscriptions/s/poll?topic=human.message&limit=50"));
    // This test adds no events, yet a commit to 123 must succeed.
    ASSERT_TRUE(*runTask(client->commit(ws, "s", QString(), 123)));
    EXPECT_EQ(lastBody(), (QJsonObject {{"cursor", 123}}));
}

TEST_F(SubscriptionClientTest, PollOfAnUnknownSubscriberFailsWithTheServerError)
{
    const APIResult<SubscriptionPage> page = *runTask(client->poll(ws, "nobody", {}, 50));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind(), APIError::Kind::NotFound);
}

struct PageDecodeCase
{
    const char *name;
    const char *json;
    bool decodes;
};

class SubscriptionPageDecodeTest : public testing::TestWithParam<PageDecodeCase>
{
};

// Text that does not parse turns into an empty object, so a case meant to fail needs well-formed
// JSON to really test the member it is named after.
TEST_P(SubscriptionPageDecodeTest, RequiresEveryMember)
{
    const QJsonValue value = QJsonDocument::fromJson(GetParam().json).object();
    EXPECT_EQ(SubscriptionPage::fromJson(value).has_value(), GetParam().decodes);
}

// Unknown members such as "x" are ignored, but the text "7" is not converted to a number and a
// null topic is not taken as an empty one. One bad event rejects the whole page instead of being
// dropped from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubscriptionPageDecodeTest,
    testing::Values(
        PageDecodeCase {
            "Complete",
            R"({"subscriber":"s","topic":"","cursor":7,"events":[],"next_cursor":7,"x":1})", true},
        PageDecodeCase {"NoNextCursor", R"({"subscriber":"s","topic":"","cursor":7,"events":[]})",
                        false},
        PageDecodeCase {"TextNextCursor",
                        R"({"subscriber":"s","topic":"","cursor":7,"events":[],"next_cursor":"7"})",
                        false},
        PageDecodeCase {"NullTopic",
                        R"({"subscriber":"s","topic":null,"cursor":7,"events":[],"next_cursor":7})",
                        false},
        PageDecodeCase {"EventNotAnObject",
                        R"({"subscriber":"s","topic":"","cursor":7,"events":[1],"next_cursor":7})",
                        false},
        PageDecodeCase {"CompleteEvent",
                        R"({"subscriber":"s","topic":"","cursor":7,"next_cursor":8,"events":[)"
                        R"({"id":"e1","topic":"t","type":"m","source":"codex","seq":8,)"
                        R"("created_at":"2026-01-02T03:04:05.000Z"}]})",
                        true},
        PageDecodeCase {"EventWithoutItsSeq",
                        R"({"subscriber":"s","topic":"","cursor":7,"next_cursor":8,"events":[)"
                        R"({"id":"e1","topic":"t","type":"m","source":"codex",)"
                        R"("created_at":"2026-01-02T03:04:05.000Z"}]})",
                        false},
        PageDecodeCase {"EventWithANullType",
                        R"({"subscriber":"s","topic":"","cursor":7,"next_cursor":8,"events":[)"
                        R"({"id":"e1","topic":"t","type":null,"source":"codex","seq":8,)"
                        R"("created_at":"2026-01-02T03:04:05.000Z"}]})",
                        false}),
    [](const testing::TestParamInfo<PageDecodeCase> &info) { return info.param.name; });

// Registration returns no value to its caller, yet the reply is still decoded. The fault is set
// before the call and matches only this method and path.
TEST_F(SubscriptionClientTest, RegisterReplyWithoutCommittedCursorFailsToDecode)
{
    cloud->faults().add(
        Fault::malformedEnvelope().on("POST", "/api/workspaces/" + ws + "/subscriptions"));
    const APIResult<void> result = *runTask(client->registerSubscriber(ws, "s", {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::Decoding);
}

} // namespace

} // namespace subscription_client_test
