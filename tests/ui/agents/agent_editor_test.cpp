// The agent editor and the local coordinator sheet against the stand-in, with real keys and
// clicks: the backend menu and its model sections, one full PATCH for an edit, the create call's
// effort rule, a failed save keeping the dialog open, the Ollama list; the sheet's buttons over
// a run with a fake model manager. With TALLOWIN_SCREENSHOT_DIR set, saves the editor for
// claude, ollama and a cloud provider, and the sheet in each phase.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/admin/local_coordinator_setup.h"
#include "agents/admin/manage_agents_view_model.h"
#include "agents/admin/ports/local_models.h"
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/hub_client.h"
#include "agents/providers/provider_registry.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "app/agent_control_services.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "roster_agents.h"
#include "tallowin_kit/network_reply.h"
#include "teams/catalog/cli_catalog_store.h"
#include "ui/agents/agent_editor.h"
#include "ui/agents/create_local_coordinator_sheet.h"
#include "ui/agents/embedded_model_cleanup_dialog.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"
#include "ui/teams/add_agent/agent_model_fields.h"

#include "agents/adapters/cli_invoke.h"

#include "cli_table_probes.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoroSignal>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace agent_editor_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::HttpRequest;
using LocalCloud::LocalCloudServer;
using Section = AgentEditor::ModelSection;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Built on first use, since a namespace-level object would be constructed before main has made the
// application that qApp points to. The tests of this file share the one theme.
Theme &editorTheme()
{
    static Theme shared(*qApp);
    return shared;
}

// Makes an agent as the server's roster stores it. An empty model or colour is left out of the
// object altogether, so the editor meets a missing member and not an empty string.
QJsonObject row(const QString &agentId, const QString &name, const QString &kind,
                const QString &model = {}, const QString &color = {})
{
    QJsonObject json {
        {"id", "agt_" + agentId}, {"agent_id", agentId}, {"display_name", name}, {"kind", kind}};
    if (!model.isEmpty())
        json.insert("model", model);
    if (!color.isEmpty())
        json.insert("avatar_color", color);
    return json;
}

TEST(AgentEditorRules, BackendsAreTheCLIKindsThenTheCloudProviders)
{
    BuiltInProviderRegistry providers;
    QStringList ids;
    QStringList labels;
    for (const AgentEditor::Backend &backend : AgentEditor::backends(providers)) {
        ids << backend.id;
        labels << backend.label;
    }
    EXPECT_EQ(
        ids,
        (QStringList {"claude", "codex", "cursor", "antigravity", "ollama", "openai", "anthropic",
                      "google", "xai", "openrouter", "deepseek", "ollama-cloud"}));
    // Six labels are taken on purpose: the five CLI kinds and the first cloud provider, which pins
    // the place where one group ends and the other begins.
    EXPECT_EQ(labels.mid(0, 6),
              (QStringList {"Claude", "Codex", "Cursor", "Antigravity", "Ollama", "OpenAI"}));
    EXPECT_EQ(labels.last(), "Ollama Cloud");
    EXPECT_EQ(AgentEditor::colorPalette().size(), 10);
}

TEST(AgentEditorRules, TheModelSectionFollowsTheBackend)
{
    BuiltInProviderRegistry providers;
    const QString cloud = "The cloud model to run. Set the API key in Settings \u2192 Models.";
    const QString tool = "e.g. opus (blank = the tool\u2019s default)";
    // A cloud provider with a default model names it in the placeholder and lets the field stay
    // blank. ollama-cloud has no default, so its title drops "(optional)" and the placeholder asks
    // for a name. Kinds that are neither ollama nor a cloud provider share the CLI tools' text,
    // "embedded" included, although the backend menu does not offer it.
    const QList<std::pair<QString, Section>> cases {
        {"ollama", {"Model", Section::Control::Ollama, {}, std::nullopt}},
        {"openai", {"Model (optional)", Section::Control::Text, "blank = gpt-4o-mini", cloud}},
        {"deepseek", {"Model (optional)", Section::Control::Text, "blank = deepseek-chat", cloud}},
        {"ollama-cloud", {"Model", Section::Control::Text, "model name (required)", cloud}},
        {"claude", {"Model (optional)", Section::Control::Text, tool, std::nullopt}},
        {"embedded", {"Model (optional)", Section::Control::Text, tool, std::nullopt}},
    };
    for (const auto &[kind, section] : cases)
        EXPECT_EQ(AgentEditor::modelSection(kind, providers), section) << kind.toStdString();

    // What the editor starts with for a stored kind. Spaces and letter case are ignored, and two
    // older spellings lead to claude. A provider's kind stays as it is, and so does "embedded",
    // which lets a save send it back unchanged.
    const QList<std::pair<QString, QString>> kinds {{"claude-mcp", "claude"},
                                                    {"tallowin", "claude"},
                                                    {" Codex ", "codex"},
                                                    {"openai", "openai"},
                                                    {"embedded", "embedded"}};
    for (const auto &[kind, shown] : kinds)
        EXPECT_EQ(AgentEditor::prefillKind(rosterAgent("a", "a", {.rowId = "agt_a", .kind = kind}),
                                           providers),
                  shown)
            << kind.toStdString();
}

