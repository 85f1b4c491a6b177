/*
 * Runs TeamRecommendService through its steps (purpose, question, recommendations) against a
 * folder of fake command-line tools, a clock moved by hand and a local model that answers when a
 * test completes its call. The fixture signs two tools in, lists three personas and builds the
 * service from its own members. A turn starts with askQuestion or recommend and finishes later on
 * the event loop, so tests wait until busy clears, or until the local model is waiting, before
 * they read results. The fake's scenario has to be set before a turn starts, since it decides what
 * the tool prints.
 */
#include "teams/recommend/team_recommend_service.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/responders/in_app_model_support.h"
#include "realtime/managed_coordinator_name.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"

#include "cli_table_probes.h"
#include "deferred_completions.h"
#include "fake_cli_folder.h"
#include "fixed_cli_catalog.h"
#include "manual_clock.h"
#include "process_checks.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace team_recommend_service_test {

namespace {

using Step = TeamRecommendService::Step;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Backed by a plain list that SetUp fills before the service is built.
class ListedRecipes final : public RecipeStore
{
public:
    QList<AgentRecipe> allRecipes() const override { return all; }
    QList<AgentRecipe> all;
};

// Keeps the lines in order, so tests can compare both their text and how many fallbacks happened.
class DiagLines final : public DispatchTelemetrySink
{
public:
    void diag(const QString &line) override { lines.append(line); }
    QStringList lines;
};

// The on-device model, answering when the test says.
class DeferredLocalModel final : public LocalAgentSupport
{
public:
    // The wait is keyed by the model id, which is why tests call isWaiting and complete with
    // "local-coordinator". The tool arguments are ignored.
    QCoro::Task<std::optional<QString>> reply(QString modelId, QList<InferenceChatMessage> messages,
                                              std::optional<QJsonArray>, ToolRunner) override
    {
        // Stored before the coroutine suspends, so a test can read the prompt while the call is
        // still pending.
        asked = messages;
        co_return co_await answers.wait(modelId);
    }
    // An empty calls list in here shows that a turn didn't reach the local model.
    TestSupport::DeferredCompletions<std::optional<QString>> answers;
    QList<InferenceChatMessage> asked;
};

// Processes other than this one that run with the fake tools' home.
AgentRecipe persona(const QString &id, const QString &name, const QString &kind)
{
    AgentRecipe p;
    p.id = id;
    p.name = name;
    p.role = "Builder";
    p.kind = kind;
    // castablePersonas drops a persona whose tool lists neither its preferred nor its fallback
    // model, so the preference has to suit the kind.
    p.model.prefers = kind == "codex" ? "gpt-5" : "claude-sonnet-5";
    return p;
}

// Prose stands before and after a fenced block, so the parser has to find the JSON inside. The
// second team has two members and the third is led by cy, which lets a test tell them apart.
const QString threeTeams = QStringLiteral(
    "Here are my picks.\n```json\n{\"teams\":["
    "{\"name\":\"Core\",\"label\":\"Recommended\",\"why\":\"Small.\",\"lead\":\"ada\","
    "\"members\":[\"bo\"]},"
    "{\"name\":\"Wide\",\"label\":\"Thorough\",\"why\":\"More eyes.\",\"lead\":\"ada\","
    "\"members\":[\"bo\",\"cy\"]},"
    "{\"name\":\"Other lead\",\"label\":\"Fastest\",\"why\":\"Quick.\",\"lead\":\"cy\","
    "\"members\":[\"ada\"]}]}\n```\nHope that helps!");

class TeamRecommendServiceRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the shell, so that a run doesn't depend on the one set for whoever starts the
        // tests.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        probes.states = {{"claude", CLIAuthProbe::AuthState::SignedIn},
                         {"codex", CLIAuthProbe::AuthState::SignedIn}};
        // The probe states are set first because this refresh reads them. It runs to its end here,
        // so the service starts with both tools known as signed in.
        ASSERT_TRUE(runTask(readiness.refresh()));
        // Ada and Cy run on claude and Bo on codex, so a turn led by Ada reads the claude
        // scenario.
        recipes.all = {persona("ada", "Ada", "claude"), persona("bo", "Bo", "codex"),
                       persona("cy", "Cy", "claude")};
        service = std::make_unique<TeamRecommendService>(
            TeamRecommendService::Around {readiness, catalog, recipes, invoke, telemetry, local,
                                          "local-coordinator", coordinatorName});
    }

    // Returns without waiting for the turn; the caller waits with idle or waitUntil. The purpose
    // goes in before the ask because a blank one starts no turn.
    void askAda(const QString &purpose = "Build a parser")
    {
        service->setLeadId("ada");
        service->setPurpose(purpose);
        service->askQuestion();
    }

    // Asks and answers the question with the fake's reply.
    void reachQuestion()
    {
        // A scenario value sits on one line, with its line breaks written as escapes. This reply
        // has two paragraphs, and only the second, which ends in a question mark, becomes the
        // question.
        fake.setScenario("claude", "oneshot.reply = Sure.\\n\\nWho reviews the code?\n");
        askAda();
        ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
        ASSERT_EQ(service->step(), Step::Question);
        service->setAnswer("Bo does");
    }

    // False means the wait gave up with the turn still running, so callers assert on it before
    // reading any result.
    bool idle()
    {
        return waitUntil([&] { return !service->busy(); });
    }

    TestSupport::FakeCliFolder fake;
    // Declared ahead of invoke, readiness and catalog, which take it in their initializers.
    // Members are built in declaration order, so moving it below them would hand them a clock that
    // isn't built yet.
    ManualClock clock;
    CLIInvoke invoke {clock};
    TestSupport::TableCLIProbes probes;
    FixedCLICatalog probeCatalog;
    CLIReadinessStore readiness {probes, probeCatalog, clock};
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, clock};
    ListedRecipes recipes;
    DiagLines telemetry;
    DeferredLocalModel local;
    ManagedCoordinatorName coordinatorName;
    // Declared last, so it is destroyed before the members it was built from.
    std::unique_ptr<TeamRecommendService> service;
};

