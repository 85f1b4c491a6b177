// The in-app models' replies over a provider double: the key, the base URL, the model chosen and
// the time-out each request carries.
#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_registry.h"
#include "api/credentials/keyring.h"
#include "api/credentials/provider_key_store.h"
#include "app/in_app_models.h"
#include "foundation/user_defaults.h"

#include "task_runner.h"
#include "test_environment.h"

#include <QSemaphore>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

namespace in_app_models_test {

using namespace std::chrono_literals;

namespace {

// What one factory call was given, and the request its provider then received. The request stays
// empty until generate() runs, which is how a test sees that nothing was sent.
struct Built
{
    QString providerId;
    std::optional<QString> key;
    std::optional<QString> baseURL;
    std::optional<InferenceChatRequest> request;
};

// Answers without a network and writes each request into a record it does not own, so the factory
// holding the record has to outlive it.
class RecordingProvider final : public InferenceProvider
{
public:
    explicit RecordingProvider(Built *built)
        : m_built(built)
    { }
    QString id() const override { return m_built->providerId; }
    QCoro::Task<ProbeResult> probe(Cancel) override { co_return ProbeResult::offline(); }
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel) override
    {
        co_return QList<InferenceModel> {};
    }
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel) override
    {
        // Kept before the reply is made. The reply repeats the model, so a test can read the model
        // chosen from the text alone, as in "Sure: gpt-5-mini".
        m_built->request = request;
        co_return InferenceChatReply {"Sure: " + request.model, request.model};
    }

private:
    Built *m_built;
};

// Adds one record for each provider made, so the size of the list counts the providers and its
// last element belongs to the newest.
class RecordingFactory final : public InferenceProviderFactory
{
public:
    std::shared_ptr<InferenceProvider> make(const QString &providerId,
                                            std::optional<QString> apiKey,
                                            std::optional<QString> baseURL) const override
    {
        built.push_back({providerId, apiKey, baseURL, std::nullopt});
        return std::make_shared<RecordingProvider>(&built.back());
    }
    // A deque: each provider keeps a pointer to its own record.
    mutable std::deque<Built> built;
};

// One provider has a default model and the other has none, so that a blank model can be tried with
// both outcomes.
class TwoProviders final : public ProviderRegistry
{
public:
    QStringList providerIds() const override { return {"openai", "ollama-cloud"}; }
    std::optional<ProviderDescriptor> find(const QString &id) const override
    {
        if (id == "openai")
            return ProviderDescriptor {.id = id,
                                       .displayName = "OpenAI",
                                       .kind = ProviderKind::Cloud,
                                       .defaultModel = "gpt-5-mini"};
        if (id == "ollama-cloud")
            return ProviderDescriptor {
                .id = id, .displayName = "Ollama", .kind = ProviderKind::Cloud};
        return std::nullopt;
    }
};

// Keys in memory, read only after the test opens the gate, noting the thread that read them.
class GatedKeys final : public ProviderKeyStoring
{
public:
    std::optional<QString> key(const QString &providerId) const override
    {
        // The permit is given back at once, so a single release() by the test lets through however
        // many reads follow, until the test takes the permit away again.
        gate.acquire();
        gate.release();
        readOn = QThread::currentThread();
        return keys.key(providerId);
    }
    std::optional<BrokerError> setKey(const QString &key, const QString &providerId) override
    {
        return keys.setKey(key, providerId);
    }
    std::optional<BrokerError> removeKey(const QString &providerId) override
    {
        return keys.removeKey(providerId);
    }

    // Starts without a permit, so a read blocks until the test releases one. It is mutable because
    // key() is const and still has to acquire.
    mutable QSemaphore gate;
    mutable std::atomic<QThread *> readOn = nullptr;
    InMemoryProviderKeyStore keys;
};

} // namespace

// The support under test over doubles, with a key stored for "openai" and none for "ollama-cloud".
class InAppModels : public testing::Test
{
protected:
    void SetUp() override { keys->setKey("sk-openai", "openai"); }

    std::optional<QString> ask(const QString &provider, const QString &model)
    {
        // The dereference takes off the layer runTask puts around the result, so a nullopt
        // returned from here is the reply's own.
        return *TestSupport::runTask(
            api.reply(provider, model, {{InferenceChatMessage::Role::User, "Hi"}}));
    }

    RecordingFactory factory;
    std::deque<Built> &built = factory.built;
    TwoProviders registry;
    UserDefaults defaults {TestSupport::testHome() + "/models.conf"};
    std::shared_ptr<InMemoryProviderKeyStore> keys = std::make_shared<InMemoryProviderKeyStore>();
    // Declared last because it is built from the members above; it is also destroyed first, while
    // they still exist.
    ProviderApiAgentSupport api {keys, registry, factory, defaults};
};

