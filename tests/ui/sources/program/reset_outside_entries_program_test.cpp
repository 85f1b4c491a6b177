// A factory reset takes back what the program wrote outside its data folder, in the running
// program against the stand-in: two coding tools connected (Claude Code and Codex, over files of
// the person's own), an agent launched in its folder, keep-hosting on, caches and scratch made;
// after the reset with the tools' setup removed, no row of the program's own list that a reset
// takes back has a file left (`outsideEntries()`), the person's own parts of the tools' files
// stay, and the log names each row it left and why.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "app/reset/live_factory_reset.h"
#include "app/reset/outside_entries.h"
#include "app/reset/relaunch.h"
#include "app/sources_models.h"
#include "coordination/coordination_services.h"
#include "fake_cli_folder.h"
#include "foundation/private_folder.h"
#include "hosting/hosting_services.h"
#include "installers/sources/sources_view_model.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "program_test.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reset_outside_entries_program_test {

using namespace std::chrono_literals;
using TestSupport::testHome;
using TestSupport::waitUntil;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString home(const QString &relative)
{
    return testHome() + QLatin1Char('/') + relative;
}

const QByteArray ownCodexConfig = "[profiles.mine]\nmodel = \"o4-mini\"\n";

} // namespace

class ResetOutsideEntries : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // The project root is the home folder, as for a person who set none; each tool's own
        // files are there before the program writes into them.
        TestSupport::unsetTestEnv("TALLOWIN_PROJECT_ROOT");
        // A runtime folder of the program's own: the suite's is shared by the tests running
        // beside this one, whose scratch folders there are not this program's to take back.
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner));
        TestSupport::setTestEnv("XDG_RUNTIME_DIR", runtime.path());
        ASSERT_NO_FATAL_FAILURE(writeFile(home(".codex/config.toml"), ownCodexConfig));
        ASSERT_NO_FATAL_FAILURE(writeFile(home(".claude/settings.json"), "{}\n"));
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true, .awaitWorkspace = true}));
        ASSERT_TRUE(
            waitUntil([&] { return sources().workspaceId() == ws; }, TestSupport::programBound));
        ASSERT_TRUE(
            waitUntil([&] { return context().deliveryService(); }, TestSupport::programBound));
    }

    void TearDown() override
    {
        setRelaunchInProgress(false);
        if (app) {
            TerminalRegistry &panes = context().terminals().registry;
            panes.terminateAll(QStringLiteral("test over"));
            waitUntil([&] { return panes.liveAgentIDs().isEmpty(); });
        }
        ProgramTest::TearDown();
    }

    AppContext &context() { return app->context(); }
    SourcesViewModel &sources() { return context().sourcesModels().current(); }

    void connect(ClientID client)
    {
        ASSERT_TRUE(TestSupport::runTask(sources().connect(client), 60s));
        ASSERT_TRUE(waitUntil([&] { return sources().pendingApproval().has_value(); }, 60s))
            << clientIDText(client).toStdString();
        const std::optional<std::optional<SourcesError>> approved
            = TestSupport::runTask(sources().approvePending(false), 60s);
        ASSERT_TRUE(approved && !*approved) << clientIDText(client).toStdString();
    }

    OutsidePlaces places()
    {
        return OutsidePlaces::standard(context().hosting().loginItem.entryPath());
    }

    TestSupport::FakeCliFolder cli {{QStringLiteral("claude"), QStringLiteral("codex")}};
    QTemporaryDir runtime;
};

TEST_F(ResetOutsideEntries, AResetThatRemovesTheToolsSetupLeavesNoneOfTheProgramsFilesOutside)
{
    ASSERT_NO_FATAL_FAILURE(connect(ClientID::Claude));
    ASSERT_NO_FATAL_FAILURE(connect(ClientID::Codex));
    // An agent in its folder: the tools' approvals of that folder.
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = QStringLiteral("claude");
    request.startHidden = true;
    ASSERT_TRUE(app->agentWindows().openWindow(request));
    ASSERT_TRUE(waitUntil(
        [&] {
            TerminalRuntime *pane = context().terminals().registry.runtime("claude");
            return pane && pane->session() && pane->session()->isRunning();
        },
        TestSupport::programBound));
    // Keep hosting on; what the program caches and its scratch.
    context().hosting().loginItem.setEnabled(true);
    ASSERT_NO_FATAL_FAILURE(writeFile(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/JournalPreviews/p.png",
        "png"));
    ASSERT_TRUE(freshPrivateFolder(QStringLiteral("scratch")));

    // Before: every row the reset takes back has something here.
    const OutsidePlaces here = places();
    for (const OutsideRow &row : outsideEntries()) {
        if (row.reset != OutsideReset::Leaves && row.entry != OutsideEntry::Keyring
            && row.entry != OutsideEntry::Settings)
            EXPECT_FALSE(row.present(here).isEmpty()) << row.name.toStdString();
    }

    TestSupport::LogLines lines("[reset]");
    FactoryResetRelaunch relaunch {&app->delegate().quitSequence()};
    FactoryResetRunner runner(
        FactoryResetDependencies::live(context().sourcesModels(), &context().signIn().workspace,
                                       context(), &context().signIn().session, std::move(relaunch)),
        context().coordination().telemetry);
    ASSERT_TRUE(TestSupport::runTask(runner.run({false, true}), 60s));
    EXPECT_TRUE(runner.warnings().isEmpty()) << runner.warnings().join('\n').toStdString();

    for (const OutsideRow &row : outsideEntries()) {
        if (row.reset != OutsideReset::Leaves)
            EXPECT_TRUE(row.present(here).isEmpty())
                << row.name.toStdString() << ": " << row.present(here).join(", ").toStdString();
    }
    EXPECT_EQ(context().hosting().loginItem.status(), LoginItemStatus::NotRegistered);
    EXPECT_TRUE(readFile(home(".codex/config.toml")).contains(ownCodexConfig))
        << "the person's own profile stays";
    EXPECT_TRUE(QFileInfo::exists(home(".claude/settings.json")));
    for (const OutsideRow &row : outsideEntries()) {
        if (row.reset == OutsideReset::Leaves)
            EXPECT_TRUE(lines.lines().contains("[reset] left " + row.name + ": " + row.why))
                << row.name.toStdString();
    }
}

} // namespace reset_outside_entries_program_test