// Runs the editor over the real API client and view model against a local server. A test puts
// agents into the server's roster, loads the view model, opens a dialog through editor() and then
// reads the requests that the server received.
class Editor : public ::testing::Test
{
protected:
    Editor()
        : cloud(LocalCloudServer::start())
        , workspace(cloud->state()
                        .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                        .id)
        , api(cloud->baseUrl(), network, tokens, clock)
        , vm(api, workspace)
    { }
    // The body of a destructor runs before the members are destroyed, so replies still waiting are
    // ended while the client, the view model and the server exist.
    ~Editor() override { TallowinKit::endWaitingReplies(network); }

    // A reference into the server's own state. Rows added here reach the view model only with its
    // next load.
    LocalCloud::Roster::Workspace &roster()
    {
        return cloud->state().area<LocalCloud::Roster>().workspaces[workspace];
    }
    // Copies the matching requests in the order they arrived, so first() and last() mean the
    // oldest and the newest.
    QList<HttpRequest> sent(const QByteArray &method) const
    {
        QList<HttpRequest> matching;
        for (const HttpRequest &request : cloud->received()) {
            if (request.method == method)
                matching << request;
        }
        return matching;
    }
    // Looks in the view model and not on the server, so a load must have run first. An agent that
    // isn't listed fails the test without stopping it, and the caller goes on with an empty agent.
    DiscussionAgent listed(const QString &agentId)
    {
        for (const DiscussionAgent &agent : vm.agents()) {
            if (agent.agentId == agentId)
                return agent;
        }
        ADD_FAILURE() << "not listed: " << agentId.toStdString();
        return {};
    }
    // Opens a dialog whose query for installed Ollama models answers with the given list, so no
    // tool is run. The query also checks that the dialog allows it eight seconds.
    std::unique_ptr<AgentEditor> editor(AgentEditor::Target target, QStringList installed = {})
    {
        auto dialog = std::make_unique<AgentEditor>(
            std::move(target), vm, providers, catalog,
            [installed](TallowinKit::Milliseconds timeout) -> QCoro::Task<QStringList> {
                EXPECT_EQ(timeout, 8000ms);
                co_return installed;
            });
        dialog->show();
        return dialog;
    }
    // Chooses an entry the way a user would. setCurrentIndex alone does not emit activated, the
    // signal Qt keeps for choices made by the user, so it is sent by hand. The assertion leaves
    // only this helper: after a missing entry the test itself goes on.
    void choose(QComboBox *menu, const QString &value)
    {
        const int index = menu->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    // The order of these members matters, since they are constructed from top to bottom and
    // destroyed in reverse. The workspace is created on the server, the client takes the server's
    // address with the network, tokens and clock, and the view model takes the client.
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api;
    ManageAgentsViewModel vm;
    BuiltInProviderRegistry providers;
    // The built-in catalog; nothing is fetched.
    CLICatalogStore catalog {
        QUrl("http://127.0.0.1:9/"), network,
        [](QString, TallowinKit::Milliseconds) -> QCoro::Task<CLIInvoke::CaptureResult> {
            co_return {};
        },
        clock};
};

TEST_F(Editor, EditingSendsOnePatchWithFiveMembersThenReloads)
{
    // The id holds a space and a letter outside ASCII to test the path of the request, and the
    // colour has spaces around it to test trimming.
    roster().agents << row("rex 1é", "Rex", "claude", "opus", " #ef4444 ");
    ASSERT_TRUE(runTask(vm.load()));
    auto dialog = editor(AgentEditor::Target::edit(listed("rex 1é")));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->width(), 380);
    EXPECT_EQ(AgentEditor::fixedWidth, 380);
    EXPECT_EQ(dialog->primaryButton()->text(), "Save");
    EXPECT_EQ(dialog->nameField()->text(), "Rex");
    EXPECT_EQ(dialog->backendMenu()->currentData().toString(), "claude");
    // Lower-case digits ring no swatch, and go back as read, trimmed.
    EXPECT_EQ(dialog->colorHex(), "#ef4444");
    for (QAbstractButton *swatch : dialog->swatches())
        EXPECT_FALSE(swatch->isChecked());

