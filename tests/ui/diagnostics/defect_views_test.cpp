// The defect views over the real publisher, corpus store and stand-in, driven by the events a
// person sends: the filing sheet's choices, enabling, filing, refusal and closing; the fitness
// matrix's rows, strip, gauge and notes; the stat card's matrix for an agent with defects.
#include "agents/agent_attention_registry.h"
#include "diagnostics/bug_reports/defect_corpus_store.h"
#include "diagnostics/bug_reports/defect_publisher.h"
#include "fault_script.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "ui/agents/agent_stat_card.h"
#include "ui/agents/defect_fitness_matrix.h"
#include "ui/diagnostics/defect_card_styles.h"
#include "ui/diagnostics/defect_filing_sheet.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "usage/agent_usage_registry.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace defect_views_test {

using LocalCloud::Fault;
using TestSupport::waitUntil;

// A card for the sheet to file against. The tags in the title let a test tell plain text from rich
// text, and passing nullopt gives a card that no agent holds.
RoomBoardTask card(std::optional<QString> agent = QString("claude"))
{
    RoomBoardTask::Fields task;
    task.taskObjectId = "task_1";
    task.title = "Ship the <b>lane</b> rules";
    task.agentID = std::move(agent);
    return task;
}

// All sheets of a test share one publisher, which is what makes a second filing collide with the
// first. The ids handed to the sheets' callback collect in filed.
class DefectSheet : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(stand.cloud); }
    // The sheet has no parent, so the returned pointer is its only owner. Its callback captures
    // the fixture, and the sheet must not outlive it.
    std::unique_ptr<DefectFilingSheet> open(RoomBoardTask task = card())
    {
        auto sheet = std::make_unique<DefectFilingSheet>(
            publisher,
            DefectFilingRequest {*stand.client, stand.ws, std::move(task),
                                 [this](const QString &id) { filed.append(id); }},
            nullptr);
        sheet->show();
        return sheet;
    }
    QList<QJsonObject> defects()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws)) {
            if (object.value("type") == "defect")
                found.append(object);
        }
        return found;
    }
    // Sends real key presses, which add to the text already in the field; a second call does not
    // replace the first.
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    static void choose(QComboBox *picker, const QString &shown)
    {
        const int index = picker->findText(shown);
        ASSERT_GE(index, 0) << shown.toStdString();
        picker->setFocus();
        // Only one of the two loops runs, depending on whether the entry lies below or above the
        // current one. From "Execution" at index 2 to "Verification" at index 3 takes one press of
        // Down.
        while (picker->currentIndex() < index)
            QTest::keyClick(picker, Qt::Key_Down);
        while (picker->currentIndex() > index)
            QTest::keyClick(picker, Qt::Key_Up);
    }

    TestSupport::StandInClient stand;
    DefectPublisher publisher;
    QStringList filed;
};

