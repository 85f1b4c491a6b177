// The four installers against a temporary home and project folders: plan, apply, verify and
// remove in a managed folder, an unmanaged one and a sibling of the workspaces folder, the
// edge cases that matter, and round trips of real-looking files.
#include "installer_test_support.h"
#include "installers/agent_texts.h"
#include "installers/claude_desktop_client_installer.h"
#include "installers/cursor_client_installer.h"
#include "installers/installer_engine.h"
#include "mcp_server_entry.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace client_installers_test {

using namespace InstallerTests;
using Status = ClientInstallStatus;

namespace {

// Where the project of a test lies, which decides how much an installer may write. Managed is
// below the workspaces folder, Unmanaged is elsewhere in the home, and WorkspacesSibling is a
// folder whose path begins with the same text without being inside it, so it must be treated like
// Unmanaged.
enum class Folder { Managed, Unmanaged, WorkspacesSibling };

QString folderPath(Folder folder)
{
    switch (folder) {
    case Folder::Managed:
        return workspacesFolderPath() + QStringLiteral("/ws_1/room");
    case Folder::Unmanaged:
        return TestSupport::testHome() + QStringLiteral("/src/app");
    case Folder::WorkspacesSibling:
        // Added without a slash on purpose of the case: ".../workspaces" becomes
        // ".../workspaces-old/ws_1", which a plain text prefix test would take for managed.
        return workspacesFolderPath() + QStringLiteral("-old/ws_1");
    }
    // Reached only by a value outside the enum; each named folder returns above.
    return {};
}

// Carries the whole path of a connection: the setup makes the installers, an installer turns a
// context into a plan, the engine writes the plan's changes, and verify reads the files back.
// Planning alone writes nothing, so several tests plan repeatedly and put files in place between
// the calls. A test may change the setup at any point; the next call of installer() uses the new
// values.
class InstallerTest : public testing::Test
{
protected:
    // The installers get the workspaces folder from the setup. Setting it in the constructor gives
    // it to the parameterized fixtures derived from this one as well.
    InstallerTest() { setup.workspacesFolder = workspacesFolderPath(); }

    // The values follow the order of the context's members. The three empty ones are optional; a
    // test that needs an agent or a scope sets agentId, scopeId or scopeFile on its own copy.
    InstallPlanContext context(Folder folder) const
    {
        return {QUrl::fromLocalFile(folderPath(folder)),
                QStringLiteral("ws_1"),
                builtHelper(),
                std::nullopt,
                std::nullopt,
                std::nullopt};
    }

    ClientInstallerTable installers() const { return clientInstallers(setup); }
    // Builds a new table from the current setup on each call and keeps it in the fixture, because
    // the returned reference points into it. The next call replaces the table and ends that
    // reference, so use the result in the same expression, as the tests do, and never hold it
    // across a second call.
    const ClientInstaller &installer(ClientID client) const
    {
        m_table = installers();
        return *m_table.at(client);
    }

    // The store works on the real file system, so applied changes land under the test home and can
    // be read back with plain file calls. The lambda copies the context because the engine is
    // returned and may outlive the caller's object; it gives the same context for whichever client
    // is asked.
    OnboardingLiveInstallerEngine engine(const InstallPlanContext &planContext) const
    {
        return {ClientDiscovery(),
                TransactionalFileStore(std::make_shared<PosixFileSystem>(),
                                       [] { return QDateTime::currentDateTimeUtc(); }),
                installers(),
                [planContext](ClientID) { return planContext; },
                home,
                {}};
    }

    // Plans and applies; the plan.
    ConfigPlan install(ClientID client, const InstallPlanContext &planContext)
    {
        const auto plan = installer(client).plan(planContext);
        EXPECT_TRUE(plan) << qPrintable(failureDescription(plan.failure()));
        // EXPECT only records the failure and runs on, and ASSERT cannot be used in a function
        // that returns a value. The explicit return keeps the lines below from reading a plan that
        // is not there; the caller gets an empty one.
        if (!plan)
            return {};
        // Success is the empty text, so when the engine fails the test output shows its
        // description instead of a bare false.
        EXPECT_EQ(describe(engine(planContext).applyFileChanges(plan->changes)), QString());
        return *plan;
    }
    // Removal is a plan like any other: remove() only computes the changes, and the same engine
    // writes them. The returned plan lets a test look at what was done.
    ConfigPlan uninstall(ClientID client, const InstallPlanContext &planContext)
    {
        const auto plan = installer(client).remove(planContext);
        EXPECT_TRUE(plan);
        if (!plan)
            return {};
        EXPECT_EQ(describe(engine(planContext).applyFileChanges(plan->changes)), QString());
        return *plan;
    }

    // Keeps the order of the plan. The tests compare whole lists, so a change that moves to
    // another place in the plan fails them too.
    static QStringList summaries(const ConfigPlan &plan)
    {
        QStringList result;
        for (const ConfigChange &change : plan.changes)
            result << change.summary;
        return result;
    }

    QString homeFile(const QString &relative) const { return home + QLatin1Char('/') + relative; }

    QString home = TestSupport::testHome();
    InstallerSetup setup;

private:
    // Owns the installers that installer() hands out by reference; mutable because that method is
    // const.
    mutable ClientInstallerTable m_table;
};

// The MCP entry's arguments as written for the tool in this folder.
QStringList writtenArguments(ClientID client, const QString &project)
{
    // Claude's project file is the starting value, and the other clients replace it or return
    // earlier.
    QString path = project + QStringLiteral("/.mcp.json");
    if (client == ClientID::Cursor)
        path = project + QStringLiteral("/.cursor/mcp.json");
    // The desktop app has one config in the home folder, so the project plays no part in its path.
    if (client == ClientID::ClaudeDesktop)
        path = ClaudeDesktopClientInstaller::configPath();
    if (client == ClientID::Codex) {
        const QString toml
            = QString::fromUtf8(readBytes(project + QStringLiteral("/.codex/config.toml")));
        // Cuts the list out as plain text. The searched text is 8 characters long, so start + 8 is
        // the first character after the bracket. From args = ["--workspace", "ws_1"] come
        // --workspace and ws_1. This holds as long as no argument contains a closing bracket, a
        // quote or a comma with a space.
        const qsizetype start = toml.indexOf(QStringLiteral("args = ["));
        return toml.mid(start + 8, toml.indexOf(QLatin1Char(']'), start) - start - 8)
            .remove(QLatin1Char('"'))
            .split(QStringLiteral(", "));
    }
    QStringList args;
    // Kept in a named variable because the loop below walks into it. In a range-for before C++23 a
    // temporary at the start of such a chain is gone before the first turn.
    const ConfigJSON::Object root = objectAt(path);
    for (const auto &arg : root.at(QStringLiteral("mcpServers"))
                               .object()
                               .at(QStringLiteral("tallowin"))
                               .object()
                               .at(QStringLiteral("args"))
                               .array())
        args << arg.text();
    return args;
}

// One client in one kind of folder. The table pairs the four clients with the three folders,
// twelve cases, and each expects to be back at "not installed" after the removal.
struct LifecycleCase
{
    const char *name;
    ClientID client;
    Folder folder;
    Status afterRemoval;
};

class InstallerLifecycle
    : public InstallerTest
    , public testing::WithParamInterface<LifecycleCase>
{
};

} // namespace

