// The installer engine: planning through the registered installer, the rules of applying, the
// work on a worker thread, and the engine the composition root builds.
#include "installer_test_support.h"
#include "installers/installer_engine.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace installer_engine_test {

using namespace InstallerTests;

namespace {

// Builds an engine whose surroundings are fixed: every client gets the same context, for project
// "p" in the test home and workspace ws_1, and the store's clock stands still at the start of
// 2026. Without an argument it has no installers, which is enough for the tests that only apply
// changes.
OnboardingLiveInstallerEngine engineWith(ClientInstallerTable installers = {})
{
    const InstallPlanContext context {
        QUrl::fromLocalFile(TestSupport::testHome() + QStringLiteral("/p")),
        QStringLiteral("ws_1"),
        builtHelper(),
        std::nullopt,
        std::nullopt,
        std::nullopt};
    return {
        ClientDiscovery(),
        TransactionalFileStore(std::make_shared<PosixFileSystem>(),
                               [] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC); }),
        std::move(installers),
        [context](ClientID) { return context; },
        TestSupport::testHome(),
        {}};
}

// Only forms a path inside the project folder engineWith uses; nothing is created.
QString file(const QString &name)
{
    return TestSupport::testHome() + QStringLiteral("/p/") + name;
}

} // namespace

TEST(InstallerEngineTest, AClientWithoutAnInstallerFailsToPlan)
{
    // The missing installer comes back as a failure value, with the client's name in the text the
    // user reads.
    const auto plan = engineWith().plan(ClientID::ClaudeDesktop);
    ASSERT_FALSE(plan);
    EXPECT_EQ(failureDescription(plan.failure()),
              QStringLiteral("no installer registered for claude-desktop"));
}

TEST(InstallerEngineTest, NoOpsAndNothingToRemoveTouchNothing)
{
    writeBytes(file(QStringLiteral("a.json")), "{\"a\":1}");
    // The first change differs only in spacing and in 1 against 1.0, so it is the same JSON. The
    // second has no text before and an empty text after, so there is nothing to remove.
    const auto failure = engineWith().applyFileChanges(
        {{file(QStringLiteral("a.json")),
          QStringLiteral("{\"a\":1}"),
          QStringLiteral("{ \"a\" : 1.0 }"),
          {}},
         {file(QStringLiteral("gone.md")), std::nullopt, QString(), {}}});
    EXPECT_EQ(describe(failure), QString());
    // namesIn lists hidden files too, so this also shows that neither gone.md nor a backup was
    // left in the folder.
    EXPECT_EQ(namesIn(TestSupport::testHome() + QStringLiteral("/p")),
              QStringList {QStringLiteral("a.json")});
}

TEST(InstallerEngineTest, TheFirstFailureStopsTheWalkAndEarlierChangesStay)
{
    // "42" is well-formed JSON but not an object, and is refused. one.toml, written before it, is
    // not rolled back, and three.toml is never reached.
    const auto failure = engineWith().applyFileChanges(
        {{file(QStringLiteral("one.toml")), std::nullopt, QStringLiteral("a = 1\n"), {}},
         {file(QStringLiteral("two.json")), std::nullopt, QStringLiteral("42"), {}},
         {file(QStringLiteral("three.toml")), std::nullopt, QStringLiteral("c = 3\n"), {}}});
    EXPECT_EQ(describe(failure),
              InstallerError::validationFailed(file(QStringLiteral("two.json"))).description());
    EXPECT_TRUE(exists(file(QStringLiteral("one.toml"))));
    EXPECT_FALSE(exists(file(QStringLiteral("three.toml"))));
}

TEST(InstallerEngineTest, ARemovalNeedsTheExactPlannedText)
{
    const QString skill = file(QStringLiteral("SKILL.md"));
    writeBytes(skill, "<!-- tallowin-mode -->\n");
    const auto engine = engineWith();
    // An empty new text asks for removal. The planned old text lacks the file's final newline, and
    // that one character is enough to count as a concurrent edit and keep the file.
    const auto differs = engine.applyFileChanges(
        {{skill, QStringLiteral("<!-- tallowin-mode -->"), QString(), {}}});
    EXPECT_EQ(describe(differs), InstallerError::concurrentEdit(skill).description());
    EXPECT_TRUE(exists(skill));
    EXPECT_EQ(describe(engine.applyFileChanges(
                  {{skill, QStringLiteral("<!-- tallowin-mode -->\n"), QString(), {}}})),
              QString());
    EXPECT_FALSE(exists(skill));
    // With the file already gone, the same removal is a concurrent edit too, not a no-op: the plan
    // expected text that is no longer there.
    const auto gone = engine.applyFileChanges(
        {{skill, QStringLiteral("<!-- tallowin-mode -->\n"), QString(), {}}});
    EXPECT_EQ(describe(gone), InstallerError::concurrentEdit(skill).description());
}