TEST_F(DefectSheet, OpensWithItsDefaultsAndFilesWhatThePersonWrote)
{
    auto sheet = open();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *title = sheet->findChild<QLabel *>("defectFilingSheet.cardTitle");
    ASSERT_NE(title, nullptr);
    // A title may contain anything, so the label must show the tags as typed and not turn "lane"
    // bold.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), "Ship the <b>lane</b> rules");
    EXPECT_EQ(sheet->typePicker()->currentText(), "Missed requirement");
    EXPECT_EQ(sheet->severityPicker()->currentText(), "Rework");
    EXPECT_EQ(sheet->stagePicker()->currentText(), "Execution");
    QStringList stages;
    for (int i = 0; i < sheet->stagePicker()->count(); ++i)
        stages.append(sheet->stagePicker()->itemText(i));
    EXPECT_EQ(stages, (QStringList {"Intake", "Planning", "Execution", "Verification", "Handoff"}));
    EXPECT_EQ(sheet->typePicker()->count(), 8);
    EXPECT_FALSE(sheet->fileButton()->isEnabled());

    type(sheet->criterionField(), "   ");
    EXPECT_FALSE(sheet->fileButton()->isEnabled()) << "blank";
    // The field now holds three spaces, the words and a trailing space. The stored "asked" further
    // down is "rules persist", so the text is trimmed at both ends before it is filed.
    type(sheet->criterionField(), "rules persist ");
    EXPECT_TRUE(sheet->fileButton()->isEnabled());
    choose(sheet->typePicker(), "Scope drift");
    choose(sheet->severityPicker(), "Blocking");
    choose(sheet->stagePicker(), "Verification");
    // Set up before the click, so the signal cannot be missed however early it comes.
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    // Checked straight after the click, before the answer is waited for: the button must lock at
    // once, or a second click could file the same defect again.
    EXPECT_EQ(sheet->fileButton()->text(), "Filing…");
    EXPECT_FALSE(sheet->fileButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    ASSERT_EQ(filed.size(), 1);
    const QList<QJsonObject> stored = defects();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value("id").toString(), filed.first());
    const QJsonObject content = stored.first().value("content").toObject();
    // The choices are stored as identifiers, not as the labels on screen: "Scope drift" becomes
    // scope_drift.
    EXPECT_EQ(content.value("defect_class").toString(), "scope_drift");
    EXPECT_EQ(content.value("severity").toString(), "blocking");
    EXPECT_EQ(content.value("blamed_stage").toString(), "verification");
    EXPECT_EQ(content.value("attributed_agent").toString(), "claude");
    EXPECT_EQ(content.value("origin_task").toString(), "task_1");
    EXPECT_EQ(content.value("evidence").toObject().value("asked").toString(), "rules persist");
    EXPECT_EQ(content.value("evidence").toObject().value("delivered").toString(), "");
    // The card has no task type, and the key must then be absent altogether, not present with an
    // empty value.
    EXPECT_FALSE(content.contains("task_type"));
    EXPECT_EQ(stored.first().value("title").toString(), "Defect: rules persist");
}

TEST_F(DefectSheet, AFailureStaysOpenWithItsTextAndReturnFilesAgain)
{
    // The test counts on this fault answering only the first POST; the second try further down
    // goes through.
    stand.cloud->faults().add(Fault::status(500, "boom", "The objects store is down.")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    auto sheet = open(card(std::nullopt));
    type(sheet->criterionField(), "persist the rules");
    type(sheet->deliveredField(), "an in-memory table");
    // Return files from either field: from this one now, and from the criterion field on the
    // second try.
    QTest::keyClick(sheet->deliveredField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet->submitting(); }));
    auto *error = sheet->findChild<QLabel *>("defectFilingSheet.error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // The label must match the sheet's own error. Two empty strings would match as well, so the
    // next line rules that out.
    EXPECT_EQ(error->text(), sheet->error().value_or(""));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(sheet->fileButton()->text(), "File defect");
    EXPECT_EQ(sheet->criterionField()->toPlainText(), "persist the rules");
    EXPECT_TRUE(filed.isEmpty());
    EXPECT_TRUE(sheet->isVisible());

    QTest::keyClick(sheet->criterionField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return filed.size() == 1; }));
    EXPECT_FALSE(sheet->isVisible());
    // One defect after two tries: the refused one left nothing in the store.
    ASSERT_EQ(defects().size(), 1);
    EXPECT_FALSE(defects().first().value("content").toObject().contains("attributed_agent"));
}

