/*
 * Runs the suggestion service end to end against scripted fake tools, a clock moved by hand and a
 * local model whose answers the test releases. A request goes first to the lead's own tool in
 * print mode; if that fails, runs out of time or cannot be used, the local model is asked, and
 * what it answers is marked degraded. Answers arrive through the event loop, so a test sets the
 * scenario, asks, and then polls until the service is idle or the local model is waiting. A newer
 * request, a blank one or a cancel makes the service drop whatever an older request still brings.
 */
#include "teams/suggest/persona_suggest_service.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/dispatch_telemetry.h"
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
namespace persona_suggest_service_test {

namespace {

using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The library is a plain list that a test may replace after the service is built; the service sees
// the change on its next lookup.
class ListedRecipes final : public RecipeStore
{
public:
    QList<AgentRecipe> allRecipes() const override { return all; }
    QList<AgentRecipe> all;
};

// Keeps the diagnostic lines, so a test can tell a reported fallback from a cancel, which reports
// nothing.
class DiagLines final : public DispatchTelemetrySink
{
public:
    void diag(const QString &line) override { lines.append(line); }
    QStringList lines;
};

// Processes other than this one that run with the fake tools' home: the shells and tools this
// test started.
AgentRecipe persona(const QString &id, const QString &name, const QString &kind)
{
    AgentRecipe p;
    p.id = id;
    p.name = name;
    p.kind = kind;
    // Every kind but codex gets the Claude model, so an "ollama" persona made here carries a model
    // of another tool and its kind alone must decide who answers.
    p.model.prefers = kind == "codex" ? "gpt-5" : "claude-sonnet-5";
    return p;
}

// The name differs only in letter case from the teammate "ada", which is what forces the numbering
// to "Ada 2".
const QString reply = QStringLiteral(
    R"({"name": "Ada", "role": "Tester", "kind": "claude", "model": "sonnet", "avatar": 2})");

class PersonaSuggestServiceRun : public testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        // The states have to be in place before the refresh below, which reads them into the
        // readiness store; a failed refresh ends the test before its body runs.
        probes.states = {{"claude", CLIAuthProbe::AuthState::SignedIn},
                         {"codex", CLIAuthProbe::AuthState::SignedIn}};
        ASSERT_TRUE(runTask(readiness.refresh()));
        lead = persona("lead-1", "Lead", "claude");
        recipes.all = {lead, persona("ada", "ada", "codex")};
        service = std::make_unique<PersonaSuggestService>(PersonaSuggestService::Around {
            readiness, catalog, recipes, invoke, telemetry,
            [this](QString model,
                   QList<InferenceChatMessage> messages) -> QCoro::Task<std::optional<QString>> {
                // Model and messages are noted before the wait, so both can be checked as soon as
                // the call is seen waiting. The model name is also the key under which the test
                // completes the call.
                localModels.append(model);
                localMessages = messages;
                co_return co_await local.wait(model);
            },
            "local-coordinator"});
    }

    // Waits for the print-mode run to be under way.
    bool running()
    {
        // A sleeper on the manual clock is the sign, since the run's time limit is counted there
        // and not in real time.
        return waitUntil([&] { return clock.pendingSleepers() > 0; });
    }

    // Without a persona the lead asks. The teammates are the same for each request: the lead and
    // "ada".
    void ask(const QString &purpose = "Test the API", std::optional<AgentRecipe> who = std::nullopt)
    {
        service->suggest(purpose, "Core", who ? who : std::optional(lead),
                         {lead, persona("ada", "ada", "codex")});
    }

    TestSupport::FakeCliFolder fake;
    ManualClock clock;
    CLIInvoke invoke {clock};
    TestSupport::TableCLIProbes probes;
    FixedCLICatalog probeCatalog;
    CLIReadinessStore readiness {probes, probeCatalog, clock};
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, clock};
    ListedRecipes recipes;
    DiagLines telemetry;
    TestSupport::DeferredCompletions<std::optional<QString>> local;
    QStringList localModels;
    QList<InferenceChatMessage> localMessages;
    AgentRecipe lead;
    // Declared last and so destroyed first, while the clock, the stores and the local model it was
    // built on still exist.
    std::unique_ptr<PersonaSuggestService> service;
};