    // Selects the old name so that the typing replaces it.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), "  Rexa ");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->result() == QDialog::Accepted; }, 5s));

    const QList<HttpRequest> patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 1);
    // The id travels percent-encoded as UTF-8: the space becomes %20 and é becomes %C3%A9. Left as
    // it is, the space would break the request line.
    EXPECT_EQ(patches.first().target,
              "/api/workspaces/" + workspace.toUtf8() + "/agents/rex%201%C3%A9");
    // The whole body is compared, so a member too many fails as well. Values the user did not
    // touch are sent too, and an effort that was never set goes as an empty string.
    EXPECT_EQ(*patches.first().jsonBody(),
              (QJsonObject {{"display_name", "Rexa"},
                            {"kind", "claude"},
                            {"model", "opus"},
                            {"avatar_color", "#ef4444"},
                            {"reasoning_effort", ""}}));
    // Read from the view model, so the new name proves that the list was loaded again after the
    // save.
    EXPECT_EQ(listed("rex 1é").displayName, "Rexa");
    EXPECT_FALSE(vm.errorMessage());
}

TEST_F(Editor, AFailedEditKeepsTheDialogOpenWithTheErrorOnTheModel)
{
    roster().agents << row("rex", "Rex", "codex");
    ASSERT_TRUE(runTask(vm.load()));
    // Only the PATCH for this one agent fails, so the load before it and any other request still
    // succeed.
    cloud->faults().add(Fault::status(500, "boom", "Boom.")
                            .on("PATCH", "/api/workspaces/" + workspace + "/agents/rex"));
    auto dialog = editor(AgentEditor::Target::edit(listed("rex")));
    QTest::mouseClick(dialog->swatches().at(3), Qt::LeftButton);
    EXPECT_EQ(dialog->colorHex(), "#F97316");
    EXPECT_TRUE(dialog->swatches().at(3)->isChecked());
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return vm.errorMessage().has_value(); }, 5s));
    EXPECT_EQ(vm.errorMessage(), ManageAgentsViewModel::changeFailedText);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // The button comes back only when the save has ended, which may be a moment after the error is
    // set, hence the wait. With it the user can try again.
    EXPECT_TRUE(waitUntil([&] { return dialog->primaryButton()->isEnabled(); }, 5s));
    // The colour picked before the failure is still there, so a second try would send the same
    // edit.
    EXPECT_EQ(dialog->colorHex(), "#F97316");
}

