// The open room's header actions over the stand-in: "Copy Room ID" puts the id on the
// clipboard, archive and clear conversation are asked of the rooms navigation for a room the
// list has (and not for one it lacks), and the banner's dismissal drops the model's error.
#include "ui/rooms/interior/models/room_header_actions.h"

#include "open_room_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_header_actions_test {

namespace {

using TestSupport::runTask;

class RoomHeaderActionsTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
};

TEST_F(RoomHeaderActionsTest, CopiesTheRoomsID)
{
    const QString ship = room("Ship");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    RoomHeaderActions(*model, nav, ship).copyRoomID();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ship);
}

TEST_F(RoomHeaderActionsTest, AsksTheNavigationToArchiveOrClearOnlyARoomTheListHas)
{
    const QString ship = room("Ship");
    RoomHeaderActions unknown(*model, nav, ship);
    QSignalSpy asked(&nav, &RoomsNav::requestsChanged);
    // The list is not loaded yet: nothing is asked.
    unknown.requestArchive();
    unknown.requestClearConversation();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_FALSE(nav.archiveRequested);
    EXPECT_FALSE(nav.clearRequested);

    ASSERT_TRUE(runTask(model->load()));
    RoomHeaderActions actions(*model, nav, ship);
    actions.requestArchive();
    EXPECT_EQ(nav.archiveRequested, ship);
    actions.requestClearConversation();
    EXPECT_EQ(nav.clearRequested, ship);
    EXPECT_EQ(asked.count(), 2);
}

TEST_F(RoomHeaderActionsTest, DismissingTheBannerDropsTheError)
{
    model->setError(QStringLiteral("The server is away"));
    RoomHeaderActions(*model, nav, room("Ship")).dismissError();
    EXPECT_FALSE(model->error());
}

} // namespace

} // namespace room_header_actions_test
