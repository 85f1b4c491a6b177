// The object picker against the stand-in: its load states, the no-match texts, the retry, and a
// pick by click that hands back the row's object.
#include "fault_script.h"
#include "memory_names_parts.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/memory/graph_root_picker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace graph_root_picker_test {

using LocalCloud::Fault;
using TestSupport::waitUntil;

namespace {

class PickerViewTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    std::unique_ptr<GraphRootPicker> show(const QSet<QString> &excluding = {})
    {
        auto picker = std::make_unique<GraphRootPicker>(
            *client, ws, excluding, "Pick one", names.names(),
            [this](const PickedObject &object) { picked << object; });
        picker->resize(460, 540);
        picker->show();
        // EXPECT and not ASSERT, because gtest's fatal assertions compile only in functions that
        // return void.
        EXPECT_TRUE(waitUntil(
            [&] { return picker->model().phase() != GraphObjectPickerModel::Phase::Loading; }));
        return picker;
    }

    TestSupport::MemoryNamesParts names {clock};
    QList<PickedObject> picked;
};

TEST_F(PickerViewTest, ARowsClickHandsBackItsObjectAndTheListStays)
{
    seedObject("team_note", "");
    const QString plan = seedObject("implementation_plan", "Release plan");
    auto picker = show();
    ASSERT_EQ(picker->list()->count(), 2);
    EXPECT_EQ(picker->list()->item(0)->text(), "Untitled team note");
    // A list view takes its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates, so the centre needs no mapping.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {},
                      picker->list()->visualItemRect(picker->list()->item(1)).center());
    EXPECT_EQ(picked, (QList<PickedObject> {{plan, "Release plan", "implementation_plan"}}));
    EXPECT_EQ(picker->content()->currentWidget(), picker->list());
}

TEST_F(PickerViewTest, NoMatchQuotesTheTextAsTypedAndAnEmptyWorkspaceSaysSo)
{
    const QString only = seedObject("note", "Only");
    // Leaving out the single seeded object gives no rows, and the picker then shows the text of an
    // empty workspace.
    auto picker = show({only});
    auto *empty = picker->findChild<TWEmptyState *>("graphRootPicker.empty");
    ASSERT_EQ(picker->content()->currentWidget(), empty);
    const auto texts = [&] {
        QStringList shown;
        for (const TWText *text : empty->findChildren<TWText *>())
            shown << text->text();
        return shown;
    };
    EXPECT_TRUE(texts().contains("This workspace has no objects yet."));
    QTest::keyClicks(picker->searchField()->field(), "  x ");
    // The quoted text keeps its two leading blanks and its trailing one; trimming it would break
    // this match.
    EXPECT_TRUE(texts().contains("Nothing matches \"  x \".")) << texts().join('|').toStdString();
    EXPECT_EQ(GraphRootPicker::noMatchText("   "), "Nothing matches \"   \".");
}

TEST_F(PickerViewTest, AFailureOffersRefreshWhichKeepsTheQuery)
{
    seedObject("note", "Roadmap");
    cloud->faults().add(
        Fault::status(500, "down", "Down.").on("GET", "/api/workspaces/" + ws + "/objects"));
    auto picker = show();
    QWidget *failed = picker->findChild<QWidget *>("graphRootPicker.failed");
    ASSERT_EQ(picker->content()->currentWidget(), failed);
    // Typed while the failed page is up, before Refresh is clicked. The lower-case "road" still
    // finds "Roadmap".
    QTest::keyClicks(picker->searchField()->field(), "road");
    QTest::mouseClick(failed->findChild<QPushButton *>(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return picker->model().phase() == GraphObjectPickerModel::Phase::Ready; }));
    ASSERT_EQ(picker->list()->count(), 1);
    EXPECT_EQ(picker->list()->item(0)->text(), "Roadmap");
}

} // namespace

} // namespace graph_root_picker_test
