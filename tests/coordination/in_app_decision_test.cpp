// An in-app coordinator answers a stalled reply: one turn of a test-double API model, recorded in
// the interaction log, what the directives leave posted at the stand-in as the coordinator.
#include "coordination/responders/in_app_model_support.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "coordination/supervision/in_app_decision.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace in_app_decision_test {

using TestSupport::runTask;
using TestSupport::waitUntil;

// Answers from the test's own field instead of a network, and keeps a list of who was asked so a
// test can show that no request was made.
struct Model final : ApiAgentSupport
{
    // Unset by default, which is the case of a model that gives no reply.
    std::optional<QString> answer;
    QList<std::pair<QString, QString>> asked; // provider, model
    // The chat messages are ignored here; the tests read what was sent to the model from the
    // interaction log instead.
    QCoro::Task<std::optional<QString>> reply(QString providerId, QString model,
                                              QList<InferenceChatMessage>) override
    {
        asked.append({providerId, model});
        const std::optional<QString> given = answer;
        co_return given;
    }
};

class InAppDecisionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // The roster has two agents: cora, for whom a model is configured below, and ana, for whom
        // none is.
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            DiscussionAgent cora {
                .id = "row-cora", .agentId = "cora", .displayName = "Cora", .kind = "anthropic"};
            DiscussionAgent ana = cora;
            ana.id = "row-ana";
            ana.agentId = "ana";
            ana.displayName = "Ana";
            ana.kind = "claude";
            co_return QList<DiscussionAgent> {cora, ana};
        };
        directory = std::make_unique<CoordinatorDirectory>(stand.ws, callbacks, stand.clock,
                                                           noRooms.collaborators());
        // The roster is loaded before the decision object is built, so both agents are known by
        // the time a test calls decide.
        ASSERT_TRUE(runTask(directory->refreshRoster()));
        auto turn = InAppCoordinatorDecision::Services::TurnParts::none();
        // A nullopt here means the agent has no in-app model. Cora gets one and ana does not,
        // which is the difference the last test relies on.
        turn.apiAgent = [](const QString &agent) -> std::optional<InAppCoordinatorDecision::Model> {
            if (agent != "cora")
                return std::nullopt;
            return InAppCoordinatorDecision::Model {"anthropic", "claude-sonnet"};
        };
        turn.systemText = [](const QString &scope, bool) -> std::optional<QString> {
            return "You are the COORDINATOR of the " + scope + " room.";
        };
        // A directive line is carried out and left out of the post.
        turn.executeDirectives = [this](QString reply, QString scope) -> QCoro::Task<QString> {
            directed << scope;
            QStringList kept;
            // With "WAKE: Ana\n@Ana please…\n" the split gives three parts: the directive, the
            // message and an empty tail. The last two are kept, so the joined text still ends in a
            // newline. The post is expected without it, so that trimming happens after this
            // function.
            for (const QString &line : reply.split('\n')) {
                if (!line.startsWith("WAKE:"))
                    kept << line;
            }
            co_return kept.join('\n');
        };
        // Ana is not listed as mentioned in a text she wrote herself.
        turn.mentions = [](const QString &text, const QString &author, const QString &) {
            return text.contains("@Ana") && author != "ana" ? QStringList {"ana"} : QStringList();
        };
        decision = std::make_unique<InAppCoordinatorDecision>(InAppCoordinatorDecision::Services {
            *directory, *subscriptions, stand.clock, stand.ws, "console-native:decide", log, model,
            noLocalModel, std::move(turn)});
    }

    QList<QJsonObject> postedBy(const QString &agent) const
    {
        QList<QJsonObject> posted;
        for (const QJsonObject &event :
             stand.cloud->state().area<LocalCloud::EventLog>().events(stand.ws)) {
            if (event.value("source").toString() == agent)
                posted << event;
        }
        return posted;
    }

    TestSupport::StandInClient stand {"Crew"};
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    CoordinatorInteractionLog log;
    LocalAgentSupport noLocalModel;
    Model model;
    QStringList directed;
    // Declared last and so destroyed first, while the directory, log, model and client it was
    // built from still exist.
    std::unique_ptr<InAppCoordinatorDecision> decision;
};