TEST_F(DefectSheet, ASecondFilingWhileOneRunsShowsTheRefusalAndEscapeClosesWithoutFiling)
{
    // The gate holds back the reply until open() is called, so the first filing is certain to be
    // still running when the second sheet tries.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(
        Fault::held(gate).on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    auto first = open();
    type(first->criterionField(), "first");
    QTest::mouseClick(first->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(publisher.isFiling());
    auto second = open();
    type(second->criterionField(), "second");
    QTest::mouseClick(second->fileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !second->submitting(); }));
    // The refusal comes while the first reply is still held, so the second sheet gets its answer
    // without waiting for the first to finish.
    EXPECT_EQ(second->error(), QString("A defect is already being filed."));
    second->activateWindow();
    second->criterionField()->setFocus();
    QTest::keyClick(second->criterionField(), Qt::Key_Escape);
    EXPECT_FALSE(second->isVisible());
    // Opened only after the second sheet is closed, to show that closing it neither disturbs the
    // first filing nor files its own text.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return filed.size() == 1; }));
    EXPECT_EQ(defects().size(), 1);
    EXPECT_EQ(
        defects().first().value("content").toObject().value("evidence").toObject().value("asked"),
        "first");
}

TEST(DefectCardStylesTest, ReadTheSeverityAndClassLabels)
{
    DefectCardStyles styles;
    EXPECT_EQ(styles.severityStyle("blocking").symbol, "exclamationmark.octagon.fill");
    EXPECT_EQ(styles.severityStyle("blocking").color.light, "#FF453A");
    // Keys are matched with their case. "Blocking" is not a known key, so it gets the fallback
    // style, which is labelled "Rework".
    EXPECT_EQ(styles.severityStyle("Blocking").label, "Rework");
    EXPECT_EQ(styles.severityStyle("cosmetic").color.dark, "#AEB8C6");
    EXPECT_EQ(styles.classLabel("handoff_gap"), "Handoff gap");
    // Symbols are named by plain strings, so a misspelt or missing icon would not show up when
    // building; this check finds it.
    for (const char *symbol :
         {"exclamationmark.octagon.fill", "paintbrush.pointed.fill",
          "exclamationmark.triangle.fill", "minus.circle.fill", "plus.circle.fill"})
        EXPECT_TRUE(hasKitIcon(symbol)) << symbol;
}

using DefectFitness::Cell;

// Fills the cell by position, for the agent "claude", with the two counts that these tests do not
// vary left at 0. If the order of Cell's members changes, this must follow.
Cell cellOf(const QString &kind, qint64 opportunities, qint64 escaped, qint64 completed,
            qint64 reviewed, qint64 clean)
{
    return Cell {{"claude", kind}, opportunities, 0, escaped, 0, completed, reviewed, clean};
}