TEST_F(PersonaSuggestServiceRun, TheLeadsToolAnswersAndATeammatesNameIsNumbered)
{
    // The words before the brace check that the JSON is picked out of surrounding prose.
    fake.setScenario("claude", "oneshot.reply = Here: " + reply + "\n");
    ask();
    EXPECT_TRUE(service->busy());
    EXPECT_EQ(service->requestedPurpose(), "Test the API");
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
    ASSERT_TRUE(service->suggestion());
    EXPECT_EQ(service->suggestion()->name, "Ada 2");
    EXPECT_EQ(service->suggestion()->model, "sonnet");
    EXPECT_EQ(service->suggestion()->avatar, 2);
    EXPECT_FALSE(service->failure());
    EXPECT_FALSE(service->degraded());
    // The local model is a fallback only: a tool that answers leaves it unasked.
    EXPECT_TRUE(localModels.isEmpty());
    // The lead's tool ran in print mode with its model.
    bool printMode = false;
    for (const auto &entry : fake.log("claude"))
        printMode = printMode || (entry.kind == "argv" && entry.payload.contains("-p"));
    EXPECT_TRUE(printMode);
}

TEST_F(PersonaSuggestServiceRun, CancellingMidRunEndsTheChildAndPublishesNothing)
{
    // With this setting the fake tool does not finish by itself, so only the cancel can end it.
    fake.setScenario("claude", "oneshot.ms = -1\n");
    ask();
    ASSERT_TRUE(running());
    // A sleeper alone does not prove that a process exists; without this wait the cancel could
    // come before there is a child to end.
    ASSERT_TRUE(waitUntil([] { return TestSupport::fakeCliProcesses() > 0; }));
    // The visible state is reset at once, while the child is still being ended in the background.
    service->cancel();
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(service->requestedPurpose());
    // A login shell still starting ignores SIGTERM; the kill after the grace ends it.
    ASSERT_TRUE(waitUntil([&] {
        // The grace passes only when the test moves the clock. Waiting for both no process and no
        // sleeper makes sure that the ending has run to its end before the fixture goes.
        if (clock.pendingSleepers() > 0)
            clock.advance(CLIInvoke::killGrace);
        return TestSupport::fakeCliProcesses() == 0 && clock.pendingSleepers() == 0;
    }));
    // Gives a late result its chance to be delivered, or the checks for nothing published would
    // prove little.
    QCoreApplication::processEvents();
    EXPECT_FALSE(service->suggestion());
    EXPECT_FALSE(service->failure());
    EXPECT_TRUE(localModels.isEmpty());
    // A cancelled run is not a failed tool, so no fallback is reported.
    EXPECT_TRUE(telemetry.lines.isEmpty());
}

TEST_F(PersonaSuggestServiceRun, ASecondRequestSupersedesTheFirstEvenWhenItsAnswerComesLater)
{
    AgentRecipe unknown = persona("nobody", "Nobody", "claude"); // not in the library
    ask("First job", unknown);
    ASSERT_TRUE(waitUntil([&] { return local.isWaiting("local-coordinator"); }));
    ask("Second job", unknown);
    // Both requests wait under the same key, so isWaiting is true from the first one on; only the
    // count shows that the second has arrived.
    ASSERT_TRUE(waitUntil([&] { return local.calls.size() == 2; }));
    EXPECT_EQ(service->requestedPurpose(), "Second job");
    // The second call is the newest waiter; complete the first one's after it.
    local.complete("local-coordinator", QStringLiteral(R"({"name": "First"})"));
    QCoreApplication::processEvents();
    // The answer "First" belongs to the replaced request: it is dropped and the service stays busy
    // for the second.
    EXPECT_TRUE(service->busy());
    EXPECT_FALSE(service->suggestion());
    local.complete("local-coordinator", QStringLiteral(R"({"name": "Second"})"));
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
    ASSERT_TRUE(service->suggestion());
    EXPECT_EQ(service->suggestion()->name, "Second");
    EXPECT_TRUE(service->degraded());
}