// Takes one client through its whole life in order: install, verify, plan again, remove, verify,
// remove again. Each step relies on the files the step before left, so the order cannot be
// changed.
TEST_P(InstallerLifecycle, PlanApplyVerifyThenRemove)
{
    const LifecycleCase &c = GetParam();
    const InstallPlanContext planContext = context(c.folder);
    const ConfigPlan plan = install(c.client, planContext);
    EXPECT_EQ(plan.client, c.client);
    EXPECT_EQ(installer(c.client).verify(planContext), Status::configured());

    // Only a managed folder gets full access; "workspaces-old" is not one.
    const bool managed = c.folder == Folder::Managed && c.client != ClientID::ClaudeDesktop;
    // The access flag is the last argument. CursorManaged ends in --full-access,
    // CursorInWorkspacesOld in --recall-only, and DesktopManaged in --recall-only too, because the
    // desktop app gets no full access in any folder.
    EXPECT_EQ(writtenArguments(c.client, folderPath(c.folder)).last(),
              managed ? QStringLiteral("--full-access") : QStringLiteral("--recall-only"));
    if (c.client == ClientID::Claude) {
        // Nothing else in this test writes the home's state file, so its existence tells whether
        // the installer touched it. Outside a managed folder it must not even be created.
        EXPECT_EQ(exists(homeFile(QStringLiteral(".claude.json"))), managed);
    }

    // A plan over files just written may still list changes, but none may alter anything. On
    // failure the summaries name the change that keeps coming back.
    const auto again = installer(c.client).plan(planContext);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->hasEffectiveChanges())
        << qPrintable(summaries(*again).join(QStringLiteral("; ")));

    // Each change the Connect sheet lists, either way, names the product as the window does.
    const ConfigPlan removal = uninstall(c.client, planContext);
    for (const QString &summary : summaries(plan) + summaries(removal))
        EXPECT_FALSE(summary.contains(QStringLiteral("Tallowin"))) << qPrintable(summary);
    // Without this an empty removal would pass the loop above with nothing looked at.
    EXPECT_FALSE(removal.changes.empty());
    EXPECT_EQ(installer(c.client).verify(planContext), c.afterRemoval);
    // Removing twice must be harmless: the second plan may list entries but has nothing to write.
    const auto nothingLeft = installer(c.client).remove(planContext);
    ASSERT_TRUE(nothingLeft);
    EXPECT_FALSE(nothingLeft->hasEffectiveChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerLifecycle,
    testing::Values(
        LifecycleCase {"ClaudeManaged", ClientID::Claude, Folder::Managed, Status::notInstalled()},
        LifecycleCase {"ClaudeUnmanaged", ClientID::Claude, Folder::Unmanaged,
                       Status::notInstalled()},
        LifecycleCase {"ClaudeInWorkspacesOld", ClientID::Claude, Folder::WorkspacesSibling,
                       Status::notInstalled()},
        LifecycleCase {"DesktopManaged", ClientID::ClaudeDesktop, Folder::Managed,
                       Status::notInstalled()},
        LifecycleCase {"DesktopUnmanaged", ClientID::ClaudeDesktop, Folder::Unmanaged,
                       Status::notInstalled()},
        LifecycleCase {"DesktopInWorkspacesOld", ClientID::ClaudeDesktop, Folder::WorkspacesSibling,
                       Status::notInstalled()},
        LifecycleCase {"CursorManaged", ClientID::Cursor, Folder::Managed, Status::notInstalled()},
        LifecycleCase {"CursorUnmanaged", ClientID::Cursor, Folder::Unmanaged,
                       Status::notInstalled()},
        LifecycleCase {"CursorInWorkspacesOld", ClientID::Cursor, Folder::WorkspacesSibling,
                       Status::notInstalled()},
        LifecycleCase {"CodexManaged", ClientID::Codex, Folder::Managed, Status::notInstalled()},
        LifecycleCase {"CodexUnmanaged", ClientID::Codex, Folder::Unmanaged,
                       Status::notInstalled()},
        LifecycleCase {"CodexInWorkspacesOld", ClientID::Codex, Folder::WorkspacesSibling,
                       Status::notInstalled()}),
    [](const testing::TestParamInfo<LifecycleCase> &info) { return info.param.name; });

// The variables a run starts with and those that should be kept. The second is a std::map so that
// it compares directly with the function's result.
struct SessionBusCase
{
    const char *name;
    QMap<QString, QString> environment;
    std::map<QString, QString> variables;
};

class SessionBusVariables : public testing::TestWithParam<SessionBusCase>
{
};

TEST_P(SessionBusVariables, KeepsWhatReachesTheBus)
{
    // Starts empty and takes nothing from the test's own process, so a session bus on the machine
    // cannot leak into a case. PATH is added in each case, which gives the function something to
    // drop even when the case itself is empty.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    for (auto it = GetParam().environment.begin(); it != GetParam().environment.end(); ++it)
        environment.insert(it.key(), it.value());
    EXPECT_EQ(sessionBusVariables(environment), GetParam().variables);
}

