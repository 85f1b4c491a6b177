// The MarrowQL console against the stand-in's interpreter with "obj_123" seeded, by real keys
// and clicks: the examples' answers, the error classes, Ctrl+. cancelling quietly, the example
// and history rows only loading text, and the history surviving a new model.
#include "fault_script.h"
#include "foundation/user_defaults.h"
#include "memory/search/marrowql_console.h"
#include "relationships.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/theme.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/marrowql_results_view.h"

#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace marrowql_console_view_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::waitUntil;

namespace {

// Runs queries in the MarrowQL console by keys and clicks and checks the answer, error and history
// it then shows. SetUp seeds a small chain of three objects and calls show(), which builds a
// window over a given client and waits until its model can run a query. A test puts text in the
// editor, through a row or the model, runs it with runEditor() and reads the result view once the
// model has stopped running. The windows share one defaults file, which is how history passes from
// one to the next.
class ConsoleScreenTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        // The id is replaced in what create() hands back, so this object answers to the fixed
        // "obj_123" that the relationships and queries here name.
        auto &objects = cloud->state().area<LocalCloud::MemoryObjects>();
        objects
            .create(cloud->state(), ws, "architecture_decision", "Auth flow",
                    QJsonObject {{"body", "Tokens live in the keyring."}})
            .insert("id", "obj_123");
        const QString study = seedObject("research_note", "Key storage study",
                                         QJsonObject {{"body", "Three stores compared."}});
        const QString task = seedObject("task", "Rotate auth keys");
        auto &relationships = cloud->state().area<LocalCloud::Relationships>();
        // The two links form one chain, task to obj_123 to study, so obj_123 has a neighbour on
        // either side.
        relationships.add(cloud->state(), ws, "obj_123", study, "derived_from");
        relationships.add(cloud->state(), ws, task, "obj_123", "derived_from");
        show(*client);
    }

    void show(APIClient &api)
    {
        // The old window and its model go before the new one is built, so the two never use the
        // defaults at the same time. References from console() and model() end here as well.
        destination.reset();
        destination = std::make_unique<MarrowQLDestination>(api, defaults, clock, ws);
        destination->resize(1280, 760);
        destination->show();
        destination->activateWindow();
        // Keyboard focus needs an active window; without this wait the key presses and the
        // hasFocus() check would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(destination.get()));
        ASSERT_TRUE(waitUntil([&] { return destination->model().canRun(); }));
    }
    MarrowQLConsoleView &console() const { return *destination->console(); }
    MarrowQLConsoleModel &model() const { return destination->model(); }
    // Loads an example by its row and runs it with Ctrl+Return in the editor.
    void runExample(int index)
    {
        // The example must not start on the click, so the run that follows is known to come from
        // Ctrl+Return.
        QTest::mouseClick(console().exampleRows().at(index), Qt::LeftButton);
        EXPECT_EQ(model().queryText(), MarrowQLExample::all().at(index).query);
        EXPECT_FALSE(model().isRunning()) << "a row only loads its text";
        runEditor();
    }
    void runEditor()
    {
        console().editor()->setFocus();
        QTest::keyClick(console().editor(), Qt::Key_Return, Qt::ControlModifier);
        // ASSERT leaves only this helper, not the test that called it, so a run that never ends
        // also shows up in the caller's own checks.
        ASSERT_TRUE(waitUntil([&] { return !model().isRunning(); }));
    }
    QStringList resultTexts() const
    {
        // There is no results view before an answer has come; an empty list then makes a
        // contains() check fail instead of crashing.
        return console().resultsView() ? console().resultsView()->shownTexts() : QStringList();
    }
    void picture(const QString &name)
    {
        TestSupport::saveInBothSchemes(theme, name,
                                       [&](ColorScheme) { return destination->grab(); });
    }

    Theme theme {*qApp};
    // Declared before the defaults and the window, so the directory is removed after both are
    // gone.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    std::unique_ptr<MarrowQLDestination> destination;
};

} // namespace

TEST_F(ConsoleScreenTest, TheExamplesShowEntitiesChainRelationshipsEvidenceAndAsOf)
{
    ASSERT_EQ(console().currentResultView(), console().emptyState());
    EXPECT_EQ(console().editor()->toPlainText(), MarrowQLExample::defaultQuery());
    EXPECT_EQ(console().editor()->font().pixelSize(), 13);
    picture("console-empty");
    runExample(0);
    ASSERT_EQ(console().currentResultView(), console().resultsView());
    EXPECT_TRUE(resultTexts().contains("Auth flow"));
    EXPECT_TRUE(resultTexts().contains("obj_123"));
    runExample(1);
    EXPECT_TRUE(resultTexts().contains("Rotate auth keys"));
    runExample(3);
    EXPECT_TRUE(resultTexts().contains("Key storage study"));
    EXPECT_TRUE(resultTexts().contains("derived_from")) << "the trace chain";
    runExample(4);
    // The decision and the study were seeded with a body and the task without one, which gives two
    // lines.
    EXPECT_EQ(resultTexts().count("{2}"), 2) << "an evidence line per body, {object_id, excerpt}";
    runExample(5);
    EXPECT_TRUE(resultTexts().contains("as of 2025-01-01T00:00:00Z"));
    EXPECT_TRUE(resultTexts().contains("depth 2"));
    QTest::mouseClick(console().resultsView()->rawToggle(), Qt::LeftButton);
    EXPECT_TRUE(console().resultsView()->rawText()->toPlainText().contains("\"relationships\""));
    picture("console-results");
    // Examples 0, 1, 3, 4 and 5 ran, so there are five entries, the newest first. Example 2 is
    // left to the failure test.
    ASSERT_EQ(console().historyRows().size(), 5);
    EXPECT_EQ(model().history().entries().first().query, MarrowQLExample::all().at(5).query);
}