TEST(FitnessMatrix, RowsFollowTheKindsOfWorkAndShowTheirState)
{
    DefectFitnessMatrix matrix;
    EXPECT_NE(matrix.findChild<QWidget *>("defectFitness.empty"), nullptr);
    // A kind of work the matrix does not know gets no row, even with enough data, so the empty
    // notice stays.
    matrix.setCells({{"chores", cellOf("chores", 10, 0, 3, 0, 3)}});
    EXPECT_NE(matrix.findChild<QWidget *>("defectFitness.empty"), nullptr) << "unknown kind";

    const DefectFitnessMatrix::Cells cells {
        {"review", cellOf("review", 3, 0, 1, 1, 0)},
        {"planning", cellOf("planning", 100, 1, 4, 0, 4)},
        {"implementation", cellOf("implementation", 8, 0, 4, 2, 4)},
    };
    QStringList order;
    for (const auto &[kind, cell] : DefectFitnessMatrix::rows(cells))
        order.append(kind);
    // The order is the matrix's own: neither the order in which the cells are written above nor
    // alphabetical, which would put implementation first.
    EXPECT_EQ(order, (QStringList {"planning", "implementation", "review"}));
    matrix.setCells(cells);
    // Looks for the widget itself, not its visibility: the notice has to be removed, not just
    // hidden.
    EXPECT_EQ(matrix.findChild<QWidget *>("defectFitness.empty"), nullptr);

    QWidget *review = matrix.findChild<QWidget *>("defectFitness.row.review");
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->toolTip(), plainToolTip(DefectFitness::laneExplanation(cells["review"])));
    auto *early = review->findChild<QLabel *>("defectFitness.tooEarly");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->text(), "too early — 3 of 6");
    QWidget *strip = review->findChild<QWidget *>("defectFitness.tooEarlyStrip");
    ASSERT_NE(strip, nullptr);
    // Three opportunities of the six needed fill half the strip. The rows with 8 and 100
    // opportunities are past that point and show a gauge instead.
    EXPECT_DOUBLE_EQ(strip->property("progress").toDouble(), 0.5);
    EXPECT_EQ(review->findChild<GaugeBar *>(), nullptr);
    EXPECT_EQ(review->findChild<QWidget *>("defectFitness.reviewed"), nullptr)
        << "no reviewed note while too early";

    QWidget *planning = matrix.findChild<QWidget *>("defectFitness.row.planning");
    auto *gauge = planning->findChild<GaugeBar *>();
    ASSERT_NE(gauge, nullptr);
    // One escaped of 100 is 0.01, too thin to see, so the bar is raised to 0.07. All 4 completed
    // cards landed clean, which gives 1.0 on the other side.
    EXPECT_DOUBLE_EQ(gauge->badFraction(), 0.07) << "0.01 shows as the smallest share";
    EXPECT_DOUBLE_EQ(gauge->goodFraction(), 1.0);
    // None of the planning cards was reviewed, so a clean result is not yet proof. The
    // implementation row, with 2 of 4 reviewed, is not marked this way.
    EXPECT_TRUE(gauge->unproven());
    EXPECT_EQ(planning->findChild<QWidget *>("defectFitness.reviewed"), nullptr);
    QStringList items;
    for (QWidget *child : planning->findChildren<QWidget *>())
        if (!child->accessibleName().isEmpty())
            items.append(child->accessibleName());
    EXPECT_EQ(items, (QStringList {"1 needed rework", "4 landed clean"}));

    QWidget *implementation = matrix.findChild<QWidget *>("defectFitness.row.implementation");
    EXPECT_FALSE(implementation->findChild<GaugeBar *>()->unproven());
    auto *reviewed = implementation->findChild<QLabel *>("defectFitness.reviewed");
    ASSERT_NE(reviewed, nullptr);
    EXPECT_EQ(reviewed->text(), "reviewed 2 of 4");

    // Zero stays zero and is not raised to the smallest share, so a bar appears only when there is
    // something to show. Values above 1 are cut to 1.
    EXPECT_DOUBLE_EQ(GaugeBar::shown(0), 0);
    EXPECT_DOUBLE_EQ(GaugeBar::shown(1.7), 1);
    EXPECT_DOUBLE_EQ(GaugeBar::shown(0.3), 0.3);
    // More clean than completed: no clean item and no clean bar.
    matrix.setCells({{"design", cellOf("design", 8, 0, 2, 1, 3)}});
    QWidget *design = matrix.findChild<QWidget *>("defectFitness.row.design");
    // 3 clean of 2 completed cannot be right. Cutting 1.5 down to 1 would draw a full bar, so the
    // count is dropped and the bar stays at 0.
    EXPECT_DOUBLE_EQ(design->findChild<GaugeBar *>()->goodFraction(), 0);
    // Nothing escaped either, so the row has no item at all that carries an accessible name.
    for (QWidget *child : design->findChildren<QWidget *>())
        EXPECT_TRUE(child->accessibleName().isEmpty()) << child->accessibleName().toStdString();
}