TEST_F(Editor, ANewAgentKeepsAnEffortOnlyWhenItsToolTakesOne)
{
    ASSERT_TRUE(runTask(vm.load()));
    auto dialog = editor(AgentEditor::Target::newAgent());
    EXPECT_EQ(dialog->primaryButton()->text(), "Create");
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    QTest::keyClicks(dialog->nameField(), "   ");
    EXPECT_FALSE(dialog->primaryButton()->isEnabled()) << "a blank name cannot be saved";
    // Typed after the three spaces, so the field holds "   Cody ". The request below carries
    // "Cody" as the name and "cody" as the id, which shows that both come from the trimmed text.
    QTest::keyClicks(dialog->nameField(), "Cody ");
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    choose(dialog->backendMenu(), "codex");
    choose(dialog->effortMenu(), "xhigh");
    EXPECT_TRUE(dialog->effortSection()->isVisibleTo(dialog.get()));
    // Return in the name field saves just as the primary button does.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->result() == QDialog::Accepted; }, 5s));
    ASSERT_EQ(sent("POST").size(), 1);
    QJsonObject body = *sent("POST").first().jsonBody();
    EXPECT_EQ(body.value("display_name"), "Cody");
    EXPECT_EQ(body.value("agent_id"), "cody");
    EXPECT_EQ(body.value("kind"), "codex");
    EXPECT_EQ(body.value("reasoning_effort"), "xhigh");
    // No swatch was touched, so this is the colour that a new agent starts with.
    EXPECT_EQ(body.value("avatar_color"), "#A855F7");

    auto second = editor(AgentEditor::Target::newAgent());
    QTest::keyClicks(second->nameField(), "Cursory");
    choose(second->backendMenu(), "codex");
    choose(second->effortMenu(), "high");
    choose(second->backendMenu(), "cursor");
    EXPECT_FALSE(second->effortSection()->isVisibleTo(second.get()));
    // The effort stays in the dialog, so switching back to codex would still find it. The rule is
    // applied when the request is built: cursor takes no effort, so the body below carries an
    // empty one.
    EXPECT_EQ(second->reasoningEffort(), "high") << "a backend change clears nothing";
    QTest::mouseClick(second->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return second->result() == QDialog::Accepted; }, 5s));
    body = *sent("POST").last().jsonBody();
    EXPECT_EQ(body.value("kind"), "cursor");
    EXPECT_EQ(body.value("reasoning_effort"), "");
}

// What the editor and the add-agent wizard offer as a kind's efforts, from one table.
TEST_F(Editor, TheEditorAndTheWizardOfferEachKindTheCatalogsEfforts)
{
    // The first entry is the empty value, which stands for no chosen effort.
    const QStringList all {"", "low", "medium", "high", "xhigh", "max"};
    const QList<std::pair<QString, QStringList>> kinds {
        {"claude", all}, {"codex", all}, {"antigravity", {"", "low", "medium", "high"}},
        {"cursor", {}},  {"ollama", {}}, {"openai", {}},
    };
    // A hidden menu counts as offering nothing, whatever entries it still holds. That is why the
    // kinds without efforts expect an empty list and not a list with the empty value.
    const auto offered = [](QComboBox *menu, bool shown) {
        QStringList values;
        for (int at = 0; shown && at < menu->count(); ++at)
            values << menu->itemData(at).toString();
        return values;
    };
    TestSupport::TableCLIProbes probes;
    CLIReadinessStore readiness {probes, catalog, clock};
    ASSERT_TRUE(runTask(vm.load()));
    // One dialog is taken through the kinds in turn, so entries left over from the kind before
    // would show up here: antigravity must drop xhigh and max after codex.
    auto dialog = editor(AgentEditor::Target::newAgent());
    for (const auto &[kind, efforts] : kinds) {
        choose(dialog->backendMenu(), kind);
        const QStringList inEditor
            = offered(dialog->effortMenu(), dialog->effortSection()->isVisibleTo(dialog.get()));
        AgentRecipe draft = AgentRecipe::newPersona({});
        draft.kind = kind;
        // Starts the wizard without an effort, so that the picker is compared for the kind alone.
        draft.reasoningEffort.clear();
        AgentModelFields fields(draft, catalog, readiness);
        fields.setShowAdvanced(true);
        fields.show();
        const QStringList inWizard = offered(fields.exactReasoningPicker(),
                                             fields.exactReasoningPicker()->isVisibleTo(&fields));
        EXPECT_EQ(inEditor, efforts) << kind.toStdString();
        EXPECT_EQ(inWizard, efforts) << kind.toStdString();
    }

    // An effort chosen in the wizard is kept by the editor and saved with the agent.
    roster().agents << row("aggie", "Aggie", "antigravity");
    // Added to the row by hand, as the helper that makes rows has no argument for an effort.
    roster().agents.last().insert("reasoning_effort", "medium");
    ASSERT_TRUE(runTask(vm.load()));
    auto edit = editor(AgentEditor::Target::edit(listed("aggie")));
    EXPECT_TRUE(edit->effortSection()->isVisibleTo(edit.get()));
    EXPECT_EQ(edit->effortMenu()->currentData().toString(), "medium");
    QTest::mouseClick(edit->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return edit->result() == QDialog::Accepted; }, 5s));
    EXPECT_EQ(sent("PATCH").last().jsonBody()->value("reasoning_effort"), "medium");
}