TEST(InstallerEngineTest, PlansAppliesAndSweepsOnAWorkerThread)
{
    InstallerSetup setup;
    setup.workspacesFolder = workspacesFolderPath();
    const auto engine = engineWith(clientInstallers(setup));
    const auto plan = TestSupport::runTask(engine.planInBackground(ClientID::Cursor));
    // The first check is for the result runTask hands back, the second for the plan's own success;
    // both are needed before the plan is read.
    ASSERT_TRUE(plan && *plan);
    const auto failure
        = TestSupport::runTask(engine.applyFileChangesInBackground((*plan)->changes));
    ASSERT_TRUE(failure);
    EXPECT_EQ(describe(*failure), QString());
    EXPECT_TRUE(exists(file(QStringLiteral(".cursor/mcp.json"))));

    // Eight backups, named from T00-00-00Z to T00-00-07Z. They lie in the home, not in the
    // workspaces folder passed to the sweep, so it has to cover the engine's home as well. Five
    // are left of the eight.
    for (int second = 0; second < 8; ++second)
        writeBytes(TestSupport::testHome()
                       + QStringLiteral("/.claude.json.bak-2026-01-01T00-00-0%1Z").arg(second),
                   "{}");
    TestSupport::runTask(engine.pruneAllBackupsInBackground(workspacesFolderPath()));
    EXPECT_EQ(namesIn(TestSupport::testHome(), QStringLiteral(".claude.json.bak-")).size(), 5);
}

TEST(InstallerEngineTest, TheDefaultEnginePlansForTheSelectedWorkspaceAndCurrentHelper)
{
    const QString tree = TestSupport::testHome() + QStringLiteral("/install");
    const QString helper = placeHelperWithRuntime(tree + QStringLiteral("/bin"));
    const QString project = TestSupport::testHome() + QStringLiteral("/work/site");
    QDir().mkpath(project);
    // Set before the engine is built, whose projectRoot is then expected to be this folder.
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", project);
    // The engine gets a callback that reads this variable by reference, so it must outlive the
    // engine. One engine is asked twice: with nothing selected the workspace id is empty, and
    // after the assignment below it is ws_9, so the selection is not fixed when the engine is
    // built.
    std::optional<QString> selected;
    const auto engine = OnboardingLiveInstallerEngine::makeDefault(
        HelperDeployment({tree + QStringLiteral("/bin"),
                          TestSupport::testHome() + QStringLiteral("/support"), std::nullopt,
                          QStringLiteral("1")},
                         QStringLiteral("G.com.tallowin.shared")),
        [&selected] { return selected; }, [] { return QDateTime::currentDateTimeUtc(); });
    EXPECT_EQ(engine.projectRoot, QUrl::fromLocalFile(project));
    EXPECT_EQ(engine.home, TestSupport::testHome());
    EXPECT_EQ(engine.context(ClientID::Codex).workspaceId, QString());
    selected = QStringLiteral("ws_9");
    const InstallPlanContext context = engine.context(ClientID::Claude);
    EXPECT_EQ(context,
              (InstallPlanContext {QUrl::fromLocalFile(project), QStringLiteral("ws_9"), helper,
                                   std::nullopt, std::nullopt, std::nullopt}));
    const auto plan = engine.plan(ClientID::Claude);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->changes.first().path, project + QStringLiteral("/.mcp.json"));
    // The group given to HelperDeployment has to reach the written entry. The match includes the
    // space before the colon, so a change in how the JSON is laid out fails here too.
    EXPECT_TRUE(plan->changes.first().after.contains(
        QStringLiteral("\"TALLOWIN_KEYCHAIN_GROUP\" : \"G.com.tallowin.shared\"")));
}

} // namespace installer_engine_test
