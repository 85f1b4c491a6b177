// The add-agent wizard's purpose step and the persona detail sheet in the running program
// against the stand-in, over the program's stores: with a fake Claude Code answering in print
// mode, "Suggest setup" fills the card, a teammate's name comes back numbered, a name the
// person typed is kept, and "Add agent" puts the persona on the saved team. With
// TALLOWIN_SCREENSHOT_DIR set, it saves the purpose step with the card, the model step with
// "Advanced" open, and the detail sheet, in both schemes.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/add_agent/add_agent_purpose_step.h"
#include "ui/teams/add_agent/add_agent_wizard.h"
#include "ui/teams/add_agent/agent_identity_fields.h"
#include "ui/teams/add_agent/agent_model_fields.h"
#include "ui/teams/persona_detail_sheet.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace add_agent_suggestion_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The JSON object sits inside a sentence, so the suggestion has to be picked out of surrounding
// prose. Its "Ada" differs only in case from the teammate "ada" that SetUp saves, which forces the
// numbering the first test expects.
const QString reply = QStringLiteral(
    R"(Here you go: {"name": "Ada", "role": "API tester", "description": "Finds the edge cases of every endpoint.", "instructions": "Read the API first. Test each endpoint.", "kind": "claude", "model": "sonnet", "reasoning": "high", "avatar": 3})");

// The print-mode runs of the fake tools (their login shells and the tools) the program started.
int printModeRuns()
{
    // Child processes inherit the environment, so this one entry tells the runs started from this
    // test's fake home from other processes on the machine.
    const QByteArray mark = "FAKE_CLI_HOME=" + qgetenv("FAKE_CLI_HOME");
    const QString self = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    // The listing also holds directories that are not processes, and a process can end before its
    // files are read. In both cases the open fails and the entry is passed over.
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/" + pid + "/environ");
        QFile command("/proc/" + pid + "/cmdline");
        // The environment is split at its NUL bytes so that whole entries are compared: a home
        // ending in "/a" does not match one ending in "/ab". The command line is searched as raw
        // bytes instead, which also finds the flag inside the command string of a shell that
        // launches the tool.
        if (pid != self && file.open(QIODevice::ReadOnly)
            && file.readAll().split('\0').contains(mark) && command.open(QIODevice::ReadOnly)
            && command.readAll().contains("--no-session-persistence"))
            ++count;
    }
    // One request can count more than once while its shell and its tool both live, so callers
    // compare the result with zero and never with an exact number.
    return count;
}

