/*
 * Checks how CLIReadinessStore turns probe answers into a readiness per tool. A refresh asks which
 * tools are present, then asks for the sign-in state of those found; versions and model lists
 * follow after the refresh has returned, so tests wait for them separately. The first tests use
 * probes that answer from tables and record the questions, which also shows what was not asked.
 * Later ones run the login-shell probes against fake programs, and the parsers of the status
 * answers are tested on plain text.
 */
#include "agents/adapters/cli_readiness_store.h"
#include "fixed_cli_catalog.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_readiness_store_test {

namespace {

using namespace std::chrono_literals;
using CLIAuthProbe::AuthState;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Probes answered from tables; presence waits on the manual clock so calls can overlap.
class TableProbes final : public CLIReadinessProbes
{
public:
    explicit TableProbes(ManualClock &clock)
        : m_clock(clock)
    { }

    QCoro::Task<QSet<QString>> presence(std::chrono::milliseconds) override
    {
        // Counted before the wait, so a call that is still suspended is already included.
        ++presenceCalls;
        co_await m_clock.sleep(1s);
        co_return QSet<QString>(present); // a copy: GCC 12 moves from members named here
    }
    QCoro::Task<QHash<QString, AuthState>> signIn(QSet<QString> kinds,
                                                  std::chrono::milliseconds) override
    {
        // Recorded in the order asked, as whole sets, so a test can tell one question about
        // several kinds from several questions.
        signInAsked.append(kinds);
        QHash<QString, AuthState> answer;
        for (const QString &kind : kinds) {
            // A kind without a table entry is left out of the answer instead of being reported as
            // unknown, so the store has to cope with a gap.
            if (states.contains(kind))
                answer.insert(kind, states.value(kind));
        }
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> version(QString kind) override
    {
        versionAsked.append(kind);
        // A missing entry plays a tool whose version command gave nothing.
        co_return versions.contains(kind) ? std::optional(versions.value(kind)) : std::nullopt;
    }
    QCoro::Task<std::optional<QStringList>> models(QString kind,
                                                   std::optional<QStringList> args) override
    {
        // Written as kind, colon and arguments, for example "cursor:--list-models"; without
        // arguments just "cursor:" would be recorded.
        modelsAsked.append(kind + ":" + args.value_or(QStringList {}).join(' '));
        co_return QStringList {kind + "-model"};
    }

    // The answers, which tests change between two refreshes to see what the store picks up and
    // what it keeps.
    QSet<QString> present;
    QHash<QString, AuthState> states;
    QHash<QString, QString> versions;
    int presenceCalls = 0;
    QList<QSet<QString>> signInAsked;
    QStringList versionAsked;
    QStringList modelsAsked;

private:
    // A reference only: the clock must outlive the probes and the calls suspended on it.
    ManualClock &m_clock;
};

class CLIReadinessStoreTest : public testing::Test
{
protected:
    // Lets the 1 s wait in presence pass by itself. Tests that need a probe caught in flight
    // switch this off again.
    void SetUp() override { clock.setAutoAdvance(true); }