class CardOverCorpus : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // Three completed implementation cards with 4 criteria each make 12, against one review
        // card with 3 below. The first kind is expected to earn a gauge, the second the "too
        // early" note.
        for (int i = 0; i < 3; ++i)
            stand.seedObject("task", QString("card %1").arg(i),
                             QJsonObject {{"task_type", "implementation"},
                                          {"criteria_total", 4},
                                          {"status", "completed"}},
                             QJsonObject {{"claim", QJsonObject {{"agent_id", "claude"}}}});
        stand.seedObject("defect", "missed",
                         QJsonObject {{"attributed_agent", "claude"},
                                      {"task_type", "implementation"},
                                      {"found_at", "downstream"}});
        stand.seedObject(
            "task", "early",
            QJsonObject {{"task_type", "review"}, {"criteria_total", 3}, {"status", "completed"}},
            QJsonObject {{"claim", QJsonObject {{"agent_id", "claude"}}}});
        // A practice for a kind of work already present, so the matrix must still have two cells
        // and not three.
        stand.seedObject(
            "practice", "Kept the checks green",
            QJsonObject {{"attributed_agent", "claude"}, {"task_type", "implementation"}});
    }
    // Inside this fixture the method hides the free card() above. The services report no terminal
    // window and no live state, and kind is "claude" for every id, so two cards differ only in
    // their agent id and name.
    std::unique_ptr<AgentStatCard> card(QString agentId)
    {
        AgentStatCard::Services services {
            .usage = usage,
            .pauses = pauses,
            .windows = windows,
            .hasWindow = [](const QString &) { return false; },
            .defects = store,
            .dialogs = dialogs,
            .liveState
            = [](const DiscussionAgent &) { return std::optional<AgentLiveStateInputs>(); }};
        DiscussionAgent agent {.agentId = agentId,
                               .displayName = agentId,
                               .effectiveStatus = QString("online"),
                               .kind = QString("claude")};
        const AgentStatCard::Actions none {
            .onViewTerminal = [] {}, .onWake = [] {}, .onShutdown = [] {}, .onDismiss = [] {}};
        return std::make_unique<AgentStatCard>(agent, none, *stand.client, stand.ws, services);
    }

    TestSupport::StandInClient stand;
    DefectCorpusStore store {stand.clock};
    AgentUsageRegistry usage;
    AgentPauseRegistry pauses;
    ContextWindowTable windows;
    TWDialogCenter dialogs;
};

TEST_F(CardOverCorpus, AnAgentWithDefectsShowsTheMatrixAndOneWithoutShowsNone)
{
    auto claude = card("claude");
    claude->show();
    // The section appears only once the store has loaded the corpus, some time after the card is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return claude->fitnessSection()->isVisible(); }));
    EXPECT_EQ(claude->fitnessMatrix()->cells().size(), 2);
    EXPECT_NE(claude->fitnessMatrix()->findChild<GaugeBar *>(), nullptr);
    EXPECT_NE(claude->fitnessMatrix()->findChild<QWidget *>("defectFitness.tooEarly"), nullptr);

    auto codex = card("codex");
    codex->show();
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    // A section that stays hidden cannot be polled for, so the test waits a fixed time. This check
    // shows that loading is over, and that the section is not merely late.
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(codex->fitnessSection()->isVisible());
}

TEST_F(CardOverCorpus, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    auto claude = card("claude");
    claude->show();
    ASSERT_TRUE(waitUntil([&] { return claude->fitnessSection()->isVisible(); }));
    claude->adjustSize();
    // The events handled before each grab let the card repaint in the scheme just set; otherwise
    // the picture could still show the previous one.
    TestSupport::saveInBothSchemes(theme, "stat-card-fitness-matrix", [&](ColorScheme) {
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        return claude->grab();
    });
    DefectPublisher publisher;
    RoomBoardTask::Fields task;
    task.taskObjectId = "task_1";
    task.title = "Persist the lane rules across restarts and show the rule that refused a move";
    DefectFilingSheet sheet(publisher, {*stand.client, stand.ws, task, {}}, nullptr);
    sheet.show();
    // The File button stays disabled while the criterion is blank, so text has to be typed before
    // the click below can do anything.
    QTest::keyClicks(sheet.criterionField(), "Rules survive a restart");
    // Makes the filing fail, so the sheet stays open and the picture includes its error line.
    stand.cloud->faults().add(Fault::status(500, "boom", "The objects store is down.")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    QTest::mouseClick(sheet.fileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.error().has_value(); }));
    TestSupport::saveInBothSchemes(theme, "defect-filing-sheet", [&](ColorScheme) {
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        return sheet.grab();
    });
}

} // namespace defect_views_test
