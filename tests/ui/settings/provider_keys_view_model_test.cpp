// The keyed provider cards' model over the real Secret Service (a keyring schema of the test's
// own) and scripted providers: saving, replacing and removing keys, a refused removal, the key
// presence read off the main thread, and every outcome of a test.
#include "api/credentials/keyring.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "ui/settings/models/provider_keys_view_model.h"

#include "provider_doubles.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace provider_keys_view_model_test {

using TestSupport::waitUntil;
using Kind = ProviderConnectionState::Kind;

namespace {

// The keyring store, except that removing a key is refused as a locked keyring refuses it.
class RefusingRemovalStore final : public ProviderKeyStoring
{
public:
    // Takes the interface rather than the keyring store itself, and shares ownership, so a test
    // can keep its own pointer to the inner store and look at it behind the model's back.
    explicit RefusingRemovalStore(std::shared_ptr<ProviderKeyStoring> inner)
        : m_inner(std::move(inner))
    { }
    std::optional<QString> key(const QString &providerId) const override
    {
        return m_inner->key(providerId);
    }
    // Saving passes straight through to the inner store. A key saved through this wrapper
    // therefore really lands in the keyring, and a later removal has something to refuse.
    std::optional<BrokerError> setKey(const QString &key, const QString &providerId) override
    {
        return m_inner->setKey(key, providerId);
    }
    // The inner store is not called at all, so the key stays where setKey put it. The returned
    // error is what the model has to turn into the card's warning.
    std::optional<BrokerError> removeKey(const QString &) override
    {
        return BrokerError(BrokerError::Kind::KeychainLocked);
    }

private:
    std::shared_ptr<ProviderKeyStoring> m_inner;
};

} // namespace

// Holds one model over a keyring, preferences and a provider factory that the tests can reach
// directly. A test drives the model through its public calls and then checks the other side: the
// entry in the keyring, or the providers the factory was asked for. The order of the members
// matters, because later ones are built from earlier ones and are destroyed before them.
class ProviderKeysTest : public testing::Test
{
protected:
    // Runs while the members are still alive. Each fixture makes a new schema name, so a later
    // test would not find entries left behind here and could not clear them.
    void TearDown() override { keychainStore->removeAll(); }

    // The stored key of the provider, read straight from the keyring's development service.
    std::optional<QByteArray> storedKey(const QString &providerId) const
    {
        // Goes around the model on purpose: the model answers from a cache, and the tests need to
        // know what was really written.
        return keyring.find(KeychainProviderKeyStore::developmentService, providerId).data;
    }

    // The model's presence read of the provider has landed.
    bool settled(ProviderKeysViewModel &keys, const QString &providerId, bool saved)
    {
        // Returns true as soon as the model's answer equals the expected one, and false if
        // waitUntil gives up first.
        return waitUntil([&] { return keys.isSaved(providerId) == saved; });
    }

    // Each model gets the fixture's own factory and preferences, so a test that swaps the store
    // still sees the built providers in factory.made and can still change the preferences.
    std::unique_ptr<ProviderKeysViewModel> makeModel(std::shared_ptr<ProviderKeyStoring> store)
    {
        return std::make_unique<ProviderKeysViewModel>(std::move(store), factory, preferences);
    }

    // Id128 writes the UUID as 32 hex digits without braces or dashes, which keeps the name to
    // plain dotted parts.
    const Keyring keyring {"com.tallowin.Test." + QUuid::createUuid().toString(QUuid::Id128)};
    // A build without a team id: the ".dev" service, no access group.
    const std::shared_ptr<KeychainProviderKeyStore> keychainStore
        = std::make_shared<KeychainProviderKeyStore>(
            KeychainProviderKeyStore::forAccessGroup(std::nullopt, keyring));
    UserDefaults defaults {QDir(TestSupport::testHome()).filePath("defaults.ini")};
    AppPreferences preferences {defaults};
    TestSupport::ScriptedProviderFactory factory;
    // This initializer calls makeModel, which uses keychainStore, factory and preferences. It has
    // to stay below all three, or the model would be handed members that are not constructed yet.
    std::unique_ptr<ProviderKeysViewModel> keys = makeModel(keychainStore);
};