TEST_F(Editor, EscapeCancelsWithoutSaving)
{
    ASSERT_TRUE(runTask(vm.load()));
    auto dialog = editor(AgentEditor::Target::newAgent());
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    // Gives a save started by mistake the time to reach the server, so that the two checks below
    // can catch it.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(dialog->isVisible()) << "Return does nothing while the name is empty";
    EXPECT_TRUE(sent("POST").isEmpty());
    QTest::keyClicks(dialog->nameField(), "Nobody");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    // By now the name was valid, so this shows that Escape drops an edit that could have been
    // saved.
    EXPECT_TRUE(sent("POST").isEmpty());
}

TEST_F(Editor, OllamaOffersTheInstalledModelsAndMarksOneNotInstalled)
{
    roster().agents << row("olly", "Olly", "ollama", "mistral");
    ASSERT_TRUE(runTask(vm.load()));
    auto dialog = editor(AgentEditor::Target::edit(listed("olly")), {"qwen3", "llama3.2"});
    // The menu is complete only once the query for installed models has answered.
    ASSERT_TRUE(waitUntil([&] { return !dialog->ollamaLoading(); }, 5s));
    EXPECT_TRUE(dialog->ollamaMenu()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->modelField()->isVisibleTo(dialog.get()));
    QStringList options;
    for (int i = 0; i < dialog->ollamaMenu()->count(); ++i)
        options << dialog->ollamaMenu()->itemText(i);
    // The default entry names llama3.2 although qwen3 comes first in the list, so the default is
    // not simply the first model installed. The agent's stored model is added at the end and
    // marked, because without an entry of its own it could not stay selected.
    EXPECT_EQ(options,
              (QStringList {"Default (llama3.2)", "qwen3", "llama3.2", "mistral (not installed)"}));
    EXPECT_EQ(dialog->ollamaMenu()->currentData().toString(), "mistral");
    EXPECT_EQ(dialog->modelCaption()->text(), "Showing models that support tools or reasoning.");
    // The default entry carries an empty value, so choosing it saves no model name and leaves the
    // choice to the default.
    choose(dialog->ollamaMenu(), "");
    EXPECT_EQ(dialog->model(), "");

    // With none installed the model is free text.
    auto offline = editor(AgentEditor::Target::newAgent());
    // The new dialog was given no installed models, which the editor treats like Ollama being
    // offline. The text field then takes the place of the menu, so a model can still be named.
    choose(offline->backendMenu(), "ollama");
    ASSERT_TRUE(waitUntil([&] { return !offline->ollamaLoading(); }, 5s));
    EXPECT_TRUE(offline->modelField()->isVisibleTo(offline.get()));
    EXPECT_EQ(offline->modelField()->placeholderText(), "e.g. llama3.2");
    EXPECT_EQ(offline->modelCaption()->text(), "Ollama offline \u2014 type a model name.");
}

TEST_F(Editor, TheProgramAsksTheOllamaCLIThroughTheLoginShell)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    TestSupport::FakeCliFolder fake;
    // The fake tool lists two models and describes each when asked. Only qwen3:8b reports tools;
    // llava:7b reports nothing but vision and must be filtered out, which is why the list expected
    // at the end has one entry.
    fake.setScenario("ollama",
                     "ollama.list = NAME  ID\\nqwen3:8b  a1\\nllava:7b  b2\\n\n"
                     "ollama.show.qwen3:8b = Capabilities\\n  tools\\n\n"
                     "ollama.show.llava:7b = Capabilities\\n  vision\\n\n");
    CLIInvoke invoke {clock};
    ASSERT_TRUE(runTask(vm.load()));
    AgentEditor dialog(
        AgentEditor::Target::newAgent(), vm, providers, catalog,
        AgentEditor::ollamaCLIModels(invoke, [] { return std::optional<QString>(); }));
    dialog.show();
    choose(dialog.backendMenu(), "ollama");
    // Loading is already reported right after the choice, before any event has run, so the wait
    // below cannot pass on a query that has not begun.
    EXPECT_TRUE(dialog.ollamaLoading());
    // The limit is longer than in the other tests because real processes are started here, a shell
    // and the fake tool.
    ASSERT_TRUE(waitUntil([&] { return !dialog.ollamaLoading(); }, 30s));
    EXPECT_EQ(dialog.ollamaModels(), QStringList {"qwen3:8b"});
}