TEST_F(PersonaSuggestServiceRun, WithNoAnsweringToolTheLocalModelIsAskedThenTheFailureShows)
{
    // A tool that ends with an error code counts as one that gave no answer.
    fake.setScenario("claude", "oneshot.exit = 3\n");
    ask();
    ASSERT_TRUE(waitUntil([&] { return local.isWaiting("local-coordinator"); }));
    EXPECT_EQ(telemetry.lines, QStringList {"[suggest] one-shot unavailable, using local model"});
    ASSERT_EQ(localMessages.size(), 2);
    EXPECT_EQ(localMessages.at(0).role, InferenceChatMessage::Role::System);
    EXPECT_EQ(localMessages.at(0).content, PersonaSuggestService::systemPrompt);
    // No answer at all from the local model gives the failure text without the degraded mark; an
    // answer that cannot be read gives the same text with it.
    local.complete("local-coordinator", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
    EXPECT_EQ(service->failure(), PersonaSuggestService::failureText);
    EXPECT_FALSE(service->suggestion());
    EXPECT_FALSE(service->degraded());
}

TEST_F(PersonaSuggestServiceRun, AToolPastItsTimeLimitFallsBackToTheLocalModel)
{
    fake.setScenario("claude", "oneshot.ms = -1\n");
    ask();
    ASSERT_TRUE(running());
    ASSERT_TRUE(waitUntil([&] {
        // The clock moves only while something sleeps on it. A step of the whole limit ends the
        // run, and later rounds let any wait that follows run out too.
        if (clock.pendingSleepers() > 0)
            clock.advance(CLIOneShot::runTimeout);
        return local.isWaiting("local-coordinator");
    }));
    local.complete("local-coordinator", QStringLiteral("not json"));
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
    // An unreadable local answer still ends in the failure text, marked degraded.
    EXPECT_EQ(service->failure(), PersonaSuggestService::failureText);
    EXPECT_TRUE(service->degraded());
}

TEST_F(PersonaSuggestServiceRun, ALeadOfAToolWithoutPrintModeGoesStraightToTheLocalModel)
{
    // It has the same id as the fixture's lead, so the library holds one or the other under
    // "lead-1".
    AgentRecipe ollama = persona("lead-1", "Lead", "ollama");
    recipes.all = {ollama};
    EXPECT_EQ(service->answeringPersona(ollama).id, "ondrel-managed");
    EXPECT_EQ(service->answeringPersona(std::nullopt).id, "ondrel-managed");
    // The library's record decides, not the persona passed in: this one is of kind claude, but
    // "lead-1" is stored as ollama, so the managed persona answers until the library is changed
    // below.
    EXPECT_EQ(service->answeringPersona(lead).id, "ondrel-managed");
    recipes.all = {lead};
    EXPECT_EQ(service->answeringPersona(lead).id, "lead-1");
    recipes.all = {ollama};
    ask("Job", ollama);
    ASSERT_TRUE(waitUntil([&] { return local.isWaiting("local-coordinator"); }));
    // No Claude tool was started, although the persona's model is a Claude one.
    EXPECT_TRUE(fake.log("claude").isEmpty());
    local.complete("local-coordinator", reply);
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }));
    ASSERT_TRUE(service->suggestion());
    EXPECT_TRUE(service->degraded());
    // Cancelling after the answer keeps it.
    service->cancel();
    EXPECT_TRUE(service->suggestion());
}

TEST_F(PersonaSuggestServiceRun, ABlankPurposeStartsNothingButStopsTheRunningRequest)
{
    AgentRecipe unknown = persona("nobody", "Nobody", "claude");
    ask("Job", unknown);
    ASSERT_TRUE(waitUntil([&] { return local.isWaiting("local-coordinator"); }));
    // Only white space counts as blank. The request before it is stopped all the same, as with a
    // cancel.
    ask(" \n ", unknown);
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(service->requestedPurpose());
    // The stopped request's call is still waiting; its good answer arrives and must change
    // nothing.
    local.complete("local-coordinator", reply);
    QCoreApplication::processEvents();
    EXPECT_FALSE(service->suggestion());
    EXPECT_FALSE(service->failure());
    EXPECT_EQ(local.calls.size(), 1);
}

} // namespace

} // namespace persona_suggest_service_test