// Each test begins with a running program, a fake Claude Code that has been probed as ready, and a
// saved team "Core" made of "Lead" and "ada". A test opens the wizard with open(), drives it by
// its controls and reads the outcome from done and added.
class AddAgentSuggestion : public TestSupport::ProgramTest
{
protected:
    // The order matters: the cloud and the tool's scenario come before the program, and the
    // recipes before the team that refers to them. An ASSERT inside a helper only leaves that
    // helper, hence the ASSERT_NO_FATAL_FAILURE around the two starts.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        cli.setScenario("claude", "oneshot.reply = " + reply + "\n");
        ASSERT_NO_FATAL_FAILURE(startProgram());
        window = app->dashboardIfOpen();
        ASSERT_TRUE(window);
        window->resize(1180, 820);
        // The readiness map is read only once the probe has finished, since earlier it could lack
        // a tool that simply had not been looked at yet.
        ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, TestSupport::programBound));
        ASSERT_EQ(readiness().readiness().value("claude"), CLIReadiness::Ready);

        RecipeStore &recipes = app->context().teams().recipes;
        // A bundled persona supplies the fields the test does not care about. The new id and the
        // User origin turn the copy into a recipe of the person's own, and the result is
        // dereferenced directly, so "reviewer" has to exist among the bundled ones.
        AgentRecipe lead = *findRecipe("reviewer", bundledPersonas());
        lead.id = "core-lead";
        lead.name = "Lead";
        lead.kind = "claude";
        lead.origin = AgentRecipe::Origin::User;
        recipes.saveCustom(lead);
        // Copied after the lead was changed, so the kind and the origin carry over and only id,
        // name and role differ.
        AgentRecipe ada = lead;
        ada.id = "core-ada";
        ada.name = "ada";
        ada.role = "Builder";
        recipes.saveCustom(ada);
        const std::optional<QString> team
            = recipes.createTeam(QStringLiteral("Core"), lead.id, {ada.id});
        ASSERT_TRUE(team);
        // Kept for open(), which tells the wizard which team to add to, and for finding the saved
        // team again afterwards.
        teamId = *team;
    }

    const CLIReadinessStore &readiness() { return app->context().terminals().cliReadiness; }

    // Opens the wizard over the dashboard with the program's own stores and purpose step. It can
    // return null, so callers assert on the result, and they hold it in a QPointer, which turns
    // null if the wizard is deleted.
    AddAgentWizard *open()
    {
        AddAgentOpening opening {app->context().teams().recipes,
                                 app->context().teams().catalog,
                                 readiness(),
                                 teamId,
                                 app->ui().addAgentPurposeStep(),
                                 [this](const std::optional<QString> &id) {
                                     // The callback also runs with no id when the wizard is
                                     // cancelled. An empty added looks the same before and after
                                     // that, so done is what tells a finished wizard from an open
                                     // one.
                                     done = true;
                                     added = id;
                                 }};
        AddAgentWizard *wizard = openAddAgentWizard(opening, window);
        if (wizard)
            wizard->show();
        return wizard;
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. A missing child is
    // therefore reported by its object name before the caller goes on to use the pointer.
    template<typename T> static T *child(QWidget *in, const QString &name)
    {
        T *found = in->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the fake tools
    // are there for as long as the program is.
    TestSupport::FakeCliFolder cli;
    DashboardWindow *window = nullptr;
    QString teamId;
    bool done = false;
    std::optional<QString> added;
};

// Walks the whole wizard: ask for a suggestion, go to the identity step by hand and type a name,
// come back and take the suggestion, then continue through the model step to review and add.
TEST_F(AddAgentSuggestion, TheSuggestionFillsTheCardKeepsTheTypedNameAndTheAgentJoinsTheTeam)
{
    QPointer<AddAgentWizard> wizard = open();
    ASSERT_TRUE(wizard);
    auto *step = wizard->findChild<AddAgentPurposeStepView *>();
    ASSERT_TRUE(step) << "the program's wizard shows the suggesting purpose step";
    auto *purpose = child<QPlainTextEdit>(wizard, "addagent.purpose");
    auto *suggest = child<QPushButton>(wizard, "addagent.suggest");
    auto *card = child<QWidget>(wizard, "addagent.suggestion");
    EXPECT_FALSE(suggest->isEnabled());
    purpose->setFocus();
    QTest::keyClicks(purpose, QStringLiteral("  "));
    EXPECT_FALSE(suggest->isEnabled()) << "blanks ask for nothing";
    // The editor now holds "  Test the API". The leading blanks stay, and the button only needs
    // something besides blanks.
    QTest::keyClicks(purpose, QStringLiteral("Test the API"));
    ASSERT_TRUE(suggest->isEnabled());
    QTest::mouseClick(suggest, Qt::LeftButton);
    // Checked with no waiting in between, so the button has to be disabled within the click
    // itself; a second click cannot start a second request.
    EXPECT_FALSE(suggest->isEnabled());
    // The bound is generous because a real shell and tool process have to start, answer and exit.
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }, 30s));
    // The teammate "ada" makes the suggested Ada the next free name.
    EXPECT_EQ(child<TWText>(card, "addagent.suggestion.name")->text(), "Ada 2");
    EXPECT_EQ(child<TWText>(card, "addagent.suggestion.role")->text(), "API tester");
    // The name comes out of a tool's reply, so any markup in it must appear as typed characters
    // and not be rendered.
    EXPECT_EQ(child<TWText>(card, "addagent.suggestion.name")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(
        child<TWText>(card, "addagent.suggestion.model")->text().endsWith(" · via Claude Code"));
    EXPECT_FALSE(child<TWText>(card, "addagent.suggestion.degraded")->isVisible());
    EXPECT_FALSE(child<QPushButton>(card, "addagent.replaceEdits")->isVisible())
        << "nothing is the person's own yet";
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), "b-wizard-suggestion", window,
        [&wizard](const QWidget *top) { return top == wizard.data(); });

    // A name typed on the identity step stays the person's.
    QTest::mouseClick(child<QAbstractButton>(wizard, "addagent.manual"), Qt::LeftButton);
    ASSERT_EQ(wizard->model().step(), AddAgent::Step::Identity);
    QLineEdit *name = wizard->identityFields()->nameField();
    name->setFocus();
    // Selecting everything first makes the typed name replace whatever the field already holds.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Rhea"));
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    ASSERT_EQ(wizard->model().step(), AddAgent::Step::Purpose);
    ASSERT_TRUE(card->isVisible()) << "the card stays while moving between steps";
    // With a name of the person's own in the draft, the card now offers to overwrite it. The test
    // takes the other button, which fills only what was left untouched.
    EXPECT_TRUE(child<QPushButton>(card, "addagent.replaceEdits")->isVisible());
    QTest::mouseClick(child<QPushButton>(card, "addagent.useSuggestion"), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
    // Shows where the reply's keys land: "instructions" becomes persona, "reasoning" becomes
    // reasoningEffort and "model" becomes the model's family. Only the name is not taken, since
    // "Rhea" was typed.
    const AgentRecipe draft = wizard->model().draft();
    EXPECT_EQ(draft.name, "Rhea");
    EXPECT_EQ(draft.role, "API tester");
    EXPECT_EQ(draft.persona, "Read the API first. Test each endpoint.");
    EXPECT_EQ(draft.avatar, 3);
    EXPECT_EQ(draft.reasoningEffort, "high");
    EXPECT_EQ(draft.model.family, "sonnet");

    // The model step with "Advanced" open, then on to review and "Add agent".
    QTest::mouseClick(wizard->continueButton(), Qt::LeftButton);
    QTest::mouseClick(wizard->continueButton(), Qt::LeftButton);
    ASSERT_EQ(wizard->model().step(), AddAgent::Step::Model);
    QTest::mouseClick(wizard->modelFields()->advancedToggle(), Qt::LeftButton);
    EXPECT_TRUE(wizard->modelFields()->showAdvanced());
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), "b-wizard-model-advanced", window,
        [&wizard](const QWidget *top) { return top == wizard.data(); });
    QTest::mouseClick(wizard->continueButton(), Qt::LeftButton);
    ASSERT_EQ(wizard->model().step(), AddAgent::Step::Review);
    // The suggestion's instructions were taken, so review does not compose over them.
    EXPECT_EQ(wizard->instructionsEditor()->toPlainText(),
              "Read the API first. Test each endpoint.");
    QTest::mouseClick(wizard->addButton(), Qt::LeftButton);
    // Being done is not enough, because cancelling sets it too; the id checked next shows that an
    // agent was really added.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(added);
    // Held in a local so that both iterators of the search, and the result compared with cend(),
    // belong to the same list.
    const QList<SavedTeam> teams = app->context().teams().recipes.savedTeams();
    const auto team = std::find_if(teams.cbegin(), teams.cend(),
                                   [&](const SavedTeam &t) { return t.id == teamId; });
    ASSERT_NE(team, teams.cend());
    EXPECT_TRUE(team->memberRecipeIds.contains(*added));
}

