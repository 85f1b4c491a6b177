// The bootstrap's quiet repair of the AI tools' MCP entries with the real installers in the
// test home, release and development builds; and the permission-gate check with the built
// helper and a credential in the real Secret Service.
#include "api/credentials/credential_broker.h"
#include "app/mcp_config_repair.h"
#include "installers/agent_gate_probe.h"
#include "installers/client_discovery.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"

#include "mcp_server_entry.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace mcp_config_repair_test {

namespace {

// Root of the paths the tests write to. The real installers run here, so what they treat as the
// user's home has to be the test home.
QString home()
{
    return TestSupport::testHome();
}

// A file that can't be opened reads as empty text, the same as an empty file. Tests that need to
// know a file is absent ask QFile::exists instead.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the whole file and creates its parent folders first. A failed ASSERT returns from this
// function alone; the caller runs on with the test marked as failed.
void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The built helper copied into `folder`, with the stand-in runtime it starts beside it.
QString placeHelper(const QString &folder)
{
    // Creates `folder` itself too, since mkpath makes the missing parents.
    QDir().mkpath(folder + "/runtime");
    const QString helper = folder + "/tallowin-mcp-helper";
    // QFile::copy does not overwrite, so placing a helper twice in one folder fails this
    // expectation.
    EXPECT_TRUE(QFile::copy(TestSupport::buildTreePath(TALLOWIN_HELPER_PROGRAM), helper));
    EXPECT_TRUE(QFile::copy(TestSupport::buildTreePath(STAND_IN_RUNTIME_PROGRAM),
                            folder + "/runtime/tallowin-mcp"));
    return helper;
}

// Workspace of the repair table. The permission tests use a fresh id of their own instead.
const QString workspace = QStringLiteral("ws_repair");

// Where the installed program lives, and the program that runs: the installed one (release)
// or one built elsewhere (development).
struct Build
{
    // When true, the running program sits in dev/bin under the test home, while an installed copy
    // still exists under the prefix. When false, both are the same file.
    bool dev = false;
};

// Wires the real deployment, installer engine and repair together over the test home, and collects
// what the repair logs. The callbacks handed to the engine and the repair are called during a run,
// and two of them capture `this`, so a fixture must stay at the address where it was built.
class RepairFixture
{
public:
    // `keychainGroup` goes to the helper deployment. The permission tests pass the group they
    // store credentials under; the repair table leaves it empty because it needs no credential.
    explicit RepairFixture(Build build, std::optional<QString> keychainGroup = std::nullopt)
    {
        const QString prefix = home() + "/prefix";
        installedHelper = placeHelper(prefix + "/bin");
        HelperLocations locations;
        locations.installPrefix = prefix;
        // This choice is what makes a build count as development: the program folder lies outside
        // the install prefix.
        locations.programFolder = build.dev ? home() + "/dev/bin" : prefix + "/bin";
        locations.supportFolder = home() + "/support";
        if (build.dev)
            runningHelper = placeHelper(locations.programFolder);
        else
            runningHelper = installedHelper;
        deployment = std::make_unique<HelperDeployment>(locations, std::move(keychainGroup));
        engine = std::make_unique<OnboardingLiveInstallerEngine>(
            OnboardingLiveInstallerEngine::makeDefault(
                *deployment, [] { return std::optional<QString>(workspace); },
                &QDateTime::currentDateTimeUtc));
        // The approval mode is read through a callback, so a test can change the field after
        // construction and the next run sees the new value.
        repair = std::make_unique<MCPConfigRepair>(
            MCPConfigRepair::Services {*engine, *deployment, gate, [this] { return approvalMode; },
                                       [this](const QString &line) { lines << line; }});
    }

    // Writes the tool's entries as its installer would for `helper`.
    void configure(ClientID client, const QString &helper) const
    {
        // The fields are positional: project root, workspace, helper path, then three options left
        // empty. The project root is asked for at this moment, so a test that moves it must do so
        // before calling configure.
        const InstallPlanContext context {projectRootURL(), workspace,    helper,
                                          std::nullopt,     std::nullopt, std::nullopt};
        const InstallerResult<ConfigPlan> plan = engine->installers.at(client)->plan(context);
        ASSERT_TRUE(plan);
        // applyFileChanges returns something that tests true when it fails, so false is the
        // success here.
        EXPECT_FALSE(engine->applyFileChanges(plan->changes));
    }

