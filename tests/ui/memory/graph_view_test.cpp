// The graph screen against the stand-in, as a person uses it: the count and notes of a crowded
// root, "Show more connections" without a request, the map's clicks, keys, zoom, drag and pinch,
// the list by depth, the empty state's link, and the failure with Refresh.
#include "fault_script.h"
#include "memory/graph/graph_view_model.h"
#include "memory_names_parts.h"
#include "relationships.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/memory/graph/graph_canvas.h"
#include "ui/memory/graph/graph_tree_view.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/graph/graph_why_panel.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/memory/link_object_sheet.h"

#include <QAbstractItemModelTester>
#include <QListWidget>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace graph_view_test {

using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class GraphScreenTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to dereference a
    // null cloud.
    void SetUp() override { ASSERT_TRUE(cloud); }

    void relate(const QString &source, const QString &target, const QString &type = "references")
    {
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, source, target,
                                                             type);
    }
    // Sums the two kinds of GET that would betray a reload. The sum includes the first load, so it
    // means something only as a difference between two moments.
    int requests() const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/relationships")
            + cloud->countReceived("GET", "/api/workspaces/" + ws + "/objects");
    }

    // The screen over a new model for `root`, shown at 1200 × 800 and loaded.
    GraphView &show(const QString &root)
    {
        model = std::make_unique<GraphViewModel>(*client, ws, root, std::nullopt, std::nullopt);
        view = std::make_unique<GraphView>(*model, names.names(),
                                           [this](const QString &id) { opened << id; });
        view->resize(1200, 800);
        view->show();
        // The failure test comes through here as well, so this checks that the load ended, not
        // that it succeeded. Callers look at the page or the phase for that.
        EXPECT_TRUE(runTask(model->load()));
        return *view;
    }

    // Builds the gesture event by hand and gives it the target's centre in local, window and
    // screen coordinates. sendEvent() delivers before it returns, so the event can live on the
    // stack and the effect can be checked on the next line.
    void pinch(QWidget *target, Qt::NativeGestureType type, double value)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at,
                                  target->mapTo(target->window(), at), target->mapToGlobal(at),
                                  value, QPointF());
        QApplication::sendEvent(target, &event);
    }

    // The result is in the map's coordinates, ready for a click on map(). The id must have a chip
    // on the map, since the rectangle is dereferenced unchecked.
    QPoint chipCentre(const QString &id) const
    {
        return view->canvas()->chipRect(id)->center().toPoint();
    }

    Theme theme {*qApp};
    // Declared before view, which refers to it: members are destroyed in reverse order, so the
    // view goes first.
    std::unique_ptr<GraphViewModel> model;
    TestSupport::MemoryNamesParts names {clock};
    std::unique_ptr<GraphView> view;
    QStringList opened;
};

} // namespace

TEST_F(GraphScreenTest, ThirtyNeighboursShowSomeThenAllWithoutARequest)
{
    // One root with 30 direct neighbours is enough to pass the display limit: 23 are shown and 7
    // wait behind the button.
    const QString root = seedObject("architecture_decision", "Auth flow");
    for (int i = 0; i < 30; ++i)
        relate(root, seedObject("note", QStringLiteral("Neighbour %1").arg(i)));
    GraphView &screen = show(root);
    // The loaded page has no object name, so an empty string is what identifies it here.
    ASSERT_EQ(screen.currentPhaseView()->objectName(), QString()) << "the loaded page";
    EXPECT_EQ(screen.titleView()->text(), "Auth flow \u2014 Decision");
    EXPECT_EQ(screen.countView()->text(), "Showing 23 of 30 connections");
    ASSERT_TRUE(screen.notesBox()->isVisible());
    QStringList notes;
    // findChildren() also returns hidden lines, so those are skipped. isVisible() needs visible
    // ancestors too, which is why the box itself is asserted first.
    for (const TWText *line : screen.notesBox()->findChildren<TWText *>())
        if (line->isVisible())
            notes << line->text();
    EXPECT_EQ(notes, QStringList({"Some connections are hidden to keep this graph readable."}));
    TestSupport::saveInBothSchemes(theme, "graph-notes",
                                   [&](ColorScheme) { return screen.grab(); });
    // Taken after the first load, so an equal sum later means the click revealed nodes the model
    // already had.
    const int before = requests();
    QTest::mouseClick(screen.showMoreButton(), Qt::LeftButton);
    EXPECT_EQ(screen.countView()->text(), "30 connections");
    EXPECT_FALSE(screen.notesBox()->isVisible());
    EXPECT_EQ(requests(), before);
}