TEST_F(TeamRecommendServiceRun, TheLeadsToolAsksTheQuestionThenCastsThreeTeams)
{
    reachQuestion();
    EXPECT_EQ(service->question(), "Who reviews the code?");
    EXPECT_EQ(service->answer(), "Bo does");
    EXPECT_FALSE(service->failure());
    EXPECT_FALSE(service->degraded());
    EXPECT_TRUE(local.answers.calls.isEmpty());
    // The prompt went to the lead's tool on its standard input, in print mode.
    bool printMode = false;
    for (const auto &entry : fake.log("claude"))
        printMode = printMode || (entry.kind == "argv" && entry.payload.contains("-p"));
    EXPECT_TRUE(printMode);

    // The fake echoes its prompt when given no reply: the paragraph that ends in the purpose's
    // question mark comes back.
    fake.setScenario("claude", "");
    service->back();
    askAda("Can you build a parser?");
    ASSERT_TRUE(idle());
    // This is the prompt's opening paragraph with its line breaks turned into spaces: the type
    // line, the line that introduces the purpose and the purpose itself.
    EXPECT_EQ(service->question(),
              "A new team is being started. Type: Coding (ship features, fix "
              "bugs). Purpose, in their words: Can you build a parser?");
    service->setAnswer("Bo does");

    // Real line breaks become escapes, so that the whole reply fits the scenario's single line.
    fake.setScenario("claude",
                     "oneshot.reply = " + QString(threeTeams).replace("\n", "\\n") + "\n");
    service->recommend();
    // busy is already set when recommend returns, and while it is set another recommend isn't
    // offered.
    EXPECT_TRUE(service->busy());
    EXPECT_FALSE(service->canRecommend());
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->step(), Step::Recommendations);
    ASSERT_EQ(service->recommendations().size(), 3);
    EXPECT_EQ(service->recommendations().at(1).memberRecipeIds, QStringList({"bo", "cy"}));
    EXPECT_EQ(service->recommendations().at(2).leadRecipeId, "cy");

    // Back keeps the question, the answer and the teams.
    service->back();
    EXPECT_EQ(service->step(), Step::Question);
    EXPECT_EQ(service->answer(), "Bo does");
    EXPECT_EQ(service->recommendations().size(), 3);
    service->back();
    // Two calls from Question still end at Purpose, so going back stops at the first step.
    service->back();
    EXPECT_EQ(service->step(), Step::Purpose);
    EXPECT_TRUE(service->question());
}