    ManualClock clock;
    TableProbes probes {clock};
    FixedCLICatalog catalog;
    // Declared last because it is built on the three members above, and so it is destroyed before
    // them.
    CLIReadinessStore store {probes, catalog, clock};
};

TEST_F(CLIReadinessStoreTest, EveryToolMissingRunsNoFurtherProbe)
{
    ASSERT_TRUE(runTask(store.refresh()));
    for (const QString kind : {"claude", "codex", "cursor", "antigravity", "ollama"})
        EXPECT_EQ(store.readiness().value(kind), CLIReadiness::Missing) << qPrintable(kind);
    // A probe that found no tool at all still counts as done; the store does not stay in its
    // "never probed" state.
    EXPECT_TRUE(store.hasProbed());
    EXPECT_FALSE(store.probing());
    EXPECT_TRUE(probes.signInAsked.isEmpty());
    // The version round may outlast the refresh, so it has to be over before "nothing was asked"
    // means anything.
    EXPECT_TRUE(waitUntil([&] { return !store.versionsInFlight(); }));
    EXPECT_TRUE(probes.versionAsked.isEmpty());
}

TEST_F(CLIReadinessStoreTest, SignInStatesMapToReadiness)
{
    probes.present = {"claude", "codex", "cursor", "antigravity", "ollama"};
    // antigravity is present but has no entry here, so its sign-in answer is missing and it must
    // come out as UnknownAuth. NotApplicable means there is no sign-in to wait for, hence Ready
    // for ollama.
    probes.states = {{"claude", AuthState::SignedIn},
                     {"codex", AuthState::SignedOut},
                     {"cursor", AuthState::CannotRun},
                     {"ollama", AuthState::NotApplicable}};
    ASSERT_TRUE(runTask(store.refresh()));
    const CLIReadinessMap expected = {{"claude", CLIReadiness::Ready},
                                      {"codex", CLIReadiness::SignedOut},
                                      {"cursor", CLIReadiness::CannotRun},
                                      {"antigravity", CLIReadiness::UnknownAuth},
                                      {"ollama", CLIReadiness::Ready}};
    EXPECT_EQ(store.readiness(), expected);
    // An outright Unknown maps to the same readiness as the missing answer above.
    EXPECT_EQ(readinessFor(AuthState::Unknown), CLIReadiness::UnknownAuth);
}

TEST_F(CLIReadinessStoreTest, OverlappingRefreshesShareOneProbe)
{
    clock.setAutoAdvance(false);
    probes.present = {"claude"};
    QSignalSpy readinessChanged(&store, &CLIReadinessStore::readinessChanged);
    int returned = 0;
    auto refreshAndCount = [&]() -> QCoro::Task<> {
        co_await store.refresh();
        ++returned;
    };
    // QCoro starts a task at once and runs it to its first suspension, so the first refresh is
    // already waiting in presence when the second one is called.
    auto first = refreshAndCount();
    auto second = refreshAndCount();
    EXPECT_TRUE(store.probing());
    EXPECT_TRUE(store.refreshInFlight());
    clock.advance(1s);
    // One step of 1 s must release both callers, the second having joined the first instead of
    // starting a sleep of its own.
    ASSERT_TRUE(waitUntil([&] { return returned == 2; }));
    EXPECT_EQ(probes.presenceCalls, 1);
    // Two callers but one change: the signal belongs to the probe, not to the call.
    EXPECT_EQ(readinessChanged.count(), 1);
    EXPECT_FALSE(store.refreshInFlight());
    EXPECT_FALSE(store.probing());
}

TEST_F(CLIReadinessStoreTest, ACallerJoinedToAProbeInFlightEndsAsTheStoreGoes)
{
    clock.setAutoAdvance(false);
    // Held by pointer so that the test can destroy the store in the middle of a probe, while the
    // probes and the clock live on.
    auto leaving = std::make_unique<CLIReadinessStore>(probes, catalog, clock);
    bool joinedEnded = false;
    const auto join = [&](CLIReadinessStore &joining) -> QCoro::Task<> {
        co_await joining.refresh();
        joinedEnded = true;
    };
    QCoro::Task<> first = leaving->refresh();
    // This caller starts no probe and waits only on the store itself, so nothing but the store can
    // resume it.
    auto joined = join(*leaving);
    EXPECT_FALSE(joinedEnded);
    leaving.reset();
    // There and then: no event loop may turn again once the program ends.
    EXPECT_TRUE(joinedEnded);
    // The first refresh is still suspended in the probe's 1 s sleep on the test's clock. It comes
    // to its end only now, with the store already gone.
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return first.isReady(); }));
}

TEST_F(CLIReadinessStoreTest, VersionsAndModelsFollowTheReadiness)
{
    probes.present = {"claude", "cursor"};
    probes.states = {{"claude", AuthState::SignedIn}, {"cursor", AuthState::SignedIn}};
    probes.versions = {{"claude", "2.0.1"}, {"cursor", "0.9"}};
    CLICatalogKind cursorEntry;
    cursorEntry.launch = LaunchSpec::bundledDefault("cursor");
    CLICatalogKind claudeEntry;
    claudeEntry.launch = LaunchSpec::bundledDefault("claude"); // no model-list arguments
    catalog.setKinds({{"cursor", cursorEntry}, {"claude", claudeEntry}});
    ASSERT_TRUE(runTask(store.refresh()));
    // Versions and models arrive separately after the refresh, so both conditions are needed
    // before either map is compared.
    ASSERT_TRUE(waitUntil([&] { return !store.versionsInFlight() && !store.models().isEmpty(); }));
    EXPECT_EQ(store.versions(), (CLIVersionMap {{"claude", "2.0.1"}, {"cursor", "0.9"}}));
    EXPECT_EQ(store.models(), (CLIModelMap {{"cursor", {"cursor-model"}}}));
    // One entry and no more: claude was signed in as well, but was not asked for models.
    EXPECT_EQ(probes.modelsAsked, QStringList {"cursor:--list-models"});

    // A version probe that stops answering keeps its old version through a full refresh...
    probes.versions.remove("claude");
    ASSERT_TRUE(runTask(store.refresh()));
    // The first refresh asked for two versions, so four means that the second round has asked for
    // both again. Without this wait, versionsInFlight could be false simply because the round had
    // not begun.
    ASSERT_TRUE(waitUntil([&] { return probes.versionAsked.size() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return !store.versionsInFlight(); }));
    EXPECT_EQ(store.versions().value("claude"), "2.0.1");
    // ...but loses it on a re-probe of that tool.
    ASSERT_TRUE(runTask(store.reprobe("claude")));
    EXPECT_FALSE(store.versions().contains("claude"));
    EXPECT_EQ(store.versions().value("cursor"), "0.9");
}