// One long walk in which steps build on each other: the node focused by one step is where the next
// key starts, and the zoom left by the buttons still holds during the drag. Inserting a step in
// the middle can change what the later ones expect.
TEST_F(GraphScreenTest, TheMapFocusesInspectsWalksOpensZoomsPansAndPinches)
{
    const QString root = seedObject("architecture_decision", "Auth flow");
    const QString first = seedObject("implementation_plan", "Rollout");
    const QString second = seedObject("research_note", "Token study");
    const QString gone = seedObject("note", "Removed note");
    relate(root, first, "implements");
    relate(second, root, "derived_from");
    relate(first, gone, "mentions");
    // No object was seeded under this id, so the root also gets a neighbour that can't be found.
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, root, "obj_missing",
                                                         "references");
    GraphView &screen = show(root);
    GraphCanvas *canvas = screen.canvas();
    ASSERT_TRUE(canvas->isVisible());
    QWidget *map = canvas->map();
    EXPECT_EQ(canvas->inspectedNodeId(), root) << "the panel opens on the root";
    EXPECT_TRUE(canvas->whyPanel()->isVisible());
    EXPECT_FALSE(canvas->whyPanel()->openButton()->isVisible()) << "no Open for the root";

    // One click on a chip moves both the focus and the panel, and the focused chip grows to 1.06.
    QTest::mouseClick(map, Qt::LeftButton, {}, chipCentre(first));
    EXPECT_EQ(model->focusedNodeId(), first);
    EXPECT_EQ(canvas->inspectedNodeId(), first);
    EXPECT_DOUBLE_EQ(canvas->chipScale(first), 1.06);
    EXPECT_EQ(canvas->whyPanel()->titleView()->text(), "Rollout");
    EXPECT_EQ(canvas->whyPanel()->accessibleName(), "Details for Rollout \u2014 Plan");
    QStringList why;
    for (const TWText *line : canvas->whyPanel()->whyRows()->findChildren<TWText *>())
        why << line->text();
    // The sentence follows the stored direction, source first: relate(root, first, "implements")
    // reads "Auth flow implements Rollout", although the panel is about Rollout.
    EXPECT_TRUE(why.contains("Auth flow implements Rollout")) << why.join('|').toStdString();
    QTest::mouseClick(canvas->whyPanel()->technicalToggle(), Qt::LeftButton);
    EXPECT_TRUE(canvas->whyPanel()->technicalRows()->isVisible());
    TestSupport::saveInBothSchemes(theme, "graph-map", [&](ColorScheme) { return screen.grab(); });

    // The arrows wrap through the nodes in discovery order.
    map->setFocus();
    // A reference into the model's graph, used until the end of the test, so nothing below may
    // reload the model.
    const QList<GraphNode> &nodes = model->graph().nodes;
    // The root is node 0 and Rollout, focused by the click, is node 1. Left goes to 0, Left again
    // wraps to the last node, Right wraps back to 0, and one more Right reaches node 1, which
    // Return opens.
    QTest::keyClick(map, Qt::Key_Left);
    EXPECT_EQ(model->focusedNodeId(), root);
    QTest::keyClick(map, Qt::Key_Left);
    EXPECT_EQ(model->focusedNodeId(), nodes.last().id);
    QTest::keyClick(map, Qt::Key_Right);
    EXPECT_EQ(model->focusedNodeId(), root);
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Return);
    // A single entry also shows that the earlier mouse click on the map opened nothing.
    EXPECT_EQ(opened, QStringList({nodes.at(1).id}));
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Space);
    // Space moves the panel to the focused node. The Right before it moved the focus alone, from
    // node 1 to node 2.
    EXPECT_EQ(canvas->inspectedNodeId(), nodes.at(2).id);

    // Zoom buttons clamp to 0.5 … 2.5; a drag past 10 px pans; Reset centres again.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(canvas->zoomInButton(), Qt::LeftButton);
    // Only the end value is checked, so the test doesn't fix the size of a zoom step, just that it
    // is large enough to reach the limit in that many clicks.
    EXPECT_DOUBLE_EQ(canvas->zoom(), 2.5);
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(canvas->zoomOutButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 0.5);
    const QPoint start(40, 40);
    QTest::mousePress(map, Qt::LeftButton, {}, start);
    QTest::mouseMove(map, start + QPoint(5, 0));
    EXPECT_EQ(canvas->pan(), QSizeF(0, 0)) << "under the drag distance";
    QTest::mouseMove(map, start + QPoint(60, 30));
    QTest::mouseRelease(map, Qt::LeftButton, {}, start + QPoint(60, 30));
    // The pan counts from the press and not from where the drag distance was passed: 60, not 55.
    // It is also in screen pixels, since the zoom is still 0.5 here and the values aren't scaled
    // by it.
    EXPECT_EQ(canvas->pan(), QSizeF(60, 30));
    EXPECT_EQ(model->focusedNodeId(), nodes.at(2).id) << "a drag selects nothing";
    QTest::mouseClick(canvas->resetZoomButton(), Qt::LeftButton);
    EXPECT_EQ(canvas->pan(), QSizeF(0, 0));
    EXPECT_DOUBLE_EQ(canvas->zoom(), 1);
    // The gesture needs its begin and end around the zoom. A value of 3 from a zoom of 1 goes past
    // the limit, so the live zoom stops at 2.5, and committedZoom() is checked once the gesture
    // has ended.
    pinch(map, Qt::BeginNativeGesture, 0);
    pinch(map, Qt::ZoomNativeGesture, 3);
    EXPECT_DOUBLE_EQ(canvas->zoom(), 2.5);
    pinch(map, Qt::EndNativeGesture, 0);
    EXPECT_DOUBLE_EQ(canvas->committedZoom(), 2.5);
}