TEST_F(ProviderKeysTest, AKeyPastedWithANewlineIsStoredTrimmedUnderTheDevelopmentService)
{
    EXPECT_EQ(keys->state("openai"), ProviderConnectionState::setupRequired());
    EXPECT_EQ(keys->state("openai").pillLabel(), "Key required");
    // The draft holds the text exactly as pasted, and save does the trimming: "  sk-one\n" reaches
    // the keyring as "sk-one".
    keys->setDraft("openai", "  sk-one\n");
    ASSERT_TRUE(keys->canSave("openai"));
    keys->save("openai");
    EXPECT_EQ(storedKey("openai"), QByteArray("sk-one"));
    // Without an access group the store writes to the development service. An entry under the
    // shared one would mean that a development build touches the keys of a released build.
    EXPECT_EQ(keyring.find(KeychainProviderKeyStore::sharedService, "openai").data, std::nullopt);
    EXPECT_EQ(keys->draft("openai"), "") << "the field empties";
    EXPECT_TRUE(keys->isSaved("openai")) << "known at once, before the read lands";
    EXPECT_EQ(keys->state("openai").pillLabel(), "Key saved");
    EXPECT_EQ(keys->state("openai").pillStatus(), TWStatus::Success);
    EXPECT_EQ(keys->state("openai").detail(),
              "Key stored in the keyring on this computer. Test the connection to confirm it "
              "works.");
    EXPECT_TRUE(settled(*keys, "openai", true));
}

TEST_F(ProviderKeysTest, BlankTextLeavesSaveDisabledAndSavingItChangesNothing)
{
    QSignalSpy changed(keys.get(), &ProviderKeysViewModel::changed);
    keys->setDraft("openai", " \n\t");
    EXPECT_FALSE(keys->canSave("openai"));
    EXPECT_FALSE(keys->canTest("openai"));
    // Save is called although canSave said no, as a key press might do it. The guard has to sit in
    // the model and not just in the button; the blank draft is left as it was.
    keys->save("openai");
    EXPECT_EQ(storedKey("openai"), std::nullopt);
    EXPECT_EQ(keys->draft("openai"), " \n\t");
    EXPECT_EQ(keys->state("openai").kind(), Kind::SetupRequired);
}

TEST_F(ProviderKeysTest, ASavedKeyIsReplacedAndRemoved)
{
    keys->setDraft("deepseek", "sk-one");
    keys->save("deepseek");
    // The second save goes to the same provider id, so it overwrites the entry; "sk-two" is the
    // one value left.
    keys->setDraft("deepseek", "sk-two");
    keys->save("deepseek");
    EXPECT_EQ(storedKey("deepseek"), QByteArray("sk-two"));

    // Text is waiting in the field when the key is removed. Removing drops both, otherwise the
    // card would ask for a key while still holding half of one.
    keys->setDraft("deepseek", "half typed");
    keys->remove("deepseek");
    EXPECT_EQ(storedKey("deepseek"), std::nullopt);
    EXPECT_EQ(keys->draft("deepseek"), "");
    EXPECT_EQ(keys->state("deepseek").kind(), Kind::SetupRequired);
    EXPECT_FALSE(keys->isSaved("deepseek"));
    EXPECT_TRUE(settled(*keys, "deepseek", false));
}

// The key stays stored and in use, so the card must not claim it is gone.
TEST_F(ProviderKeysTest, ARefusedRemovalKeepsKeySavedWithTheKeyringsText)
{
    // Replaces the model the fixture built. The new store wraps the same keychainStore, so
    // storedKey still reads what this model saves.
    keys = makeModel(std::make_shared<RefusingRemovalStore>(keychainStore));
    keys->setDraft("openai", "sk-one");
    keys->save("openai");
    keys->remove("openai");
    EXPECT_EQ(storedKey("openai"), QByteArray("sk-one"));
    const ProviderConnectionState state = keys->state("openai");
    EXPECT_EQ(state.pillLabel(), "Key saved");
    EXPECT_EQ(state.detail(),
              "Your keyring is locked. Unlock it (for example in Passwords and Keys), then try "
              "again.");
    EXPECT_EQ(state.detailTone(), ProviderConnectionState::Tone::Warning);
    EXPECT_EQ(state.detailSymbol(), "exclamationmark.triangle.fill");
    EXPECT_TRUE(keys->isSaved("openai"));
}

