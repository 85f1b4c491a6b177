// The host's coordinator notes as they reach the stand-in: the plain and on-behalf forms, the
// subject, the incident sentence of a reply-timeout note, the raw post and its payload.
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/ports/service_status_reading.h"
#include "event_log.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace host_note_publisher_test {

using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using Supervision::GateQuestion;

// Stands in for the service status: a test sets the severity it wants and afterwards reads how
// many refreshes the publisher asked for. refresh() completes without suspending and leaves the
// severity as the test set it.
class Status final : public ServiceStatusReading
{
public:
    Severity now = Severity::Unknown;
    int refreshes = 0;
    QCoro::Task<> refresh() override
    {
        ++refreshes;
        co_return;
    }
    Severity severity() const override { return now; }
};

class HostNotePublisherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on to use a missing
        // cloud.
        ASSERT_TRUE(stand.cloud);
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        publisher = std::make_unique<WorkspaceNotePublisher>(*subscriptions, stand.ws,
                                                             "console-native:host", &status);
    }

    QList<QJsonObject> events()
    {
        return stand.cloud->state().area<LocalCloud::EventLog>().events(stand.ws);
    }

    // Publishes and returns the stored event.
    QJsonObject published(const CoordinatorNote &note)
    {
        // Publishing finishes in the background, so the count is taken first and the event loop
        // runs until it grows. The last event is then the one made from this note, provided that
        // notes are published one at a time.
        const qsizetype before = events().size();
        publisher->publish(note);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return events().size() > before; }));
        return events().isEmpty() ? QJsonObject() : events().last();
    }

    // Members are destroyed in reverse order, so the publisher goes before the subscriptions, the
    // status and the client it was built on. Keep that order when adding members.
    TestSupport::StandInClient stand;
    Status status;
    std::unique_ptr<SubscriptionClient> subscriptions;
    std::unique_ptr<WorkspaceNotePublisher> publisher;
};

// Leaves gateQuestion for the caller to set. The text has no incident sentence, so one found at
// the end of a posted note was added by the publisher.
CoordinatorNote note(CoordinatorNoteKind kind, QString onBehalfOf, QString scope)
{
    CoordinatorNote n;
    n.kind = kind;
    n.onBehalfOf = std::move(onBehalfOf);
    n.scope = std::move(scope);
    n.text = "⚠️ Ada went idle without replying after 3m00s.";
    n.targetAgentId = "ada";
    n.coordinatorAgentId = "bo";
    n.detail = "transport_stall";
    n.mentions = {"ada"};
    return n;
}

TEST_F(HostNotePublisherTest, ANoteOnAnAgentsBehalfComesFromItOtherwiseFromThePerson)
{
    struct Case
    {
        QString onBehalfOf;
        QString scope;
        bool gated;
        QString source;
        QString subject;
        bool hostSession;
    };
    // The agent becomes the source when onBehalfOf is set and the note carries no gate question.
    // So bo in obj_room gives source bo with a host session, the same note with a question gives
    // manual without one, and the __general__ scope is sent with an empty subject.
    const QList<Case> cases {
        {"", "obj_room", false, "manual", "obj_room", false},
        {"bo", "obj_room", false, "bo", "obj_room", true},
        {"bo", "obj_room", true, "manual", "obj_room", false},
        {"bo", "__general__", false, "bo", "", true},
        {"", "", false, "manual", "", false},
    };
    for (const Case &c : cases) {
        CoordinatorNote n = note(CoordinatorNoteKind::ScopeMismatch, c.onBehalfOf, c.scope);
        if (c.gated)
            n.gateQuestion = GateQuestion {"perm_1", "ada", "Run it?", {}};
        const QJsonObject event = published(n);
        EXPECT_EQ(event.value("type").toString(), "coordinator.note");
        EXPECT_EQ(event.value("topic").toString(), "agent.message");
        EXPECT_EQ(event.value("source").toString(), c.source) << c.onBehalfOf.toStdString();
        EXPECT_EQ(event.value("subject_object_id").toString(), c.subject);
        EXPECT_EQ(event.contains("host_session_id"), c.hostSession);
        const QJsonObject payload = event.value("payload").toObject();
        EXPECT_EQ(payload.value("kind").toString(), "scope_mismatch");
        EXPECT_EQ(payload.value("target_agent_id").toString(), "ada");
        EXPECT_EQ(payload.value("detail").toString(), "transport_stall");
        EXPECT_EQ(payload.value("text").toString(), n.text);
        EXPECT_EQ(payload.contains("decision_request"), c.gated);
        if (c.hostSession)
            EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray {"ada"});
    }
    // None of the five ScopeMismatch notes may ask for the service status; the reply-timeout kind
    // does, as the next test shows.
    EXPECT_EQ(status.refreshes, 0);
}

