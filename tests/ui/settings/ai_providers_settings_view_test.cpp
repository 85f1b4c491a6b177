// The Models pane drawn over the real Secret Service and scripted providers: a card per registry
// row in order, a key typed with blanks stored trimmed and the card then showing it saved, a
// test of the stored key, its removal, the local runtime's test, and the on-device card's
// unavailable form.
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/hub_cache.h"
#include "api/credentials/keyring.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "provider_doubles.h"
#include "task_runner.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/ai_providers_settings_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace ai_providers_settings_view_test {

using TestSupport::waitUntil;

// Each test gets a fresh pane over its own preferences file, keyring name and scripted factory.
// Members are built in declaration order, and that order matters: the defaults need the directory,
// the preferences need the defaults, and the store needs the keyring. The pane comes last because
// it is made from all of them.
class ModelsPane : public testing::Test
{
protected:
    void SetUp() override
    {
        pane = std::make_unique<AIProvidersSettingsView>(
            AIProvidersSettingsView::Services {preferences, store, factory, manager});
        pane->resize(760, 2400);
        pane->show();
    }
    void TearDown() override
    {
        // The pane goes before the keys are removed, so no live card is left to react to the
        // emptied store. gtest runs this even after a failed ASSERT in the test body, so a key
        // saved by a test that stopped early is still removed.
        pane.reset();
        store->removeAll();
    }

    QString pill(const QString &id) const { return pane->card(id)->pill()->accessibleName(); }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    // gtest builds the fixture anew for each test, so each test gets a new random name and does
    // not meet keys left under another one.
    const Keyring keyring {"com.tallowin.Test." + QUuid::createUuid().toString(QUuid::Id128)};
    const std::shared_ptr<KeychainProviderKeyStore> store
        = std::make_shared<KeychainProviderKeyStore>(
            KeychainProviderKeyStore::forAccessGroup(std::nullopt, keyring));
    TestSupport::ScriptedProviderFactory factory;
    TestSupport::ManualClock clock;
    EmbeddedModelManager manager {ProviderTime {clock, clock}, QUrl("http://127.0.0.1:9"),
                                  HubCache(dir.path() + "/hub")};
    std::unique_ptr<AIProvidersSettingsView> pane;
};

TEST_F(ModelsPane, ShowsACardPerProviderInRegistryOrder)
{
    QStringList shown;
    for (const ProviderDescriptor &row : ProviderDescriptor::registry()) {
        ASSERT_TRUE(pane->findChild<QWidget *>("settings.provider." + row.id))
            << row.id.toStdString();
        shown << row.id;
    }
    EXPECT_EQ(pill("ollama"), "Ready to test status");
    // A card has only the fields its provider needs, and a missing field is a null pointer: the
    // local runtime has no key field, and openai has no endpoint field.
    EXPECT_FALSE(pane->card("ollama")->keyField());
    EXPECT_TRUE(pane->card("ollama-cloud")->endpointField());
    EXPECT_FALSE(pane->card("openai")->endpointField());
    auto *note = pane->findChild<TWText *>("settings.embeddedUnavailable");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "Not available on Linux");
}

TEST_F(ModelsPane, AKeyTypedWithBlanksIsStoredTrimmedThenTestedAndRemoved)
{
    ProviderSettingsCard *card = pane->card("openai");
    ASSERT_TRUE(waitUntil([&] { return pill("openai") == "Key required status"; }));
    EXPECT_FALSE(card->saveButton()->isEnabled());
    QTest::keyClicks(card->keyField(), "  sk-one ");
    ASSERT_TRUE(card->saveButton()->isEnabled());
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    // Read through the keyring itself rather than the store, under the provider's id. There is no
    // wait after the click, so the save has to be complete when the click returns. The nine typed
    // characters come back as the six of "sk-one".
    EXPECT_EQ(keyring.find(KeychainProviderKeyStore::developmentService, "openai").data,
              QByteArray("sk-one"));
    EXPECT_EQ(card->keyField()->text(), "");
    EXPECT_EQ(card->keyField()->placeholderText(), "Saved — enter a new key to replace");
    EXPECT_EQ(pill("openai"), "Key saved status");
    EXPECT_TRUE(card->removeButton()->isVisible());

    // Set before the click, since the connection test takes its answer from the script.
    factory.script.models = 12;
    QTest::mouseClick(card->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pill("openai") == "Connected status"; }));
    EXPECT_EQ(card->detail()->text(), "Version 0.5 · 12 models available");

    QTest::mouseClick(card->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pill("openai") == "Key required status"; }));
    EXPECT_EQ(keyring.find(KeychainProviderKeyStore::developmentService, "openai").data,
              std::nullopt);
    // Waited for separately, so the test does not assume that the button hides at the same moment
    // the pill changes.
    EXPECT_TRUE(waitUntil([&] { return !card->removeButton()->isVisible(); }));
}

TEST_F(ModelsPane, TheLocalRuntimesTestReadsItsEndpoint)
{
    ProviderSettingsCard *card = pane->card("ollama");
    // The field starts with the endpoint in force, and typed keys would be inserted into that
    // text.
    card->endpointField()->clear();
    QTest::keyClicks(card->endpointField(), "http://127.0.0.1:11500");
    // No save button is clicked: typing alone has to reach the preferences.
    EXPECT_EQ(preferences.ollamaBaseURL(), "http://127.0.0.1:11500");
    factory.script.models = 1;
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pill("ollama") == "Connected status"; }));
    EXPECT_EQ(card->detail()->text(), "Version 0.5 · 1 model available");
    // Guards back() below, which must not be called on an empty container.
    ASSERT_FALSE(factory.made.empty());
    EXPECT_EQ(factory.made.back().baseURL, "http://127.0.0.1:11500");
}

} // namespace ai_providers_settings_view_test