// A card asks on every draw: the answer comes from the cache, which a read off the main thread
// fills and announces.
TEST_F(ProviderKeysTest, AKeyStoredEarlierShowsOnceTheBackgroundReadLands)
{
    // setKey returns an error or nothing, so false means it was stored. The write goes past the
    // model, whose cache therefore knows nothing about it.
    ASSERT_FALSE(keychainStore->setKey("sk-earlier", "xai"));
    // The spy is attached before the first question, so the signal that announces the finished
    // read is counted.
    QSignalSpy changed(keys.get(), &ProviderKeysViewModel::changed);
    EXPECT_FALSE(keys->isSaved("xai")) << "not read yet";
    EXPECT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_TRUE(keys->isSaved("xai"));
    EXPECT_EQ(keys->state("xai").kind(), Kind::KeySaved);
    EXPECT_TRUE(keys->canTest("xai"));
}

TEST_F(ProviderKeysTest, TestingTypedTextLeavesItUnsavedAndAStoredKeyWinsOverIt)
{
    keys->setDraft("openai", " sk-typed\n");
    keys->test("openai");
    EXPECT_TRUE(waitUntil([&] { return keys->state("openai").kind() == Kind::Online; }));
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made.back().apiKey, "sk-typed");
    EXPECT_EQ(factory.made.back().baseURL, std::nullopt) << "the registry default applies";
    EXPECT_EQ(storedKey("openai"), std::nullopt);
    EXPECT_EQ(keys->draft("openai"), " sk-typed\n");

    // Stored past the model again, after a test that found no key. The next test must look in the
    // store and prefer "sk-stored" to the typed "sk-other", not rely on the earlier absence.
    ASSERT_FALSE(keychainStore->setKey("sk-stored", "openai"));
    keys->setDraft("openai", "sk-other");
    keys->test("openai");
    // Counting the built providers tells this run from the first, whose Online result may still be
    // showing.
    EXPECT_TRUE(waitUntil([&] { return factory.made.size() == 2; }));
    EXPECT_EQ(factory.made.back().apiKey, "sk-stored");
}

TEST_F(ProviderKeysTest, ATestWithoutKeyOrTextAsksForAKey)
{
    QSignalSpy changed(keys.get(), &ProviderKeysViewModel::changed);
    keys->test("google");
    // The card starts out as SetupRequired and ends there too, so the state cannot show that the
    // test has answered. The signal can.
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(keys->state("google").kind(), Kind::SetupRequired);
    EXPECT_TRUE(factory.made.empty());
}

TEST_F(ProviderKeysTest, TheCloudOllamaTestUsesItsStoredEndpointOrTheDefault)
{
    keys->setDraft("ollama-cloud", "key");
    keys->test("ollama-cloud");
    EXPECT_TRUE(waitUntil([&] { return factory.made.size() == 1; }));
    EXPECT_EQ(factory.made.back().baseURL, "https://ollama.com");
    // The first test has to end before the second starts, so that the second provider is known to
    // come from the second call.
    EXPECT_TRUE(waitUntil([&] { return !keys->isBusy("ollama-cloud"); }));
    // The model was built before this change. The new value reaches the next provider because the
    // endpoint is read from the preferences for each test.
    preferences.setOllamaCloudBaseURL("");
    keys->test("ollama-cloud");
    EXPECT_TRUE(waitUntil([&] { return factory.made.size() == 2; }));
    EXPECT_EQ(factory.made.back().baseURL, "") << "an empty text is passed on";
}

// One row of the table: what the scripted provider answers, whether the factory declines to build
// one, and what the card must then show.
struct OutcomeCase
{
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char *name;
    TestSupport::ProviderScript script;
    bool refused;
    QString pill;
    TWStatus status;
    std::optional<QString> detail;
};

