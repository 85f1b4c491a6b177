// The open room's small view states, each with its change signal: the board search (text,
// field shown, field focused), the lane rules popover (open, tab kept), the card whose thread
// the conversation shows, and the board's recent completions with what was seen of its done lane.
#include "ui/rooms/interior/models/room_board_filter.h"
#include "ui/rooms/interior/models/room_recent_completions.h"
#include "ui/rooms/interior/models/room_rules_popover_state.h"
#include "ui/rooms/interior/models/room_task_selection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_board_state_test {

namespace {

// Each setter is called twice with the same value and each spy expects a single signal, so a
// setter that emitted without comparing would count 2.
TEST(RoomBoardFilter, EachValueSaysOnceWhenItChanges)
{
    RoomBoardFilter filter;
    QSignalSpy search(&filter, &RoomBoardFilter::searchChanged);
    QSignalSpy expanded(&filter, &RoomBoardFilter::expandedChanged);
    QSignalSpy focused(&filter, &RoomBoardFilter::focusedChanged);
    EXPECT_TRUE(filter.search().isEmpty());
    EXPECT_FALSE(filter.expanded());
    EXPECT_FALSE(filter.focused());

    filter.setSearch(QStringLiteral("notes"));
    filter.setSearch(QStringLiteral("notes"));
    filter.setExpanded(true);
    filter.setExpanded(true);
    filter.setFocused(true);
    filter.setFocused(true);
    EXPECT_EQ(filter.search(), "notes");
    EXPECT_TRUE(filter.expanded());
    EXPECT_TRUE(filter.focused());
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(focused.count(), 1);
}

TEST(RoomRulesPopoverState, OpensOnRulesAndKeepsTheTabBetweenOpenings)
{
    RoomRulesPopoverState popover;
    QSignalSpy open(&popover, &RoomRulesPopoverState::openChanged);
    EXPECT_FALSE(popover.open());
    EXPECT_EQ(popover.tab(), RoomLaneRulesPopover::Tab::Rules);
    popover.setOpen(true);
    popover.setTab(RoomLaneRulesPopover::Tab::Activity);
    popover.setOpen(true);
    popover.setOpen(false);
    // Four calls lead here: open, switch tab, open again, close. The second opening is no change,
    // and the tab is not part of this signal, so only the first opening and the close count.
    EXPECT_EQ(open.count(), 2);
    // Reopening after a real close is the point: a state that went back to Rules on closing or on
    // opening would fail the next check.
    popover.setOpen(true);
    EXPECT_EQ(popover.tab(), RoomLaneRulesPopover::Tab::Activity);
}

TEST(RoomTaskSelection, TheCardAndItsTitleChangeTogether)
{
    RoomTaskSelection selection;
    QSignalSpy changed(&selection, &RoomTaskSelection::changed);
    EXPECT_FALSE(selection.taskID());
    selection.select(QStringLiteral("tsk_1"), QStringLiteral("Plan"));
    selection.select(QStringLiteral("tsk_1"), QStringLiteral("Plan"));
    EXPECT_EQ(changed.count(), 1);
    // A new title of the same card is news too.
    selection.select(QStringLiteral("tsk_1"), QStringLiteral("Plan the launch"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selection.taskTitle(), "Plan the launch");
    // Id and title are cleared by one call and reported by one signal, so a listener reads both
    // already empty and not a title whose card is gone.
    selection.select(std::nullopt, std::nullopt);
    EXPECT_FALSE(selection.taskID());
    EXPECT_FALSE(selection.taskTitle());
    EXPECT_EQ(changed.count(), 3);
}

// The scope and the seen ids are bookkeeping that has to change silently; only a different list of
// recent completions raises the signal.
TEST(RoomRecentCompletions, OnlyTheShownCompletionsAreAnnounced)
{
    RoomRecentCompletions completions;
    QSignalSpy recent(&completions, &RoomRecentCompletions::recentChanged);
    completions.setScopeID(QStringLiteral("wp_1"));
    completions.setSeenDoneIDs(QSet<QString> {QStringLiteral("tsk_1")});
    EXPECT_EQ(recent.count(), 0);
    EXPECT_EQ(completions.scopeID(), "wp_1");
    EXPECT_EQ(completions.seenDoneIDs(), QSet<QString> {QStringLiteral("tsk_1")});

    // Only the id is filled in. The same value is set twice below, so the second call must find
    // the lists equal and stay quiet.
    RoomTaskCompletion done;
    done.id = QStringLiteral("tsk_2");
    completions.setRecent({done});
    completions.setRecent({done});
    EXPECT_EQ(recent.count(), 1);
    // Going from one completion to none is a change like any other, which makes this the second
    // signal.
    completions.setRecent({});
    EXPECT_EQ(recent.count(), 2);
    EXPECT_TRUE(completions.recent().isEmpty());
}

} // namespace

} // namespace room_board_state_test
