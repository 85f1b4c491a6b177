/*
 * Checks how workspace credentials are named, which keyring scopes they live in and how they are
 * found again. The first groups are plain tables: account strings and agent scope, the scopes that
 * follow from a team ID, and the text shown when an agent can't be launched. The last group stores
 * and loads real items through two kinds of broker over one test keyring, one that searches the
 * shared scope and then the development scope, and one that knows the development scope only.
 * Writes go to the store's own service, and the teardown removes the items of both scopes.
 */
#include "api/credentials/credential_broker.h"
#include "keyring_test_support.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace credential_broker_test {

namespace {

using Kind = BrokerError::Kind;

// --- account and agent scope ---

struct AccountCase
{
    const char *name;
    const char *workspace;
    const char *client;
    std::optional<QString> agent;
    const char *account;
    bool agentScope;
};

class CredentialAccountTest : public testing::TestWithParam<AccountCase>
{
};

// The account string and the agent scope are checked side by side because they follow different
// rules: an agent can be part of the account without having a scope of its own.
TEST_P(CredentialAccountTest, AccountAndScope)
{
    const AccountCase &c = GetParam();
    EXPECT_EQ(CredentialBroker::account(c.workspace, c.client, c.agent),
              QString::fromUtf8(c.account));
    EXPECT_EQ(CredentialBroker::usesAgentScope(c.agent, c.client), c.agentScope);
}

// An account is "workspace:client", with ":agent:name" added when the agent isn't empty. Client
// and agent are lower-cased, the workspace keeps its case and nothing is trimmed. The scope check
// is stricter: a blank agent, or one that equals the client apart from case and outer blanks, has
// no agent scope. So " claude " under "Claude" gives the account "ws:claude:agent: claude " but
// false for the scope.
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialAccountTest,
    testing::Values(
        AccountCase {"WorkspaceKey", "ws_1", "codex", std::nullopt, "ws_1:codex", false},
        AccountCase {"AgentKeyLowerCased", "WS", "Claude", QString("Reviewer"),
                     "WS:claude:agent:reviewer", true},
        AccountCase {"EmptyAgent", "WS", "Claude", QString(""), "WS:claude", false},
        AccountCase {"AgentNamedLikeClient", "ws", "Claude", QString(" claude "),
                     "ws:claude:agent: claude ", false},
        AccountCase {"BlankAgent", "ws", "codex", QString("   "), "ws:codex:agent:   ", false},
        AccountCase {"AgentWithUnderscore", "ws", "Codex", QString("Agent_7"),
                     "ws:codex:agent:agent_7", true},
        AccountCase {"NothingTrimmed", " ws ", " Cursor", std::nullopt, " ws : cursor", false}),
    [](const testing::TestParamInfo<AccountCase> &info) { return std::string(info.param.name); });

// --- scopes ---

struct GroupCase
{
    const char *name;
    std::optional<QString> teamID;
    std::optional<QString> group;
};

class SharedAccessGroupTest : public testing::TestWithParam<GroupCase>
{
};

TEST_P(SharedAccessGroupTest, GroupAndScopes)
{
    const auto group = KeychainStore::sharedAccessGroup(GetParam().teamID);
    EXPECT_EQ(group, GetParam().group);
    const auto store = KeychainStore::forAccessGroup(group);
    const auto scopes = KeychainStore::scopes(group);
    // With a group the store writes to the first service and searches the development one after
    // it. The development scope carries no group in either branch.
    if (group) {
        EXPECT_EQ(store.serviceId, "com.tallowin.credential.v1");
        EXPECT_EQ(scopes,
                  (QList<KeychainStore::Scope> {{"com.tallowin.credential.v1", group},
                                                {"com.tallowin.credential.v1.dev", std::nullopt}}));
    } else {
        EXPECT_EQ(store.serviceId, "com.tallowin.credential.v1.dev");
        EXPECT_EQ(scopes,
                  (QList<KeychainStore::Scope> {{"com.tallowin.credential.v1.dev", std::nullopt}}));
    }
}

