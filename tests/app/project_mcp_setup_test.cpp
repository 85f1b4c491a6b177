// The project MCP setup of an agent's working folder: the three tools' project files, and the
// Cursor enable command once per run.
#include "agents/adapters/cli_invoke.h"
#include "app/project_mcp_setup.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"

#include "manual_clock.h"
#include "mcp_server_entry.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace project_mcp_setup_test {

// The desktop app shares ClientID::Claude with Claude Code's project file, which is why a test
// below also checks that no desktop configuration appears.
const QList<ClientID> allTools {ClientID::Claude, ClientID::Cursor, ClientID::Codex};

// Runs the real setup, installer engine and helper deployment on folders in the test home. The
// hook for Cursor just counts, so these tests start no process. The setup is built from the engine
// and the deployment and is declared after both, so it is destroyed first.
class ProjectSetup : public testing::Test
{
protected:
    ProjectSetup()
    {
        HelperLocations locations;
        locations.programFolder = TestSupport::testHome() + "/program";
        locations.supportFolder = TestSupport::testHome() + "/support";
        deployment = std::make_unique<HelperDeployment>(locations, std::nullopt);
        // The engine asks this callback for the current workspace; it answers "ws_1", the same id
        // that the tests pass to configure().
        engine = std::make_unique<OnboardingLiveInstallerEngine>(
            OnboardingLiveInstallerEngine::makeDefault(
                *deployment, [] { return std::optional<QString>("ws_1"); },
                &QDateTime::currentDateTimeUtc));
        setup = std::make_unique<ProjectMCPSetup>(*engine, *deployment, [this] { ++enables; });
    }

    // Creates the agent's folder if needed and returns its path. A repeated call for the same
    // agent changes nothing, so a test can use it again to look at the folder.
    QString folder(const QString &agent) const
    {
        const QString path = workspacesFolderPath() + "/ws_1/" + agent;
        QDir().mkpath(path);
        return path;
    }

    std::unique_ptr<HelperDeployment> deployment;
    std::unique_ptr<OnboardingLiveInstallerEngine> engine;
    std::unique_ptr<ProjectMCPSetup> setup;
    int enables = 0;
};

TEST_F(ProjectSetup, WritesEachToolsProjectServerForTheAgentAndEnablesCursorOnce)
{
    // The first setup passes an agent, a scope and a scope file, and all three must reach the
    // environment of the server entry in each tool's file.
    const QString rex = folder("rex");
    TestSupport::runTask(setup->configure("ws_1", rex, allTools, QString("rex"), QString("wp_1"),
                                          rex + "/scope.json"));
    // Two of the files are JSON and one is TOML; the reader gives the same kind of entry for all,
    // so one set of checks covers the three.
    for (const char *file : {"/.mcp.json", "/.cursor/mcp.json", "/.codex/config.toml"}) {
        const std::optional<TestSupport::McpServerEntry> entry
            = TestSupport::readMcpServerEntry(rex + file);
        ASSERT_TRUE(entry) << file;
        EXPECT_EQ(entry->command, deployment->currentHelperURL()) << file;
        EXPECT_EQ(entry->env.value("TALLOWIN_AGENT_ID"), "rex") << file;
        EXPECT_EQ(entry->env.value("TALLOWIN_SCOPE_ID"), "wp_1") << file;
        EXPECT_EQ(entry->env.value("TALLOWIN_SCOPE_FILE"), rex + "/scope.json") << file;
    }
    EXPECT_FALSE(QFile::exists(TestSupport::testHome() + "/.config/Claude"))
        << "the desktop app has no project configuration";
    EXPECT_EQ(enables, 1);

    // A second agent without a scope still gets its project file, but the count stays at 1: the
    // once-per-run rule belongs to the setup object, not to a folder.
    const QString ada = folder("ada");
    TestSupport::runTask(setup->configure("ws_1", ada, allTools, QString("ada"), {}, {}));
    EXPECT_TRUE(TestSupport::readMcpServerEntry(ada + "/.mcp.json"));
    EXPECT_EQ(enables, 1) << "the Cursor command runs once per run";
}

// Codex alone is given: nothing of Claude Code's or Cursor's is written, in the folder or in the
// home folder, and the Cursor command does not run.
TEST_F(ProjectSetup, WritesOnlyTheToolsItIsGiven)
{
    const QString rex = folder("rex");
    TestSupport::runTask(setup->configure("ws_1", rex, {ClientID::Codex}, QString("rex"), {}, {}));
    EXPECT_TRUE(TestSupport::readMcpServerEntry(rex + "/.codex/config.toml"));
    for (const QString &path :
         {rex + "/.mcp.json", rex + "/.cursor", TestSupport::testHome() + "/.claude.json",
          TestSupport::testHome() + "/.claude", TestSupport::testHome() + "/.cursor"})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(enables, 0);
    // A setup without Cursor does not use up the single enable command, which stays available to a
    // later one that includes it.
    EXPECT_FALSE(setup->cursorMCPApprovalDone());

    // With no tools at all the folder exists, because folder() creates it, and stays empty.
    TestSupport::runTask(setup->configure("ws_1", folder("ada"), {}, QString("ada"), {}, {}));
    EXPECT_TRUE(QDir(folder("ada")).isEmpty());
}