TEST_F(AddAgentSuggestion, ClosingTheWizardMidRequestEndsTheToolAndPublishesNothing)
{
    // The rest of the test needs a request that stays open until the test ends it, so this
    // scenario replaces the quick reply from SetUp.
    cli.setScenario("claude", "oneshot.ms = -1\n");
    QPointer<AddAgentWizard> wizard = open();
    ASSERT_TRUE(wizard);
    auto *step = wizard->findChild<AddAgentPurposeStepView *>();
    ASSERT_TRUE(step);
    auto *purpose = child<QPlainTextEdit>(wizard, "addagent.purpose");
    purpose->setFocus();
    QTest::keyClicks(purpose, QStringLiteral("Review changes"));
    QTest::mouseClick(child<QPushButton>(wizard, "addagent.suggest"), Qt::LeftButton);
    // The service is busy as soon as the click returns, while the process appears later and is
    // waited for separately.
    ASSERT_TRUE(step->service().busy());
    // The runs must be seen alive first. Otherwise the later waits for zero would pass even if no
    // tool had ever started.
    ASSERT_TRUE(waitUntil([&] { return printModeRuns() > 0; }, 30s));
    // Trailing blanks keep the request; another character abandons it.
    QTest::keyClicks(purpose, QStringLiteral("  "));
    EXPECT_TRUE(step->service().busy());
    QTest::keyClicks(purpose, QStringLiteral("s"));
    // The service lets go within the keystroke, but the processes need time to die, hence the wait
    // that follows.
    EXPECT_FALSE(step->service().busy());
    ASSERT_TRUE(waitUntil([&] { return printModeRuns() == 0; }, 10s));
    QTest::mouseClick(child<QPushButton>(wizard, "addagent.suggest"), Qt::LeftButton);
    ASSERT_TRUE(step->service().busy());
    // The two blanks were trailing when they were typed, and the "s" made them part of the text,
    // so the new request carries them unchanged.
    EXPECT_EQ(step->service().requestedPurpose(), "Review changes  s");
    ASSERT_TRUE(waitUntil([&] { return printModeRuns() > 0; }, 30s));
    // "Stop" ends the request at once; the card and failure stay empty.
    auto *stop = child<QAbstractButton>(wizard, "addagent.stopSuggestion");
    ASSERT_TRUE(stop->isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(step->service().busy());
    EXPECT_FALSE(stop->isVisible());
    // No child outlives the request.
    ASSERT_TRUE(waitUntil([&] { return printModeRuns() == 0; }, 10s));
    // A stopped request is neither a result nor an error, so both stay empty and the person sees
    // no failure text.
    EXPECT_FALSE(step->service().suggestion());
    EXPECT_FALSE(step->service().failure());
    QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Together with done this shows that the callback ran and carried no id.
    EXPECT_FALSE(added);
}

TEST_F(AddAgentSuggestion, WithNoAnsweringToolTheFailureTextShows)
{
    cli.setScenario("claude", "oneshot.exit = 3\n");
    QPointer<AddAgentWizard> wizard = open();
    ASSERT_TRUE(wizard);
    auto *purpose = child<QPlainTextEdit>(wizard, "addagent.purpose");
    purpose->setFocus();
    QTest::keyClicks(purpose, QStringLiteral("Write docs"));
    QTest::mouseClick(child<QPushButton>(wizard, "addagent.suggest"), Qt::LeftButton);
    auto *failure = child<TWText>(wizard, "addagent.suggestFailure");
    ASSERT_TRUE(waitUntil([&] { return failure->isVisible(); }, 30s));
    EXPECT_EQ(failure->text(),
              "Couldn’t suggest a setup right now. Try again, or continue manually.");
    EXPECT_FALSE(child<QWidget>(wizard, "addagent.suggestion")->isVisible());
    // A failure must leave the button usable, as its text invites the person to try again.
    EXPECT_TRUE(child<QPushButton>(wizard, "addagent.suggest")->isEnabled());
    QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
}

TEST_F(AddAgentSuggestion, TheDetailSheetEditsACopyAndRefusesATeammatesName)
{
    // A copy taken before editing, used further down to tell which fields the sheet left alone.
    AgentRecipe persona = *findRecipe("core-lead", app->context().teams().recipes.allRecipes());
    std::optional<AgentRecipe> saved;
    int cancelled = 0;
    // The braces carry the persona, the team's name, the names already taken, and the save and
    // cancel callbacks. Both callbacks write to locals of this test by reference, so they must not
    // run after it returns.
    auto *sheet = new PersonaDetailSheet({persona,
                                          QStringLiteral("Core"),
                                          {QStringLiteral("ada")},
                                          [&](const AgentRecipe &edited) { saved = edited; },
                                          [&] { ++cancelled; }},
                                         app->context().teams().catalog, readiness(), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_EQ(sheet->title()->text(), "Edit Lead");
    EXPECT_EQ(sheet->notice()->text(),
              "Changes apply to Core wherever this team is used. "
              "Running agents pick them up when restarted.");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "b-persona-detail", window,
                                         [sheet](const QWidget *top) { return top == sheet; });
    QLineEdit *name = sheet->identityFields()->nameField();
    name->setFocus();
    name->selectAll();
    // Only "ada" is listed as taken, so refusing "ADA" shows that case is ignored. The title
    // follows the field as it is typed, even while the name cannot be saved.
    QTest::keyClicks(name, QStringLiteral("ADA"));
    EXPECT_EQ(sheet->title()->text(), "Edit ADA");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(saved) << "Return saves only while Save is enabled";
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Lead Two"));
    QPlainTextEdit *instructions = sheet->instructionsEditor();
    instructions->setFocus();
    instructions->selectAll();
    QTest::keyClicks(instructions, QStringLiteral("Be brief."));
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    // Return is sent to the name field because in the instructions editor it would insert a line
    // break.
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Lead Two");
    EXPECT_EQ(saved->persona, "Be brief.");
    // The team refers to its members by id, so an edit has to keep it; the model is unchanged
    // because nothing here touched it.
    EXPECT_EQ(saved->id, persona.id);
    EXPECT_EQ(saved->model, persona.model);
    // The sheet stored nothing itself.
    EXPECT_EQ(findRecipe("core-lead", app->context().teams().recipes.allRecipes())->name, "Lead");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    // The caller's callback only counts, so the sheet must have closed itself. It can still be
    // asked here because deletion on close waits for the event loop.
    EXPECT_FALSE(sheet->isVisible()) << "it leaves, whatever its caller does";
}

// Both texts come from static functions, so neither a running program nor a widget is needed. An
// empty name falls back to "agent", and having no team gives a notice of its own.
TEST(PersonaDetailSheetTexts, TitleAndNoticeFollowTheNameAndTheTeam)
{
    AgentRecipe blank;
    EXPECT_EQ(PersonaDetailSheet::titleText(blank), "Edit agent");
    blank.name = "Ada";
    EXPECT_EQ(PersonaDetailSheet::titleText(blank), "Edit Ada");
    EXPECT_EQ(PersonaDetailSheet::noticeText(std::nullopt),
              "This agent isn’t on a team. Add it to one from that team’s starters.");
}

} // namespace add_agent_suggestion_test
