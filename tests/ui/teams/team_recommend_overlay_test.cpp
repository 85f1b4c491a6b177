// "Recommend a team" in the running program against the stand-in, with a fake Claude Code on the
// login shell's PATH answering in print mode: the purpose and Continue bring the lead's question,
// "Get recommendations" three cards from a fenced reply with prose around it, "Use this team"
// hands the card's cast to its handler; closing during a turn ends the tool and changes nothing;
// without a tool to lead, the managed coordinator asks the on-device model. With
// TALLOWIN_SCREENSHOT_DIR set, it saves the overlay busy, failed and with three cards, in both
// schemes.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recommend/team_recommend_service.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/team_screens.h"
#include "ui/teams/recommend/team_recommend_overlay.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace team_recommend_overlay_test {

using namespace std::chrono_literals;
using Step = TeamRecommendService::Step;
using TestSupport::waitUntil;

// The fake tools' processes (login shells and tools) the program started.
int fakeChildren()
{
    // Child processes inherit the environment, so anything the program starts carries this same
    // entry and can be told apart from unrelated processes on the machine.
    const QByteArray mark = "FAKE_CLI_HOME=" + qgetenv("FAKE_CLI_HOME");
    const QString self = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    // The folder also holds entries that are not processes, and a process can end between the
    // listing and the open. In both cases the open fails and the entry is skipped.
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/" + pid + "/environ");
        QFile command("/proc/" + pid + "/cmdline");
        // The environ file separates its entries with NUL bytes, so splitting compares whole
        // entries and a longer path with the same beginning does not match. The flag in the
        // command line then narrows the count to print-mode runs, leaving out other runs of the
        // tool.
        if (pid != self && file.open(QIODevice::ReadOnly)
            && file.readAll().split('\0').contains(mark) && command.open(QIODevice::ReadOnly)
            && command.readAll().contains("--no-session-persistence"))
            ++count;
    }
    return count;
}

// A scenario line whose reply keeps its line feeds.
QString replyScenario(const QString &reply)
{
    // The replacement runs before the closing line feed is added, so the reply stays on one
    // scenario line and only the last feed ends it. A reply of two lines, a and b, becomes
    // oneshot.reply = a\nb with a literal backslash and n.
    return "oneshot.reply = " + QString(reply).replace("\n", "\\n") + "\n";
}

// The second team differs on purpose: its name holds markup, and its lead is given as the name
// Mara instead of the id rec-mara. The first test relies on both.
const QString threeTeams = QStringLiteral(
    "Happy to help. Here is what I'd do:\n```json\n{\"teams\":["
    "{\"name\":\"Parser crew\",\"label\":\"Recommended\",\"why\":\"Mara owns the grammar, Ivo "
    "the tests.\",\"lead\":\"rec-mara\",\"members\":[\"rec-ivo\"]},"
    "{\"name\":\"<b>Full</b> bench\",\"label\":\"Thorough\",\"why\":\"Everyone reviews.\","
    "\"lead\":\"Mara\",\"members\":[\"rec-ivo\",\"rec-tess\"]},"
    "{\"name\":\"Tess leads\",\"label\":\"Fastest\",\"why\":\"One pair, fast.\","
    "\"lead\":\"rec-tess\",\"members\":[\"rec-mara\"]}]}\n```\nLet me know which you pick.");

