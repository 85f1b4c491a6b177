// The selected workspace's sources rows over the in-memory service, whose credential answers are
// the program's own credential presence: the last keyring read, which may land after a row was
// built.
#include "app/sources_models.h"
#include "credential_reads.h"
#include "foundation/user_defaults.h"
#include "installers/sources/sources_view_model.h"
#include "sources_service_double.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::runTask;
using TestSupport::waitUntil;

struct CredentialReadCase
{
    const char *name;
    // What the read before the rows were built found in ws-1.
    QSet<ClientID> before;
    // The workspace read again, and what that read finds.
    QString readAgain;
    QSet<ClientID> after;
    // Whether Claude's row reads connected once that read landed.
    bool connectedAfter;
};

class SourcesModelsCredentialRead : public testing::TestWithParam<CredentialReadCase>
{
protected:
    void SetUp() override
    {
        service.statuses[ClientID::Claude] = ClientInstallStatus::configured();
        service.installPaths[ClientID::Claude] = QStringLiteral("/home/p/.claude");
        service.verifications[ClientID::Claude] = SourceVerification::verified(now);
        service.credentialsAsRead = [this](ClientID client) {
            return keyring.presence.has(QStringLiteral("ws-1"), client);
        };
    }
    bool claudeConnected() const
    {
        for (const SourcesViewing::Row &row : models.rows())
            if (row.client == ClientID::Claude)
                return row.connected;
        ADD_FAILURE() << "no row for Claude";
        return false;
    }
    qsizetype refreshes() const
    {
        return service.calls.filter(QStringLiteral("sourceActivity")).size();
    }

    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath(QStringLiteral("defaults.conf"))};
    SourcesServiceDouble service;
    CredentialReads keyring;
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    SourcesModels models {service, defaults, [this] { return now; }, keyring.presence};
};

// A tool checked before the keyring read of its credential landed reads connected once the read
// finds the credential, and no longer once a read finds it gone; a read of another workspace
// leaves the rows as they were.
TEST_P(SourcesModelsCredentialRead, TheRowsFollowWhatTheLastReadOfTheirWorkspaceFound)
{
    const CredentialReadCase &c = GetParam();
    ASSERT_TRUE(keyring.land(QStringLiteral("ws-1"), c.before));
    models.replace(QStringLiteral("ws-1"));
    ASSERT_TRUE(runTask(models.current().refresh()));
    ASSERT_TRUE(runTask(models.current().verify(ClientID::Claude)));
    ASSERT_EQ(claudeConnected(), !c.before.isEmpty());
    const qsizetype before = refreshes();

    ASSERT_TRUE(keyring.land(c.readAgain, c.after));
    EXPECT_TRUE(waitUntil([&] { return claudeConnected() == c.connectedAfter; }));
    EXPECT_EQ(refreshes() - before, c.readAgain == QStringLiteral("ws-1") ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourcesModelsCredentialRead,
    testing::Values(
        CredentialReadCase {
            "StoredAfterTheCheck", {}, QStringLiteral("ws-1"), {ClientID::Claude}, true},
        CredentialReadCase {
            "GoneAfterTheCheck", {ClientID::Claude}, QStringLiteral("ws-1"), {}, false},
        CredentialReadCase {
            "AnotherWorkspaceRead", {}, QStringLiteral("ws-2"), {ClientID::Claude}, false}),
    [](const testing::TestParamInfo<CredentialReadCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