TEST_F(Editor, AnInAppAgentKeepsItsKindWithNoBackendChosen)
{
    roster().agents << row("lc", "Local Coordinator", "embedded", "org/model");
    ASSERT_TRUE(runTask(vm.load()));
    auto dialog = editor(AgentEditor::Target::edit(listed("lc")));
    // The menu has no entry for "embedded", so nothing is selected. The dialog must take the kind
    // from the agent, since reading it from the menu would save an empty one.
    EXPECT_EQ(dialog->backendMenu()->currentIndex(), -1);
    EXPECT_EQ(dialog->kind(), "embedded");
    EXPECT_FALSE(dialog->effortSection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->colorHex(), "#A855F7") << "a missing colour shows the default";
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->result() == QDialog::Accepted; }, 5s));
    // Saving without a choice sends the original kind back, so the edit does not turn the agent
    // into another kind.
    EXPECT_EQ(sent("PATCH").first().jsonBody()->value("kind"), "embedded");
}

TEST_F(Editor, Screenshots)
{
    // One agent for each form of the model section: a CLI tool's text field, the Ollama menu and a
    // cloud provider's text field.
    roster().agents << row("claude", "Claude", "claude", "opus", "#3B82F6")
                    << row("olly", "Olly", "ollama", "mistral")
                    << row("gpt", "GPT", "openai", "", "#14B8A6");
    ASSERT_TRUE(runTask(vm.load()));
    const QList<std::pair<QString, QStringList>> shots {
        {"claude", {}}, {"olly", {"qwen3", "llama3.2"}}, {"gpt", {}}};
    for (const auto &[agentId, installed] : shots) {
        auto dialog = editor(AgentEditor::Target::edit(listed(agentId)), installed);
        // Matters for the Ollama agent, which would otherwise be pictured with its menu still
        // loading.
        ASSERT_TRUE(waitUntil([&] { return !dialog->ollamaLoading(); }, 5s));
        TestSupport::saveInBothSchemes(editorTheme(), "d-agent-editor-" + agentId,
                                       [&](ColorScheme) { return dialog->grab(); });
    }
}

// Loads once released, reporting progress from a thread of its own; the first load may fail.
class GatedModels final : public LocalModels
{
public:
    // Runs as far as the gate, then waits for release(). The returned text is an error, and no
    // value means success.
    QCoro::Task<std::optional<QString>> load(QString, Hook<void(double)> progress) override
    {
        // Counted in the same step that reaches the wait below, with no suspension between. A test
        // that sees the new count from the event loop can therefore release the gate knowing that
        // this load is waiting on it.
        ++loads;
        // Progress is reported from another thread, so the receiver has to bring it back to its
        // own. The join holds the calling thread until the report returns, so a receiver that
        // waited for that thread would block both.
        std::thread([progress] { progress(0.4); }).join();
        // Only a timeout that comes after this point is noticed. A release made earlier would be
        // lost and the load would wait on.
        co_await qCoro(&gate, &QTimer::timeout);
        // Clears the flag as it reads it, so one failure is used up by one load and the retry
        // succeeds.
        if (std::exchange(failNext, false))
            co_return QStringLiteral("offline");
        co_return std::nullopt;
    }
    QList<EmbeddedModelInfo> otherDownloadedModels(const QString &repoId) const override
    {
        // The result follows the catalog's order, whatever the order of the set. The set starts
        // empty, so no clean-up is offered unless a test fills it.
        QList<EmbeddedModelInfo> others;
        for (const EmbeddedModelInfo &model : EmbeddedModelInfo::catalog()) {
            if (model.repoId != repoId && downloaded.contains(model.repoId))
                others << model;
        }
        return others;
    }
    // A timer of 0 ms fires on the next pass of the event loop, so the load does not go on inside
    // this call but when the test next handles events.
    void release() { gate.start(0); }