    // Log lines of the permission check, told apart by their prefix. Together with repairLines it
    // splits the log in two: each line lands in exactly one of the lists, in its original order.
    QStringList gateLines() const
    {
        QStringList out;
        for (const QString &line : lines)
            if (line.startsWith("gate verify"))
                out << line;
        return out;
    }

    // The complement of gateLines, so a log line with unexpected wording shows up here and fails
    // the table's comparison.
    QStringList repairLines() const
    {
        QStringList out;
        for (const QString &line : lines)
            if (!line.startsWith("gate verify"))
                out << line;
        return out;
    }

    QString installedHelper;
    QString runningHelper;
    std::unique_ptr<HelperDeployment> deployment;
    std::unique_ptr<OnboardingLiveInstallerEngine> engine;
    AgentGateProbe gate;
    // Value the repair's callback returns. Tests may assign it at any point before the run.
    QString approvalMode = "all";
    QStringList lines;
    // Declared last so that it is destroyed first, while the engine, deployment, gate and log it
    // was built with still exist.
    std::unique_ptr<MCPConfigRepair> repair;
};

// Cursor's config in the home folder, which the repair's messages call user-global. An entry
// inside a project lives under that project's folder instead.
QString cursorFile()
{
    return home() + "/.cursor/mcp.json";
}

// One row of the repair table. Rows are built before any fixture exists, so their expected texts
// carry $PROGRAM, $HOME and $HELPER, which the test replaces with the fixture's real paths.
struct RepairCase
{
    const char *name;
    Build build;
    // Puts the tools' files in place before the run.
    std::function<void(RepairFixture &)> arrange;
    // The complete expected repair log, in order. An empty list means the repair must say nothing.
    QStringList lines;
    // Expected reasons for tools left alone, by tool. An empty map also means repairSkipsChanged
    // must not be emitted.
    std::map<ClientID, QString> skips;
    // Checked after the run.
    std::function<void(RepairFixture &)> check = [](RepairFixture &) {};
};

class RepairTable : public testing::TestWithParam<RepairCase>
{
};

// Runs one row: build the fixture, arrange the files, repair, then compare the log, the skips, the
// signal and finally the files. The permission check is switched off for this workspace so that no
// helper is started.
TEST_P(RepairTable, RepairsWhatDriftedAndNamesWhatItLeftAlone)
{
    const RepairCase &c = GetParam();
    RepairFixture fixture(c.build);
    // The gate has its own tests below.
    fixture.gate.shouldProbe(workspace, false);
    // Needs the finished fixture, since the rows ask it for helper paths. An ASSERT that fails
    // inside the lambda leaves the lambda alone, and the repair below still runs.
    c.arrange(fixture);
    bool told = false;
    // Connected before the repair starts, so a signal sent during the run is not missed.
    QObject::connect(fixture.repair.get(), &MCPConfigRepair::repairSkipsChanged,
                     [&] { told = true; });
    TestSupport::runTask(fixture.repair->repair(workspace));
    QStringList expected;
    // Loops over copies because QString::replace edits in place and the row is const. For example
    // "$HOME/.cursor/mcp.json" becomes the path of that file in the test home.
    for (QString line : c.lines)
        expected << line.replace("$PROGRAM", fixture.deployment->locations().programFolder)
                        .replace("$HOME", home())
                        .replace("$HELPER", fixture.deployment->currentHelperURL());
    EXPECT_EQ(fixture.repairLines(), expected) << fixture.lines.join("\n").toStdString();
    // Filled in from the row in the same way, with the helper path taken after the run, when the
    // arranged files have settled which helper is current.
    std::map<ClientID, QString> skips;
    for (auto [client, text] : c.skips)
        skips[client] = text.replace("$HOME", home())
                            .replace("$HELPER", fixture.deployment->currentHelperURL());
    // The failure text shows the first skip that was found. The empty check comes first because
    // begin() of an empty map must not be dereferenced.
    EXPECT_EQ(fixture.repair->repairSkips(), skips)
        << (fixture.repair->repairSkips().empty()
                ? std::string()
                : fixture.repair->repairSkips().begin()->second.toStdString());
    // The signal goes with skips alone: a run that repaired everything, or found nothing to do,
    // stays quiet.
    EXPECT_EQ(told, !skips.empty());
    c.check(fixture);
}

// Reason when the entry already names the installed program's helper. An entry with some other
// outdated path in a user-global file gets the next text instead.
const QString kept = QStringLiteral("dev build — kept the installed app's helper path in the "
                                    "managed config (Repair to override)");
const QString refused = QStringLiteral("dev build — silent rewrite of a user-global config "
                                       "refused; use Repair to override");

// The last lambda turns each row's name into the test's suffix, so names must be unique and hold
// just letters, digits and underscores. Rows that leave out the final check get the empty default
// from RepairCase.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTable,
    testing::Values(
        RepairCase {"nothing_configured_nothing_installed",
                    Build {},
                    [](RepairFixture &) {},
                    {},
                    {},
                    [](RepairFixture &) { EXPECT_FALSE(QFile::exists(cursorFile())); }},
        RepairCase {"in_order_left_alone",
                    Build {},
                    [](RepairFixture &f) { f.configure(ClientID::Cursor, f.runningHelper); },
                    {},
                    {}},
        RepairCase {"a_missing_rule_beside_a_right_entry_is_put_back",
                    Build {},
                    [](RepairFixture &f) {
                        // Configuring writes both the entry and the rule file. Removing the rule
                        // alone leaves a correct entry, so the repair has to look at the whole
                        // plan and not just at the helper path.
                        f.configure(ClientID::Cursor, f.runningHelper);
                        ASSERT_TRUE(QFile::remove(home() + "/.cursor/rules/tallowin.mdc"));
                    },
                    {"MCP config repaired for cursor"},
                    {},
                    [](RepairFixture &) {
                        EXPECT_TRUE(QFile::exists(home() + "/.cursor/rules/tallowin.mdc"));
                    }},
        RepairCase {"release_repairs_every_drifted_tool_in_order",
                    Build {},
                    [](RepairFixture &f) {
                        // The old path differs from the running helper, so each tool's entry has
                        // drifted. The expected lines also fix the order in which the tools are
                        // repaired.
                        for (const ClientID client : allClientIDs)
                            f.configure(client, home() + "/old/tallowin-mcp-helper");
                    },
                    {"MCP config repaired for claude", "MCP config repaired for claude-desktop",
                     "MCP config repaired for cursor", "MCP config repaired for codex"},
                    {},
                    [](RepairFixture &f) {
                        const auto entry = TestSupport::readMcpServerEntry(cursorFile());
                        ASSERT_TRUE(entry);
                        // One file is read back to show that a logged repair reached the disk with
                        // the running program's helper in it.
                        EXPECT_EQ(entry->command, f.runningHelper);
                    }},
        // The session's bus moved since the entry was written (a new login): the repair at
        // start-up writes this session's address.
        RepairCase {"a_codex_entry_of_an_earlier_session_takes_this_sessions_bus",
                    Build {},
                    [](RepairFixture &f) {
                        // The entry is written with the right helper and this session's bus, and
                        // then just the bus address is swapped. That address is the sole
                        // difference left for the repair to find.
                        f.configure(ClientID::Codex, f.runningHelper);
                        const QString config = home() + "/.codex/config.toml";
                        const QString bus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
                        QString text = readText(config);
                        // An empty address would make the next check pass for any text, because
                        // every string contains the empty one, and the replace below would then
                        // insert text throughout the file.
                        ASSERT_FALSE(bus.isEmpty());
                        ASSERT_TRUE(text.contains(bus));
                        writeText(config, text.replace(bus, "unix:path=/run/user/0/gone"));
                    },
                    {"MCP config repaired for codex"},
                    {},
                    [](RepairFixture &) {
                        const auto entry
                            = TestSupport::readMcpServerEntry(home() + "/.codex/config.toml");
                        ASSERT_TRUE(entry);
                        EXPECT_EQ(entry->env.value("DBUS_SESSION_BUS_ADDRESS"),
                                  qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
                    }},
        RepairCase {"invalid_config_is_named_and_left_alone",
                    Build {},
                    [](RepairFixture &f) {
                        // The stale helper path would normally call for a repair. Breaking the
                        // file afterwards shows that an unreadable config stops the rewrite, and
                        // the check below compares it character for character.
                        f.configure(ClientID::Cursor, home() + "/old/tallowin-mcp-helper");
                        writeText(cursorFile(), "{ not json");
                    },
                    {"MCP repair skipped for cursor: invalidConfig $HOME/.cursor/mcp.json"},
                    {{ClientID::Cursor, "config is not valid JSON ($HOME/.cursor/mcp.json)"}},
                    [](RepairFixture &) { EXPECT_EQ(readText(cursorFile()), "{ not json"); }},
        RepairCase {"a_helper_that_is_not_executable_is_named",
                    Build {},
                    [](RepairFixture &f) {
                        // No helper: the tools are to run the deployed copy, which is not there.
                        QFile::remove(f.installedHelper);
                        // The path is asked for after the removal, so the entry already names the
                        // helper the repair will look for. What remains wrong is that nothing
                        // executable is there.
                        f.configure(ClientID::Cursor, f.deployment->currentHelperURL());
                    },
                    {"MCP repair skipped for cursor: helperUnavailable"},
                    {{ClientID::Cursor, "the MCP helper is not executable at $HELPER"}}},
        RepairCase {"dev_build_applies_a_change_inside_the_workspaces_folder",
                    Build {true},
                    [](RepairFixture &f) {
                        // A project inside the workspaces folder is the place where a development
                        // build may write. The same stale path in the home folder is refused in a
                        // later row.
                        const QString project = workspacesFolderPath() + "/" + workspace;
                        QDir().mkpath(project);
                        // Must come before configure, which asks for the project root while it
                        // builds its context. Otherwise the entry would land in the home folder.
                        TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", project);
                        f.configure(ClientID::Cursor, home() + "/old/tallowin-mcp-helper");
                    },
                    {"MCP config repaired for cursor"},
                    {},
                    [](RepairFixture &f) {
                        const auto entry = TestSupport::readMcpServerEntry(
                            workspacesFolderPath() + "/" + workspace + "/.cursor/mcp.json");
                        ASSERT_TRUE(entry);
                        EXPECT_EQ(entry->command, f.runningHelper);
                    }},
        RepairCase {"failed_apply_says_nothing",
                    Build {},
                    [](RepairFixture &f) {
                        // Gives the repair real work to do; the blocked rule folder then makes
                        // that work fail.
                        f.configure(ClientID::Cursor, home() + "/old/tallowin-mcp-helper");
                        // A file where the tool's rule folder must go: its write fails.
                        QDir(home() + "/.cursor/rules").removeRecursively();
                        writeText(home() + "/.cursor/rules", "in the way");
                    },
                    {},
                    {},
                    [](RepairFixture &f) {
                        // The plan is made, so its write is what failed.
                        const InstallerResult<ConfigPlan> plan
                            = f.engine->installers.at(ClientID::Cursor)
                                  ->plan({projectRootURL(), workspace, f.runningHelper,
                                          std::nullopt, std::nullopt, std::nullopt});
                        ASSERT_TRUE(plan);
                        // A run with nothing to change would log nothing either. Changes still
                        // pending after the run tell the failed write apart from that.
                        EXPECT_TRUE(plan->hasEffectiveChanges());
                    }},
        RepairCase {"dev_build_refuses_a_user_global_rewrite",
                    Build {true},
                    [](RepairFixture &f) {
                        f.configure(ClientID::Cursor, home() + "/old/tallowin-mcp-helper");
                    },
                    {"MCP repair SKIPPED for cursor: dev build at $PROGRAM must not stamp "
                     "user-global configs"},
                    {{ClientID::Cursor, refused}},
                    [](RepairFixture &) {
                        const auto entry = TestSupport::readMcpServerEntry(cursorFile());
                        ASSERT_TRUE(entry);
                        // The outdated path must survive: refusing means the file keeps its old
                        // content, not that the entry is dropped.
                        EXPECT_EQ(entry->command, home() + "/old/tallowin-mcp-helper");
                    }},
        // The installer's JSON writer escapes every slash of the path.
        RepairCase {"dev_build_keeps_the_escaped_installed_helper",
                    Build {true},
                    [](RepairFixture &f) { f.configure(ClientID::Cursor, f.installedHelper); },
                    {"MCP repair for cursor: dev build kept 0/1 changes — refused to overwrite "
                     "the installed-app helper path (avoids Codex hooks-review churn)"},
                    {{ClientID::Cursor, kept}},
                    [](RepairFixture &f) {
                        // Reading through the JSON parser undoes the escapes, so the command
                        // compares equal to the plain path. In the log, "0/1 changes" says one
                        // change was planned and none applied.
                        const auto entry = TestSupport::readMcpServerEntry(cursorFile());
                        ASSERT_TRUE(entry);
                        EXPECT_EQ(entry->command, f.installedHelper);
                    }},
        // Written by hand, with plain slashes.
        RepairCase {"dev_build_keeps_the_plain_installed_helper",
                    Build {true},
                    [](RepairFixture &f) {
                        f.configure(ClientID::Cursor, f.installedHelper);
                        QString text = readText(cursorFile());
                        // Makes sure there are escapes to remove; without them this row would test
                        // the same file as the one before.
                        ASSERT_TRUE(text.contains("\\/"));
                        // "\/" and "/" mean the same in a JSON string, so the entry still names
                        // the same helper. For example "\/a\/b" becomes "/a/b".
                        text.replace("\\/", "/");
                        writeText(cursorFile(), text);
                    },
                    {"MCP repair for cursor: dev build kept 0/1 changes — refused to overwrite "
                     "the installed-app helper path (avoids Codex hooks-review churn)"},
                    {{ClientID::Cursor, kept}},
                    [](RepairFixture &f) {
                        // Searches the raw text on purpose. A rewrite by the installer would
                        // escape the slashes again and the plain path would no longer be found.
                        EXPECT_TRUE(readText(cursorFile()).contains(f.installedHelper));
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

// Used both to store the credential and to set up the deployment. The two must match for the
// helper to find what the test stored.
const QString group = QStringLiteral("TEAM.com.tallowin.shared");

// Fixture for the permission check end to end: the repair starts the built helper, the helper
// looks up the credential in the Secret Service and starts the runtime beside it, and the runtime
// replies and writes a record the tests read.
class PermissionGate : public testing::Test
{
protected:
    void SetUp() override
    {
        // The Secret Service can outlive a test, so a random id keeps one test's credential from
        // answering for another. Id128 gives 32 hex digits without dashes or braces.
        id = QStringLiteral("ws_") + QUuid::createUuid().toString(QUuid::Id128);
        // The stand-in runtime answers the hook with a decision and records what it got.
        TestSupport::setTestEnv("STAND_IN_REPLY",
                                R"({"hookSpecificOutput":{"permissionDecision":"allow"}})");
        // Absence of this file is how the tests show that the runtime was never started.
        TestSupport::setTestEnv("STAND_IN_RECORD", home() + "/record");
    }
    // googletest runs this after a failed assertion too, so a credential does not stay behind. It
    // removes both client names the tests store under, whichever of them was used.
    void TearDown() override
    {
        for (const char *client : {"claude", "codex"})
            Keyring().remove(KeychainStore::sharedService,
                             CredentialBroker::account(id, QString::fromLatin1(client)));
    }

    // Stores a credential under the account made from this test's id and the client name, the same
    // pair TearDown uses to remove it.
    void storeCredential(const QString &client = QStringLiteral("claude")) const
    {
        WorkspaceCredential credential;
        credential.apiKey = QStringLiteral("gate-key");
        credential.apiUrl = QStringLiteral("https://api.example/v1");
        credential.workspaceId = id;
        credential.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
        // store reports an error by a result that tests true, so false means the credential was
        // written.
        ASSERT_FALSE(CredentialBroker(KeychainStore::forAccessGroup(group))
                         .store(credential, CredentialBroker::account(id, client)));
    }

    QString id;
};

const QString live = QStringLiteral("gate verify: permission hook answered — the gate is live");

// One successful check per workspace: the first repair runs the hook and logs the answer, and the
// later calls add no line.
TEST_F(PermissionGate, AnsweredOncePerWorkspaceInTheRun)
{
    storeCredential();
    RepairFixture fixture(Build {}, group);
    fixture.configure(ClientID::Claude, fixture.runningHelper);
    // Set after construction and read when the repair runs. The hook is still checked in this
    // mode.
    fixture.approvalMode = "off";
    TestSupport::runTask(fixture.repair->repair(id));
    EXPECT_EQ(fixture.gateLines(), QStringList {live});
    const QString record = readText(home() + "/record");
    // The newline closes the match, so an argument or value that merely starts with the expected
    // text would not pass.
    EXPECT_TRUE(record.contains("arg=permission-hook\n"));
    EXPECT_TRUE(record.contains("env=TALLOWIN_API_KEY=gate-key\n"));

    // A second repair, and a check of the same workspace with blanks around it, log nothing.
    TestSupport::runTask(fixture.repair->repair(id));
    TestSupport::runTask(fixture.repair->verifyPermissionGate(" " + id + "\n", ClientID::Claude));
    EXPECT_EQ(fixture.gateLines(), QStringList {live});
}

// Codex alone is connected: the hook its agents run resolves Codex's credential, and answers.
TEST_F(PermissionGate, TheConnectedToolsHookIsTheOneChecked)
{
    // No credential is stored for Claude, so a check run under the wrong client would find none
    // and log a failure instead of the live line.
    storeCredential(QStringLiteral("codex"));
    RepairFixture fixture(Build {}, group);
    fixture.configure(ClientID::Codex, fixture.runningHelper);
    TestSupport::runTask(fixture.repair->repair(id));
    EXPECT_EQ(fixture.gateLines(), QStringList {live});
    EXPECT_TRUE(readText(home() + "/record").contains("env=TALLOWIN_CLIENT=codex\n"));
}

// No tool connected: nothing runs the hook, so nothing is said to stall.
TEST_F(PermissionGate, WithNoToolConnectedNoProbeRunsAndNoStallIsLogged)
{
    RepairFixture fixture(Build {}, group);
    TestSupport::runTask(fixture.repair->repair(id));
    // Compares the whole log, which shows that the repair part had nothing to say either.
    EXPECT_EQ(
        fixture.lines,
        QStringList {"gate verify skipped: no coding tool is connected to this workspace yet"});
    EXPECT_FALSE(QFile::exists(home() + "/record"));
}

TEST_F(PermissionGate, AFailedHookIsOneLineAndIsNotRetried)
{
    // No credential for this workspace: the helper cannot resolve one.
    RepairFixture fixture(Build {}, group);
    // Calls the check directly, because a repair with no tool connected would skip it before the
    // helper was started.
    TestSupport::runTask(fixture.repair->verifyPermissionGate(id, ClientID::Claude));
    // Fatal, since the first line is indexed next.
    ASSERT_EQ(fixture.lines.size(), 1);
    EXPECT_TRUE(fixture.lines[0].startsWith("gate verify FAILED ("))
        << fixture.lines[0].toStdString();
    // The reason between the parentheses depends on how the helper failed, so just the fixed text
    // on both sides of it is compared.
    EXPECT_TRUE(fixture.lines[0].endsWith(
        ") for claude — its agents will stall on tool calls with no approval card. The hook "
        "could not resolve a credential or could not run."));
    TestSupport::runTask(fixture.repair->verifyPermissionGate(id, ClientID::Claude));
    // A failure also counts as checked for this workspace: still one line after the second call.
    EXPECT_EQ(fixture.lines.size(), 1);
}

TEST_F(PermissionGate, ABlankWorkspaceOrAMissingHelperRunsNoProbe)
{
    RepairFixture fixture(Build {}, group);
    // Blanks alone count as no workspace, and the check returns without logging.
    TestSupport::runTask(fixture.repair->verifyPermissionGate("  ", ClientID::Claude));
    EXPECT_TRUE(fixture.lines.isEmpty());
    // In a release build the running helper and the installed one are the same file, so removing
    // it leaves no helper to start.
    QFile::remove(fixture.runningHelper);
    TestSupport::runTask(fixture.repair->verifyPermissionGate(id, ClientID::Claude));
    // The single line comes from the second call, which confirms once more that the blank
    // workspace logged nothing.
    EXPECT_EQ(
        fixture.lines,
        QStringList {"gate verify: helper missing at " + fixture.deployment->currentHelperURL()});
    EXPECT_FALSE(QFile::exists(home() + "/record"));
}

} // namespace

} // namespace mcp_config_repair_test