// The graph has two levels: Rollout and a missing object beside the root, and Token study reached
// through Rollout alone, so it belongs under "Further connections".
TEST_F(GraphScreenTest, TheListShowsTheSameNodesByDepth)
{
    const QString root = seedObject("architecture_decision", "Auth flow");
    const QString first = seedObject("implementation_plan", "Rollout");
    const QString deep = seedObject("research_note", "Token study");
    relate(root, first, "implements");
    relate(first, deep, "derived_from");
    relate(root, "obj_missing", "references");
    GraphView &screen = show(root);
    // Segment 1 is the list and segment 0 the map.
    QTest::mouseClick(screen.modeControl()->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(screen.mode(), GraphView::Mode::List);
    GraphTreeView *list = screen.list();
    ASSERT_TRUE(list->isVisible());
    // Checks the model's consistency for as long as it lives, so it also covers the click and the
    // mode change below.
    QAbstractItemModelTester tester(&list->rows());
    QStringList rows;
    // Headings are rows of the same flat model. The seven rows are: 0 heading, 1 the root, 2
    // heading, 3 Rollout, 4 the deleted object, 5 heading, 6 Token study. The indexes 1 and 6 used
    // below come from this order.
    for (int row = 0; row < list->rows().rowCount(); ++row)
        rows << list->rows().index(row).data(Qt::AccessibleTextRole).toString();
    EXPECT_EQ(rows,
              QStringList(
                  {"Centered on", "Auth flow \u2014 Decision. Center of this graph",
                   "Directly connected", "Rollout \u2014 Plan. Auth flow implements Rollout",
                   "a deleted object. Auth flow references a deleted object", "Further connections",
                   "Token study \u2014 Research. Rollout derived from Token study"}));
    EXPECT_EQ(list->accessibleName(), "Graph as a list, centered on Auth flow");
    EXPECT_FALSE(list->rows().flags(list->rows().index(1)) & Qt::ItemIsEnabled) << "the root";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->rows().index(6)).center());
    EXPECT_EQ(model->focusedNodeId(), deep);
    // In the list one click both focuses and opens; on the map a click focuses and inspects, and
    // Return opens.
    EXPECT_EQ(opened, QStringList({deep}));
    TestSupport::saveInBothSchemes(theme, "graph-list", [&](ColorScheme) { return screen.grab(); });
    QTest::mouseClick(screen.modeControl()->segmentButton(0), Qt::LeftButton);
    EXPECT_EQ(model->focusedNodeId(), deep) << "the focus carries over";
    EXPECT_EQ(screen.canvas()->chipScale(deep), 1.06);
}

