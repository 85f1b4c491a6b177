// The open room's sheet requests: the one sheet shown is the first of team prompt, clear board,
// defect filing and team change that is set, each named by its id; dismissing clears them all,
// and each request is announced once.
#include "ui/rooms/interior/models/room_sheet_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_sheet_state_test {

namespace {

RoomBoardTask defectCard()
{
    RoomBoardTask::Fields card;
    card.taskObjectId = QStringLiteral("tsk_1");
    return card;
}

TEST(RoomSheetState, ShowsOneSheetAtATimeInItsOrder)
{
    RoomSheetState sheets;
    EXPECT_FALSE(sheets.activeSheet());
    sheets.setPendingTeamChange(TeamChangeRequest {});
    EXPECT_EQ(sheets.activeSheet()->id(), "changeTeam-__unbind");
    sheets.setPendingTeamChange(TeamChangeRequest {QStringLiteral("night")});
    EXPECT_EQ(sheets.activeSheet()->id(), "changeTeam-night");
    sheets.setFilingDefect(defectCard());
    EXPECT_EQ(sheets.activeSheet()->id(), "defect-tsk_1");
    EXPECT_EQ(sheets.activeSheet()->card.taskObjectId(), "tsk_1");
    sheets.setClearingBoard(true);
    EXPECT_EQ(sheets.activeSheet()->id(), "clear");
    sheets.setShowTeamPrompt(true);
    EXPECT_EQ(sheets.activeSheet()->id(), "team");
    // The one before goes, the next shows.
    sheets.setShowTeamPrompt(false);
    EXPECT_EQ(sheets.activeSheet()->id(), "clear");
}

TEST(RoomSheetState, DismissingClearsEveryRequestAndTheClearFlagSaysSo)
{
    RoomSheetState sheets;
    QSignalSpy active(&sheets, &RoomSheetState::activeSheetChanged);
    QSignalSpy clearing(&sheets, &RoomSheetState::clearingBoardChanged);
    sheets.setClearingBoard(true);
    sheets.setFilingDefect(defectCard());
    sheets.setPendingTeamChange(TeamChangeRequest {});
    sheets.setShowTeamPrompt(true);
    EXPECT_EQ(active.count(), 4);
    EXPECT_EQ(clearing.count(), 1);

    sheets.dismissSheet();
    EXPECT_FALSE(sheets.activeSheet());
    EXPECT_FALSE(sheets.showTeamPrompt());
    EXPECT_FALSE(sheets.clearingBoard()) << "the clear sheet does not follow";
    EXPECT_FALSE(sheets.filingDefect());
    EXPECT_FALSE(sheets.pendingTeamChange());
    EXPECT_EQ(active.count(), 5) << "once for all of them";
    EXPECT_EQ(clearing.count(), 2);

    // Nothing set, nothing said.
    sheets.dismissSheet();
    sheets.setClearingBoard(false);
    sheets.setFilingDefect(std::nullopt);
    EXPECT_EQ(active.count(), 5);
    EXPECT_EQ(clearing.count(), 2);
}

TEST(RoomSheetState, KeepsTheRoomTheTeamPromptWasLastPutUpFor)
{
    RoomSheetState sheets;
    EXPECT_FALSE(sheets.promptedRoomID());
    sheets.setPromptedRoomID(QStringLiteral("wp_1"));
    sheets.setShowTeamPrompt(true);
    sheets.dismissSheet();
    EXPECT_EQ(sheets.promptedRoomID(), "wp_1") << "a dismissed prompt is not asked again";
}

} // namespace

} // namespace room_sheet_state_test
