// The memory home against the stand-in, as a person's clicks and typing drive it: the page's
// load states, the split and narrow layouts at 900 px, the kind, trust and operational filters
// and the text, the selection kept through filters, and the list's rows and spoken labels.
#include "discussion/object_naming_store.h"
#include "fault_script.h"
#include "manual_clock.h"
#include "memory/memory_home_view_model.h"
#include "memory_workspace.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/theme.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/memory_top_bar.h"
#include "ui/memory/models/memory_list_model.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_home_view_test {

using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class MemoryHomeTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    // The page shown at `width`, its first load ended.
    void show(int width)
    {
        // The third action must return the widget for the inspector pane. A label stands in for
        // it, owned by the parent it is given, and inspected gains one entry per pane built.
        page = std::make_unique<MemoryHomeView>(
            model,
            MemoryHomeActions {[this](const QString &id) { opened << id; },
                               [this](const QString &query) { searched << query; },
                               [this](const QString &id, QWidget *parent) {
                                   inspected << id;
                                   return new QLabel(id, parent);
                               }},
            MemoryNames {namings, roster});
        page->resize(width, 800);
        page->show();
        // ASSERT leaves this helper only; a test that goes on after a failed wait would be looking
        // at the loading page.
        ASSERT_TRUE(waitUntil(
            [&] { return model.phase().kind != MemoryHomeViewModel::Phase::Case::Loading; }));
    }

    MemoryInspectorView *inspector() const { return page->inspectorView(); }

    // Headings are items too, so a filtered list begins with its group's heading. Positions here
    // equal the model's rows, and some tests use them as row numbers.
    QStringList titles() const
    {
        QStringList out;
        for (const MemoryListModel::Item &item : inspector()->listModel().itemList())
            out << item.title;
        return out;
    }

    void clickRow(const QString &id)
    {
        const int row = inspector()->listModel().rowOf(id);
        ASSERT_GE(row, 0);
        QListView *list = inspector()->list();
        // A row outside the viewport can't be clicked, so it is scrolled into view first, and its
        // rectangle is asked for after that, when it is up to date.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    FilterChip *kindChip(const QString &label) const
    {
        for (FilterChip *chip : inspector()->topBar()->kindChips()) {
            if (chip->text() == label)
                return chip;
        }
        // Callers pass the result straight to click() or isSelected(), so the label must be one of
        // the chips on offer.
        return nullptr;
    }

    void click(QAbstractButton *button)
    {
        button->window()->activateWindow();
        // Clicks near the left edge and not in the centre: a stretched check box reacts only over
        // its box and label, which its centre may miss.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // A fact as the program's writers put it: {"value": ...}.
    void putFact(const QString &key, const QJsonValue &value)
    {
        // Goes through the client, as a real writer would. The key is encoded as one path segment,
        // because keys here hold characters such as a colon. The result is checked twice: that the
        // task ended, and that the request succeeded.
        const auto written = runTask(client->send(APIRequest::withJson(
            HTTPMethod::Put,
            TallowinKit::workspacePath(ws) + "/facts/" + TallowinKit::pathSegment(key),
            QJsonObject {{"value", value}})));
        ASSERT_TRUE(written && *written);
    }

    MemoryHomeViewModel model {*client, ws};
    // Hides the base's clock of the same name. The stores below take this one, whose time moves
    // only by advance(); the client was built with the base and doesn't use it.
    TestSupport::ManualClock clock;
    ObjectNamingStore namings {clock};
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    // Declared after the model and the stores it refers to, so it is destroyed before them.
    std::unique_ptr<MemoryHomeView> page;
    QStringList opened;
    QStringList searched;
    QStringList inspected;
};

TEST_F(MemoryHomeTest, AtNineHundredTheRowShowsBesideTheListAtEightNinetyNineItOpens)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    // 900 is the narrowest width that still splits; 899 further down is the other side of the same
    // limit.
    show(900);
    ASSERT_TRUE(inspector());
    ASSERT_TRUE(inspector()->isSplit());
    EXPECT_EQ(inspector()->listColumn()->width(), 400);
    EXPECT_EQ(inspector()->inspectorArea()->findChild<TWEmptyState *>()->objectName(),
              "memory.selectPrompt");
    clickRow(memory.plan);
    // In the split layout a click builds a pane and opens nothing; in the narrow one it is the
    // other way round.
    EXPECT_EQ(inspected, QStringList({memory.plan}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(inspector()
                    ->listModel()
                    .index(inspector()->listModel().rowOf(memory.plan))
                    .data(MemoryListModel::SelectedRole)
                    .toBool());
    clickRow(memory.plan);
    // Selecting the same row again must not rebuild the pane, which would lose whatever state it
    // held.
    EXPECT_EQ(inspected.size(), 1) << "the selected row keeps its pane";
    // A fact selects the object that holds it.
    clickRow(memory.regionFact);
    EXPECT_EQ(inspected.last(), memory.regionFact);

    page->resize(899, 800);
    // The layout may follow the resize with a delay, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !inspector()->isSplit(); }));
    EXPECT_FALSE(inspector()->inspectorArea()->isVisible());
    EXPECT_FALSE(inspector()
                     ->listModel()
                     .index(inspector()->listModel().rowOf(memory.regionFact))
                     .data(MemoryListModel::SelectedRole)
                     .toBool())
        << "no highlight without the inspector";
    clickRow(memory.stale);
    EXPECT_EQ(opened, QStringList({memory.stale}));
}

TEST_F(MemoryHomeTest, TheFiltersAsWritten)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    show(1000);
    // Operational objects are hidden until the toggle is used, and there is no "Task" chip among
    // the kinds.
    EXPECT_FALSE(titles().contains("Connection check"));
    EXPECT_FALSE(titles().contains("Wire the object picker"));
    QStringList offered;
    for (FilterChip *chip : inspector()->topBar()->kindChips())
        offered << chip->text();
    EXPECT_EQ(offered,
              QStringList({"All", "Decision", "Plan", "Bug", "Artifact", "Research", "Assumption",
                           "Fact", "Note"}));
    click(kindChip("Decision"));
    // One heading and the two decisions under it.
    EXPECT_EQ(titles(),
              QStringList({"Decision", "Store sessions in the keyring",
                           "Percent-encode every query value"}));
    EXPECT_TRUE(kindChip("Decision")->isSelected());
    EXPECT_FALSE(kindChip("All")->isSelected());
    click(inspector()->topBar()->trustChips().at(2)); // Needs review
    // The kind and the trust filter both apply: of the two decisions, only the one that needs
    // review is left.
    EXPECT_EQ(titles(), QStringList({"Decision", "Percent-encode every query value"}));
    click(kindChip("All"));
    // The kind goes back to All while the trust filter stays, so the list now spans two groups.
    EXPECT_EQ(titles(),
              QStringList({"Decision", "Percent-encode every query value", "Bug",
                           "Wake socket drops at 3 am"}))
        << "no facts with a trust filter";
    // Chip 0 lifts the trust filter. This has to come before the Fact chip, because facts aren't
    // listed while a trust filter is on.
    click(inspector()->topBar()->trustChips().at(0));
    click(kindChip("Fact"));
    EXPECT_EQ(titles(),
              QStringList({"Facts the AI knows", "deploy.region", "retries", "review.owner"}));
    click(inspector()->topBar()->operationalToggle());
    // The kind is still Fact here, so it is set back to All to let the operational groups appear.
    click(kindChip("All"));
    EXPECT_TRUE(titles().contains("Connection check"));
    EXPECT_TRUE(titles().contains("Task"));
    EXPECT_TRUE(titles().contains("Wire the object picker"));
}

TEST_F(MemoryHomeTest, TheTextFindsTitlesAndFactsAndOffersTheWholeWorkspace)
{
    TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    show(1000);
    QLineEdit *field = inspector()->topBar()->searchField()->field();
    field->setFocus();
    QTest::keyClicks(field, "   ");
    EXPECT_EQ(inspector()->listContent()->currentWidget(), inspector()->list())
        << "a blank text filters nothing";
    // Typed after the three blanks, so the field holds blanks on both sides of "eu-west", and they
    // are ignored. The match is on the fact's value; its title is "deploy.region".
    QTest::keyClicks(field, "eu-west ");
    EXPECT_EQ(titles(), QStringList({"Facts the AI knows", "deploy.region"}));
    const auto erase = [field] {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    };
    erase();
    QTest::keyClicks(field, " zebra ");
    ASSERT_EQ(inspector()->listContent()->currentWidget(), inspector()->noMatches());
    QTest::mouseClick(inspector()->noMatches()->primaryButton(), Qt::LeftButton);
    // The text handed on for the whole workspace is trimmed, although the field still holds "
    // zebra ".
    EXPECT_EQ(searched, QStringList({"zebra"}));

    // With text in the field the page would offer the wider search; the filters alone must lead to
    // the other empty page.
    erase();
    click(kindChip("Assumption"));
    click(inspector()->topBar()->trustChips().at(1));
    ASSERT_EQ(inspector()->listContent()->currentWidget(), inspector()->nothingMatches());
    EXPECT_FALSE(inspector()->nothingMatches()->primaryButton()) << "no search offered";
}

TEST_F(MemoryHomeTest, ASelectionStaysWhenTheFiltersHideIt)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    show(1000);
    clickRow(memory.note);
    // The Decision filter takes the note's row out of the list, but the selection is kept by id
    // and not by row.
    click(kindChip("Decision"));
    EXPECT_EQ(inspector()->selectedId(), memory.note);
    // Still a single entry, so the pane was kept and not built again.
    EXPECT_EQ(inspected, QStringList({memory.note}));
    EXPECT_TRUE(inspector()->inspector());
}