// DISPLAY is dropped beside the two variables that are kept. An address is enough without a
// runtime folder. A value that is empty or only a space counts as missing, so BlankValuesAreNone
// gives an empty map and not two blank entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBusVariables,
    testing::Values(
        SessionBusCase {"AddressAndRuntimeFolder",
                        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                         {"XDG_RUNTIME_DIR", "/run/user/1000"},
                         {"DISPLAY", ":0"}},
                        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                         {"XDG_RUNTIME_DIR", "/run/user/1000"}}},
        SessionBusCase {"APrivateBusAlone",
                        {{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x,guid=42"}},
                        {{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x,guid=42"}}},
        SessionBusCase {
            "BlankValuesAreNone", {{"DBUS_SESSION_BUS_ADDRESS", " "}, {"XDG_RUNTIME_DIR", ""}}, {}},
        SessionBusCase {"NoSession", {}, {}}),
    [](const testing::TestParamInfo<SessionBusCase> &info) { return info.param.name; });

struct FilteringCase
{
    const char *name;
    ClientID client;
    const char *file; // relative to the project; "~/" for the home folder
    bool carriesTheBus; // the tool starts its servers with a filtered environment
};

class SessionBusInTheEntry
    : public InstallerTest
    , public testing::WithParamInterface<FilteringCase>
{
protected:
    // Reads the entry from disk at each call. A path starting with "~/" loses those two characters
    // and goes below the home; any other is taken below the managed folder, so the test has to
    // install there.
    std::optional<TestSupport::McpServerEntry> written() const
    {
        const QString file = QString::fromLatin1(GetParam().file);
        return TestSupport::readMcpServerEntry(file.startsWith(QLatin1String("~/"))
                                                   ? homeFile(file.mid(2))
                                                   : folderPath(Folder::Managed) + '/' + file);
    }
};

// The entry of a tool that filters its servers' environment carries the session bus as this run
// has it, and the next run's other address is a change the quiet repair then writes; a tool that
// hands its own environment on gets no address that could go stale.
TEST_P(SessionBusInTheEntry, OnlyForToolsThatFilterTheServersEnvironment)
{
    const FilteringCase &tool = GetParam();
    // Set before the install, because the installer is built from the setup at that moment. The
    // addresses are given here and not taken from the environment, which keeps the expected values
    // fixed.
    setup.sessionBus = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                         QStringLiteral("unix:path=/run/user/1000/bus")},
                        {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000")}};
    const InstallPlanContext planContext = context(Folder::Managed);
    install(tool.client, planContext);
    const std::optional<TestSupport::McpServerEntry> entry = written();
    ASSERT_TRUE(entry);
    const QMap<QString, QString> bus {
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
         QStringLiteral("unix:path=/run/user/1000/bus")},
        {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000")}};
    // value() gives an empty string for a missing key, which is what a tool that passes its
    // environment on must show for both variables.
    for (auto it = bus.begin(); it != bus.end(); ++it)
        EXPECT_EQ(entry->env.value(it.key()), tool.carriesTheBus ? it.value() : QString())
            << qPrintable(it.key());

    // Only the address changes, as in a later session; the runtime folder stays. The installer
    // built on the next line already sees it.
    setup.sessionBus[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")]
        = QStringLiteral("unix:abstract=/tmp/dbus-next,guid=7");
    const auto next = installer(tool.client).plan(planContext);
    ASSERT_TRUE(next);
    // For Codex and the desktop app the address on disk is now out of date, so the plan has
    // something to write. For Claude Code and Cursor the bus is no part of the entry, and the same
    // setup change leaves nothing to do.
    EXPECT_EQ(next->hasEffectiveChanges(), tool.carriesTheBus)
        << qPrintable(summaries(*next).join(QStringLiteral("; ")));
    install(tool.client, planContext);
    // Calls written() again because the entry read above still holds the first address.
    EXPECT_EQ(written()->env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
              tool.carriesTheBus ? QStringLiteral("unix:abstract=/tmp/dbus-next,guid=7")
                                 : QString());
}

// The flag is the expectation for each tool: Codex and the desktop app carry the bus, the other
// two do not. Only the desktop app's file lies in the home.
INSTANTIATE_TEST_SUITE_P(
    EachTool, SessionBusInTheEntry,
    testing::Values(FilteringCase {"Codex", ClientID::Codex, ".codex/config.toml", true},
                    FilteringCase {"ClaudeDesktop", ClientID::ClaudeDesktop,
                                   "~/.config/Claude/claude_desktop_config.json", true},
                    FilteringCase {"ClaudeCode", ClientID::Claude, ".mcp.json", false},
                    FilteringCase {"Cursor", ClientID::Cursor, ".cursor/mcp.json", false}),
    [](const testing::TestParamInfo<FilteringCase> &info) { return info.param.name; });

// The workspaces folder itself counts as managed, as does anything below it. "/../workspaces/a"
// leads out and back in, so it counts. "/../x" begins with the folder's full text and a slash but
// ends up outside, so the path has to be resolved before it is compared.
TEST_F(InstallerTest, ManagedFolderTestsThePathNotItsText)
{
    const QString workspaces = workspacesFolderPath();
    EXPECT_TRUE(isManagedFolder(QUrl::fromLocalFile(workspaces), workspaces));
    EXPECT_TRUE(
        isManagedFolder(QUrl::fromLocalFile(workspaces + QStringLiteral("/a/b")), workspaces));
    EXPECT_TRUE(isManagedFolder(
        QUrl::fromLocalFile(workspaces + QStringLiteral("/../workspaces/a")), workspaces));
    EXPECT_FALSE(
        isManagedFolder(QUrl::fromLocalFile(workspaces + QStringLiteral("-old")), workspaces));
    EXPECT_FALSE(
        isManagedFolder(QUrl::fromLocalFile(workspaces + QStringLiteral("/../x")), workspaces));
}

TEST_F(InstallerTest, TheMCPEntryTakesAgentScopesAndTheKeyringGroup)
{
    setup.keychainGroup = QStringLiteral("TEAM.com.tallowin.shared");
    InstallPlanContext planContext = context(Folder::Unmanaged);
    planContext.agentId = QStringLiteral("agent_7");
    // Spaces and line ends around the scope are trimmed, so room_1 is what reaches the arguments
    // and the environment. The scope file below is nothing but blanks and must leave no trace in
    // either.
    planContext.scopeId = QStringLiteral("  room_1\n");
    planContext.scopeFile = QStringLiteral(" \n");
    install(ClientID::Claude, planContext);
    // Copied into an object of its own, since the document it is taken from is a temporary that
    // ends with this statement.
    const ConfigJSON::Object entry
        = objectAt(folderPath(Folder::Unmanaged) + QStringLiteral("/.mcp.json"))
              .at(QStringLiteral("mcpServers"))
              .object()
              .at(QStringLiteral("tallowin"))
              .object();
    // Compares the whole entry, so an extra member or argument fails as well. The compact writer
    // puts a backslash before each slash; the helper's path gets the same treatment before it
    // replaces %1. Agent and scope appear twice, as arguments and as variables.
    EXPECT_EQ(
        ConfigJSON::writeCompact(ConfigJSON::Value(entry)),
        QStringLiteral(
            R"({"args":["--workspace","ws_1","--client","claude","--agent","agent_7","--scope","room_1","--recall-only"],"command":"%1","env":{"TALLOWIN_AGENT_ID":"agent_7","TALLOWIN_KEYCHAIN_GROUP":"TEAM.com.tallowin.shared","TALLOWIN_SCOPE_ID":"room_1"}})")
            .arg(QString(builtHelper()).replace(QLatin1Char('/'), QStringLiteral("\\/")))
            .toUtf8());

    // This agent id differs from the client's name only in case and a trailing space, and it adds
    // nothing to the entry.
    planContext.agentId = QStringLiteral("Claude ");
    planContext.scopeId.reset();
    setup.keychainGroup = QString();
    install(ClientID::Claude, planContext);
    const ConfigJSON::Object plain
        = objectAt(folderPath(Folder::Unmanaged) + QStringLiteral("/.mcp.json"))
              .at(QStringLiteral("mcpServers"))
              .object()
              .at(QStringLiteral("tallowin"))
              .object();
    EXPECT_FALSE(plain.count(QStringLiteral("env")));
    // The five are --workspace, ws_1, --client, claude and --recall-only: no agent and no scope.
    // With the keyring group gone too, there is no env member at all rather than an empty one.
    EXPECT_EQ(plain.at(QStringLiteral("args")).array().size(), size_t(5));
}

// Only plans, so each change is judged by its text. Change 1 is the settings file: outside a
// managed folder it holds no PreToolUse hook, since Claude Code asks its own questions there, but
// it still has the reply guard.
TEST_F(InstallerTest, ClaudeFirstInstallInAnUnmanagedFolder)
{
    const auto plan = installer(ClientID::Claude).plan(context(Folder::Unmanaged));
    ASSERT_TRUE(plan);
    EXPECT_EQ(summaries(*plan),
              QStringList({QStringLiteral("Add Dizuri MCP server"),
                           QStringLiteral(
                               "Add Dizuri recall hooks (Claude Code gates its own prompts here)"),
                           QStringLiteral("Add Dizuri mode skill")}));
    EXPECT_FALSE(plan->changes[1].after.contains(QStringLiteral("PreToolUse")));
    EXPECT_TRUE(plan->changes[1].after.contains(QStringLiteral("reply-guard-hook")));
    EXPECT_EQ(plan->changes[2].after, AgentTexts::claudeSkill());
}

TEST_F(InstallerTest, ClaudeInAManagedFolderApprovesItAfterTheSettings)
{
    // A skill at the old place that carries the mode marker. The marker is what allows its
    // removal, the last change of the plan; the test with a skill of the user's own shows that one
    // without it stays.
    writeBytes(homeFile(QStringLiteral(".claude/skills/tallowin/SKILL.md")),
               "<!-- tallowin-mode -->\nold skill\n");
    const auto plan = installer(ClientID::Claude).plan(context(Folder::Managed));
    ASSERT_TRUE(plan);
    // The order counts: the folder is trusted in the home's state file only after the project's
    // server entry and settings.
    EXPECT_EQ(summaries(*plan),
              QStringList({QStringLiteral("Add Dizuri MCP server"),
                           QStringLiteral("Add Dizuri hooks + pre-approve MCP server"),
                           QStringLiteral("Trust managed folder + approve MCP (~/.claude.json)"),
                           QStringLiteral("Add Dizuri mode skill"),
                           QStringLiteral("Remove legacy Dizuri mode skill")}));
    // The space before the colon is part of how the installer's JSON is laid out, and the search
    // needs it exactly.
    EXPECT_TRUE(plan->changes[1].after.contains(QStringLiteral("\"timeout\" : 600")));
}

// One prepared file and what planning makes of it. Besides the two kinds of failure, expected may
// be "ok", for content that must not stop the plan.
struct PlanFailureCase
{
    const char *name;
    ClientID client;
    Folder folder;
    const char *file; // relative to the project, or "~/..." for the home folder
    QByteArray content;
    bool removal;
    // "parser", or the kind of the installer error
    const char *expected;
};

class InstallerPlanFailure
    : public InstallerTest
    , public testing::WithParamInterface<PlanFailureCase>
{
};

// Puts the file in place and asks for an install or a removal plan. A failure must come back
// instead of a plan with some of the changes, so that nothing is written for a tool whose files
// cannot all be understood.
TEST_P(InstallerPlanFailure, StopsTheWholePlan)
{
    const PlanFailureCase &c = GetParam();
    const QString relative = QString::fromLatin1(c.file);
    const QString path = relative.startsWith(QLatin1String("~/"))
        ? homeFile(relative.mid(2))
        : folderPath(c.folder) + QLatin1Char('/') + relative;
    writeBytes(path, c.content);
    const auto plan = c.removal ? installer(c.client).remove(context(c.folder))
                                : installer(c.client).plan(context(c.folder));
    // These cases check only that a plan comes back, and return because there is no failure to
    // look at.
    if (QLatin1String(c.expected) == QLatin1String("ok")) {
        EXPECT_TRUE(plan);
        return;
    }
    ASSERT_FALSE(plan);
    if (QLatin1String(c.expected) == QLatin1String("parser")) {
        // The failure is a variant. A syntax error is told by its type alone; for the other kind
        // std::get throws if the variant holds something else, which also fails the test, and the
        // comparison covers the path of the file.
        EXPECT_TRUE(std::holds_alternative<ConfigJSON::SyntaxError>(plan.failure()));
    } else {
        EXPECT_EQ(std::get<InstallerError>(plan.failure()), InstallerError::validationFailed(path));
    }
}

// An empty file is a syntax error, while "[]" is good JSON of the wrong shape and fails
// validation, on removal too. A broken ~/.claude.json stops the plan only in a managed folder, the
// one place where it is to be changed. Broken Cursor hooks stop it in both folders, since an
// unmanaged install may have hooks to take out. A config.toml that is not UTF-8 counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerPlanFailure,
    testing::Values(
        PlanFailureCase {"ClaudeEmptyMCPFile", ClientID::Claude, Folder::Unmanaged, ".mcp.json", "",
                         false, "parser"},
        PlanFailureCase {"ClaudeListMCPFile", ClientID::Claude, Folder::Unmanaged, ".mcp.json",
                         "[]", false, "validation"},
        PlanFailureCase {"ClaudeListMCPFileOnRemoval", ClientID::Claude, Folder::Unmanaged,
                         ".mcp.json", "[]", true, "validation"},
        PlanFailureCase {"ClaudeMalformedStateManaged", ClientID::Claude, Folder::Managed,
                         "~/.claude.json", "{x", false, "parser"},
        PlanFailureCase {"ClaudeMalformedStateUnmanaged", ClientID::Claude, Folder::Unmanaged,
                         "~/.claude.json", "{x", false, "ok"},
        PlanFailureCase {"DesktopListFile", ClientID::ClaudeDesktop, Folder::Unmanaged,
                         "~/.config/Claude/claude_desktop_config.json", "[1]", false, "validation"},
        PlanFailureCase {"CursorBadHooksManaged", ClientID::Cursor, Folder::Managed,
                         ".cursor/hooks.json", "{", false, "parser"},
        PlanFailureCase {"CursorBadHooksUnmanaged", ClientID::Cursor, Folder::Unmanaged,
                         ".cursor/hooks.json", "{", false, "parser"},
        PlanFailureCase {"CodexBadHooks", ClientID::Codex, Folder::Unmanaged, ".codex/hooks.json",
                         "nope", false, "parser"},
        PlanFailureCase {"CodexUnreadableTOMLIsMissing", ClientID::Codex, Folder::Unmanaged,
                         ".codex/config.toml", "\xff\xfe", false, "ok"},
        // Text that is no TOML is never edited line by line into something worse.
        PlanFailureCase {"CodexConfigThatIsNoTOML", ClientID::Codex, Folder::Unmanaged,
                         ".codex/config.toml", "[mcp_servers.tallowin\n", false, "validation"},
        PlanFailureCase {"CodexConfigThatIsNoTOMLOnRemoval", ClientID::Codex, Folder::Unmanaged,
                         ".codex/config.toml", "a = [\n", true, "validation"},
        PlanFailureCase {"CodexUserConfigThatIsNoTOML", ClientID::Codex, Folder::Managed,
                         "~/.codex/config.toml", "model = \"x\n", false, "validation"}),
    [](const testing::TestParamInfo<PlanFailureCase> &info) { return info.param.name; });

// A set of files and the status verify should give for them. No install runs first, so
// half-finished and damaged states can be described directly.
struct VerifyCase
{
    const char *name;
    ClientID client;
    QList<QPair<QString, QByteArray>> files; // relative to the project, "~/" for home
    bool helperExecutable;
    // The detail may hold $PROJECT, $HOME or $HELPER, which the test replaces with the paths of
    // its run.
    Status expected;
};

class InstallerVerify
    : public InstallerTest
    , public testing::WithParamInterface<VerifyCase>
{
};

TEST_P(InstallerVerify, ReportsWhatItFinds)
{
    const VerifyCase &c = GetParam();
    for (const auto &[relative, content] : c.files) {
        const QString path = relative.startsWith(QLatin1String("~/"))
            ? homeFile(relative.mid(2))
            : folderPath(Folder::Unmanaged) + QLatin1Char('/') + relative;
        writeBytes(path, content);
    }
    InstallPlanContext planContext = context(Folder::Unmanaged);
    // Points the context at a path where no file was put, which is how a case gets a helper that
    // cannot be run.
    if (!c.helperExecutable)
        planContext.helperPath = home + QStringLiteral("/no-helper");
    // A copy, because the parameter is const. $HELPER is filled in from the context after the line
    // above may have changed it, so the text names the path verify was really given.
    Status expected = c.expected;
    expected.detail.replace(QStringLiteral("$PROJECT"), folderPath(Folder::Unmanaged));
    expected.detail.replace(QStringLiteral("$HOME"), home);
    expected.detail.replace(QStringLiteral("$HELPER"), planContext.helperPath);
    // The detail is compared along with the kind, so the wording and the path a person would see
    // are fixed here.
    EXPECT_EQ(installer(c.client).verify(planContext), expected);
}

// The marker line alone is enough for verify to accept the skill; it does not ask for the current
// text.
const QByteArray skill = "<!-- tallowin-mode -->\n";
const QByteArray desktopFile = "~/.config/Claude/claude_desktop_config.json";

// Several cases fix which finding wins. A helper that cannot run is reported before the missing
// skill. For Cursor the missing rule comes before the missing command in the entry. A JSON list is
// accepted for Claude's .mcp.json but is an invalid config for the desktop app, and a desktop file
// that is not UTF-8 is reported as unreadable, not as invalid. For Codex a table without a hooks
// file is "not installed", while hooks without the table are drift.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerVerify,
    testing::Values(
        VerifyCase {"ClaudeSettingsAloneWithSkill",
                    ClientID::Claude,
                    {{QStringLiteral(".claude/settings.local.json"), "{}"},
                     {QStringLiteral("~/.claude/skills/twx/SKILL.md"), skill}},
                    true,
                    Status::configured()},
        VerifyCase {"ClaudeNoFiles",
                    ClientID::Claude,
                    {{QStringLiteral("~/.claude/skills/twx/SKILL.md"), skill}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"ClaudeNoSkill",
                    ClientID::Claude,
                    {{QStringLiteral(".mcp.json"), R"({"mcpServers":{"tallowin":{}}})"}},
                    true,
                    Status::drifted(QStringLiteral("configured but /twx skill missing"))},
        VerifyCase {
            "ClaudeHooksWithoutSkill",
            ClientID::Claude,
            {{QStringLiteral(".claude/settings.local.json"),
              R"({"hooks": {"Stop": [{"hooks": [{"command": "/opt/tallowin-mcp-helper hook"}]}]}})"}},
            true,
            Status::drifted(QStringLiteral("configured but /twx skill missing"))},
        // Claude Code's own files with nothing of ours, as a disconnect leaves them.
        VerifyCase {"ClaudeFilesOfItsOwnOnly",
                    ClientID::Claude,
                    {{QStringLiteral(".mcp.json"), R"({"mcpServers":{"other":{"command":"x"}}})"},
                     {QStringLiteral(".claude/settings.local.json"),
                      R"j({"permissions":{"allow":["Bash(ls)"]}})j"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"ClaudeHelperNotExecutable",
                    ClientID::Claude,
                    {{QStringLiteral(".mcp.json"), "{}"}},
                    false,
                    Status::helperUnavailable()},
        VerifyCase {"ClaudeListAccepted",
                    ClientID::Claude,
                    {{QStringLiteral(".mcp.json"), "[]"},
                     {QStringLiteral("~/.claude/skills/twx/SKILL.md"), skill}},
                    true,
                    Status::configured()},
        VerifyCase {"ClaudeEmptySecondFile",
                    ClientID::Claude,
                    {{QStringLiteral(".claude/settings.local.json"), ""}},
                    true,
                    Status::invalidConfig(QStringLiteral("$PROJECT/.claude/settings.local.json"))},
        VerifyCase {"ClaudeBareNumber",
                    ClientID::Claude,
                    {{QStringLiteral(".mcp.json"), "7"}},
                    true,
                    Status::invalidConfig(QStringLiteral("$PROJECT/.mcp.json"))},
        VerifyCase {
            "DesktopWithoutWorkspaceFlag",
            ClientID::ClaudeDesktop,
            {{QString::fromLatin1(desktopFile),
              R"({"mcpServers":{"tallowin":{"command":"x","args":["--client","claude"]}}})"}},
            true,
            Status::drifted(QStringLiteral("configured for workspace <none>, current is ws_1"))},
        VerifyCase {
            "DesktopOtherWorkspace",
            ClientID::ClaudeDesktop,
            {{QString::fromLatin1(desktopFile),
              R"({"mcpServers":{"tallowin":{"args":["--workspace","ws_old"]}}})"}},
            true,
            Status::drifted(QStringLiteral("configured for workspace ws_old, current is ws_1"))},
        VerifyCase {
            "DesktopNoCommand",
            ClientID::ClaudeDesktop,
            {{QString::fromLatin1(desktopFile),
              R"({"mcpServers":{"tallowin":{"args":["--workspace","ws_1"]}}})"}},
            true,
            Status::drifted(QStringLiteral("helper command is <missing>, expected $HELPER"))},
        VerifyCase {"DesktopInvalidJSON",
                    ClientID::ClaudeDesktop,
                    {{QString::fromLatin1(desktopFile), "{"}},
                    true,
                    Status::invalidConfig(
                        QStringLiteral("$HOME/.config/Claude/claude_desktop_config.json"))},
        VerifyCase {"DesktopList",
                    ClientID::ClaudeDesktop,
                    {{QString::fromLatin1(desktopFile), "[]"}},
                    true,
                    Status::invalidConfig(
                        QStringLiteral("$HOME/.config/Claude/claude_desktop_config.json"))},
        VerifyCase {"DesktopNotText",
                    ClientID::ClaudeDesktop,
                    {{QString::fromLatin1(desktopFile), "{\"a\":\"\xff\"}"}},
                    true,
                    Status::permissionDenied(
                        QStringLiteral("$HOME/.config/Claude/claude_desktop_config.json"))},
        VerifyCase {"DesktopMissing", ClientID::ClaudeDesktop, {}, true, Status::notInstalled()},
        VerifyCase {"CursorOnlyOtherServers",
                    ClientID::Cursor,
                    {{QStringLiteral(".cursor/mcp.json"),
                      R"({"mcpServers":{"other":{"command":"other-server"}}})"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"CursorEmptyMCPFile",
                    ClientID::Cursor,
                    {{QStringLiteral(".cursor/mcp.json"), "{}"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"CursorRuleCheckedBeforeCommand",
                    ClientID::Cursor,
                    {{QStringLiteral(".cursor/mcp.json"), R"({"mcpServers":{"tallowin":{}}})"}},
                    true,
                    Status::drifted(QStringLiteral("MCP configured but rule missing"))},
        VerifyCase {"CursorCommandMissing",
                    ClientID::Cursor,
                    {{QStringLiteral(".cursor/mcp.json"), "{}"},
                     {QStringLiteral(".cursor/rules/tallowin.mdc"), "<!-- tallowin-rule -->"}},
                    true,
                    Status::drifted(QStringLiteral("MCP configured but /twx command missing"))},
        VerifyCase {"CursorNoMCPFile",
                    ClientID::Cursor,
                    {{QStringLiteral(".cursor/rules/tallowin.mdc"), "<!-- tallowin-rule -->"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"CodexTableWithoutHooks",
                    ClientID::Codex,
                    {{QStringLiteral(".codex/config.toml"), "[mcp_servers.tallowin]\n"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {
            "CodexHooksWithoutTable",
            ClientID::Codex,
            {{QStringLiteral(".codex/hooks.json"),
              R"({"hooks": {"Stop": [{"hooks": [{"command": "/opt/tallowin-mcp-helper hook"}]}]}})"}},
            true,
            Status::drifted(QStringLiteral("hooks present but MCP server (config.toml) missing"))},
        // Codex's own hooks file with nothing of ours, as a disconnect leaves it.
        VerifyCase {"CodexHooksOfItsOwnOnly",
                    ClientID::Codex,
                    {{QStringLiteral(".codex/hooks.json"), "{}"}},
                    true,
                    Status::notInstalled()},
        VerifyCase {"CodexSubTableCounts",
                    ClientID::Codex,
                    {{QStringLiteral(".codex/hooks.json"), "{}"},
                     {QStringLiteral(".codex/config.toml"), "[[mcp_servers.tallowin.env]]\n"}},
                    true,
                    Status::drifted(QStringLiteral("configured but twx skill missing"))},
        VerifyCase {"CodexInvalidHooks",
                    ClientID::Codex,
                    {{QStringLiteral(".codex/hooks.json"), "x"}},
                    true,
                    Status::invalidConfig(QStringLiteral("$PROJECT/.codex/hooks.json"))}),
    [](const testing::TestParamInfo<VerifyCase> &info) { return info.param.name; });

// Sets everything that could widen the entry: a managed folder, an agent, a scope and a scope
// file. Of all the values set here only the keyring group may reach the entry.
TEST_F(InstallerTest, DesktopEntryIsRecallOnlyWhateverTheContext)
{
    setup.keychainGroup = QStringLiteral("G");
    InstallPlanContext planContext = context(Folder::Managed);
    planContext.agentId = QStringLiteral("agent_7");
    planContext.scopeId = QStringLiteral("room");
    planContext.scopeFile = QStringLiteral("/s");
    // Another server and a setting of the app's own stand in the file first, so the comparison
    // below also shows that an install keeps them.
    writeBytes(ClaudeDesktopClientInstaller::configPath(),
               R"({"mcpServers":{"other":{"command":"x"}},"theme":"dark"})");
    install(ClientID::ClaudeDesktop, planContext);
    // The whole file is compared. The arguments end in --recall-only even in a managed folder, and
    // neither the agent nor the scope appears in them or in env.
    EXPECT_EQ(
        ConfigJSON::writeCompact(
            ConfigJSON::Value(objectAt(ClaudeDesktopClientInstaller::configPath()))),
        QStringLiteral(
            R"({"mcpServers":{"other":{"command":"x"},"tallowin":{"args":["--workspace","ws_1","--client","claude","--recall-only"],"command":"%1","env":{"TALLOWIN_KEYCHAIN_GROUP":"G"}}},"theme":"dark"})")
            .arg(QString(builtHelper()).replace(QLatin1Char('/'), QStringLiteral("\\/")))
            .toUtf8());
    // Removal keeps the shared skill and lists its edit even with nothing of ours left.
    uninstall(ClientID::ClaudeDesktop, planContext);
    EXPECT_TRUE(exists(homeFile(QStringLiteral(".claude/skills/twx/SKILL.md"))));
    const auto again = installer(ClientID::ClaudeDesktop).remove(planContext);
    ASSERT_TRUE(again);
    // The change left over is listed but changes nothing, so a test of an empty list would be
    // wrong here; ask hasEffectiveChanges() instead.
    EXPECT_EQ(again->changes.size(), 1);
    EXPECT_FALSE(again->hasEffectiveChanges());
}

// The entry names a helper other than the one in the context. In a development build it is
// accepted because it is the installed app's; in any other build the same file is drift.
TEST_F(InstallerTest, DesktopAcceptsTheInstalledHelperInADevelopmentBuild)
{
    const QString installed = placeHelperWithRuntime(home + QStringLiteral("/prefix/bin"));
    writeBytes(ClaudeDesktopClientInstaller::configPath(),
               QStringLiteral(
                   R"({"mcpServers":{"tallowin":{"command":"%1","args":["--workspace","ws_1"]}}})")
                   .arg(installed)
                   .toUtf8());
    setup.installedAppHelper = installed;
    setup.devBuild = true;
    EXPECT_EQ(installer(ClientID::ClaudeDesktop).verify(context(Folder::Unmanaged)),
              Status::configured());
    // Only the flag changes between the two checks. The file and the installed path stay, so the
    // different answer comes from the flag alone.
    setup.devBuild = false;
    EXPECT_EQ(installer(ClientID::ClaudeDesktop).verify(context(Folder::Unmanaged)),
              Status::drifted(QStringLiteral("helper command is ") + installed
                              + QStringLiteral(", expected ") + builtHelper()));
}

TEST_F(InstallerTest, CursorTrustMarkerRulesAndHooksByFolder)
{
    const InstallPlanContext managed = context(Folder::Managed);
    const QString marker = CursorClientInstaller::cursorTrustMarkerPath(managed.projectRoot);
    EXPECT_TRUE(marker.startsWith(home + QStringLiteral("/.cursor/projects/")));
    // The folder's path becomes one name in which slashes and underscores turn into dashes: the
    // end "/ws_1/room" gives "-ws-1-room".
    EXPECT_TRUE(marker.endsWith(QStringLiteral("-ws-1-room/.workspace-trusted")));

    // A recall-only rule from before the folder became managed is rewritten in full.
    writeBytes(folderPath(Folder::Managed) + QStringLiteral("/.cursor/rules/tallowin.mdc"),
               AgentTexts::cursorRule(true).toUtf8());
    // An empty marker is enough: the folder counts as trusted by the file's existence, and the
    // plan below has no trust step.
    writeBytes(marker, "");
    const auto plan = installer(ClientID::Cursor).plan(managed);
    ASSERT_TRUE(plan);
    EXPECT_EQ(summaries(*plan),
              QStringList({QStringLiteral("Add Dizuri MCP server"),
                           QStringLiteral("Add Dizuri permission hooks"),
                           QStringLiteral("Add Dizuri Cursor rule"),
                           QStringLiteral("Add Dizuri mode command")}));

    // With the marker gone the trust step returns. It stands at index 2, after the server and the
    // hooks and before the rule.
    QFile::remove(marker);
    const auto withMarker = installer(ClientID::Cursor).plan(managed);
    EXPECT_EQ(summaries(*withMarker).at(2),
              QStringLiteral("Trust managed folder for Cursor (~/.cursor/projects)"));

    const InstallPlanContext unmanaged = context(Folder::Unmanaged);
    // Three changes: with no hooks file there is nothing to clean, so no hooks step is listed.
    // Once the fixture's file is in place below, a step that takes the program's hooks out appears
    // at index 1.
    EXPECT_EQ(installer(ClientID::Cursor).plan(unmanaged)->changes.size(), 3);
    writeBytes(folderPath(Folder::Unmanaged) + QStringLiteral("/.cursor/hooks.json"),
               fixture(QStringLiteral("cursor-hooks.json")));
    const auto cleaning = installer(ClientID::Cursor).plan(unmanaged);
    EXPECT_EQ(summaries(*cleaning).at(1),
              QStringLiteral("Remove Dizuri permission hooks (Cursor gates its own prompts here)"));
    // Cleaning takes out the program's own hooks and leaves the user's guard-secrets.sh in the
    // same file.
    EXPECT_FALSE(cleaning->changes.at(1).after.contains(QStringLiteral("tallowin-mcp")));
    EXPECT_TRUE(cleaning->changes.at(1).after.contains(QStringLiteral("guard-secrets.sh")));

    // A rule the user wrote without the marker is never removed.
    writeBytes(folderPath(Folder::Unmanaged) + QStringLiteral("/.cursor/rules/tallowin.mdc"),
               "my rule");
    // The rule has the program's file name but not its marker, and the name alone gives no right
    // to delete it.
    const auto removal = installer(ClientID::Cursor).remove(unmanaged);
    for (const ConfigChange &change : removal->changes)
        EXPECT_FALSE(change.path.endsWith(QStringLiteral("tallowin.mdc")));
}

TEST_F(InstallerTest, CodexFirstInstallThenManagedExtras)
{
    const auto plan = installer(ClientID::Codex).plan(context(Folder::Unmanaged));
    ASSERT_TRUE(plan);
    EXPECT_EQ(
        summaries(*plan),
        QStringList(
            {QStringLiteral("Add Dizuri Codex recall hooks (Codex gates its own prompts here)"),
             QStringLiteral(
                 "Add Dizuri MCP server (Codex config.toml, key stored in your keyring)"),
             QStringLiteral("Add Dizuri mode skill")}));
    // No file was there, so there is no text from before. The new text starts with the table's
    // header and ends with its arguments, which means the table is all the file holds.
    EXPECT_FALSE(plan->changes[1].before);
    EXPECT_TRUE(plan->changes[1].after.startsWith(QStringLiteral("[mcp_servers.tallowin]\n")));
    EXPECT_TRUE(plan->changes[1].after.endsWith(QStringLiteral("\"--recall-only\"]\n")));
    // Nothing was applied in between, so two plans from the same files must be equal in full, not
    // only in their summaries.
    const auto twice = installer(ClientID::Codex).plan(context(Folder::Unmanaged));
    EXPECT_EQ(*twice, *plan);

    // With this file present the managed plan gains the step that dismisses the update prompt.
    // Below, a file whose dismissed version equals the latest one, 1.0 and 1.0, needs no such
    // step, and the plan goes from five changes to four.
    writeBytes(homeFile(QStringLiteral(".codex/version.json")),
               fixture(QStringLiteral("version.json")));
    const auto managed = installer(ClientID::Codex).plan(context(Folder::Managed));
    ASSERT_TRUE(managed);
    EXPECT_EQ(
        summaries(*managed),
        QStringList({QStringLiteral("Add Dizuri Codex recall + permission hooks"),
                     QStringLiteral(
                         "Add Dizuri MCP server (Codex config.toml, key stored in your keyring)"),
                     QStringLiteral("Trust managed folder for Codex (~/.codex/config.toml)"),
                     QStringLiteral("Dismiss Codex update prompt (~/.codex/version.json)"),
                     QStringLiteral("Add Dizuri mode skill")}));
    EXPECT_TRUE(managed->changes[0].after.contains(QStringLiteral("PermissionRequest")));
    EXPECT_TRUE(managed->changes[1].after.contains(QStringLiteral("--full-access")));

    writeBytes(homeFile(QStringLiteral(".codex/version.json")),
               R"({"latest_version":"1.0","dismissed_version":"1.0"})");
    EXPECT_EQ(installer(ClientID::Codex).plan(context(Folder::Managed))->changes.size(), 4);

    // Removing a file that held only the system's table deletes it.
    install(ClientID::Codex, context(Folder::Unmanaged));
    const auto removal = uninstall(ClientID::Codex, context(Folder::Unmanaged));
    // An empty text after the change stands for deletion: the engine removes config.toml and
    // leaves no empty file behind, as the next check shows.
    EXPECT_EQ(removal.changes.at(1).after, QString());
    EXPECT_FALSE(exists(folderPath(Folder::Unmanaged) + QStringLiteral("/.codex/config.toml")));
}

TEST_F(InstallerTest, ASkillOfTheUsersOwnIsNeverRemovedAndACurrentOneNotRewritten)
{
    // The old skill place holds text without the marker. Neither the plan nor the removal below
    // may list it.
    writeBytes(homeFile(QStringLiteral(".claude/skills/tallowin/SKILL.md")), "my notes\n");
    writeBytes(homeFile(QStringLiteral(".claude/skills/twx/SKILL.md")),
               AgentTexts::claudeSkill().toUtf8());
    const auto plan = installer(ClientID::Claude).plan(context(Folder::Unmanaged));
    // Two changes and not three: the skill on disk already equals the current text, so no step is
    // listed for it.
    EXPECT_EQ(plan->changes.size(), 2);
    const auto removal = installer(ClientID::Claude).remove(context(Folder::Unmanaged));
    // Nothing was installed in the project, so the skill in the home is all there is to remove. It
    // does not belong to one project, and asking for another folder below gives the same single
    // change.
    EXPECT_EQ(summaries(*removal), QStringList {QStringLiteral("Remove Dizuri mode skill")});
    EXPECT_EQ(
        installer(ClientID::Claude).remove(context(Folder::WorkspacesSibling))->changes.size(), 1);
    // One character more makes the skill differ from the current text, so the plan lists it again,
    // as its last change. The text found on disk is kept as the change's before.
    writeBytes(homeFile(QStringLiteral(".claude/skills/twx/SKILL.md")),
               AgentTexts::claudeSkill().toUtf8() + "!");
    const auto changed = installer(ClientID::Claude).plan(context(Folder::Unmanaged));
    EXPECT_EQ(changed->changes.last().before, AgentTexts::claudeSkill() + QLatin1Char('!'));
}

// Plan, apply, remove, apply over the user's real-looking files: whatever the installers do
// not own keeps its value, and a plan right after an apply holds only no-ops.
TEST_F(InstallerTest, RoundTripsKeepEverythingTheInstallersDoNotOwn)
{
    const QString project = folderPath(Folder::Managed);
    // Each target and the fixture put there. The same mcp.json serves three tools, whose files are
    // compared together further down.
    const QList<QPair<QString, QString>> files = {
        {homeFile(QStringLiteral(".claude.json")), QStringLiteral("claude.json")},
        {project + QStringLiteral("/.mcp.json"), QStringLiteral("mcp.json")},
        {project + QStringLiteral("/.claude/settings.local.json"),
         QStringLiteral("settings.local.json")},
        {project + QStringLiteral("/.cursor/mcp.json"), QStringLiteral("mcp.json")},
        {project + QStringLiteral("/.cursor/hooks.json"), QStringLiteral("cursor-hooks.json")},
        {project + QStringLiteral("/.codex/hooks.json"), QStringLiteral("codex-hooks.json")},
        {project + QStringLiteral("/.codex/config.toml"), QStringLiteral("config.toml")},
        {ClaudeDesktopClientInstaller::configPath(), QStringLiteral("mcp.json")},
    };
    for (const auto &[path, name] : files)
        writeBytes(path, fixture(name));

    const InstallPlanContext planContext = context(Folder::Managed);
    for (const ClientID client : allClientIDs) {
        // The tools are installed one after another in the same folder, and each is planned again
        // straight away over files the earlier ones may have changed.
        install(client, planContext);
        const auto again = installer(client).plan(planContext);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->hasEffectiveChanges()) << qPrintable(clientIDText(client));
    }
    // Removal starts only when all are connected, so each one runs while files of the others are
    // still there and must leave those alone.
    for (const ClientID client : allClientIDs)
        uninstall(client, planContext);

    // ~/.claude.json: every member but the approval of this folder keeps its value.
    ConfigJSON::Object claudeState = objectAt(homeFile(QStringLiteral(".claude.json")));
    ConfigJSON::Object original = objectIn(fixture(QStringLiteral("claude.json")));
    // Projects are keyed by their standardized path, so the same function has to give the key, or
    // the erase would miss the approval of this folder.
    claudeState.at(QStringLiteral("projects"))
        .object()
        .erase(standardizedPath(planContext.projectRoot));
    // Taken out of the result only, so its value is not compared and the fixture must not hold it.
    claudeState.erase(QStringLiteral("autoModeEnvSetup"));
    EXPECT_TRUE(claudeState == original);
    // Thirty digits fit neither a 64-bit integer nor a double exactly. The number survives only if
    // it is carried as text from reading to writing.
    EXPECT_EQ(claudeState.at(QStringLiteral("bigCounter")).numberText(),
              QStringLiteral("123456789012345678901234567890"));

    // MCP files: everything but the "tallowin" entry.
    for (const QString &path :
         {project + QStringLiteral("/.mcp.json"), project + QStringLiteral("/.cursor/mcp.json"),
          ClaudeDesktopClientInstaller::configPath()}) {
        ConfigJSON::Object expected = objectIn(fixture(QStringLiteral("mcp.json")));
        // Erased from the expected side too, since a fixture may already hold an entry by this
        // name. Removal takes the entry away and does not bring back an earlier one.
        expected.at(QStringLiteral("mcpServers")).object().erase(QStringLiteral("tallowin"));
        EXPECT_TRUE(objectAt(path) == expected) << qPrintable(path);
    }

    // Hook files: the user's members and hooks stay, the system's old entries are gone.
    const ConfigJSON::Object settings
        = objectAt(project + QStringLiteral("/.claude/settings.local.json"));
    // Read for the comparison of the permissions; the hooks are checked against fixed text below,
    // because the file is not expected to return to the fixture in full.
    ConfigJSON::Object settingsFixture = objectIn(fixture(QStringLiteral("settings.local.json")));
    EXPECT_TRUE(settings.at(QStringLiteral("permissions"))
                == settingsFixture.at(QStringLiteral("permissions")));
    EXPECT_EQ(settings.at(QStringLiteral("model")).text(), QStringLiteral("opus"));
    // The exact text shows that the user's two hooks stay and that no event is left behind with an
    // empty list. In the raw string each \/ is two characters, as the compact writer puts a slash.
    EXPECT_EQ(
        ConfigJSON::writeCompact(settings.at(QStringLiteral("hooks"))),
        QByteArray(
            R"({"PreToolUse":[{"hooks":[{"command":"~\/.claude\/hooks\/audit.sh","timeout":5,"type":"command"}],"matcher":"Bash"}],"UserPromptSubmit":[{"hooks":[{"command":"echo prompt >> ~\/.prompts.log","type":"command"}]}]})"));
    // This file must equal its fixture in full, so the install and the removal together leave no
    // member behind.
    EXPECT_TRUE(objectAt(project + QStringLiteral("/.codex/hooks.json"))
                == objectIn(fixture(QStringLiteral("codex-hooks.json"))));
    // Here the expected text is written out and not taken from the fixture: format.sh and
    // guard-secrets.sh remain, together with the version, and nothing else.
    EXPECT_EQ(
        ConfigJSON::writeCompact(
            ConfigJSON::Value(objectAt(project + QStringLiteral("/.cursor/hooks.json")))),
        QByteArray(
            R"({"hooks":{"afterFileEdit":[{"command":".\/hooks\/format.sh"}],"beforeShellExecution":[{"command":".\/hooks\/guard-secrets.sh"}]},"version":1})"));

    // config.toml: every line but the old table's, bytes and all.
    EXPECT_EQ(
        QString::fromUtf8(readBytes(project + QStringLiteral("/.codex/config.toml"))),
        ConfigMerge::removingTOMLTable(QString::fromUtf8(fixture(QStringLiteral("config.toml"))),
                                       ConfigMerge::codexServerTableName)
            .value_or("failed"));
}

} // namespace client_installers_test
