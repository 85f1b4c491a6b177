// A cloud-API agent in the running program: its key in the keyring, the Ollama cloud's address
// a preference naming a stand-in of the OpenAI-compatible interface. The Lobby lists it among
// its participants, and a person's mention of it is answered by the model through the provider.
#include "agents/providers/inference_provider.h"
#include "api/credentials/keyring.h"
#include "api/credentials/provider_key_store.h"
#include "api/sign_in_services.h"
#include "app/workspace_graph.h"
#include "app/workspace_responders.h"
#include "coordination/responders/workspace_agent_responder.h"
#include "discussion/discussion_view_model.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/models/discussion_screen_controller.h"

#include "message_road.h"
#include "screenshots.h"
#include "vendor_stand_ins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace api_agent_road_test {

using namespace std::chrono_literals;

class ApiAgentRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh schema name for each test, such as the prefix plus 32 hex digits, keeps its keys
        // apart from those of other runs. It must be set before the store below is built from it.
        road.keyringSchema
            = QStringLiteral("com.tallowin.Test.") + QUuid::createUuid().toString(QUuid::Id128);
        keys = std::make_unique<KeychainProviderKeyStore>(KeychainProviderKeyStore::forAccessGroup(
            SignInServices::keychainGroup(TestSupport::applicationInfoWith({})),
            Keyring(road.keyringSchema)));
        // A value returned here means the key was not stored, so the test stops before the program
        // starts without it.
        ASSERT_FALSE(keys->setKey("sk-cloud-test", InferenceProviders::ollamaCloudId));
        // Written and synced before the start, so that the address is already in the file when the
        // program runs.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(InferenceProviders::ollamaCloudBaseURLKey, vendor.baseURL());
        stored.sync();
        ASSERT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
    }

    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp has failed, so the store may not exist
        // yet.
        if (keys)
            keys->removeAll();
    }

    // Polls the condition for up to 30 seconds. The result carries the hop's name, so a timeout
    // tells where the chain stopped.
    static ::testing::AssertionResult hop(const char *name, const std::function<bool()> &reached)
    {
        if (TestSupport::waitUntil(reached, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the road broke at the hop: " << name;
    }

    TestSupport::VendorStandIn vendor {TestSupport::VendorStandIn::Vendor::OpenAICompatible,
                                       QStringLiteral("/ollama-cloud")};
    TestSupport::MessageRoadSetup road {{QStringLiteral("scout"), QStringLiteral("Scout"),
                                         QStringLiteral("ollama-cloud"), QStringLiteral("claude"),
                                         QString(), QStringLiteral("gpt-oss:120b")}};
    std::unique_ptr<KeychainProviderKeyStore> keys;
};

TEST_F(ApiAgentRoad, AMentionedCloudAgentAnswersThroughItsProvider)
{
    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    QWidget *window = lobby->window();
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    ASSERT_TRUE(hop("the Lobby lists the cloud agent among its participants", [&] {
        const QList<DiscussionAgent> &agents = conversation.agents();
        return std::any_of(agents.begin(), agents.end(),
                           [](const DiscussionAgent &agent) { return agent.agentId == "scout"; });
    }));
    // Delivery answers the agent in the app once its key is known and its row read; a post
    // before that waits for the agent like one to any offline agent.
    ASSERT_TRUE(hop("the workspace's responders host the agent", [&] {
        // A graph or responders not there yet count as "not reached", and the wait goes on.
        WorkspaceGraph *graph = road.app->context().workspaceGraph();
        return graph && graph->responders()
            && graph->responders()->responder().apiAgentIds().contains("scout");
    }));
    lobby->composerModel().setText(QStringLiteral("@Scout what is the plan?"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    ASSERT_TRUE(hop("the person's post reaches the workspace's events",
                    [&] { return !road.events("human.message").isEmpty(); }));
    // Kept to tell the reply to this post from any other message of the agent.
    const QString postedId = road.events("human.message").first().value("id").toString();

    ASSERT_TRUE(hop("the provider asks the model",
                    [&] { return vendor.count("v1/chat/completions") > 0; }));
    const LocalCloud::HttpRequest asked = vendor.last("v1/chat/completions");
    EXPECT_EQ(asked.path, "/ollama-cloud/v1/chat/completions");
    EXPECT_EQ(asked.header("authorization"), "Bearer sk-cloud-test");
    const QJsonObject body = *asked.jsonBody();
    EXPECT_EQ(body.value("model").toString(), "gpt-oss:120b");
    // With a default of true, a missing "stream" fails as well: the request has to say false
    // outright.
    EXPECT_FALSE(body.value("stream").toBool(true));
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(
        messages.last().toObject().value("content").toString().contains("what is the plan?"));

    // Reads the events afresh on each call, so it can be polled. A message from scout with another
    // parent is passed over.
    const auto answer = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : road.events("agent.message", "scout")) {
            if (event.value("parent_id").toString() == postedId)
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(hop("the model's answer is posted as the agent's reply",
                    [&] { return answer().has_value(); }));
    // Searches the whole serialized event, whichever field holds the text.
    EXPECT_TRUE(QJsonDocument(*answer()).toJson().contains(
        TestSupport::VendorStandIn::openAIText.toUtf8()));

    ASSERT_TRUE(hop("the reply shows in the Lobby", [&] {
        for (const auto &event : conversation.events()) {
            // Matching the id as well as the source ties the row shown to the stored reply.
            if (event.source == "scout" && event.id == answer()->value("id").toString())
                return true;
        }
        return false;
    }));
    window->resize(760, 720);
    TestSupport::saveInBothSchemes(road.app->ui().theme(), "lobby-cloud-agent-reply",
                                   [window](ColorScheme) { return window->grab(); });
}

} // namespace api_agent_road_test
