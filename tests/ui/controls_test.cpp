/*
 * Drives the kit's controls mostly through simulated clicks and keystrokes, then compares their
 * state, signals, geometry and accessible names with what a user should meet. The text limit is
 * tested twice, as a pure function over a table of cases and as a rule on a live line edit. Each
 * test builds its own widget, so none relies on state left by another. Signal spies are attached
 * after construction and count only what follows them.
 */
#include "ui/kit/controls.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace controls_test {

namespace {

// One row of the table below. The name becomes the test's suffix, so it must be unique and made
// only of letters, digits or underscores.
struct LimitCase
{
    const char *name;
    QString value;
    int n;
    // No value means the text already fits and needs no replacement; a value is the shortened text
    // to use instead.
    std::optional<QString> expected;
};

class LimitTextTest : public testing::TestWithParam<LimitCase>
{
};

TEST_P(LimitTextTest, cutsToUserPerceivedCharacters)
{
    EXPECT_EQ(limitText(GetParam().value, GetParam().n), GetParam().expected);
}

// Three code points outside the basic plane take two UTF-16 units each, and the two joiners one
// each, so this single character is 8 units long. A cut by units would split it.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one grapheme
const QString accented = QStringLiteral("e\u0301"); // é as two points

// The limit counts graphemes: three families are 24 UTF-16 units but 3 characters, so a limit of 2
// keeps 16 units. At a limit of 0 the result is a present but empty string, which differs from the
// absent value of a text that fits.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitTextTest,
    testing::Values(LimitCase {"longerIsCut", QString(121, u'a'), 120, QString(120, u'a')},
                    LimitCase {"exactIsLeftAlone", QString(120, u'a'), 120, std::nullopt},
                    LimitCase {"shorterIsLeftAlone", "abc", 120, std::nullopt},
                    LimitCase {"emptyIsLeftAlone", "", 3, std::nullopt},
                    LimitCase {"emojiCountsAsOne", family + family + family, 2, family + family},
                    LimitCase {"emojiFitsExactly", family + family, 2, std::nullopt},
                    LimitCase {"accentCountsAsOne", accented + accented + "x", 2,
                               accented + accented},
                    LimitCase {"zeroLimitEmpties", "ab", 0, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// The widget overload has to act on each key as it arrives: the first three letters fill the field
// and the other three leave it unchanged.
TEST(LimitText, fieldKeepsItsLimitWhileTyping)
{
    QLineEdit field;
    limitText(&field, 3);
    QTest::keyClicks(&field, QStringLiteral("abcdef"));
    EXPECT_EQ(field.text(), QStringLiteral("abc"));
}

// Reads the state a screen reader would get instead of the widget's own flag. A widget without an
// accessible interface also gives false, so the tests expect true at least once for the same kind
// of widget.
bool selectedTrait(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface && iface->state().checked;
}

TEST(SegmentedControl, unknownSelectionSelectsNothingAndAClickSelects)
{
    // The selection 9 matches none of the values 1 to 3, so the control has to start with no
    // segment checked instead of falling back to the first.
    TWSegmentedControl control({{1, "Day"}, {2, "Week"}, {3, "Month"}}, 9, "Range");
    control.resize(300, 40);
    control.show();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(control.segmentButton(i)->isChecked());
    QSignalSpy changed(&control, &TWSegmentedControl::selectionChanged);
    QTest::mouseClick(control.segmentButton(1), Qt::LeftButton);
    // Selection reports the segment's value, not its position: the button at index 1 carries 2.
    EXPECT_EQ(control.selection(), QVariant(2));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(selectedTrait(control.segmentButton(1)));
    EXPECT_FALSE(selectedTrait(control.segmentButton(0)));
    // Segments share the width equally.
    EXPECT_NEAR(control.segmentButton(0)->width(), control.segmentButton(2)->width(), 1);
    // Pressing the segment already chosen still reports a press, but the selection signal stays at
    // its one earlier emission. Listeners can thus tell a repeated press from a change.
    QSignalSpy pressed(&control, &TWSegmentedControl::segmentPressed);
    QTest::mouseClick(control.segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(changed.size(), 1);
}

// A bar given just the width it asks for cuts no label, however unequal the labels are (the
// Journal's "All · Artifacts · Notes" read "Artif…").
TEST(SegmentedControl, AtItsOwnWidthNoLabelIsCut)
{
    TWSegmentedControl control({{1, "All"}, {2, "Artifacts"}, {3, "Notes"}}, 1, "Show");
    // The fixed policy and the explicit resize hold the control at its own hint, with no spare
    // width to hide a hint that is too small.
    control.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    control.resize(control.sizeHint());
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    // As the segments get equal widths, the longest label decides: the hint must leave each
    // segment room for "Artifacts", about three times that one segment's need.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(control.segmentButton(i)->width(), control.segmentButton(i)->sizeHint().width())
            << control.segmentButton(i)->text().toStdString();
}

TEST(PillTabs, spokenLabelsIdentifiersAndSelection)
{
    // Each tab has a key, a label and an optional count. An absent count leaves the spoken name as
    // the label alone, while a count of 0 is still spoken, as in "Done, 0". The function at the
    // end turns a key into the tab's object name.
    TWPillTabs tabs({{"all", "All", std::nullopt}, {"open", "Open", 3}, {"done", "Done", 0}}, "all",
                    "Filter", [](const QString &key) { return "tabs." + key; });
    tabs.show();
    EXPECT_EQ(tabs.tab(0)->accessibleName(), QStringLiteral("All"));
    EXPECT_EQ(tabs.tab(1)->accessibleName(), QStringLiteral("Open, 3"));
    EXPECT_EQ(tabs.tab(2)->accessibleName(), QStringLiteral("Done, 0"));
    EXPECT_EQ(tabs.tab(1)->objectName(), QStringLiteral("tabs.open"));
    QTest::mouseClick(tabs.tab(2), Qt::LeftButton);
    EXPECT_EQ(tabs.selection(), QStringLiteral("done"));
    EXPECT_TRUE(tabs.tab(2)->isChecked());
    EXPECT_FALSE(tabs.tab(0)->isChecked());
    // Its ideal width at most: one line of tabs where there is room.
    EXPECT_EQ(tabs.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    // At the hinted width the first and last tabs must share a y position, which shows that
    // nothing wrapped.
    tabs.resize(tabs.sizeHint());
    EXPECT_EQ(tabs.tab(0)->y(), tabs.tab(2)->y());
}

// Squeezed below its one line, the bar wraps its tabs: each stays whole inside it, none over
// another.
TEST(PillTabs, wrapItsTabsWhereItIsSqueezed)
{
    QWidget holder;
    auto *column = new QVBoxLayout(&holder);
    auto *tabs = new TWPillTabs({{"all", "All", 9},
                                 {"writers", "Writers", 3},
                                 {"coders", "Coders", 2},
                                 {"reviewers", "Reviewers", 1}},
                                "all", "Bench", [](const QString &) { return QString(); });
    column->addWidget(tabs, 0, Qt::AlignLeft);
    column->addStretch();
    // Half the one-line width plus 20 forces a wrap whatever the font: a hint of 400 gives a
    // holder of 220.
    holder.resize(tabs->sizeHint().width() / 2 + 20, 200);
    holder.show();
    // Delivers the layout requests still queued, so that the geometry read below is the settled
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LE(tabs->width(), holder.width());
    for (int i = 0; i < 4; ++i) {
        const QRect tab = tabs->tab(i)->geometry();
        EXPECT_TRUE(tabs->rect().contains(tab)) << i;
        // Wrapping must not shrink a tab: its size stays exactly its own hint.
        EXPECT_EQ(tab.size(), tabs->tab(i)->sizeHint()) << i;
        // Starting at i + 1 compares each pair once, six pairs for four tabs.
        for (int j = i + 1; j < 4; ++j)
            EXPECT_FALSE(tab.intersects(tabs->tab(j)->geometry())) << i << " and " << j;
    }
    EXPECT_GT(tabs->tab(3)->y(), tabs->tab(0)->y()) << "on a line of its own";
}

// The click only announces itself. The chip stays unselected, to the eye and to accessibility,
// until its owner calls setSelected.
TEST(FilterChip, clickRunsTheActionButOwnerKeepsTheState)
{
    FilterChip chip("Mine", false);
    chip.show();
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_FALSE(chip.isSelected());
    EXPECT_FALSE(selectedTrait(&chip));
    chip.setSelected(true);
    EXPECT_TRUE(selectedTrait(&chip));
}

TEST(SearchField, everyKeystrokeWritesAndReturnChangesNothing)
{
    TWSearchField field("Search rooms", false);
    field.show();
    QSignalSpy changed(&field, &TWSearchField::queryChanged);
    // Three letters give three signals, one for each key; the Return that follows must neither add
    // a fourth nor alter the text.
    QTest::keyClicks(field.field(), QStringLiteral("abc"));
    EXPECT_EQ(changed.size(), 3);
    QTest::keyClick(field.field(), Qt::Key_Return);
    EXPECT_EQ(field.query(), QStringLiteral("abc"));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(field.height(), 40);
    EXPECT_EQ(field.accessibleName(), QStringLiteral("Search rooms"));
}

TEST(NewRoomButton, hoverWidensAtOnceUnderReduceMotion)
{
    QWidget host;
    // Set on the host before the button is made. The size hint is read straight after the hover
    // starts, with no event loop in between, so the full width has to be there at once: more than
    // 56 from a bare 16.
    host.setProperty("reduceMotion", true);
    auto *button = new TWNewRoomButton(&host);
    host.show();
    const int bare = button->sizeHint().width();
    EXPECT_EQ(bare, 16);
    button->setHovering(true);
    EXPECT_GT(button->sizeHint().width(), bare + 40);
    EXPECT_EQ(button->height(), 20);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Start a new room"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("New room"));
}

} // namespace

} // namespace controls_test