TEST_F(CLIReadinessStoreTest, ReprobeTouchesOnlyItsOwnKind)
{
    probes.present = {"claude"};
    probes.states = {{"claude", AuthState::SignedIn}};
    ASSERT_TRUE(runTask(store.refresh()));
    probes.present = {"claude", "codex"};
    // claude changes in the tables too, but only codex is probed again, so claude must keep the
    // Ready of the first refresh.
    probes.states = {{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}};
    probes.versions = {{"codex", "0.42"}};
    // Made after the first refresh, so it counts the signals of the re-probe alone. There must be
    // none: probing stands for a full refresh.
    QSignalSpy probing(&store, &CLIReadinessStore::probingChanged);
    ASSERT_TRUE(runTask(store.reprobe("codex")));
    EXPECT_EQ(store.readiness().value("codex"), CLIReadiness::Ready);
    EXPECT_EQ(store.readiness().value("claude"), CLIReadiness::Ready);
    EXPECT_EQ(store.versions().value("codex"), "0.42");
    EXPECT_EQ(probes.signInAsked.last(), QSet<QString> {"codex"});
    EXPECT_EQ(probing.count(), 0);
}

TEST_F(CLIReadinessStoreTest, ReprobeAsksTheSignInEvenOfAToolNotFound)
{
    // `present` stays empty: the tool answers that it is signed in although it was not found.
    probes.states = {{"cursor", AuthState::SignedIn}};
    ASSERT_TRUE(runTask(store.reprobe("cursor")));
    EXPECT_EQ(probes.signInAsked, QList<QSet<QString>> {QSet<QString> {"cursor"}});
    // Absence outweighs the sign-in answer, and a tool that is missing is not asked for its
    // version.
    EXPECT_EQ(store.readiness().value("cursor"), CLIReadiness::Missing);
    EXPECT_TRUE(probes.versionAsked.isEmpty());
}

// No sinceLastProbe means that the store has never probed; presenceCalls is the number of further
// probes expected.
struct StaleCase
{
    const char *name;
    std::optional<std::chrono::milliseconds> sinceLastProbe;
    int presenceCalls;
};

class RefreshIfStaleTest
    : public CLIReadinessStoreTest
    , public testing::WithParamInterface<StaleCase>
{
};

TEST_P(RefreshIfStaleTest, ProbesOnlyWhenTheLastProbeIsOld)
{
    int before = 0;
    if (GetParam().sinceLastProbe) {
        ASSERT_TRUE(runTask(store.refresh()));
        before = probes.presenceCalls;
        // Moves the clock on from the end of the first refresh, so the value is the age of that
        // probe.
        clock.advance(*GetParam().sinceLastProbe);
    }
    ASSERT_TRUE(runTask(store.refreshIfStale()));
    // Only the difference counts, since the refresh that set up the case made a presence call of
    // its own.
    EXPECT_EQ(probes.presenceCalls - before, GetParam().presenceCalls);
}