// Runs the overlay over the real dashboard with three saved personas that the fake tool can play.
// The handlers record what they were called with in the fields below, and the tests read those and
// the service's state.
class TeamRecommendOverlayRun : public TestSupport::ProgramTest
{
protected:
    // A fatal assertion inside a helper only leaves that helper, so the two start calls are
    // wrapped to stop the set-up as well.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        window = app->dashboardIfOpen();
        ASSERT_TRUE(window);
        window->resize(1280, 860);
        window->show();
        // The probe of the tools runs in the background. The personas below depend on claude being
        // ready, so nothing goes on until the probe has finished.
        ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, 60s));
        ASSERT_EQ(readiness().readiness().value("claude"), CLIReadiness::Ready);

        AppContext &context = app->context();
        RecipeStore &recipes = context.teams().recipes;
        // The bundled personas must contain "reviewer", because the result is dereferenced at
        // once. The copy is a complete recipe from which the three personas differ only in id,
        // name, role and face.
        AgentRecipe mara = *findRecipe("reviewer", bundledPersonas());
        mara.origin = AgentRecipe::Origin::User;
        mara.kind = "claude";
        for (const auto &[id, name, role, face] :
             std::initializer_list<std::tuple<QString, QString, QString, int>> {
                 {"rec-mara", "Mara", "Architect", 2},
                 {"rec-ivo", "Ivo", "Tester", 5},
                 {"rec-tess", "Tess", "Reviewer", 7}}) {
            AgentRecipe persona = mara;
            persona.id = id;
            persona.name = name;
            persona.role = role;
            persona.avatar = face;
            recipes.saveCustom(persona);
        }
        service = std::make_unique<TeamRecommendService>(programRecommendAround(context));
    }

    // The order matters: the overlay holds a reference to the service, and the service is built
    // around the program's context, so each goes before what it uses. Deleting an overlay that has
    // already gone is harmless, since the guarded pointer is then null.
    void TearDown() override
    {
        delete overlay;
        service.reset();
        ProgramTest::TearDown();
    }

    const CLIReadinessStore &readiness() { return app->context().terminals().cliReadiness; }

    // What the teams home does: reset the service, then show the overlay over its screen, and
    // close it (cancelling the turn) from every handler.
    void open()
    {
        // This calls the service's own reset, which starts the conversation afresh and keeps the
        // chosen lead. With a dot instead of the arrow it would destroy the service.
        service->reset();
        TeamRecommendOverlay::Handlers handlers {
            .onUse =
                [this](const QString &name, const QString &lead, const QStringList &members) {
                    // Flattens the call into one list: team name, lead id, then the member ids in
                    // order.
                    used = QStringList {name, lead} + members;
                    close();
                },
            .onBuildOwn =
                [this] {
                    builtOwn = true;
                    close();
                },
            .onClose =
                [this] {
                    // Only this handler counts, so using a team or building one's own leaves the
                    // number alone.
                    ++closed;
                    close();
                }};
        overlay
            = new TeamRecommendOverlay(*service, app->context().teams().recipes,
                                       app->ui().helpLinks(), handlers, window->centralWidget());
        overlay->present();
    }

    // Cancelling comes first, so the service is already idle when the overlay starts to go. The
    // overlay object can outlive this call, which is why tests wait for the pointer to become
    // null.
    void close()
    {
        service->cancel();
        if (overlay)
            overlay->dismiss();
    }

    // Finds a button unless another type is named, so labels and editors need theirs spelled out.
    // A missing child is recorded as a failure but does not stop the test; callers that go on to
    // use the pointer repeatedly should assert it.
    template<typename T = QAbstractButton> T *child(const QString &name)
    {
        T *found = overlay ? overlay->findChild<T *>(name) : nullptr;
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // A missing label also gives an empty string, but the lookup has already recorded a failure,
    // so comparing with "" cannot pass by accident.
    QString text(const QString &name)
    {
        const auto *label = child<QLabel>(name);
        return label ? label->text() : QString();
    }

    // Sends key events as a user would and adds to what the field already holds. The assertion
    // only leaves this helper, not the test.
    void type(const QString &editor, const QString &words)
    {
        auto *field = child<QPlainTextEdit>(editor);
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, words);
    }

    // The overlay is a child of the window, so grabbing the window shows it together with the
    // blurred screen behind.
    void shoot(const QString &name)
    {
        TestSupport::saveInBothSchemes(app->ui().theme(), name,
                                       [this](ColorScheme) { return window->grab(); });
    }

    // Chooses the lead from the "Change lead" menu.
    void chooseLead(const QString &itemText)
    {
        auto *menuButton = child<QToolButton>("teamRecommend.changeLead");
        ASSERT_TRUE(menuButton && menuButton->isVisible());
        QAction *chosen = nullptr;
        // Stays null when no entry has exactly this text, such as "Mara — Architect", so the
        // assertion below can name the missing one.
        for (QAction *action : menuButton->menu()->actions())
            chosen = action->text() == itemText ? action : chosen;
        ASSERT_TRUE(chosen) << itemText.toStdString();
        // Triggering the action directly avoids opening the menu, which would need input of its
        // own to close.
        chosen->trigger();
    }

    // Being a member, it is constructed before SetUp runs and so before the program starts and
    // probes its tools.
    TestSupport::FakeCliFolder cli;
    DashboardWindow *window = nullptr;
    std::unique_ptr<TeamRecommendService> service;
    // Becomes null by itself when the overlay is deleted, which lets tests wait for its end.
    QPointer<TeamRecommendOverlay> overlay;
    QStringList used;
    bool builtOwn = false;
    int closed = 0;
};