TEST_F(InAppModels, ACloudReplyCarriesItsKeyBaseURLModelAndNinetySeconds)
{
    // The key is already in the store, yet hasKey() answers from what the last refresh found, so
    // it says no until one has run.
    EXPECT_FALSE(api.hasKey("openai")) << "nothing read yet";
    TestSupport::runTask(api.refreshKeyPresence());
    EXPECT_TRUE(api.hasKey("openai"));
    EXPECT_FALSE(api.hasKey("ollama-cloud"));

    // A blank model takes the row's default; the preference is for Ollama cloud only.
    defaults.setValue(InferenceProviders::ollamaCloudBaseURLKey, "https://ollama.example");
    EXPECT_EQ(ask("openai", "  "), "Sure: gpt-5-mini");
    // One reply makes one provider.
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built.back().key, "sk-openai");
    // The Ollama address is set at this point and must not reach another provider.
    EXPECT_EQ(built.back().baseURL, std::nullopt);
    ASSERT_TRUE(built.back().request);
    EXPECT_EQ(built.back().request->timeout, 90s);
    EXPECT_EQ(built.back().request->messages.size(), 1);

    // The spaces and the line break around the model's name are trimmed before it is sent.
    EXPECT_EQ(ask("ollama-cloud", " gpt-oss:120b \n"), "Sure: gpt-oss:120b");
    EXPECT_EQ(built.back().baseURL, "https://ollama.example");
    EXPECT_EQ(built.back().key, std::nullopt) << "an absent key is the factory's to judge";
    defaults.remove(InferenceProviders::ollamaCloudBaseURLKey);
    // The same support object is used again: the preference is read for each reply, so removing it
    // brings back the default address at once.
    ask("ollama-cloud", "gpt-oss:120b");
    EXPECT_EQ(built.back().baseURL, InferenceProviders::ollamaCloudDefaultBaseURL);

    // A blank model without a default sends nothing.
    EXPECT_EQ(ask("ollama-cloud", " "), std::nullopt);
    // The record before this one holds a request, so an empty one here means that a new provider
    // was made and then not asked.
    EXPECT_FALSE(built.back().request);
}

TEST_F(InAppModels, WhetherAKeyIsStoredIsReadOffTheMainThreadAndSurvivesTheSupport)
{
    // A support of its own, since the fixture's reads from a store without a gate.
    auto gated = std::make_shared<GatedKeys>();
    gated->setKey("sk-openai", "openai");
    auto support = std::make_unique<ProviderApiAgentSupport>(gated, registry, factory, defaults);
    // The task starts running here and is held at the gate, so the next line looks at the cache
    // while the read is unfinished.
    QCoro::Task<> reading = support->refreshKeyPresence();
    EXPECT_FALSE(support->hasKey("openai")) << "answered at once from the empty cache";
    gated->gate.release();
    ASSERT_TRUE(TestSupport::runTask(std::move(reading)));
    EXPECT_TRUE(support->hasKey("openai"));
    // The gate would have blocked the test's own thread, so the read has to happen on another one.
    EXPECT_NE(gated->readOn.load(), QThread::currentThread());

    // A read still waiting on the keyring when the support goes away finishes harmlessly.
    gated->gate.acquire();
    // The permit was taken back above, so this read blocks again. The support is then destroyed
    // while the read is pending, and the task must still finish without touching it.
    QCoro::Task<> late = support->refreshKeyPresence();
    support.reset();
    gated->gate.release();
    EXPECT_TRUE(TestSupport::runTask(std::move(late)));
}

TEST_F(InAppModels, AKeyInTheKeyringIsSeenByTheBackgroundRead)
{
    // The random part gives each run a name of its own.
    const Keyring keyring(QStringLiteral("com.tallowin.Test.")
                          + QUuid::createUuid().toString(QUuid::Id128));
    auto stored = std::make_shared<KeychainProviderKeyStore>(
        std::nullopt, KeychainProviderKeyStore::developmentService, keyring);
    // setKey() returns an error or nothing, so false means the key was stored.
    ASSERT_FALSE(stored->setKey("sk-keyring", "ollama-cloud"));
    ProviderApiAgentSupport support(stored, registry, factory, defaults);
    ASSERT_TRUE(TestSupport::runTask(support.refreshKeyPresence()));
    EXPECT_TRUE(support.hasKey("ollama-cloud"));
    EXPECT_FALSE(support.hasKey("openai"));
    stored->removeAll();
}

TEST_F(InAppModels, TheOnDeviceModelIsNeverReadyAndRepliesThroughTheEmbeddedProvider)
{
    EmbeddedModelSupport local(factory, "google/gemma-4-e4b-it");
    // Not ready even when asked about the very model it was made with.
    EXPECT_FALSE(*TestSupport::runTask(local.isModelReady("google/gemma-4-e4b-it")));
    // The blank model falls back to the one given to the constructor.
    const auto reply = *TestSupport::runTask(
        local.reply("  ", {{InferenceChatMessage::Role::User, "Hi"}}, std::nullopt, {}));
    EXPECT_EQ(reply, "Sure: google/gemma-4-e4b-it");
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built.back().providerId, "embedded");
    EXPECT_EQ(built.back().key, std::nullopt);
    EXPECT_EQ(built.back().baseURL, std::nullopt);
    // The embedded model is given 300 seconds, where a cloud reply has 90.
    EXPECT_EQ(built.back().request->timeout, 300s);

    // Without the provider (this build) every reply is nothing.
    InferenceProviderFactory none;
    // The base factory is used as it is, in place of the recording one, and supplies no embedded
    // provider.
    EmbeddedModelSupport absent(none, "google/gemma-4-e4b-it");
    EXPECT_EQ(*TestSupport::runTask(absent.reply("m", {}, std::nullopt, {})), std::nullopt);
}

} // namespace in_app_models_test