// A fact reads as a person reads it everywhere the graph and its link sheet name it: the header,
// the centre node, the "What is this?" panel (whose text wraps inside it) and the sheet's
// relationship line, never as its key, even when the root was chosen by its stored title.
TEST_F(GraphScreenTest, AFactIsNamedAsItReadsNotByItsKey)
{
    // The key holds both a program prefix and an object id, the two things readsAsWords() looks
    // for, so showing it anywhere checked below fails the test.
    const QString key = "room-coordinator:obj_7771218b-5d1e-4c1a-9f0e-0123456789ab";
    // The value is a string that contains JSON, not a JSON object. The two raw literals join into
    // one string, and the break falls inside the room's id.
    const QString fact = seedObject(
        "fact", key,
        QJsonObject {{"key", key},
                     {"value",
                      R"({"coordinator":"milo","reason":"user","room":"obj_7771218b-)"
                      R"(5d1e-4c1a-9f0e-0123456789ab","setAt":"","setBy":"","v":1})"}});
    const QString note = seedObject("note", "Launch notes");
    relate(note, fact, "mentions");
    // Built by hand because show() passes no title and no type. Here the stored title, which is
    // the key, is handed over as the root's name, and the screen must still not show it.
    model = std::make_unique<GraphViewModel>(*client, ws, fact, key, QString("fact"));
    view = std::make_unique<GraphView>(*model, names.names(),
                                       [this](const QString &id) { opened << id; });
    view->resize(1200, 800);
    view->show();
    ASSERT_TRUE(runTask(model->load()));
    // An empty text fails too, so a label that shows nothing can't pass as free of keys.
    const auto readsAsWords = [&](const QString &shown) {
        return !shown.isEmpty() && !shown.contains("room-coordinator") && !shown.contains("obj_");
    };
    EXPECT_TRUE(readsAsWords(view->titleView()->text())) << view->titleView()->text().toStdString();
    const GraphNode centre = model->graph().nodes.first();
    ASSERT_TRUE(centre.isRoot);
    EXPECT_TRUE(readsAsWords(centre.label)) << centre.label.toStdString();
    GraphWhyPanel *panel = view->canvas()->whyPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(readsAsWords(panel->titleView()->text()));
    TestSupport::saveInBothSchemes(theme, "graph-fact-named",
                                   [&](ColorScheme) { return view->grab(); });
    // Whatever it says, it wraps inside the panel.
    QTest::mouseClick(view->canvas()->map(), Qt::LeftButton, {}, chipCentre(note));
    // Two unbroken runs of 60 and 40 letters: wrapping at blanks alone couldn't make this fit.
    const QString longName = QString(60, u'x') + "/" + QString(40, u'y');
    // Feeds the panel directly with a node that isn't in the graph, since only the title's width
    // matters here.
    view->canvas()->whyPanel()->setNode({.id = "n", .label = longName, .typeSlug = "note"},
                                        model->graph());
    // The minimum width is what a layout can't go below. If it were wider than the viewport, the
    // title would run out of the panel however it wrapped.
    EXPECT_LE(panel->titleView()->minimumSizeHint().width(), panel->viewport()->width());
    TestSupport::saveInBothSchemes(theme, "graph-why-wraps",
                                   [&](ColorScheme) { return view->grab(); });

    QTest::mouseClick(view->linkButton(), Qt::LeftButton);
    LinkObjectSheet *sheet = view->linkSheet();
    ASSERT_TRUE(sheet);
    // The picker loads on its own after the sheet opens, so its rows can't be clicked before it is
    // Ready.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->picker()->model().phase() == GraphObjectPickerModel::Phase::Ready; }));
    QListWidget *rows = sheet->picker()->list();
    ASSERT_GE(rows->count(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualItemRect(rows->item(0)).center());
    EXPECT_TRUE(readsAsWords(view->linkSheet()->sentenceLine()->text()))
        << view->linkSheet()->sentenceLine()->text().toStdString();
    QTest::mouseClick(view->linkSheet()->cancelButton(), Qt::LeftButton);
}

TEST_F(GraphScreenTest, LinkToAnObjectLeavesTheEmptyState)
{
    const QString root = seedObject("note", "Lonely");
    const QString other = seedObject("note", "Friend");
    GraphView &screen = show(root);
    ASSERT_EQ(screen.currentPhaseView(), screen.emptyState());
    TestSupport::saveInBothSchemes(theme, "graph-empty",
                                   [&](ColorScheme) { return screen.grab(); });
    // The empty state's button opens the same link sheet as the header's link button.
    QTest::mouseClick(screen.emptyState()->primaryButton(), Qt::LeftButton);
    LinkObjectSheet *sheet = screen.linkSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->picker()->model().phase() == GraphObjectPickerModel::Phase::Ready; }));
    QListWidget *rows = sheet->picker()->list();
    ASSERT_EQ(rows->count(), 1) << "the root is left out";
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualItemRect(rows->item(0)).center());
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    // Two waits, because leaving the empty state doesn't mean the reload has ended; the count and
    // the nodes are read after Loaded.
    ASSERT_TRUE(waitUntil([&] { return screen.currentPhaseView() != screen.emptyState(); }));
    ASSERT_TRUE(
        waitUntil([&] { return model->phase().kind == GraphViewModel::Phase::Case::Loaded; }));
    EXPECT_EQ(screen.countView()->text(), "1 connection");
    EXPECT_FALSE(screen.linkSheet());
    // Node 0 is the root, so the new neighbour is node 1.
    EXPECT_EQ(model->graph().nodes.at(1).id, other);
}

TEST_F(GraphScreenTest, AFailureOffersRefresh)
{
    const QString root = seedObject("note", "Root");
    relate(root, seedObject("note", "Friend"));
    // Only the relationships request is refused; the objects still answer. The test relies on the
    // fault being used up by the first load, so that Refresh succeeds.
    cloud->faults().add(Fault::status(403, "forbidden", "No.")
                            .on("GET", "/api/workspaces/" + ws + "/relationships"));
    GraphView &screen = show(root);
    ASSERT_EQ(screen.currentPhaseView(), screen.errorState());
    QStringList texts;
    for (const TWText *text : screen.errorState()->findChildren<TWText *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains("Couldn't load graph"));
    // The screen words the 403 itself; the server's "No." isn't what is expected here.
    EXPECT_TRUE(texts.contains("You don't have access to this graph."));
    TestSupport::saveInBothSchemes(theme, "graph-failed",
                                   [&](ColorScheme) { return screen.grab(); });
    QTest::mouseClick(screen.errorState()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return model->phase().kind == GraphViewModel::Phase::Case::Loaded; }));
    EXPECT_EQ(screen.countView()->text(), "1 connection");
}

} // namespace graph_view_test