TEST_F(TeamRecommendOverlayRun, TheLeadsQuestionThenThreeCardsAndUseHandsOverTheCast)
{
    open();
    QWidget *screen = window->centralWidget();
    auto *blur = qobject_cast<QGraphicsBlurEffect *>(screen->graphicsEffect());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->blurRadius(), TeamRecommendOverlay::blurRadius);
    EXPECT_FALSE(screen->isEnabled());
    EXPECT_EQ(overlay->parentWidget(), window);
    EXPECT_EQ(text("teamRecommend.failure"), "");

    chooseLead("Mara — Architect");
    EXPECT_EQ(service->lead().id, "rec-mara");
    QAbstractButton *proceed = child("teamRecommend.continue");
    ASSERT_TRUE(proceed);
    EXPECT_FALSE(proceed->isEnabled());
    type("teamRecommend.purpose", "  ");
    // Blanks alone do not count as a purpose.
    EXPECT_FALSE(proceed->isEnabled());
    // Return with nothing to ask starts nothing.
    QTest::keyClick(child<QPlainTextEdit>("teamRecommend.purpose"), Qt::Key_Return);
    EXPECT_FALSE(service->busy());
    child<QPlainTextEdit>("teamRecommend.purpose")->clear();
    QTest::mouseClick(child("teamRecommend.type.research"), Qt::LeftButton);
    EXPECT_EQ(service->type(), TeamRecommend::PurposeType::Research);

    // Only the second paragraph is expected on screen: the remark before the question is dropped.
    // The scenario is set before the click, because the click starts the turn.
    cli.setScenario("claude", replyScenario("Good one.\n\nShould it parse JSON or YAML first?"));
    type("teamRecommend.purpose", "Write a config parser");
    ASSERT_TRUE(proceed->isEnabled());
    QTest::mouseClick(proceed, Qt::LeftButton);
    EXPECT_TRUE(service->busy());
    EXPECT_FALSE(proceed->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return service->step() == Step::Question; }, 30s));
    EXPECT_EQ(text("teamRecommend.question"), "Should it parse JSON or YAML first?");
    shoot("a-recommend-question");
    QAbstractButton *recommend = child("teamRecommend.recommend");
    ASSERT_TRUE(recommend);
    EXPECT_FALSE(recommend->isEnabled());

    cli.setScenario("claude", replyScenario(threeTeams));
    type("teamRecommend.answer", "JSON");
    // Return on the answer acts as "Get recommendations".
    QTest::keyClick(child<QPlainTextEdit>("teamRecommend.answer"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service->step() == Step::Recommendations; }, 30s));
    for (const char *id : {"0", "1", "2"})
        ASSERT_TRUE(child(QStringLiteral("teamRecommend.use.") + id));
    // Names and reasons from the reply are plain text.
    bool plainName = false;
    // A label left to detect its format would render this name as bold text, so both the raw text
    // and the plain format are checked on the same label.
    for (const QLabel *label : overlay->findChildren<QLabel *>())
        plainName = plainName
            || (label->text() == "<b>Full</b> bench" && label->textFormat() == Qt::PlainText);
    EXPECT_TRUE(plainName);
    QAbstractButton *second = child("teamRecommend.use.1");
    EXPECT_EQ(second->toolTip(),
              plainToolTip("Create <b>Full</b> bench with this cast and open it"));
    ASSERT_TRUE(waitUntil([&] { return second->isVisible(); }));
    // Lets the cards settle before the picture is taken.
    TestSupport::processEventsFor(300ms);
    shoot("a-recommend-three-cards");

    // Back keeps the question and the answer; asking again brings the cards back.
    QTest::mouseClick(child("teamRecommend.back"), Qt::LeftButton);
    EXPECT_EQ(service->step(), Step::Question);
    EXPECT_EQ(child<QPlainTextEdit>("teamRecommend.answer")->toPlainText(), "JSON");
    QTest::mouseClick(recommend, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service->step() == Step::Recommendations; }, 30s));
    // Looked up again instead of reusing the earlier pointer, since a new reply may bring new card
    // widgets.
    second = child("teamRecommend.use.1");
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return second->isVisible(); }));
    QTest::mouseClick(second, Qt::LeftButton);
    // The reply named its lead "Mara" and the handler gets rec-mara, so names are resolved to ids
    // before the cast is handed over.
    EXPECT_EQ(used, QStringList({"<b>Full</b> bench", "rec-mara", "rec-ivo", "rec-tess"}));
    ASSERT_TRUE(waitUntil([&] { return overlay.isNull(); }));
    EXPECT_EQ(screen->graphicsEffect(), nullptr);
    EXPECT_TRUE(screen->isEnabled());
}