TEST_F(ConsoleScreenTest, FailuresShowTheirClassWithTheServersWords)
{
    runExample(2);
    ASSERT_EQ(console().currentResultView(), console().errorPanel());
    EXPECT_EQ(console().errorTitle()->text(), "Query isn't supported here");
    // Setting the text on the model reaches the editor too, so running from the editor sends this
    // query.
    model().setQueryText("FROB everything");
    runEditor();
    EXPECT_EQ(console().errorTitle()->text(), "Query couldn't be parsed");
    EXPECT_EQ(console().errorMessage()->text(), "Unexpected token \"FROB\".");
    EXPECT_FALSE(console().rawError()->isVisible());
    QTest::mouseClick(console().rawErrorToggle(), Qt::LeftButton);
    EXPECT_TRUE(console().rawError()->toPlainText().startsWith("code=parse_error message="));
    picture("console-error");
    // The text is still the one that can't be parsed, so a change of class can only come from this
    // 403.
    cloud->faults().add(Fault::status(403, "feature_flag_disabled", "Off.")
                            .on("POST", "/api/workspaces/" + ws + "/query"));
    QTest::mouseClick(console().refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().isRunning(); }));
    EXPECT_EQ(model().error()->classification, MarrowQLErrorClass::Capability);
    // This class has its own wording: the server's "Off." isn't shown, unlike the parse error's
    // message above.
    EXPECT_EQ(console().errorMessage()->text(), "This capability is not enabled.");
}

TEST_F(ConsoleScreenTest, AClosedPortIsNetwork)
{
    // Listening lets the system choose a free port; once closed, nothing answers there and the
    // connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QNetworkAccessManager elsewhere;
    URLSessionAPIClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)),
                                    elsewhere, tokens, clock);
    show(unreachable);
    QTest::mouseClick(console().executeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model().error().has_value(); }, 30s));
    EXPECT_EQ(model().error()->classification, MarrowQLErrorClass::Network);
    EXPECT_EQ(console().errorTitle()->text(), "Couldn't reach the workspace");
    // The window uses the client and the network manager declared in this test, which end before
    // the fixture's members do, so it has to go first.
    destination.reset();
}

TEST_F(ConsoleScreenTest, CtrlPeriodCancelsQuietly)
{
    // The gate holds the reply back, so the query is surely still running when it is cancelled.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/query"));
    QTest::mouseClick(console().executeButton(), Qt::LeftButton);
    ASSERT_TRUE(model().isRunning());
    EXPECT_TRUE(console().cancelButton()->isVisible());
    EXPECT_FALSE(console().executeButton()->isEnabled());
    console().editor()->setFocus();
    QTest::keyClick(console().editor(), Qt::Key_Period, Qt::ControlModifier);
    // Checked without waiting: the cancel takes effect within the key press.
    EXPECT_FALSE(model().isRunning());
    EXPECT_FALSE(console().cancelButton()->isVisible());
    // Lets the late reply out and gives it time to arrive. A cancelled query's answer must change
    // neither the page nor the error.
    gate->open();
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(console().currentResultView(), console().emptyState());
    EXPECT_FALSE(model().error());
}

TEST_F(ConsoleScreenTest, TheHistorySurvivesANewModelAndRowsOnlyLoad)
{
    model().setQueryText("TRACE obj_123 VIA :derived_from DEPTH 1");
    runEditor();
    ASSERT_EQ(console().historyRows().size(), 1);
    // A new model over the same defaults: the editor starts again with the default query, while
    // the history comes back.
    show(*client);
    EXPECT_EQ(console().editor()->toPlainText(), MarrowQLExample::defaultQuery());
    ASSERT_EQ(console().historyRows().size(), 1);
    QTest::mouseClick(console().historyRows().first(), Qt::LeftButton);
    EXPECT_EQ(console().editor()->toPlainText(), "TRACE obj_123 VIA :derived_from DEPTH 1");
    EXPECT_FALSE(model().isRunning());
    // Moves the focus off the editor first, or the check after Ctrl+L would pass without the
    // shortcut doing anything.
    console().clearHistoryButton()->setFocus();
    QTest::keyClick(console().clearHistoryButton(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(console().editor()->hasFocus());
    QTest::mouseClick(console().clearHistoryButton(), Qt::LeftButton);
    EXPECT_TRUE(console().historyRows().isEmpty());
    EXPECT_TRUE(console().emptyHistoryLine()->isVisible());
    console().editor()->selectAll();
    QTest::keyClick(console().editor(), Qt::Key_Backspace);
    EXPECT_FALSE(console().executeButton()->isEnabled());
}

} // namespace marrowql_console_view_test
