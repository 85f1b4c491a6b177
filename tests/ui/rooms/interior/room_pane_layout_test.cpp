// The open room's pane layout over real defaults in a temporary folder: a changed layout is kept
// for its room at once and read back when the room appears again (another room keeps its own),
// an unchanged one says nothing, and the room's focus is told apart.
#include "ui/rooms/interior/models/room_pane_layout.h"

#include "foundation/user_defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace room_pane_layout_test {

namespace {

class RoomPaneLayoutTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
};

TEST_F(RoomPaneLayoutTest, KeepsTheLayoutForItsRoomAndReadsItBack)
{
    RoomLayoutState narrow;
    narrow.boardVisible = false;
    narrow.splitFraction = 0.3;
    {
        RoomPaneLayout layout(defaults, QStringLiteral("wp_1"), false);
        QSignalSpy changed(&layout, &RoomPaneLayout::changed);
        layout.setState(narrow);
        layout.setState(narrow);
        EXPECT_EQ(changed.count(), 1);
    }
    RoomPaneLayout again(defaults, QStringLiteral("wp_1"), false);
    EXPECT_EQ(again.state(), RoomLayoutState()) << "read only when the room appears";
    QSignalSpy loaded(&again, &RoomPaneLayout::changed);
    again.load();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(again.state(), narrow);

    RoomPaneLayout other(defaults, QStringLiteral("wp_2"), false);
    other.load();
    EXPECT_EQ(other.state(), RoomLayoutState());
}

TEST_F(RoomPaneLayoutTest, TellsTheRoomsFocusOnceItChanges)
{
    RoomPaneLayout layout(defaults, QStringLiteral("wp_1"), true);
    QSignalSpy focused(&layout, &RoomPaneLayout::focusedChanged);
    EXPECT_TRUE(layout.focused());
    layout.setFocused(true);
    layout.setFocused(false);
    EXPECT_FALSE(layout.focused());
    EXPECT_EQ(focused.count(), 1);
}

} // namespace

} // namespace room_pane_layout_test
