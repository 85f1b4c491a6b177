// What the open room's header says of the room, read off the rooms model over the stand-in: the
// list row's title, subtitle (trimmed; else the objective; else a space) and objective, and for a
// room the list lacks, the selected room's title, else "Untitled".
#include "ui/rooms/interior/models/room_summary.h"

#include "open_room_parts.h"

#include <gtest/gtest.h>

namespace room_summary_test {

namespace {

using TestSupport::runTask;

class RoomSummaryTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    QString roomWithSubtitle(const QString &name, const QString &subtitle)
    {
        LocalCloud::BoardObjects::NewWorkPackage wanted {QStringLiteral("Objective of ") + name};
        wanted.name = name;
        wanted.subtitle = subtitle;
        return boards().addWorkPackage(state(), stand.ws, wanted).value("id").toString();
    }
};

TEST_F(RoomSummaryTest, ReadsTheRoomsRowItsTrimmedSubtitleAndItsObjective)
{
    const QString ship = roomWithSubtitle("Ship", "  The launch week  ");
    ASSERT_TRUE(runTask(model->load()));
    const RoomSummary summary = roomSummary(*model, ship);
    ASSERT_TRUE(summary.summary);
    EXPECT_EQ(summary.summary->id, ship);
    EXPECT_EQ(summary.title, "Ship");
    EXPECT_TRUE(summary.known);
    EXPECT_EQ(summary.subtitle, "The launch week");
    EXPECT_EQ(summary.objective, "Objective of Ship");
}

TEST_F(RoomSummaryTest, WithoutASubtitleTheObjectiveStandsUnderTheTitle)
{
    const QString plain = room("Plain");
    const QString blank = roomWithSubtitle("Blank", "   ");
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(roomSummary(*model, plain).subtitle, "Objective of Plain");
    EXPECT_EQ(roomSummary(*model, blank).subtitle, "Objective of Blank");
}

TEST_F(RoomSummaryTest, ARoomTheListLacksTakesTheSelectedRoomsTitleElseUntitled)
{
    const QString ship = room("Ship");
    // Nothing loaded yet: no row, no content.
    RoomSummary before = roomSummary(*model, ship);
    EXPECT_FALSE(before.summary);
    EXPECT_EQ(before.title, "Untitled");
    EXPECT_FALSE(before.known) << "no word on the room yet";
    EXPECT_EQ(before.subtitle, " ") << "the line keeps its height";
    EXPECT_TRUE(before.objective.isEmpty());

    ASSERT_TRUE(runTask(model->load()));
    ASSERT_TRUE(runTask(model->select(ship)));
    const RoomSummary missing = roomSummary(*model, QStringLiteral("wp_missing"));
    EXPECT_FALSE(missing.summary);
    EXPECT_EQ(missing.title, "Ship");
    EXPECT_TRUE(missing.known);
    EXPECT_EQ(missing.subtitle, " ");
}

} // namespace

} // namespace room_summary_test