// An empty workspace id stops the setup before its first file, even with all tools given, and
// leaves the Cursor command for a later setup.
TEST_F(ProjectSetup, WithoutAWorkspaceWritesNothing)
{
    const QString rex = folder("rex");
    TestSupport::runTask(setup->configure("", rex, allTools, QString("rex"), {}, {}));
    EXPECT_TRUE(QDir(rex).isEmpty());
    EXPECT_EQ(enables, 0);
    EXPECT_FALSE(setup->cursorMCPApprovalDone());
}

// A fake "cursor-agent" on the login shell's PATH that records each call, and hangs while the
// test home holds "hang".
class CursorEnable : public ProjectSetup
{
protected:
    // The base class does its work in its constructor, so the engine and deployment already exist
    // when this runs.
    void SetUp() override
    {
        // Bash, started as a login shell, reads ".profile" from the home folder, which is where
        // the PATH below is set.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        const QString bin = TestSupport::testHome() + "/bin";
        QDir().mkpath(bin);
        // "$*" joins the arguments into one line for each call. The line is written before the
        // script hangs, so a test can tell that the command has started. With exec the sleep takes
        // the place of the script's process, and ending that process leaves no child behind.
        write(bin + "/cursor-agent",
              "#!/bin/sh\necho \"$*\" >> \"$HOME/cursor-calls\"\n"
              "if [ -e \"$HOME/hang\" ]; then exec sleep 60; fi\n");
        // A file created through QFile is not executable by default, and the shell would pass over
        // it in its search.
        QFile::setPermissions(bin + "/cursor-agent",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Placed at the front of PATH, so the fake is found ahead of a real cursor-agent on the
        // machine.
        write(TestSupport::testHome() + "/.profile", "PATH=\"$HOME/bin:$PATH\"\n");
    }

    // Leaving the function destroys the file object, which closes it and writes out what is
    // buffered, so the content is on disk for the shell.
    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A file that is not there yet means no call so far, not an error, so tests can poll this
    // until the command has run.
    static QStringList calls()
    {
        QFile file(TestSupport::testHome() + "/cursor-calls");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The invoker takes its clock from here and has to be declared after it. Deadlines therefore
    // pass when a test advances the clock, not in real time.
    TestSupport::ManualClock clock;
    CLIInvoke invoke {clock};
};

TEST_F(CursorEnable, TwoSetupsInARunCallTheLoginShellsCursorAgentOnce)
{
    // Uses the real command in place of the counting hook. The returned task is dropped, so
    // configure() does not wait for the command, and the test has to wait for the recorded call
    // itself.
    ProjectMCPSetup withCursor(*engine, *deployment,
                               [this] { ProjectMCPSetup::enableCursorMCPServer(invoke); });
    TestSupport::runTask(
        withCursor.configure("ws_1", folder("rex"), allTools, QString("rex"), {}, {}));
    TestSupport::runTask(
        withCursor.configure("ws_1", folder("ada"), allTools, QString("ada"), {}, {}));
    ASSERT_TRUE(TestSupport::waitUntil([] { return !calls().isEmpty(); }));
    // A second call would come a little later, and its absence can be seen only by giving it time
    // to arrive.
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(calls(), QStringList {"mcp enable tallowin"});
}

// A project setup that ends after the program began to quit calls the hook with its invoker gone.
TEST_F(CursorEnable, TheProgramsHookRunsNothingOnceItsInvokerIsGone)
{
    auto gone = std::make_unique<CLIInvoke>(clock);
    // The hook is made while the invoker exists and is called after it is gone; it has to notice
    // that by itself instead of using a dangling reference.
    const ProjectMCPSetup::EnableCursor enable = ProjectMCPSetup::cursorEnabler(*gone);
    gone.reset();
    enable();
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(calls().isEmpty());

    // The counterpart with a living invoker shows that the hook and the fake command do work, so
    // the empty list above is not the result of a broken setup.
    const ProjectMCPSetup::EnableCursor live = ProjectMCPSetup::cursorEnabler(invoke);
    live();
    EXPECT_TRUE(TestSupport::waitUntil([] { return !calls().isEmpty(); }));
}

TEST_F(CursorEnable, OneThatHangsIsEndedAtItsDeadline)
{
    // Has to exist before the command starts, since the script looks for it once, right after
    // recording its call.
    write(TestSupport::testHome() + "/hang", "");
    bool ended = false;
    // The coroutine reaches its captured variables through the lambda object, so the lambda is
    // kept in a variable that outlives the run.
    auto run = [&]() -> QCoro::Task<> {
        co_await ProjectMCPSetup::enableCursorMCPServer(invoke);
        ended = true;
    };
    auto running = run();
    ASSERT_TRUE(TestSupport::waitUntil([] { return !calls().isEmpty(); }));
    // The clock may be advanced only once the deadline's sleep is registered. A sleep begun after
    // the advance would count from the new time and not end.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(ProjectMCPSetup::cursorEnableDeadline);
    // After the deadline the command either ends at once or is given a further wait, the kill
    // grace, before it is ended by force. Both ways are allowed, so the clock moves again only if
    // the run has not ended.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() > 0 || ended; }));
    if (!ended)
        clock.advance(CLIInvoke::killGrace);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ended; }));
}

} // namespace project_mcp_setup_test