    QTimer gate;
    int loads = 0;
    bool failNext = false;
    QSet<QString> downloaded;
};

class Sheet : public Editor
{
protected:
    // Single shot, so that one release lets one load through. A repeating timer of 0 ms would go
    // on firing and let the second load pass without being released.
    Sheet() { gated.gate.setSingleShot(true); }

    // Declared before the settings stored in it, so the folder is there when they are opened and
    // is removed only after they are gone.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    GatedModels gated;
};

TEST_F(Sheet, RunsThroughEachPhaseAndAFailedDownloadResumesWithoutASecondAgent)
{
    ASSERT_TRUE(runTask(vm.load()));
    CreateLocalCoordinatorSheet sheet(vm, preferences, gated, nullptr);
    sheet.show();
    auto shot = [&](const QString &name) {
        TestSupport::saveInBothSchemes(editorTheme(), "d-local-coordinator-" + name,
                                       [&](ColorScheme) { return sheet.grab(); });
    };
    EXPECT_EQ(sheet.modelPicker()->currentIndex(), 0);
    EXPECT_EQ(sheet.modelPicker()->itemText(2), "Gemma 2 (2B) \u00B7 ~1 GB \u00B7 8 GB RAM");
    EXPECT_FALSE(sheet.statusText()->isVisibleTo(&sheet));
    // A single & in a button's text marks a shortcut key in Qt, so it is doubled to appear as
    // itself.
    EXPECT_EQ(sheet.primaryButton()->text(), "Create && Download") << "shown as Create & Download";
    shot("idle");

    // Makes the first load fail after its progress report, which takes the sheet through the
    // failed phase before the retry.
    gated.failNext = true;
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    // Checked straight after the click, before the server can answer, so the phase must be set as
    // part of the click itself.
    EXPECT_EQ(sheet.setup().phase().step, LocalCoordinatorSetup::Phase::Step::Creating);
    EXPECT_EQ(sheet.statusText()->text(), "Creating agent\u2026");
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_FALSE(sheet.modelPicker()->isEnabled());
    // Closing stays possible while the run is busy, whereas a second start and a change of model
    // are blocked.
    EXPECT_TRUE(sheet.closeButton()->isEnabled());
    shot("creating");
    // Seeing the progress also shows that the load has reached its gate, which makes the release
    // below take effect.
    ASSERT_TRUE(waitUntil([&] { return sheet.setup().progress() == 0.4; }, 5s));
    EXPECT_EQ(sheet.statusText()->text(), "Downloading Gemma 4 Coordinator (12B)\u2026");
    EXPECT_TRUE(sheet.progressBar()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.progressBar()->fraction(), 0.4);
    shot("downloading");
    gated.release();
    ASSERT_TRUE(waitUntil([&] { return !sheet.setup().phase().busy(); }, 5s));
    EXPECT_EQ(sheet.statusText()->text(), LocalCoordinatorSetup::downloadFailedText);
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_TRUE(sheet.modelPicker()->isEnabled());
    shot("failed");
    // The agent was created before the download began, so it exists even though the download
    // failed.
    EXPECT_EQ(sent("POST").size(), 1);

    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    // The retry must have entered its own load before the gate is opened, otherwise the release
    // would pass unnoticed.
    ASSERT_TRUE(waitUntil([&] { return gated.loads == 2; }, 5s));
    gated.release();
    ASSERT_TRUE(waitUntil(
        [&] { return sheet.setup().phase().step == LocalCoordinatorSetup::Phase::Step::Done; },
        5s));
    EXPECT_EQ(sent("POST").size(), 1) << "the second run made no agent";
    // The run ends by making the new agent the coordinator of the workspace on the server.
    EXPECT_EQ(cloud->state().workspace(workspace)->coordinatorAgentId, "local-coordinator");
    EXPECT_EQ(sheet.statusText()->text(),
              "Ready \u2014 Gemma 4 Coordinator (12B) is your local coordinator.");
    EXPECT_EQ(sheet.primaryButton()->text(), "Done");
    EXPECT_FALSE(sheet.modelPicker()->isEnabled());
    shot("done");
    // The same button now closes the sheet and does not start a third run.
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(preferences.embeddedLocalAgentEnabled());
}

