// The gate probe with the built helper, a stand-in runtime and a credential in the real Secret
// Service; and its reading of the helper's answer.
#include "api/credentials/credential_broker.h"
#include "installer_test_support.h"
#include "installers/agent_gate_probe.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_gate_probe_test {

using namespace std::chrono_literals;
using Outcome = AgentGateProbe::Outcome;

namespace {

const QString group = QStringLiteral("TEAM.com.tallowin.shared");

class GateProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        workspace = QStringLiteral("ws_") + QUuid::createUuid().toString(QUuid::Id128);
        helper = InstallerTests::placeHelperWithRuntime(TestSupport::testHome()
                                                        + QStringLiteral("/helper"));
    }
    void TearDown() override
    {
        Keyring().remove(KeychainStore::sharedService,
                         CredentialBroker::account(workspace, QStringLiteral("claude")));
    }

    void storeCredential() const
    {
        WorkspaceCredential credential;
        credential.apiKey = QStringLiteral("gate-key");
        credential.apiUrl = QStringLiteral("https://api.example/v1");
        credential.workspaceId = workspace;
        credential.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
        ASSERT_FALSE(
            CredentialBroker(KeychainStore::forAccessGroup(group))
                .store(credential, CredentialBroker::account(workspace, QStringLiteral("claude"))));
    }

    // The environment the application gives its panes, plus the stand-in's instructions.
    QMap<QString, QString> environment(QMap<QString, QString> standIn) const
    {
        standIn.insert(QStringLiteral("TALLOWIN_KEYCHAIN_GROUP"), group);
        standIn.insert(QStringLiteral("STAND_IN_RECORD"),
                       TestSupport::testHome() + QStringLiteral("/record"));
        return standIn;
    }

    QString workspace;
    QString helper;
};

} // namespace

TEST_F(GateProbeTest, OkWhenTheHookAnswersWithADecision)
{
    storeCredential();
    const auto outcome = TestSupport::runTask(AgentGateProbe::run(
        helper, workspace, QStringLiteral("claude"),
        environment({{QStringLiteral("STAND_IN_REPLY"),
                      QStringLiteral(R"({"hookSpecificOutput":{"permissionDecision":"allow"}})")},
                     {QStringLiteral("STAND_IN_EXIT_STATUS"), QStringLiteral("2")}})));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, Outcome::passed());
    const QByteArray record
        = InstallerTests::readBytes(TestSupport::testHome() + QStringLiteral("/record"));
    EXPECT_TRUE(record.contains("arg=permission-hook\n"));
    EXPECT_TRUE(record.contains("env=TALLOWIN_GATE_PROBE=1\n"));
    EXPECT_TRUE(record.contains("env=TALLOWIN_API_KEY=gate-key\n"));
}

TEST_F(GateProbeTest, NamesTheHelpersCodeWithoutACredential)
{
    EXPECT_EQ(AgentGateProbe::probe(helper, workspace, QStringLiteral("claude"), environment({})),
              Outcome::failed(QStringLiteral("credential_missing")));
}

TEST_F(GateProbeTest, AHangingRuntimeIsStoppedAtTheLimitLeavingNothingBehind)
{
    storeCredential();
    const QString pidFile = TestSupport::testHome() + QStringLiteral("/runtime.pid");
    const Outcome outcome = AgentGateProbe::probe(
        helper, workspace, QStringLiteral("claude"),
        environment({{QStringLiteral("STAND_IN_HANG"), QStringLiteral("ignore-term")},
                     {QStringLiteral("STAND_IN_PID_FILE"), pidFile}}),
        // Long enough for the helper to start its runtime on a loaded machine.
        {1500ms, 100ms});
    // The limit in whole seconds, as the reason gives it.
    EXPECT_EQ(outcome, Outcome::failed(QStringLiteral("timed out after 1s")));
    const int pid = InstallerTests::readBytes(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        EXPECT_EQ(line.mid(line.lastIndexOf(')') + 2, 1), "Z") << "the runtime still runs";
    }
}

TEST_F(GateProbeTest, AHelperThatCannotStart)
{
    const Outcome outcome = AgentGateProbe::probe(TestSupport::testHome() + QStringLiteral("/none"),
                                                  workspace, QStringLiteral("claude"), {});
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.reason.startsWith(QStringLiteral("could not launch helper: ")));
}

struct ReasonCase
{
    const char *name;
    QString output;
    QString errorOutput;
    int status;
    std::optional<QString> reason;
};

class GateFailureReason : public testing::TestWithParam<ReasonCase>
{
};

TEST_P(GateFailureReason, ReadsTheAnswer)
{
    const ReasonCase &c = GetParam();
    EXPECT_EQ(AgentGateProbe::failureReason(c.output, c.errorOutput, c.status), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateFailureReason,
    testing::Values(
        ReasonCase {"PermissionDecisionWhateverTheStatus",
                    QStringLiteral("{\"permissionDecision\":\"ask\"}"),
                    {},
                    9,
                    std::nullopt},
        ReasonCase {
            "PermissionWord", QStringLiteral("{\"permission\":\"allow\"}"), {}, 1, std::nullopt},
        ReasonCase {"ExitZero", QStringLiteral("nothing"), QStringLiteral("warn"), 0, std::nullopt},
        ReasonCase {
            "DecisionWithFailure", QStringLiteral("{\"decision\":\"block\"}"), {}, 2, std::nullopt},
        ReasonCase {
            "HelperCode",
            {},
            QStringLiteral("{\"status\":\"error\",\"code\":\"agent_credential_missing\"}\n"),
            1,
            QStringLiteral("agent_credential_missing")},
        ReasonCase {"EmptyErrorOutput", {}, {}, 2, QStringLiteral("exit 2")},
        ReasonCase {"LongText",
                    {},
                    QStringLiteral("  ") + QString(500, QLatin1Char('x')) + QStringLiteral("\n"),
                    1,
                    QString(200, QLatin1Char('x'))},
        ReasonCase {"CodeMustBeText",
                    {},
                    QStringLiteral("{\"code\":5}"),
                    1,
                    QStringLiteral("{\"code\":5}")}),
    [](const testing::TestParamInfo<ReasonCase> &info) { return info.param.name; });

TEST(GateProbeSetTest, EachWorkspaceOnceUnlessForced)
{
    AgentGateProbe probe;
    EXPECT_TRUE(probe.shouldProbe(QStringLiteral(" ws_1\n"), false));
    EXPECT_FALSE(probe.shouldProbe(QStringLiteral("ws_1"), false));
    EXPECT_TRUE(probe.shouldProbe(QStringLiteral("ws_1"), true));
    EXPECT_FALSE(probe.shouldProbe(QStringLiteral("  "), false));
    EXPECT_TRUE(probe.shouldProbe(QStringLiteral("ws_2"), false));
}

} // namespace agent_gate_probe_test