TEST_F(InAppDecisionTest, TheCoordinatorsAnswerIsRecordedAndWhatTheDirectivesLeaveIsPosted)
{
    // One directive line, one line to post and a trailing newline, so the raw reply, the text left
    // by the directives and the posted text all differ.
    model.answer = "WAKE: Ana\n@Ana please post where the review stands.\n";
    const QString nudge = "As COORDINATOR of room-1: Ana has not replied.";
    ASSERT_TRUE(decision->decide("cora", "room-1", nudge));

    // The turn goes on after decide has returned, so the post has to be waited for; first() below
    // needs a list that is not empty.
    ASSERT_TRUE(waitUntil([&] { return !postedBy("cora").isEmpty(); }));
    const QJsonObject posted = postedBy("cora").first();
    EXPECT_EQ(posted.value("type").toString(), "agent.message");
    EXPECT_EQ(posted.value("subject_object_id").toString(), "room-1");
    const QJsonObject payload = posted.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "@Ana please post where the review stands.");
    EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray {"ana"});
    EXPECT_EQ(directed, QStringList {"room-1"});
    // One entry means the model was asked once, with the provider and model that apiAgent gave for
    // cora.
    EXPECT_EQ(model.asked, (QList<std::pair<QString, QString>> {{"anthropic", "claude-sonnet"}}));

    const QList<CoordinatorInteractionLog::Entry> turns = log.entries(std::nullopt, 10);
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns[0].agentId, "cora");
    EXPECT_EQ(turns[0].agentName, "Cora");
    EXPECT_EQ(turns[0].transport, "api (timeout re-invoke)");
    // The log keeps the reply as the model gave it, WAKE line and trailing newline included,
    // unlike the posted text.
    EXPECT_EQ(turns[0].rawOutput, *model.answer);
    ASSERT_EQ(turns[0].input.size(), 2);
    EXPECT_EQ(turns[0].input[0].role, "system");
    // The system text opens with the agent's display name, then the text from systemText, then the
    // reason for asking. Just the beginning is compared, so whatever follows may change without
    // breaking this test.
    EXPECT_TRUE(turns[0].input[0].content.startsWith(
        "You are Cora, the coordinator of this Tallowin discussion. You are the COORDINATOR of "
        "the room-1 room. You are being asked to make a coordination decision about a stalled "
        "reply."))
        << turns[0].input[0].content.toStdString();
    EXPECT_EQ(turns[0].input[1].role, "user");
    EXPECT_EQ(turns[0].input[1].content, nudge);
}

TEST_F(InAppDecisionTest, NoModelReplyIsRecordedAndPostsNothing)
{
    // The answer was left unset, so the turn still starts and decide returns true, but the model
    // gives nothing back.
    ASSERT_TRUE(decision->decide("cora", "room-1", "nudge"));
    ASSERT_TRUE(waitUntil([&] { return !log.entries(std::nullopt, 1).isEmpty(); }));
    EXPECT_EQ(log.entries(std::nullopt, 1).first().rawOutput, "«model returned nil»");
    EXPECT_EQ(log.entries(std::nullopt, 1).first().finalText, "");
    // That something is not posted cannot be waited for, so the event loop runs a little longer to
    // let a late post show up.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(postedBy("cora").isEmpty());
    EXPECT_TRUE(directed.isEmpty());
}

TEST_F(InAppDecisionTest, AnAgentThisHostDoesNotRunInAppIsNotAsked)
{
    // The refusal comes back at once as false, and it leaves neither a model request nor a log
    // entry behind.
    EXPECT_FALSE(decision->decide("ana", "room-1", "nudge"));
    EXPECT_TRUE(model.asked.isEmpty());
    EXPECT_TRUE(log.entries(std::nullopt, 1).isEmpty());
}

} // namespace in_app_decision_test