TEST_F(TeamRecommendOverlayRun, ClosingDuringATurnEndsTheToolAndChangesNothing)
{
    const int teams = int(app->context().teams().recipes.savedTeams().size());
    cli.setScenario("claude", "oneshot.ms = -1\n");
    open();
    chooseLead("Ivo — Tester");
    type("teamRecommend.purpose", "Ship the release");
    QTest::mouseClick(child("teamRecommend.continue"), Qt::LeftButton);
    // Waits until the tool is really running; otherwise finding no process after the close would
    // prove nothing.
    ASSERT_TRUE(waitUntil([] { return fakeChildren() > 0; }, 30s));
    EXPECT_FALSE(child("teamRecommend.continue")->isEnabled());
    shoot("a-recommend-busy");
    QTest::mouseClick(child("teamRecommend.close"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // The service is idle as soon as the click returns, while the process itself may take a little
    // longer to end, hence the wait that follows.
    EXPECT_FALSE(service->busy());
    ASSERT_TRUE(waitUntil([] { return fakeChildren() == 0; }, 30s));
    // Gives a late result from the ended turn time to arrive, so the checks below would notice if
    // it changed anything.
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(service->step(), Step::Purpose);
    EXPECT_FALSE(service->question());
    EXPECT_FALSE(service->failure());
    EXPECT_EQ(app->context().teams().recipes.savedTeams().size(), teams);
    EXPECT_TRUE(used.isEmpty());
}

TEST_F(TeamRecommendOverlayRun, AReplyWithoutAQuestionShowsTheFailureAndEscapeAndTheBackdropClose)
{
    // An empty fenced block leaves no text that could serve as a question.
    cli.setScenario("claude", replyScenario("```\n```"));
    open();
    chooseLead("Tess — Reviewer");
    type("teamRecommend.purpose", "Plan the docs");
    QTest::keyClick(child<QPlainTextEdit>("teamRecommend.purpose"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service->failure().has_value(); }, 30s));
    EXPECT_EQ(text("teamRecommend.failure"),
              "Tess didn't come back with a question. Try again, or build your own.");
    EXPECT_TRUE(child<QLabel>("teamRecommend.failure")->isVisible());
    EXPECT_EQ(service->step(), Step::Purpose);
    // The purpose is still in the field, so the user can try again without retyping it.
    EXPECT_TRUE(child("teamRecommend.continue")->isEnabled());
    shoot("a-recommend-failure");

    // A click inside the panel keeps it; one on the backdrop closes.
    QTest::mouseClick(child<QLabel>("teamRecommend.failure"), Qt::LeftButton);
    EXPECT_EQ(closed, 0);
    // The point is in the overlay's own coordinates, close to its corner and outside the panel.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(closed, 1);
    // The old overlay must be gone before the next open, which overwrites the only pointer to it.
    ASSERT_TRUE(waitUntil([&] { return overlay.isNull(); }));

    // Opening again starts at the purpose with the lead kept, fading in unless motion is
    // reduced; Escape closes.
    open();
    EXPECT_TRUE(qobject_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect()));
    EXPECT_EQ(service->failure(), std::nullopt);
    EXPECT_EQ(service->purpose(), "");
    EXPECT_EQ(service->leadId(), "rec-tess");
    QTest::keyClick(child<QPlainTextEdit>("teamRecommend.purpose"), Qt::Key_Escape);
    EXPECT_EQ(closed, 2);
    ASSERT_TRUE(waitUntil([&] { return overlay.isNull(); }));

    // Set before opening, because the overlay is expected to show without a fade from the start.
    window->setProperty("reduceMotion", true);
    open();
    EXPECT_EQ(overlay->graphicsEffect(), nullptr);
    EXPECT_TRUE(overlay->isVisible());
    QTest::mouseClick(child("teamRecommend.cancel"), Qt::LeftButton);
    EXPECT_EQ(closed, 3);
    // Checked without waiting: with reduced motion the overlay is hidden within the click itself.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(window->centralWidget()->isEnabled());
}