TEST_F(MemoryHomeTest, RowsReadTheirKindTitleSourceAndTrust)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    show(1000);
    MemoryListModel &rows = inspector()->listModel();
    // In Fatal mode the first inconsistency in the model ends the program, so it can't be
    // overlooked among other failures.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto spoken = [&](const QString &id) {
        return rows.index(rows.rowOf(id)).data(Qt::AccessibleTextRole).toString();
    };
    // The label is built from kind, title, source and, where there is something to warn about,
    // trust. The plan below has no such last part.
    EXPECT_EQ(spoken(memory.stale), "Bug: Wake socket drops at 3 am, from Cursor, May be outdated");
    EXPECT_EQ(spoken(memory.plan), "Plan: Roll out the memory home, from Codex");
    EXPECT_EQ(spoken(memory.note), "Note: Ask design about the inspector, from you");
    EXPECT_EQ(spoken(memory.regionFact), "Fact deploy.region: eu-west");
    const QModelIndex region = rows.index(rows.rowOf(memory.regionFact));
    EXPECT_EQ(region.data(MemoryListModel::SubtitleRole), "Where the API runs");
    // Looks the heading up by its title, since it has no object id for rowOf(). Its count covers
    // the two decisions.
    const QModelIndex decisions = rows.index(titles().indexOf("Decision"));
    EXPECT_EQ(decisions.data(MemoryListModel::CountRole), 2);
    EXPECT_EQ(decisions.data(Qt::AccessibleTextRole), "Decision (2)");
    EXPECT_EQ(rows.index(rows.rowOf(memory.stale)).data(MemoryListModel::TrustStatusRole).toInt(),
              int(TWStatus::Warning));
    // A row without a trust warning gives an invalid value rather than a neutral status.
    EXPECT_FALSE(
        rows.index(rows.rowOf(memory.plan)).data(MemoryListModel::TrustStatusRole).isValid());
}