// An age of 10 s is still fresh and one of 25 s is stale. The cases place the limit somewhere
// between the two and do not pin it closer.
INSTANTIATE_TEST_SUITE_P(Ages, RefreshIfStaleTest,
                         testing::Values(StaleCase {"never_probed", std::nullopt, 1},
                                         StaleCase {"ten_seconds", 10s, 0},
                                         StaleCase {"twenty_five_seconds", 25s, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CLISetupFocusTest, SameKindSameSheet)
{
    EXPECT_EQ(CLISetupFocus {"codex"}, CLISetupFocus {"codex"});
    EXPECT_NE(CLISetupFocus {"codex"}, CLISetupFocus {"claude"});
}

// The real probes against the fake CLIs, found on PATH through the login shell.
TEST(CLIReadinessLoginShellTest, ReportsInstalledSignedInAndMissingTools)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    TestSupport::FakeCliFolder fake;
    // Scenarios are set by program name, which is not the kind for each tool: agy serves
    // antigravity and cursor-agent serves cursor.
    fake.setScenario("codex", "auth = signed-out\nversion = 0.42.1\n");
    fake.setScenario("agy", "auth = cannot-run\n");
    fake.setScenario("cursor-agent", "auth = unreadable\n");
    // With its program deleted, ollama is the one tool that has to come out as Missing.
    ASSERT_TRUE(QFile::remove(fake.programPath("ollama")));
    // The application's own PATH must not be what finds them.
    TestSupport::setTestEnv("PATH", "/usr/bin:/bin");

    // This clock is not moved by the test, so a slow machine cannot run the probes into their
    // deadlines; the 20 s given to runTask bound the test instead.
    ManualClock clock;
    CLIInvoke invoke(clock);
    LoginShellCLIProbes probes(invoke);
    CLICatalogKind cursorEntry;
    // The bundled spec brings the model-list arguments, without which the store would not ask
    // cursor for its models.
    cursorEntry.launch = LaunchSpec::bundledDefault("cursor");
    FixedCLICatalog catalog({{"cursor", cursorEntry}});
    CLIReadinessStore store(probes, catalog, clock);
    ASSERT_TRUE(runTask(store.refresh(), 20s));
    // cursor is Ready despite its unreadable status, whereas the same scenario leaves claude at
    // Unknown in the table of CLIAuthProbeTest.
    const CLIReadinessMap expected = {{"claude", CLIReadiness::Ready},
                                      {"codex", CLIReadiness::SignedOut},
                                      {"cursor", CLIReadiness::Ready},
                                      {"antigravity", CLIReadiness::CannotRun},
                                      {"ollama", CLIReadiness::Missing}};
    EXPECT_EQ(store.readiness(), expected);
    ASSERT_TRUE(waitUntil([&] { return !store.models().isEmpty(); }, 20s));
    EXPECT_EQ(store.versions().value("codex"), "0.42.1");
    // No scenario was set for claude, so this is the version that the fake program gives by
    // itself.
    EXPECT_EQ(store.versions().value("claude"), "1.2.3");
    EXPECT_FALSE(store.versions().contains("ollama"));
    EXPECT_EQ(store.models().value("cursor"), (QStringList {"auto", "sonnet-4", "gpt-5"}));
}

// A tool whose own files are on this computer counts as installed even where the login shell
// finds no command of it; its status command then cannot run.
TEST(CLIReadinessLoginShellTest, AToolShownByItsOwnFilesAloneCannotRun)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    // Only codex gets a program here; cursor, antigravity and ollama therefore have to be Missing.
    TestSupport::FakeCliFolder fake({QStringLiteral("codex")});
    TestSupport::setTestEnv("PATH", "/usr/bin:/bin");

    ManualClock clock;
    CLIInvoke invoke(clock);
    // The function names the kinds known by their files. It says claude, for which the folder
    // holds no program, so presence and the status command disagree about it.
    LoginShellCLIProbes probes(invoke, [] { return QSet<QString> {"claude"}; });
    FixedCLICatalog catalog;
    CLIReadinessStore store(probes, catalog, clock);
    ASSERT_TRUE(runTask(store.refresh(), 20s));
    const CLIReadinessMap expected = {{"claude", CLIReadiness::CannotRun},
                                      {"codex", CLIReadiness::Ready},
                                      {"cursor", CLIReadiness::Missing},
                                      {"antigravity", CLIReadiness::Missing},
                                      {"ollama", CLIReadiness::Missing}};
    EXPECT_EQ(store.readiness(), expected);
}

// `persona` is the program whose scenario is set and `kind` is what the probe is asked about; the
// two differ for cursor and antigravity.
struct AuthCase
{
    const char *name;
    QString persona;
    QString kind;
    QString scenario;
    AuthState state;
};

class CLIAuthProbeTest : public testing::TestWithParam<AuthCase>
{
};

TEST_P(CLIAuthProbeTest, ReadsTheStatusCommand)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    TestSupport::FakeCliFolder fake;
    fake.setScenario(GetParam().persona, GetParam().scenario);
    ManualClock clock;
    CLIInvoke invoke(clock);
    EXPECT_EQ(runTask(CLIAuthProbe::probe(invoke, GetParam().kind, 12s)), GetParam().state);
}

