/*
 * Checks the free functions that hold the rules of the sources service: whose credential a tool
 * uses, which tool a server record belongs to, when the helper has a version, what a failure says
 * and which address a probe calls. Each rule is tested on its own, with its input passed as
 * arguments. helperVersion looks at files, so its test builds them in a temporary folder and
 * changes them step by step. Where there is no answer, the result is an empty optional, a missing
 * map entry or an empty QUrl.
 */
#include "installers/sources/sources_service_rules.h"
#include "memory/workspace_source_activity.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One time fills both fields, so a record is earlier or later by either of them.
WorkspaceSourceActivityDTO record(const QString &provider, const QString &lastWriteAt)
{
    WorkspaceSourceActivityDTO dto;
    dto.provider = provider;
    dto.status = "active";
    dto.lastWriteAt = lastWriteAt;
    dto.updatedAt = lastWriteAt;
    return dto;
}

// Replaces the content of an existing file but keeps its permissions, so passing false does not
// take the execute bit away again. A failed ASSERT leaves only this function; the calling test
// goes on.
void writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

} // namespace

TEST(SourcesServiceRulesTest, TheDesktopAppSharesClaudeCodesCredential)
{
    EXPECT_EQ(credentialClient(ClientID::ClaudeDesktop), ClientID::Claude);
    // The key is the id text of the tool that owns the credential, so the desktop app and Claude
    // Code end up with the same one.
    EXPECT_EQ(credentialClientKey(ClientID::ClaudeDesktop), "claude");
    EXPECT_EQ(credentialClientKey(ClientID::Claude), "claude");
    EXPECT_EQ(credentialClientKey(ClientID::Cursor), "cursor");
    EXPECT_EQ(credentialClient(ClientID::Codex), ClientID::Codex);
}

TEST(SourcesServiceRulesTest, GroupsActivityByToolLowerCasedWithTheLaterRecordWinning)
{
    const std::map<ClientID, WorkspaceSourceActivityDTO> grouped = groupSourceActivity({
        record("Claude-Code", "2025-03-01T10:00:00.000Z"),
        record("cursor-mcp", "2025-03-01T11:00:00.000Z"),
        record("CURSOR", "2025-03-01T12:00:00.000Z"),
        record("claude-desktop", "2025-03-01T13:00:00.000Z"),
        record("windsurf", "2025-03-01T14:00:00.000Z"),
        record("codex-mcp", "2025-03-01T15:00:00.000Z"),
    });
    // Six records leave three tools. The two Cursor records collapse into the one from 12:00,
    // which is later both in the list and by its time, while claude-desktop and windsurf are
    // dropped. The provider text is kept as it was sent, since lower case serves only the
    // matching.
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped.at(ClientID::Claude).provider, "Claude-Code");
    EXPECT_EQ(grouped.at(ClientID::Cursor).provider, "CURSOR");
    EXPECT_EQ(grouped.at(ClientID::Codex).provider, "codex-mcp");
    EXPECT_FALSE(grouped.contains(ClientID::ClaudeDesktop));

    const QString providers[]
        = {"claude-mcp", "claude", "claude-code", "cursor-mcp", "cursor", "codex-mcp", "codex"};
    const ClientID tools[]
        = {ClientID::Claude, ClientID::Claude, ClientID::Claude, ClientID::Cursor,
           ClientID::Cursor, ClientID::Codex,  ClientID::Codex};
    for (int i = 0; i < 7; ++i) {
        const auto one = groupSourceActivity({record(providers[i], "2025-03-01T10:00:00Z")});
        // Ends the test before begin() is read on an empty map.
        ASSERT_EQ(one.size(), 1u) << providers[i].toStdString();
        EXPECT_EQ(one.begin()->first, tools[i]) << providers[i].toStdString();
    }
}