// An empty team ID counts as none, and so does a build variable that was never expanded; otherwise
// "$(TEAM_ID)" would end up as the prefix of a group. A real ID such as "AB12CD" is put in front
// of the fixed suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedAccessGroupTest,
    testing::Values(GroupCase {"Absent", std::nullopt, std::nullopt},
                    GroupCase {"Empty", QString(""), std::nullopt},
                    GroupCase {"UnexpandedVariable", QString("$(TEAM_ID)"), std::nullopt},
                    GroupCase {"Team", QString("AB12CD"), QString("AB12CD.com.tallowin.shared")}),
    [](const testing::TestParamInfo<GroupCase> &info) { return std::string(info.param.name); });

TEST(KeychainStoreTest, BaseQueryUsesTheScopeElseTheStoresOwn)
{
    const KeychainStore store = KeychainStore::forAccessGroup(QString("T.com.tallowin.shared"));
    EXPECT_EQ(store.baseQuery("a"),
              (KeychainStore::Query {"com.tallowin.credential.v1", "a", "T.com.tallowin.shared"}));
    // A given scope replaces both the service and the group. Its missing group stays missing and
    // does not fall back to the store's.
    EXPECT_EQ(
        store.baseQuery("a", KeychainStore::Scope {"com.tallowin.credential.v1.dev", std::nullopt}),
        (KeychainStore::Query {"com.tallowin.credential.v1.dev", "a", std::nullopt}));
}

// --- launch refusal ---

struct RefusalCase
{
    const char *name;
    const char *agent;
    const char *detail;
    const char *text;
};

class LaunchRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(LaunchRefusalTest, Text)
{
    EXPECT_EQ(agentKeyLaunchRefusal(QString::fromUtf8(GetParam().agent),
                                    QString::fromUtf8(GetParam().detail)),
              QString::fromUtf8(GetParam().text));
}