// An empty scenario leaves the fake program at its default, which is signed in. A status that
// cannot be read gives Unknown and not SignedOut. ollama needs no sign-in, so it is NotApplicable,
// while a kind the probe does not know gives Unknown even though a program is there.
INSTANTIATE_TEST_SUITE_P(
    Tools, CLIAuthProbeTest,
    testing::Values(
        AuthCase {"claude_signed_in", "claude", "claude", "", AuthState::SignedIn},
        AuthCase {"claude_signed_out", "claude", "claude", "auth = signed-out",
                  AuthState::SignedOut},
        AuthCase {"claude_unreadable", "claude", "claude", "auth = unreadable", AuthState::Unknown},
        AuthCase {"codex_signed_out", "codex", "codex", "auth = signed-out", AuthState::SignedOut},
        AuthCase {"cursor_signed_in", "cursor-agent", "cursor", "", AuthState::SignedIn},
        AuthCase {"agy_signed_in", "agy", "antigravity", "", AuthState::SignedIn},
        AuthCase {"agy_please_sign_in", "agy", "antigravity", "auth = signed-out",
                  AuthState::SignedOut},
        AuthCase {"agy_cannot_run", "agy", "antigravity", "auth = cannot-run",
                  AuthState::CannotRun},
        AuthCase {"ollama_needs_none", "ollama", "ollama", "", AuthState::NotApplicable},
        AuthCase {"other_kind", "ollama", "gemini", "", AuthState::Unknown}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CLIAuthProbeTest, MissingToolCannotRun)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    ManualClock clock;
    CLIInvoke invoke(clock);
    // No FakeCliFolder is made, so the test needs a login shell that finds no codex. A command
    // that is not there must count as CannotRun and not as an unclear sign-in.
    EXPECT_EQ(runTask(CLIAuthProbe::probe(invoke, "codex", 12s)), AuthState::CannotRun);
}

// The same text goes to both parsers. No value means that the text does not settle the question,
// which is different from false.
struct ParseCase
{
    const char *name;
    QString text;
    std::optional<bool> loggedIn;
    std::optional<bool> modelListSignIn;
};

class SignInParsersTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(SignInParsersTest, ReadTheAnswers)
{
    EXPECT_EQ(CLIAuthProbe::parseLoggedIn(GetParam().text), GetParam().loggedIn);
    EXPECT_EQ(CLIAuthProbe::parseModelListSignIn(GetParam().text), GetParam().modelListSignIn);
}

// The JSON answer counts only as a real boolean in an object, so "yes" and [true] give nothing.
// For the model list a line with two fields round a tab means signed in: "gemini-3\tGemini 3"
// passes, while "\tgemini-3" has a tab but just one field. "PLEASE  sign\nin" is still recognised
// as the request to sign in, whatever the case and the blanks between its words.
INSTANTIATE_TEST_SUITE_P(
    Texts, SignInParsersTest,
    testing::Values(ParseCase {"logged_in", R"({"loggedIn": true})", true, std::nullopt},
                    ParseCase {"logged_out", R"({"loggedIn": false, "x": 1})", false, std::nullopt},
                    ParseCase {"not_a_bool", R"({"loggedIn": "yes"})", std::nullopt, std::nullopt},
                    ParseCase {"array", "[true]", std::nullopt, std::nullopt},
                    ParseCase {"empty_object", "{}", std::nullopt, std::nullopt},
                    ParseCase {"model_line", "gemini-3\tGemini 3", std::nullopt, true},
                    ParseCase {"please_sign_in_spread", "PLEASE  sign\nin", std::nullopt, false},
                    ParseCase {"no_tabs", "gemini-3 Gemini", std::nullopt, std::nullopt},
                    ParseCase {"leading_tab_one_field", "\tgemini-3\n", std::nullopt,
                               std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CLIAuthProbeTest, UnrunnablePhrases)
{
    // The phrase is found inside a longer message and regardless of case.
    EXPECT_TRUE(CLIAuthProbe::looksUnrunnable(QString("sh: 1: Permission Denied")));
    EXPECT_FALSE(CLIAuthProbe::looksUnrunnable(QString("")));
    EXPECT_FALSE(CLIAuthProbe::looksUnrunnable(std::nullopt));
    // This message comes from a tool that did run, so it is a matter of sign-in and must not be
    // taken for a broken installation.
    EXPECT_FALSE(CLIAuthProbe::looksUnrunnable(QString("not logged in")));
}

} // namespace

} // namespace cli_readiness_store_test