TEST_F(Sheet, ClosingDuringTheDownloadLeavesTheRunGoing)
{
    ASSERT_TRUE(runTask(vm.load()));
    auto sheet = std::make_unique<CreateLocalCoordinatorSheet>(vm, preferences, gated, nullptr);
    sheet->show();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gated.loads == 1; }, 5s));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Destroys the sheet while its load is still waiting at the gate. The run must therefore hold
    // everything it needs without the sheet; the view model, the preferences and the models belong
    // to the fixture and live on.
    sheet.reset();
    gated.release();
    // Becoming the coordinator is the last visible effect of the run, so it shows that the steps
    // after the download were carried out with no sheet open.
    ASSERT_TRUE(waitUntil(
        [&] { return cloud->state().workspace(workspace)->coordinatorAgentId.has_value(); }, 5s));
    EXPECT_EQ(cloud->state().workspace(workspace)->coordinatorAgentId, "local-coordinator");
}

TEST_F(Sheet, ChoosingAnotherModelAsksToFreeTheOthersInTheProgram)
{
    ASSERT_TRUE(TestSupport::preparePastWelcome());
    std::unique_ptr<TallowinApp> app = TestSupport::startProgram(cloud->baseUrl());
    ASSERT_TRUE(app && app->dashboardIfOpen());
    AgentControlServices &control = app->context().agentControl();
    const QList<EmbeddedModelInfo> &catalog = EmbeddedModelInfo::catalog();
    // Puts a config file into the cache folders of the first and third model, which is enough for
    // them to count as downloaded. The second, chosen below, has none.
    for (int index : {0, 2}) {
        const QString folder = control.models.cache().snapshotFolder(
            *HubRepositoryId::parse(catalog.at(index).repoId), "main");
        QDir().mkpath(folder);
        QFile config(folder + "/config.json");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("{}");
    }
    EmbeddedModelCleanupDialog &cleanup = app->embeddedModelCleanup();
    CreateLocalCoordinatorSheet sheet(vm, preferences, control.localModels, &cleanup);
    sheet.show();
    // The index is set first, then the signal for a user's choice is sent by hand, since setting
    // the index does not send it.
    sheet.modelPicker()->setCurrentIndex(1);
    Q_EMIT sheet.modelPicker()->activated(1);

    ASSERT_TRUE(sheet.setup().cleanupOffer());
    // The offer names the chosen model as the one to keep and lists the downloaded others in the
    // catalog's order. The dialog must hold the same offer as the setup.
    EXPECT_EQ(*sheet.setup().cleanupOffer(),
              (EmbeddedModelCleanupOffer {catalog.at(1).repoId, {catalog.at(0), catalog.at(2)}}));
    EXPECT_EQ(cleanup.offer(), sheet.setup().cleanupOffer());
    // Looks the button up on each call, because the dialog may not have been built yet. The result
    // can be null, which the wait below checks before it asks for visibility.
    auto button = [&](const char *which) {
        return app->dashboardIfOpen()->findChild<QPushButton *>(
            QStringLiteral("dialog.embeddedModelCleanup.") + which);
    };
    ASSERT_TRUE(waitUntil([&] { return button("primary") && button("primary")->isVisible(); }));
    EXPECT_EQ(button("primary")->text(), "Delete others (~12 GB)");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "d-local-coordinator-free-disk-space",
                                         app->dashboardIfOpen(),
                                         [](const QWidget *) { return false; });
    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    // Cancelling clears the offer in the setup as well as closing the question, and nothing is
    // deleted.
    ASSERT_TRUE(waitUntil([&] { return !sheet.setup().cleanupOffer(); }));
    EXPECT_TRUE(control.models.isDownloaded(catalog.at(0).repoId)) << "Keep all keeps them";
}

} // namespace agent_editor_test