TEST_F(TeamRecommendOverlayRun, BuildYourOwnFromTheCardsGoesToItsHandler)
{
    cli.setScenario("claude", replyScenario("Which language?"));
    open();
    chooseLead("Mara — Architect");
    type("teamRecommend.purpose", "A CLI");
    QTest::mouseClick(child("teamRecommend.continue"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service->step() == Step::Question; }, 30s));
    cli.setScenario("claude", replyScenario(threeTeams));
    type("teamRecommend.answer", "Rust");
    QTest::mouseClick(child("teamRecommend.recommend"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service->step() == Step::Recommendations; }, 30s));
    QAbstractButton *own = child("teamRecommend.buildOwn");
    ASSERT_TRUE(own && own->isVisible());
    QTest::mouseClick(own, Qt::LeftButton);
    EXPECT_TRUE(builtOwn);
    // The cards were on screen, yet no cast is handed over: the two ways out have separate
    // handlers.
    EXPECT_TRUE(used.isEmpty());
}

TEST_F(TeamRecommendOverlayRun, WithoutAToolToLeadTheManagedCoordinatorAsksTheOnDeviceModel)
{
    // Created before the overlay opens so that it collects the line logged during the turn.
    TestSupport::LogLines lines("[recommend]");
    open();
    // No lead is picked from the menu in this test, so this is the one the service starts with.
    EXPECT_EQ(service->lead().id, "ondrel-managed");
    type("teamRecommend.purpose", "Triage bugs");
    QTest::mouseClick(child("teamRecommend.continue"), Qt::LeftButton);
    // This build's on-device model answers nothing.
    ASSERT_TRUE(waitUntil([&] { return !service->busy(); }, 30s));
    const QString lead = service->lead().name;
    EXPECT_EQ(text("teamRecommend.failure"),
              lead + " couldn't answer right now. Try again, or build your own.");
    // Comparing the whole list also proves that the fallback is logged once and nothing else
    // appears under this prefix.
    EXPECT_EQ(
        lines.lines(),
        QStringList {"[recommend] " + lead + ": CLI one-shot unavailable, using local model"});
    // The log need not be empty, since the tool was probed at set-up. Only a call with this flag
    // would mean it had been asked for a reply.
    for (const auto &entry : cli.log("claude"))
        EXPECT_FALSE(entry.kind == "argv" && entry.payload.contains("--no-session-persistence"));
    QTest::mouseClick(child("teamRecommend.cancel"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

} // namespace team_recommend_overlay_test