// Both parts are trimmed before use. A blank name turns into "this agent", and an empty detail
// adds nothing, not even a space at the end, while " Reviewer\n" and its detail come out as one
// clean line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchRefusalTest,
    testing::Values(
        RefusalCase {
            "BlankNameNoDetail", "   ", "",
            "\u26D4 Couldn't start this agent \u2014 Dizuri couldn't give it a workspace key of "
            "its own, so it would come up unable to reply."},
        RefusalCase {
            "NameAndDetailTrimmed", " Reviewer\n", "  Unlock your computer. \n",
            "\u26D4 Couldn't start Reviewer \u2014 Dizuri couldn't give it a workspace key of "
            "its own, so it would come up unable to reply. Unlock your computer."}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// --- the keyring ---

WorkspaceCredential makeCredential(const QString &workspace, const QString &key)
{
    WorkspaceCredential credential;
    credential.apiKey = key;
    credential.apiUrl = QStringLiteral("https://api.example");
    credential.workspaceId = workspace;
    credential.client = QStringLiteral("claude");
    // A fixed time in whole seconds and UTC, so comparing a loaded record with the stored one
    // doesn't hang on how finely the record keeps time.
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    return credential;
}

class CredentialBrokerKeyringTest : public testing::Test
{
protected:
    // The group names the scopes to clear, the shared and the development one, so items stored
    // through either broker are removed.
    void TearDown() override { CredentialBroker(KeychainStore {}, keyring).removeAll(group); }

    // Every call builds a new broker over the same keyring, so what one broker stores another can
    // load.
    CredentialBroker sharedBroker() const
    {
        return CredentialBroker(KeychainStore::forAccessGroup(group), keyring);
    }
    CredentialBroker developmentBroker() const
    {
        return CredentialBroker(KeychainStore::forAccessGroup({}), keyring);
    }

    Keyring keyring = privateTestKeyring();
    const std::optional<QString> group = QStringLiteral("TEAM.com.tallowin.shared");
};

TEST_F(CredentialBrokerKeyringTest, LoadSearchesTheSharedScopeFirstThenTheDevelopmentScope)
{
    // "ws_both" goes into both scopes under different keys, so the key that comes back tells which
    // scope answered. The other two accounts exist in one scope each.
    ASSERT_FALSE(
        developmentBroker().store(makeCredential("ws_dev", "dev-key"), QString("ws_dev:claude")));
    ASSERT_FALSE(
        developmentBroker().store(makeCredential("ws_both", "dev-key"), QString("ws_both:claude")));
    ASSERT_FALSE(
        sharedBroker().store(makeCredential("ws_both", "shared-key"), QString("ws_both:claude")));
    ASSERT_FALSE(sharedBroker().store(makeCredential("ws_shared", "shared-key"),
                                      QString("ws_shared:claude")));

    struct Expectation
    {
        CredentialBroker broker;
        const char *account;
        std::optional<QString> key;
    };
    // The shared broker falls back to the development scope and prefers its own when both hold the
    // account. The development broker never looks the other way: "ws_shared" is missing for it
    // although it is stored.
    const Expectation expectations[] = {
        {sharedBroker(), "ws_dev:claude", QString("dev-key")},
        {sharedBroker(), "ws_both:claude", QString("shared-key")},
        {sharedBroker(), "ws_none:claude", std::nullopt},
        {developmentBroker(), "ws_both:claude", QString("dev-key")},
        {developmentBroker(), "ws_shared:claude", std::nullopt},
    };
    for (const Expectation &e : expectations) {
        const CredentialLoad loaded = e.broker.load(e.account);
        if (e.key) {
            ASSERT_TRUE(std::holds_alternative<WorkspaceCredential>(loaded)) << e.account;
            EXPECT_EQ(std::get<WorkspaceCredential>(loaded).apiKey, *e.key) << e.account;
        } else {
            ASSERT_TRUE(std::holds_alternative<BrokerError>(loaded)) << e.account;
            // An account found in no scope is reported as this one error, not as an empty
            // credential.
            EXPECT_EQ(std::get<BrokerError>(loaded), BrokerError(Kind::CredentialMissing))
                << e.account;
        }
    }
}

TEST_F(CredentialBrokerKeyringTest, StoringTwiceUpdatesTheItemInPlaceUnderItsFirstLabel)
{
    const CredentialBroker broker = sharedBroker();
    const WorkspaceCredential first = makeCredential("ws_long_identifier", "first");
    // Without an account argument the item is filed under the workspace ID alone, as the lookup
    // below shows. The label holds the first eight characters of that ID, here "ws_long_".
    ASSERT_FALSE(broker.store(first));
    EXPECT_EQ(keyringItemLabel(keyring, "com.tallowin.credential.v1", "ws_long_identifier"),
              "Tallowin workspace credential (ws_long_)");

    WorkspaceCredential second = makeCredential("ws_long_identifier", "second");
    // Differs from the first record in a field besides the key, so the comparison below shows that
    // the whole record was replaced.
    second.keyId = QStringLiteral("key_2");
    // Names the account the first call chose by itself, so this store meets an existing item.
    ASSERT_FALSE(broker.store(second, QString("ws_long_identifier")));
    const CredentialLoad loaded = broker.load("ws_long_identifier");
    ASSERT_TRUE(std::holds_alternative<WorkspaceCredential>(loaded));
    EXPECT_EQ(std::get<WorkspaceCredential>(loaded), second);
    EXPECT_EQ(keyringItemLabel(keyring, "com.tallowin.credential.v1", "ws_long_identifier"),
              "Tallowin workspace credential (ws_long_)");
    // The development service has no such item: storing writes to one scope, although loading
    // searches two.
    EXPECT_EQ(keyringItemLabel(keyring, "com.tallowin.credential.v1.dev", "ws_long_identifier"),
              "");

    // A workspace ID shorter than eight characters appears whole in the label.
    ASSERT_FALSE(broker.store(makeCredential("ws", "short"), QString("ws:codex")));
    EXPECT_EQ(keyringItemLabel(keyring, "com.tallowin.credential.v1", "ws:codex"),
              "Tallowin workspace credential (ws)");
}

TEST_F(CredentialBrokerKeyringTest, AnUndecodableRecordEndsTheSearchAndStays)
{
    // Valid JSON, but with the key alone it is not a full credential. It is added straight to the
    // keyring because the broker only writes complete records.
    ASSERT_EQ(keyring.add("com.tallowin.credential.v1", "ws:claude", "t", "{\"apiKey\":\"k\"}"),
              KeyringStatus::success);
    // A good record under the same account in the next scope. A search that went on past the
    // broken one would return it and hide the damage.
    ASSERT_FALSE(developmentBroker().store(makeCredential("ws", "dev-key"), QString("ws:claude")));

    EXPECT_TRUE(std::holds_alternative<CredentialDecodeError>(sharedBroker().load("ws:claude")));
    // Loading neither deletes nor rewrites the record it couldn't decode.
    EXPECT_EQ(keyring.find("com.tallowin.credential.v1", "ws:claude").data,
              QByteArray("{\"apiKey\":\"k\"}"));
}

TEST_F(CredentialBrokerKeyringTest, AgentAndWorkspaceAccountsAreApartAndRemovedOneByOne)
{
    const CredentialBroker broker = sharedBroker();
    const QString workspaceAccount = CredentialBroker::account("ws", "codex");
    const QString agentAccount = CredentialBroker::account("ws", "codex", QString("Reviewer"));
    ASSERT_FALSE(broker.store(makeCredential("ws", "workspace-key"), workspaceAccount));
    ASSERT_FALSE(broker.store(makeCredential("ws", "agent-key"), agentAccount));

    EXPECT_EQ(std::get<WorkspaceCredential>(broker.load(workspaceAccount)).apiKey, "workspace-key");
    EXPECT_EQ(std::get<WorkspaceCredential>(broker.load(agentAccount)).apiKey, "agent-key");

    // Client and agent are spelled in another case than when stored. Removal lower-cases them too,
    // so it still reaches "ws:codex:agent:reviewer".
    EXPECT_FALSE(broker.removeAgentCredential("ws", "Codex", QString("REVIEWER")));
    // Removing an item that is already gone is not an error.
    EXPECT_FALSE(broker.removeAgentCredential("ws", "codex", QString("reviewer")));
    EXPECT_EQ(std::get<BrokerError>(broker.load(agentAccount)),
              BrokerError(Kind::CredentialMissing));
    EXPECT_EQ(std::get<WorkspaceCredential>(broker.load(workspaceAccount)).apiKey, "workspace-key");
}

TEST_F(CredentialBrokerKeyringTest, RemoveAllClearsTheScopesOfTheGroup)
{
    ASSERT_FALSE(sharedBroker().store(makeCredential("ws_a", "a"), QString("ws_a:claude")));
    ASSERT_FALSE(sharedBroker().store(makeCredential("ws_b", "b"), QString("ws_b:codex:agent:x")));
    ASSERT_FALSE(developmentBroker().store(makeCredential("ws_c", "c"), QString("ws_c:cursor")));

    // Without a group only the development scope is cleared, so "ws_c" goes and "ws_a" stays. Both
    // are looked up through the shared broker because it searches both scopes.
    developmentBroker().removeAll(std::nullopt);
    EXPECT_TRUE(std::holds_alternative<BrokerError>(sharedBroker().load("ws_c:cursor")));
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(sharedBroker().load("ws_a:claude")));

    // Put back so that the next call has something to clear in each scope.
    ASSERT_FALSE(developmentBroker().store(makeCredential("ws_c", "c"), QString("ws_c:cursor")));
    sharedBroker().removeAll(group);
    // No account was named in the removal: workspace and agent items of both scopes are gone
    // together.
    for (const char *account : {"ws_a:claude", "ws_b:codex:agent:x", "ws_c:cursor"})
        EXPECT_EQ(std::get<BrokerError>(sharedBroker().load(account)),
                  BrokerError(Kind::CredentialMissing))
            << account;
}

} // namespace

} // namespace credential_broker_test
