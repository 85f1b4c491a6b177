/*
 * Runs the same expectations against both ProviderKeyStoring implementations, then checks what
 * only the keyring-backed one can show: which stores see each other's keys, how bad bytes read,
 * and how far removeAll reaches. The stores of a test are built on the fixture's one Keyring, so
 * they differ in service and not in storage. setKey and removeKey return an empty value on
 * success, which is why EXPECT_FALSE on them means that the call worked. TearDown clears through a
 * store with group "G", since a store with a group empties both services.
 */
#include "api/credentials/provider_key_store.h"
#include "keyring_test_support.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace provider_key_store_test {

namespace {

// The keyring store and the in-memory store behave the same.
struct StoreCase
{
    const char *name;
    // Chooses which store SetUp builds; the test body does not know which one it has.
    bool keyring;
};

class ProviderKeyStoreTest : public testing::TestWithParam<StoreCase>
{
protected:
    void SetUp() override
    {
        // With no access group and the development service, the items land where the group "G"
        // store in TearDown also clears.
        if (GetParam().keyring)
            store = std::make_unique<KeychainProviderKeyStore>(
                std::nullopt, KeychainProviderKeyStore::developmentService, keyring);
        else
            store = std::make_unique<InMemoryProviderKeyStore>();
    }
    void TearDown() override
    {
        KeychainProviderKeyStore::forAccessGroup(QString("G"), keyring).removeAll();
    }

    Keyring keyring = privateTestKeyring();
    std::unique_ptr<ProviderKeyStoring> store;
};

TEST_P(ProviderKeyStoreTest, KeysAreStoredTrimmedAndBlankKeysRemove)
{
    EXPECT_FALSE(store->hasKey("openai"));
    // Removing a key that was not stored is no error.
    EXPECT_FALSE(store->removeKey("openai"));
    // Trimming leaves nothing of this key, so the call becomes a removal, which succeeds although
    // nothing is stored.
    EXPECT_FALSE(store->setKey("   \n", "openai"));
    EXPECT_FALSE(store->hasKey("openai"));

    EXPECT_FALSE(store->setKey("  sk-one\n", "openai"));
    EXPECT_EQ(store->key("openai"), QString("sk-one"));
    EXPECT_TRUE(store->hasKey("openai"));
    EXPECT_EQ(store->key("anthropic"), std::nullopt);

    EXPECT_FALSE(store->setKey("sk-two", "openai"));
    EXPECT_EQ(store->key("openai"), QString("sk-two"));

    // This time there is a key to lose: the blank replaces "sk-two" with no key at all, not with
    // an empty one.
    EXPECT_FALSE(store->setKey("\t", "openai"));
    EXPECT_EQ(store->key("openai"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Stores, ProviderKeyStoreTest,
                         testing::Values(StoreCase {"Keyring", true},
                                         StoreCase {"InMemory", false}),
                         [](const testing::TestParamInfo<StoreCase> &info) {
                             return std::string(info.param.name);
                         });

class KeychainProviderKeyStoreTest : public testing::Test
{
protected:
    void TearDown() override
    {
        KeychainProviderKeyStore::forAccessGroup(QString("G"), keyring).removeAll();
    }

    Keyring keyring = privateTestKeyring();
};

TEST_F(KeychainProviderKeyStoreTest, StoresOfTheSameScopeShareKeysAndTheLabelNamesTheProvider)
{
    auto first = KeychainProviderKeyStore::forAccessGroup(QString("G"), keyring);
    auto second = KeychainProviderKeyStore::forAccessGroup(QString("G"), keyring);
    // Without a group this store uses another service, so it misses a key stored under the same
    // account name in the same keyring.
    auto development = KeychainProviderKeyStore::forAccessGroup(std::nullopt, keyring);
    ASSERT_FALSE(first.setKey("sk-shared", "openai"));

    EXPECT_EQ(second.key("openai"), QString("sk-shared"));
    EXPECT_FALSE(development.hasKey("openai"));
    EXPECT_EQ(keyringItemLabel(keyring, KeychainProviderKeyStore::sharedService, "openai"),
              "Tallowin provider key (openai)");
}

TEST_F(KeychainProviderKeyStoreTest, AKeyThatIsNotUtf8ReadsAsAbsent)
{
    // Written straight to the keyring because setKey takes text, not raw bytes. 0xC3 opens a
    // two-byte UTF-8 sequence and 0x28 cannot continue it, so the data does not decode.
    ASSERT_EQ(keyring.add(KeychainProviderKeyStore::developmentService, "bad", "t",
                          QByteArray("\xc3\x28", 2)),
              KeyringStatus::success);
    auto store = KeychainProviderKeyStore::forAccessGroup(std::nullopt, keyring);
    EXPECT_EQ(store.key("bad"), std::nullopt);
    EXPECT_FALSE(store.hasKey("bad"));
}

TEST_F(KeychainProviderKeyStoreTest, RemoveAllClearsBothServicesOnlyWithAGroup)
{
    auto shared = KeychainProviderKeyStore::forAccessGroup(QString("G"), keyring);
    auto development = KeychainProviderKeyStore::forAccessGroup(std::nullopt, keyring);
    ASSERT_FALSE(shared.setKey("a", "openai"));
    ASSERT_FALSE(development.setKey("b", "mistral"));

    // A store without a group clears its own service and leaves the shared one.
    development.removeAll();
    EXPECT_FALSE(development.hasKey("mistral"));
    EXPECT_TRUE(shared.hasKey("openai"));

    // Put back so that the next removal has an item to clear in each service.
    ASSERT_FALSE(development.setKey("b", "mistral"));
    // Only the group matters for removing everything.
    KeychainProviderKeyStore(QString("G"), QString(), keyring).removeAll();
    EXPECT_FALSE(development.hasKey("mistral"));
    EXPECT_FALSE(shared.hasKey("openai"));
}

} // namespace

} // namespace provider_key_store_test
