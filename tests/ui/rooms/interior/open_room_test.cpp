// The open room as one object over the stand-in: going away hands the router and the watch's
// open room back like a disappearance, and the objects that run beside it, parented to it, go
// while its parts are still there to read.
#include "ui/rooms/interior/models/open_room.h"

#include "open_room_parts.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace open_room_test {

namespace {

class OpenRoomTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
};

// Reads the room as it goes, as the room's tasks and hooks do when they stop.
class Beside final : public QObject
{
public:
    Beside(OpenRoom &room, QStringList &seen)
        : QObject(&room)
        , m_room(room)
        , m_sheets(&room.sheets())
        , m_seen(seen)
    { }
    ~Beside() override
    {
        if (!m_sheets) {
            m_seen.append("its parts went first");
            return;
        }
        m_seen.append(m_room.summary().title);
        m_seen.append(m_room.presence().shown() ? "shown" : "gone");
    }

private:
    OpenRoom &m_room;
    QPointer<RoomSheetState> m_sheets;
    QStringList &m_seen;
};

TEST_F(OpenRoomTest, GoingAwayHandsTheRoomBackAndWhatRunsBesideItGoesFirst)
{
    const QString ship = room("Ship");
    OpenRoom &room = open(ship);
    QStringList seen;
    new Beside(room, seen);
    room.presence().appear();
    watch.setOpenRoomID(ship);
    ASSERT_EQ(router.roomID, ship);

    openRoom.reset();
    EXPECT_EQ(seen, (QStringList {"Ship", "gone"}));
    EXPECT_FALSE(router.roomID);
    EXPECT_FALSE(watch.openRoomID());
}

} // namespace

} // namespace open_room_test