// Adds the parameter to the existing fixture, so the cases run with the same model, factory and
// keyring as the plain tests.
class ProviderTestOutcome
    : public ProviderKeysTest
    , public testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(ProviderTestOutcome, ShowsOnTheCard)
{
    factory.script = GetParam().script;
    factory.refuses = GetParam().refused;
    keys->setDraft("openrouter", "sk-typed");
    std::optional<Kind> during;
    // Connected after setDraft, so a signal from the typing is not recorded. Only the first kind
    // seen is kept; later signals must not overwrite it with the final state.
    QObject::connect(keys.get(), &ProviderKeysViewModel::changed, keys.get(), [&] {
        if (!during)
            during = keys->state("openrouter").kind();
    });
    keys->test("openrouter");
    // The count shows that the run got as far as asking for a provider, and isBusy that its answer
    // is in. The refused case waits for the same count, so the factory records a request it
    // declines as well.
    EXPECT_TRUE(waitUntil([&] { return factory.made.size() == 1 && !keys->isBusy("openrouter"); }));
    const ProviderConnectionState state = keys->state("openrouter");
    EXPECT_EQ(state.pillLabel(), GetParam().pill);
    EXPECT_EQ(state.pillStatus(), GetParam().status);
    EXPECT_EQ(state.detail(), GetParam().detail);
    // An empty optional is unequal to Checking, so this also fails when no signal came at all.
    EXPECT_EQ(during, Kind::Checking);
}

// The probe decides between Connected and Unavailable, and the listing only fills in the count. In
// "ListingFails" the probe succeeded with version 2 and there is no count, so the card stays
// Connected and reads 0 models.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ProviderTestOutcome,
    testing::Values(OutcomeCase {"TwelveModels",
                                 {ProbeResult::ok("0.5"), 12},
                                 false,
                                 "Connected",
                                 TWStatus::Success,
                                 QString::fromUtf8("Version 0.5 \u00B7 12 models available")},
                    OutcomeCase {"OneModel",
                                 {ProbeResult::ok("2"), 1},
                                 false,
                                 "Connected",
                                 TWStatus::Success,
                                 QString::fromUtf8("Version 2 \u00B7 1 model available")},
                    OutcomeCase {"ListingFails",
                                 {ProbeResult::ok("2"), std::nullopt},
                                 false,
                                 "Connected",
                                 TWStatus::Success,
                                 QString::fromUtf8("Version 2 \u00B7 0 models available")},
                    OutcomeCase {"ProviderRefuses",
                                 {ProbeResult::failed("Invalid API key."), 0},
                                 false,
                                 "Unavailable",
                                 TWStatus::Warning,
                                 "Invalid API key."},
                    OutcomeCase {
                        "Unreachable",
                        {ProbeResult::offline(), 0},
                        false,
                        "Unavailable",
                        TWStatus::Warning,
                        "Couldn't reach the provider. Check the key and your connection, then test "
                        "again."},
                    OutcomeCase {"CannotBeBuilt",
                                 {},
                                 true,
                                 "Unavailable",
                                 TWStatus::Warning,
                                 "This provider can't run with the current settings."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProviderConnectionStateTest, TheQuietStatesHaveTheirPills)
{
    EXPECT_EQ(ProviderConnectionState::idle().pillLabel(), "Ready to test");
    EXPECT_EQ(ProviderConnectionState::idle().detail(), std::nullopt);
    EXPECT_EQ(ProviderConnectionState::checking().pillLabel(), "Checking");
    EXPECT_EQ(ProviderConnectionState::checking().pillStatus(), TWStatus::Info);
    EXPECT_EQ(ProviderConnectionState::setupRequired().pillStatus(), TWStatus::Neutral);
    EXPECT_EQ(ProviderConnectionState::setupRequired().detailSymbol(), "info.circle");
    EXPECT_EQ(ProviderConnectionState::online("1", 3).detailSymbol(), "checkmark.circle.fill");
    // Equality takes in the model count: the same version with 3 and with 4 models makes two
    // different states.
    EXPECT_NE(ProviderConnectionState::online("1", 3), ProviderConnectionState::online("1", 4));
}

} // namespace provider_keys_view_model_test