TEST(SourcesServiceRulesTest, HelperVersionComesFromTheInfoFileBesideAnExecutableHelper)
{
    QTemporaryDir folder;
    const QString helper = folder.filePath("tallowin-mcp-helper");
    const QString info = folder.filePath("tallowin-info.json");
    EXPECT_EQ(helperVersion(helper), std::nullopt); // no helper
    EXPECT_EQ(helperVersion({}), std::nullopt);

    writeFile(helper, "#!/bin/sh\n", false);
    // The info file is in place before the helper may run, so the empty result below comes from
    // the missing execute bit alone.
    writeFile(info, R"({"CFBundleShortVersionString": "1.4.2"})", false);
    EXPECT_EQ(helperVersion(helper), std::nullopt); // not executable

    writeFile(helper, "#!/bin/sh\n", true);
    EXPECT_EQ(helperVersion(helper), "1.4.2");

    // CFBundleVersion does not stand in for the missing short version.
    writeFile(info, R"({"CFBundleVersion": "88"})", false);
    EXPECT_EQ(helperVersion(helper), std::nullopt); // no version in it

    writeFile(info, "not json", false);
    EXPECT_EQ(helperVersion(helper), std::nullopt);

    QFile::remove(info);
    EXPECT_EQ(helperVersion(helper), std::nullopt); // no info file
    EXPECT_EQ(helperVersion(folder.path()), std::nullopt); // a folder is no helper
}

TEST(SourcesServiceRulesTest, ProvisioningTextsNeverShowTheRequestId)
{
    struct Case
    {
        APIError error;
        QString text;
    };
    // The forbidden cases turn on the exact code: "forbidden" gets the text about the role, while
    // "Forbidden" and "insufficient_role" are quoted in a general one. A server failure shows its
    // message and then its code in brackets; its third argument, like the ids r1 to r5, stays out
    // of the text.
    const Case cases[] = {
        {APIError::unauthorized("r1"),
         "Sign in again, then choose Connect in Settings \u2192 Connections."},
        {APIError::forbidden("forbidden", "r2"),
         "Your workspace role cannot provision MCP credentials. You need member access or "
         "higher."},
        {APIError::forbidden("insufficient_role", "r3"),
         "Server rejected the request (insufficient_role)."},
        {APIError::forbidden("Forbidden", "r3"), "Server rejected the request (Forbidden)."},
        {APIError::notFound("r4"), "Workspace not found or you no longer have access."},
        {APIError::rateLimited("r5"),
         "Too many setup attempts. Wait a minute and try Connect again."},
        {APIError::server("credential_revoke_failed", "Could not retire legacy credential.",
                          "migration"),
         "Could not retire legacy credential. (credential_revoke_failed)"},
        {APIError::offline(), "You're offline. Reconnect to the internet and try Connect again."},
        {APIError::decoding(), "Unexpected server response while provisioning MCP credentials."},
        {APIError::cancelled(), "Provisioning was cancelled."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(provisioningErrorText(c.error), c.text);
        // The general function must agree with the provisioning one for each of these errors.
        EXPECT_EQ(sourcesErrorMessage(c.error), c.text);
    }
}

TEST(SourcesServiceRulesTest, EveryOtherFailureReadsItsOwnText)
{
    const BrokerError locked(BrokerError::Kind::KeychainLocked);
    // The expected texts come from the errors themselves, so rewording a message does not break
    // this test. What it checks is which text is chosen.
    EXPECT_EQ(sourcesErrorMessage(locked), locked.recoveryText());
    const InstallerError notDetected = InstallerError::io("client not detected");
    EXPECT_EQ(sourcesErrorMessage(notDetected), notDetected.description());
    // sourcesError turns a narrower variant into the type sourcesErrorMessage takes. The error
    // inside must read the same whether it was passed bare or wrapped.
    EXPECT_EQ(sourcesErrorMessage(sourcesError(InstallerFailure(notDetected))),
              notDetected.description());
    const HelperDeployError missing(HelperDeployError::Kind::MissingBundledHelper);
    EXPECT_EQ(sourcesErrorMessage(
                  sourcesError(std::variant<HelperDeployError, FileSystemError>(missing))),
              missing.description());
    EXPECT_EQ(sourcesErrorMessage(sourcesError(std::variant<APIError, BrokerError>(locked))),
              locked.recoveryText());
    const FileSystemError denied {"copy", "/x", "Permission denied"};
    EXPECT_EQ(sourcesErrorMessage(denied), denied.description());
}

TEST(SourcesServiceRulesTest, ProbesTheCredentialsAddressWithHttpsAddedWhenItHasNoScheme)
{
    struct Case
    {
        QString apiUrl;
        QUrl expected;
    };
    const Case cases[] = {
        {"api.tallowin.com", QUrl("https://api.tallowin.com")},
        {"https://api.tallowin.com/", QUrl("https://api.tallowin.com/")},
        {"http://127.0.0.1:8787", QUrl("http://127.0.0.1:8787")},
        {"httpx://api.tallowin.com", QUrl()},
        {"", QUrl()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(probeBaseURL(c.apiUrl), c.expected) << c.apiUrl.toStdString();
}
