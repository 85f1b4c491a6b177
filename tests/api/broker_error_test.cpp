/*
 * Checks the stable code and the advice text of credential errors, and how keyring statuses turn
 * into such errors. A single table of errors feeds two parameterised tests: one compares the exact
 * texts, the other makes sure that no keyring status slips into them. A separate test covers the
 * mapping from status to error and what counts as equal.
 */
#include "api/credentials/broker_error.h"
#include "api/credentials/keyring.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace broker_error_test {

namespace {

using Kind = BrokerError::Kind;

struct TextCase
{
    const char *name;
    BrokerError error;
    // Shared by all the unavailable cases, whatever their status, so the code alone does not tell
    // which advice is shown.
    const char *code;
    const char *recovery;
};

class BrokerErrorTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(BrokerErrorTextTest, CodeAndRecovery)
{
    // The expected texts hold arrows and curly quotes, so they are read as UTF-8 before the
    // comparison.
    EXPECT_EQ(GetParam().error.code(), QString::fromUtf8(GetParam().code));
    EXPECT_EQ(GetParam().error.recoveryText(), QString::fromUtf8(GetParam().recovery));
    // The description has no wording of its own; a change to the advice changes both.
    EXPECT_EQ(GetParam().error.description(), GetParam().error.recoveryText());
}

// For an unavailable keyring the status picks the advice: notAvailable, noDefaultCollection and
// -67671 have texts of their own, while -25299 and -34018 fall back to the general one. A keyring
// name, when given, replaces "Your keyring" in the general and the locked text, as in the "Login"
// and "Work keys" cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokerErrorTextTest,
    testing::Values(
        TextCase {"CredentialMissing", BrokerError(Kind::CredentialMissing), "credential_missing",
                  "Reconnect this workspace in Settings \u2192 Connections."},
        TextCase {"KeychainLocked", BrokerError(Kind::KeychainLocked), "keychain_locked",
                  "Your keyring is locked. Unlock it (for example in Passwords and Keys), then try "
                  "again."},
        TextCase {
            "KeychainLockedByName", BrokerError(Kind::KeychainLocked, 0, "Login"),
            "keychain_locked",
            "The \u201CLogin\u201D keyring is locked. Unlock it (for example in Passwords and "
            "Keys), then try again."},
        TextCase {"CredentialRevoked", BrokerError(Kind::CredentialRevoked), "credential_revoked",
                  "Credential was revoked. Reconnect in Tallowin."},
        TextCase {"InvalidConfiguration", BrokerError(Kind::InvalidConfiguration),
                  "invalid_configuration",
                  "Tallowin MCP connection is misconfigured. Repair it in Settings \u2192 "
                  "Connections."},
        TextCase {"WorkspaceMismatch", BrokerError(Kind::WorkspaceMismatch), "workspace_mismatch",
                  "This connection points at a different workspace. Repair it in Settings "
                  "\u2192 Connections."},
        TextCase {"HelperUntrusted", BrokerError(Kind::HelperUntrusted), "helper_untrusted",
                  "Tallowin helper failed verification. Reinstall Tallowin."},
        TextCase {"HelperMissingRuntime", BrokerError(Kind::HelperMissingRuntime),
                  "helper_missing_runtime", "Repair the Tallowin installation."},
        TextCase {"AgentCredentialMissing", BrokerError(Kind::AgentCredentialMissing),
                  "agent_credential_missing",
                  "This agent has no key of its own. Wake it again from the participants row to "
                  "mint one."},
        TextCase {"UnavailableGeneric", BrokerError::keychainUnavailable(-25299),
                  "keychain_unavailable",
                  "Your keyring couldn't keep the key. Unlock it (for example in Passwords and "
                  "Keys), then try again."},
        TextCase {"UnavailableByName",
                  BrokerError::keychainUnavailable(KeyringStatus::internalError, "Work keys"),
                  "keychain_unavailable",
                  "The \u201CWork keys\u201D keyring couldn't keep the key. Unlock it (for example "
                  "in Passwords and Keys), then try again."},
        TextCase {"NoSecretService", BrokerError::keychainUnavailable(KeyringStatus::notAvailable),
                  "keychain_unavailable",
                  "No keyring answered on this computer. Start your desktop's keyring (for "
                  "example GNOME Keyring) and unlock it, then try again."},
        TextCase {"NoDefaultCollection",
                  BrokerError::keychainUnavailable(KeyringStatus::noDefaultCollection),
                  "keychain_unavailable",
                  "There is no default keyring to keep the key in. Create one (for example in "
                  "Passwords and Keys), then try again."},
        TextCase {"UndecodableItem", BrokerError::keychainUnavailable(-67671),
                  "keychain_unavailable",
                  "The key kept in the keyring can't be read. Reconnect this workspace in "
                  "Settings \u2192 Connections."},
        // A status the Secret Service never gives has no text of its own.
        TextCase {"UnavailableOtherStatus", BrokerError::keychainUnavailable(-34018),
                  "keychain_unavailable",
                  "Your keyring couldn't keep the key. Unlock it (for example in Passwords and "
                  "Keys), then try again."}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// The text tells what to do; the status stays out of it, for the log.
TEST_P(BrokerErrorTextTest, NeverShowsAKeyringStatus)
{
    const BrokerError &error = GetParam().error;
    // Zero is what errors made without a status hold, so there is no number to look for. For the
    // others the number is searched with its sign, such as -25299.
    if (error.status() != 0)
        EXPECT_FALSE(error.recoveryText().contains(QString::number(error.status())))
            << error.recoveryText().toStdString();
    // Runs for every case, with or without a status, so no advice text may use the word "code",
    // not even inside a longer word.
    EXPECT_FALSE(error.recoveryText().contains(QStringLiteral("code")));
}

TEST(BrokerErrorTest, KeyringStatusesMapToCases)
{
    // The expected error holds status 0: for a locked keyring the kind says enough, and the status
    // that led to it is not kept.
    EXPECT_EQ(BrokerError::fromKeyringStatus(KeyringStatus::locked, QStringLiteral("Login")),
              BrokerError(Kind::KeychainLocked, 0, QStringLiteral("Login")));
    // A label is passed in but dropped, because the keyring did answer and only the item is
    // missing. The advice is then to reconnect, where a keyring's name would not help.
    EXPECT_EQ(BrokerError::fromKeyringStatus(KeyringStatus::itemNotFound, QStringLiteral("Login"))
                  .keyringLabel(),
              std::nullopt)
        << "only a locked or unavailable keyring is named";
    EXPECT_EQ(BrokerError::fromKeyringStatus(KeyringStatus::locked),
              BrokerError(Kind::KeychainLocked));
    EXPECT_EQ(BrokerError::fromKeyringStatus(KeyringStatus::itemNotFound),
              BrokerError(Kind::CredentialMissing));
    // Goes through the same factory as a direct call, so the status is kept and can pick the
    // advice about starting a keyring.
    EXPECT_EQ(BrokerError::fromKeyringStatus(KeyringStatus::notAvailable),
              BrokerError::keychainUnavailable(KeyringStatus::notAvailable));
    // The status is part of equality. Without that, the comparison above would also pass for an
    // error that holds another status.
    EXPECT_NE(BrokerError::keychainUnavailable(-1), BrokerError::keychainUnavailable(-2));
}

} // namespace

} // namespace broker_error_test