// A note an agent wrote, stored with the agent's id as its source: its row names the agent as
// the roster writes it.
TEST_F(MemoryHomeTest, ANoteAnAgentWroteNamesTheAgent)
{
    // The source is the agent's agentId, "milo", and not the roster record's own id, "agt_milo".
    // The name is found through the former.
    const QString note = seedObject("note", "Outline the launch page", QJsonObject {},
                                    QJsonObject {{"source", "milo"}});
    roster.setAgents({DiscussionAgent {
        .id = "agt_milo", .agentId = "milo", .displayName = "Milo", .kind = "claude"}});
    show(1000);
    MemoryListModel &rows = inspector()->listModel();
    ASSERT_TRUE(waitUntil([&] { return rows.rowOf(note) >= 0; }));
    EXPECT_EQ(rows.index(rows.rowOf(note)).data(Qt::AccessibleTextRole).toString(),
              "Note: Outline the launch page, from Milo");
}

// The room coordinator's fact as its registry writes it, a hand-off note and a fact of an unknown
// shape: sentences naming the room (its title fetched) and the agent (from the roster), and
// plain words for the rest; no key of the program's own and no JSON on screen.
TEST_F(MemoryHomeTest, FactsReadAsSentencesWithTheirSubjectsName)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    // The key and the value come from the program's own record type, so the test follows the
    // stored format and doesn't spell it out.
    const RoomCoordinatorRecord coordinator {.room = memory.room,
                                             .coordinator = "claude-kit",
                                             .setAt = "2026-12-29T10:00:00Z",
                                             .setBy = "host-1",
                                             .reason = "user"};
    putFact(coordinator.factKey(), *coordinator.factValue());
    putFact("coordinator-handoff:" + memory.room,
            QJsonObject {{"note", "Waiting on the outline review"}});
    putFact("release.checklist", QJsonObject {{"owner", "Dana"}, {"signed", false}});
    // The agentId must equal the record's coordinator, or the sentence has no name to show for it.
    roster.setAgents({DiscussionAgent {
        .id = "agt_kit", .agentId = "claude-kit", .displayName = "Kit", .kind = "claude"}});
    // Gives the naming store a client and a workspace to fetch the room's title with.
    namings.configure(&*client, ws);
    show(1000);
    ASSERT_TRUE(waitUntil([&] {
        // The store waits flushDelay before it fetches, and this clock doesn't move by itself.
        // Advancing it in every poll makes a request due even if the title is first asked for
        // during the wait.
        clock.advance(ObjectNamingStore::flushDelay);
        return titles().contains("Kit coordinates Ship the beta");
    })) << titles().join(" | ").toStdString();
    MemoryListModel &rows = inspector()->listModel();
    const auto subtitleOf = [&](const QString &title) {
        // A title that isn't listed gives row -1, an invalid index and an empty string, so the
        // comparison fails without a crash.
        return rows.index(titles().indexOf(title)).data(MemoryListModel::SubtitleRole).toString();
    };
    EXPECT_EQ(subtitleOf("Kit coordinates Ship the beta"), "Room coordinator");
    EXPECT_TRUE(titles().contains("Ship the beta’s coordinator left a note"));
    EXPECT_EQ(subtitleOf("Ship the beta’s coordinator left a note"),
              "Waiting on the outline review");
    // An object of unknown shape is flattened: {"owner": "Dana", "signed": false} reads "owner:
    // Dana; signed: false".
    EXPECT_EQ(subtitleOf("release.checklist"), "owner: Dana; signed: false");
    for (const MemoryListModel::Item &item : rows.itemList()) {
        // Headings and ordinary objects are passed over; the rule about keys and braces is for
        // facts.
        if (item.kind != MemoryListModel::ItemKind::Fact)
            continue;
        EXPECT_FALSE(item.title.startsWith("room-coordinator:")) << item.title.toStdString();
        EXPECT_FALSE(item.subtitle.value_or("").contains('{'))
            << item.subtitle.value_or("").toStdString();
    }

    // A new name on the roster redraws the sentence.
    roster.setAgents({DiscussionAgent {
        .id = "agt_kit", .agentId = "claude-kit", .displayName = "Kit Carson", .kind = "claude"}});
    // Checked at once: the rows follow the roster within setAgents(), with no reload and no wait.
    EXPECT_TRUE(titles().contains("Kit Carson coordinates Ship the beta"));
}