TEST_F(TeamRecommendServiceRun, RepliesThatReadAsNothingGiveTheirFailureTexts)
{
    // A reply that is only a fence counts as an answer with no question in it. The local model
    // isn't asked: it would be left waiting here, and idle would fail.
    fake.setScenario("claude", "oneshot.reply = ```\\n```\n");
    askAda();
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->failure(),
              "Ada didn't come back with a question. Try again, or build your own.");
    EXPECT_EQ(service->step(), Step::Purpose);
    // A failed ask leaves the step and the purpose as they were, so the same turn can be tried
    // again.
    EXPECT_TRUE(service->canAsk());

    reachQuestion();
    EXPECT_FALSE(service->failure());
    // This is valid JSON, but "nobody" matches no persona and there are no members, so no team is
    // left.
    fake.setScenario("claude", "oneshot.reply = {\"teams\":[{\"lead\":\"nobody\"}]}\n");
    service->recommend();
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->failure(),
              "Ada didn't name a team from your bench. Try again, or build your own.");
    EXPECT_EQ(service->step(), Step::Question);
    EXPECT_TRUE(service->recommendations().isEmpty());
    service->back();
    EXPECT_FALSE(service->failure());
}

TEST_F(TeamRecommendServiceRun, WithoutACandidateLeadTheManagedCoordinatorAsksTheLocalModel)
{
    coordinatorName.set("Ondrel Prime");
    // The unknown id is kept as it was set, while lead() resolves to the managed coordinator under
    // its current name.
    service->setLeadId("nobody");
    EXPECT_EQ(service->lead().id, "ondrel-managed");
    EXPECT_EQ(service->lead().name, "Ondrel Prime");
    service->setPurpose("Write docs");
    service->askQuestion();
    ASSERT_TRUE(waitUntil([&] { return local.answers.isWaiting("local-coordinator"); }));
    EXPECT_EQ(
        telemetry.lines,
        QStringList {"[recommend] Ondrel Prime: CLI one-shot unavailable, using local model"});
    ASSERT_EQ(local.asked.size(), 2);
    EXPECT_EQ(local.asked.at(0).role, InferenceChatMessage::Role::System);
    EXPECT_TRUE(local.asked.at(0).content.startsWith("You are Ondrel Prime, Coordinator"));
    EXPECT_EQ(local.asked.at(1).role, InferenceChatMessage::Role::User);
    EXPECT_TRUE(local.asked.at(1).content.contains("Write docs"));
    local.answers.complete("local-coordinator", QStringLiteral("Which audience?"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->question(), "Which audience?");
    // Marks a turn that fell back to the local model, whether or not that model then gives an
    // answer. It stays set through the failure below until reset.
    EXPECT_TRUE(service->degraded());
    for (const QString &tool : TestSupport::FakeCliFolder::personas())
        EXPECT_TRUE(fake.log(tool).isEmpty()) << tool.toStdString();

    // Nothing from either model: the lead's name starts the text.
    service->setAnswer("Engineers");
    service->recommend();
    ASSERT_TRUE(waitUntil([&] { return local.answers.isWaiting("local-coordinator"); }));
    // Blank text from the local model counts as no answer, like the nullopt in the next test.
    local.answers.complete("local-coordinator", QStringLiteral("  \n"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->failure(),
              "Ondrel Prime couldn't answer right now. Try again, or build your own.");
    EXPECT_TRUE(service->degraded());
    service->reset();
    EXPECT_FALSE(service->degraded());
    EXPECT_EQ(service->leadId(), "nobody");
}

TEST_F(TeamRecommendServiceRun, AToolThatPrintsOnlyBlanksOrOverrunsFallsBack)
{
    // Blanks alone count as no reply and send the turn on to the local model, unlike the empty
    // fence, which counts as a reply.
    fake.setScenario("claude", "oneshot.reply =    \n");
    askAda();
    ASSERT_TRUE(waitUntil([&] { return local.answers.isWaiting("local-coordinator"); }));
    local.answers.complete("local-coordinator", std::nullopt);
    ASSERT_TRUE(idle());
    // The text names the lead, even though the local model was the last one asked.
    EXPECT_EQ(service->failure(), "Ada couldn't answer right now. Try again, or build your own.");

    // With this setting the tool doesn't finish by itself, so the run timeout has to end it.
    fake.setScenario("claude", "oneshot.ms = -1\n");
    service->askQuestion();
    ASSERT_TRUE(waitUntil([&] {
        // The timeout's sleep begins some time after the ask. Moving the clock before a sleeper is
        // registered would not count towards it, so each pass advances only when one is pending.
        if (clock.pendingSleepers() > 0)
            clock.advance(CLIOneShot::runTimeout);
        return local.answers.isWaiting("local-coordinator");
    }));
    // One line for each fallback: the blank reply and the timeout.
    EXPECT_EQ(telemetry.lines.size(), 2);
    local.answers.complete("local-coordinator", QStringLiteral("Why?"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(service->question(), "Why?");
    EXPECT_FALSE(service->failure());
}

TEST_F(TeamRecommendServiceRun, ResetDuringATurnEndsTheChildAndNothingIsWrittenLater)
{
    fake.setScenario("claude", "oneshot.ms = -1\n");
    askAda();
    // Both waits are needed: reset has to arrive with the timeout pending and the child running,
    // or there would be nothing for it to end.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    ASSERT_TRUE(waitUntil([] { return TestSupport::fakeCliProcesses() > 0; }));
    // A second ask while busy does nothing.
    EXPECT_FALSE(service->canAsk());
    // Clears busy and the purpose at once and keeps the lead; the child itself ends afterwards, in
    // the wait below.
    service->reset();
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(service->purpose(), "");
    EXPECT_EQ(service->leadId(), "ada");
    // A login shell still starting ignores SIGTERM; the kill after the grace ends it.
    ASSERT_TRUE(waitUntil([&] {
        if (clock.pendingSleepers() > 0)
            clock.advance(CLIInvoke::killGrace);
        return TestSupport::fakeCliProcesses() == 0 && clock.pendingSleepers() == 0;
    }));
    // Delivers what the ended run may have queued, so that a late failure, question or fallback
    // line would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(service->failure());
    EXPECT_FALSE(service->question());
    EXPECT_TRUE(telemetry.lines.isEmpty());
    EXPECT_TRUE(local.answers.calls.isEmpty());
}

TEST_F(TeamRecommendServiceRun, BlankTextsStartNoTurnAndAGoneServiceIgnoresItsAnswer)
{
    service->setPurpose(" \n\t");
    service->askQuestion();
    EXPECT_FALSE(service->busy());
    service->recommend(); // no question yet
    EXPECT_FALSE(service->busy());

    service->setPurpose("Plan a launch");
    service->askQuestion(); // the managed coordinator leads: the local model answers
    ASSERT_TRUE(waitUntil([&] { return local.answers.isWaiting("local-coordinator"); }));
    // This resets the pointer, not the service's state: the service is destroyed while its turn is
    // suspended. The answer then resumes that turn with no service left, and the test passes if
    // this runs through without a crash.
    service.reset();
    local.answers.complete("local-coordinator", QStringLiteral("Who?"));
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace

} // namespace team_recommend_service_test