TEST_F(HostNotePublisherTest, AReplyTimeoutNoteMentionsAPlatformIncident)
{
    using S = ServiceStatusReading::Severity;
    const QList<std::pair<S, bool>> cases {{S::Minor, true},
                                           {S::Major, true},
                                           {S::Maintenance, false},
                                           {S::Operational, false},
                                           {S::Unknown, false}};
    for (const auto &[severity, incident] : cases) {
        // The status object is shared by all rounds, so the severity has to be set before each
        // publish. Minor and Major add the sentence, while Maintenance, Operational and Unknown
        // leave the text without it.
        status.now = severity;
        const QJsonObject event = published(note(CoordinatorNoteKind::ReplyTimeout, "", "obj_r"));
        const QJsonObject payload = event.value("payload").toObject();
        EXPECT_EQ(
            payload.value("text").toString().endsWith(WorkspaceNotePublisher::incidentSentence),
            incident);
        EXPECT_EQ(payload.value("detail").toString(), "transport_stall");
    }
    // Five notes give five refreshes, so a reading taken for one note is not reused for the next.
    EXPECT_EQ(status.refreshes, cases.size());
}

TEST_F(HostNotePublisherTest, ARawPostKeepsItsPayloadAndADroppedPublisherPostsNothing)
{
    const QJsonObject plain
        = HostNotePublisher::makePayload("work_stopped", "codex", QString(), false);
    // Whole objects are compared, so this also shows that a null detail and a false final flag
    // leave their keys out, while coordinator_agent_id is present and empty.
    EXPECT_EQ(plain,
              QJsonObject({{"kind", "work_stopped"},
                           {"target_agent_id", "codex"},
                           {"coordinator_agent_id", ""}}));
    const QJsonObject final = HostNotePublisher::makePayload("repeat_loop", "ada", "x", true);
    EXPECT_EQ(final.value("final"), QJsonValue(true));
    EXPECT_EQ(final.value("detail").toString(), "x");

    const std::optional<std::optional<APIError>> posted
        = TestSupport::runTask(publisher->post("Codex couldn't start.", "obj_room", plain));
    // The two optionals mean different things: the outer one tells whether runTask got a result,
    // and the inner one holds the server's error and is empty when the post succeeded.
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, std::nullopt);
    ASSERT_FALSE(events().isEmpty());
    EXPECT_EQ(events().last().value("subject_object_id").toString(), "obj_room");
    EXPECT_EQ(events().last().value("payload").toObject().value("kind").toString(), "work_stopped");

    const qsizetype before = events().size();
    publisher->publish(note(CoordinatorNoteKind::Diagnostic, "", "obj_room"));
    // Dropping the publisher straight after publish, before the event loop runs again, must stop
    // the note. The 200 ms of event processing below give a post that survived time to arrive
    // before the counts are compared.
    publisher.reset();
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(events().size(), before);
}

TEST_F(HostNotePublisherTest, ARefusedPostAnswersTheServersError)
{
    // The fault has to be in place before the post is made. It answers this workspace's events
    // route with a 503, so the post fails and no event is stored.
    stand.cloud->faults().add(LocalCloud::Fault::status(503, "unavailable", "Try later")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/events"));
    const std::optional<std::optional<APIError>> failure = TestSupport::runTask(
        publisher->post("A rule fired.", "obj_room",
                        HostNotePublisher::makePayload("board_rule", QString(), QString(), false)));
    // Both layers must be filled before value() is used below: a result came back, and it holds an
    // error.
    ASSERT_TRUE(failure && *failure);
    EXPECT_EQ(failure->value().kind(), APIError::Kind::Server);
    EXPECT_EQ(failure->value().message(), "Try later");
    EXPECT_TRUE(events().isEmpty());
}

} // namespace host_note_publisher_test