// What a fact's row reads finds it: its subject's name and the room's, not only the stored key.
TEST_F(MemoryHomeTest, TheTextFindsAFactByTheSentenceItsRowReads)
{
    const TestSupport::MemoryWorkspace memory
        = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
    const RoomCoordinatorRecord coordinator {.room = memory.room,
                                             .coordinator = "claude-kit",
                                             .setAt = "2026-12-29T10:00:00Z",
                                             .setBy = "host-1",
                                             .reason = "user"};
    putFact(coordinator.factKey(), *coordinator.factValue());
    roster.setAgents({DiscussionAgent {
        .id = "agt_kit", .agentId = "claude-kit", .displayName = "Kit", .kind = "claude"}});
    namings.configure(&*client, ws);
    show(1000);
    // The search can match the room's title only after it has been fetched, so the test waits for
    // the full sentence before it types.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(ObjectNamingStore::flushDelay);
        return titles().contains("Kit coordinates Ship the beta");
    })) << titles().join(" | ").toStdString();
    QLineEdit *field = inspector()->topBar()->searchField()->field();
    field->setFocus();
    // Part of the sentence in lower case, the room's title in mixed case, and the row's second
    // line, which isn't in the title at all.
    for (const char *text : {"kit coordinates", "ship the BETA", "Room coordinator"}) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        EXPECT_TRUE(titles().contains("Kit coordinates Ship the beta"))
            << text << ": " << titles().join(" | ").toStdString();
    }
    // Pictures are taken only when the variable names a directory, so the theme and the new size
    // don't affect an ordinary run.
    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        page->resize(1080, 720);
        Theme theme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        TestSupport::saveWidgetInBothSchemes(theme, "h135b-memory-fact-found-by-its-sentence",
                                             page.get());
    }
}

TEST_F(MemoryHomeTest, TheLoadStatesAndRefresh)
{
    // Added before show(), so it meets the first load; the refresh further down gets the next
    // fault instead.
    cloud->faults().add(Fault::status(503, "busy", "Memory is busy.")
                            .on("GET", "/api/workspaces/" + ws + "/objects"));
    show(1000);
    ASSERT_EQ(page->content()->currentWidget()->objectName(), "memory.failed");
    auto *refresh = page->content()->currentWidget()->findChild<QPushButton *>();
    ASSERT_TRUE(refresh);
    // Holding the second reply keeps the page in its loading state long enough to be checked.
    // Otherwise the answer could replace it first.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(page->content()->currentWidget()->objectName(), "memory.loading") << "at once";
    gate->open();
    // Nothing was seeded in this test, so a load that succeeds ends as Empty.
    ASSERT_TRUE(
        waitUntil([&] { return model.phase().kind == MemoryHomeViewModel::Phase::Case::Empty; }));
    EXPECT_EQ(page->content()->currentWidget()->objectName(), "memory.empty");
}

} // namespace

} // namespace memory_home_view_test
