/*
 * Checks how a dock layout resolves its selected tab, how removing tabs and panes moves that
 * selection, and how the layout is written to and read from JSON. The first three groups are
 * tables of cases run through one parameterized test body each, while a last test makes a round
 * trip through both JSON directions. Small builders supply tabs and panes with fixed filler
 * values, so a case spells out only the ids that matter to it.
 */
#include "agents/terminal/terminal_dock_layout.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_dock_layout_test {

namespace {

TerminalPane pane(const char *id)
{
    return {QString::fromLatin1(id), std::nullopt, QStringLiteral("t")};
}

// Without a pane list the tab holds the single pane "p". The removal cases rely on this: taking
// "p" out of such a tab empties it.
TerminalTab tab(const char *id, QList<TerminalPane> panes = {pane("p")})
{
    return {QString::fromLatin1(id), QStringLiteral("name"), panes,
            TerminalSplitOrientation::Horizontal};
}

QStringList tabIds(const TerminalDockLayout &layout)
{
    QStringList ids;
    for (const TerminalTab &t : layout.tabs)
        ids << t.id;
    return ids;
}

struct SelectionCase
{
    // Becomes the suffix of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char *name;
    QList<TerminalTab> tabs;
    std::optional<QString> selected;
    std::optional<QString> expected;
};

class DockSelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(DockSelectionTest, PicksTheSelectedTab)
{
    const TerminalDockLayout layout {GetParam().tabs, GetParam().selected};
    const auto selected = layout.selectedTab();
    // Compares ids rather than whole tabs, and turns "no tab" into nullopt so that both outcomes
    // fit one expectation.
    EXPECT_EQ(selected ? std::optional<QString>(selected->id) : std::nullopt, GetParam().expected);
}

// An absent selection and one that names no tab are different cases: with tabs "a" and "b", no
// selection gives the last tab, "b", while the unknown id "zz" gives nothing instead of falling
// back to the last tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockSelectionTest,
    ::testing::Values(
        SelectionCase {"EmptyLayout", {}, std::nullopt, std::nullopt},
        SelectionCase {
            "NoSelectionIsTheLastTab", {tab("a"), tab("b")}, std::nullopt, QStringLiteral("b")},
        SelectionCase {"SelectionByIdIsTheFirstMatch",
                       {tab("a"), tab("b"), tab("b")},
                       QStringLiteral("a"),
                       QStringLiteral("a")},
        SelectionCase {"SelectionNamingNoTab", {tab("a")}, QStringLiteral("zz"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct RemovalCase
{
    const char *name;
    TerminalDockLayout before;
    // The operation under test, run on a copy of the layout, so cases can share one starting
    // layout without affecting each other.
    std::function<void(TerminalDockLayout &)> remove;
    QStringList tabsAfter;
    std::optional<QString> selectedAfter;
    // Compared only when a tab is left; for a layout that ends up empty this list is not looked
    // at.
    QStringList panesOfFirstTabAfter;
};

class DockRemovalTest : public ::testing::TestWithParam<RemovalCase>
{
};

TEST_P(DockRemovalTest, RemovesAndMovesTheSelection)
{
    TerminalDockLayout layout = GetParam().before;
    GetParam().remove(layout);
    EXPECT_EQ(tabIds(layout), GetParam().tabsAfter);
    EXPECT_EQ(layout.selectedTabID, GetParam().selectedAfter);
    // first() must not be called on an empty list, and the last-tab case leaves one.
    if (!layout.tabs.isEmpty()) {
        QStringList panes;
        for (const TerminalPane &p : layout.tabs.first().panes)
            panes << p.id;
        EXPECT_EQ(panes, GetParam().panesOfFirstTabAfter);
    }
}

// Tab "a" holds "p1" twice to show that duplicates go together; "b", the selected tab, and "c"
// each hold just the default pane "p".
const TerminalDockLayout threeTabs {
    {tab("a", {pane("p1"), pane("p2"), pane("p1")}), tab("b"), tab("c")}, QStringLiteral("b")};

// The selection moves when the removed id equals the selected id, even if no tab has it: removing
// "gone" keeps "a" and "b" but selects "b", the last one. Otherwise it stays, and an absent
// selection stays absent. Removing a tab's last pane acts like removing the tab: taking "p" from
// "b" leaves "a" and "c" with "c" selected. The tab id given to removePane is binding, so "zz"
// changes nothing although "b" and "c" both hold a "p".
INSTANTIATE_TEST_SUITE_P(
    Cases, DockRemovalTest,
    ::testing::Values(RemovalCase {"SelectedTabSelectsTheLastRemaining",
                                   threeTabs,
                                   [](auto &l) { l.removeTab("b"); },
                                   {"a", "c"},
                                   QStringLiteral("c"),
                                   {"p1", "p2", "p1"}},
                      RemovalCase {"UnselectedTabKeepsTheSelection",
                                   threeTabs,
                                   [](auto &l) { l.removeTab("c"); },
                                   {"a", "b"},
                                   QStringLiteral("b"),
                                   {"p1", "p2", "p1"}},
                      RemovalCase {"LastTabClearsTheSelection",
                                   {{tab("a")}, QStringLiteral("a")},
                                   [](auto &l) { l.removeTab("a"); },
                                   {},
                                   std::nullopt,
                                   {}},
                      RemovalCase {"SelectionNamingNoTabStillMoves",
                                   {{tab("a"), tab("b")}, QStringLiteral("gone")},
                                   [](auto &l) { l.removeTab("gone"); },
                                   {"a", "b"},
                                   QStringLiteral("b"),
                                   {"p"}},
                      RemovalCase {"DuplicateTabsGoTogether",
                                   {{tab("a"), tab("b"), tab("a")}, std::nullopt},
                                   [](auto &l) { l.removeTab("a"); },
                                   {"b"},
                                   std::nullopt,
                                   {"p"}},
                      RemovalCase {"PaneOfATabWithOthersKeepsTheTab",
                                   threeTabs,
                                   [](auto &l) { l.removePane("p2", "a"); },
                                   {"a", "b", "c"},
                                   QStringLiteral("b"),
                                   {"p1", "p1"}},
                      RemovalCase {"DuplicatePanesGoTogether",
                                   threeTabs,
                                   [](auto &l) { l.removePane("p1", "a"); },
                                   {"a", "b", "c"},
                                   QStringLiteral("b"),
                                   {"p2"}},
                      RemovalCase {"LastPaneRemovesTheSelectedTab",
                                   threeTabs,
                                   [](auto &l) { l.removePane("p", "b"); },
                                   {"a", "c"},
                                   QStringLiteral("c"),
                                   {"p1", "p2", "p1"}},
                      RemovalCase {"UnknownTabChangesNothingEvenIfAnotherHoldsThePane",
                                   threeTabs,
                                   [](auto &l) { l.removePane("p", "zz"); },
                                   {"a", "b", "c"},
                                   QStringLiteral("b"),
                                   {"p1", "p2", "p1"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReadCase
{
    const char *name;
    const char *json;
    bool reads;
};

class DockJsonReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(DockJsonReadTest, ReadsOnlyWellFormedLayouts)
{
    // Text that does not parse becomes an empty object, which has no tabs and is refused for that
    // reason alone. A case meant to be refused for another reason therefore needs valid JSON.
    const QJsonObject json = QJsonDocument::fromJson(GetParam().json).object();
    EXPECT_EQ(terminalDockLayoutFromJson(json).has_value(), GetParam().reads);
}

// A pane may lack its session, but a tab must have an orientation, and one of the known words; a
// pane must have a title. A number in place of an id is refused, not converted to text. One bad
// tab or pane makes the whole layout unreadable rather than being skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockJsonReadTest,
    ::testing::Values(
        ReadCase {"EmptyTabs", R"({"tabs":[]})", true},
        ReadCase {"MissingTabs", R"({"selectedTabID":"a"})", false},
        ReadCase {"PaneWithoutSession",
                  R"({"tabs":[{"id":"t","name":"n","panes":[{"id":"p","title":"x"}],)"
                  R"("splitOrientation":"vertical"}]})",
                  true},
        ReadCase {"TabWithoutOrientation", R"({"tabs":[{"id":"t","name":"n","panes":[]}]})", false},
        ReadCase {"UnknownOrientation",
                  R"({"tabs":[{"id":"t","name":"n","panes":[],"splitOrientation":"diagonal"}]})",
                  false},
        ReadCase {"PaneWithoutTitle",
                  R"({"tabs":[{"id":"t","name":"n","panes":[{"id":"p"}],)"
                  R"("splitOrientation":"horizontal"}]})",
                  false},
        ReadCase {"NumberForAnId",
                  R"({"tabs":[{"id":7,"name":"n","panes":[],"splitOrientation":"horizontal"}]})",
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DockJsonTest, WritesAbsentOptionalsAsMissingKeysAndReadsItsOwnForm)
{
    TerminalDockLayout layout;
    // One pane without a session and one with it, so the round trip covers both forms of the
    // optional.
    layout.tabs = {{"tab_1",
                    "claude",
                    {{"pane_1", std::nullopt, "Claude"}, {"pane_2", QStringLiteral("s2"), "zsh"}},
                    TerminalSplitOrientation::Vertical}};
    const QJsonObject json = toJson(layout);
    EXPECT_FALSE(json.contains("selectedTabID"));
    const QJsonObject firstPane
        = json["tabs"].toArray()[0].toObject()["panes"].toArray()[0].toObject();
    EXPECT_FALSE(firstPane.contains("sessionID"));
    EXPECT_EQ(json["tabs"].toArray()[0].toObject()["splitOrientation"].toString(), "vertical");

    const auto read = terminalDockLayoutFromJson(json);
    // Stops the test here on a failed read, since the lines below dereference the result.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, layout);
    EXPECT_FALSE(read->selectedTabID.has_value());
}

} // namespace

} // namespace terminal_dock_layout_test
