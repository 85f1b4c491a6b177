// The open room's two confirmations, against the stand-in on its manual clock with real key
// events: the clear-board sheet ("DELETE" exactly enables "Clear board"; it clears the board on
// screen, a child board alone when one is selected; a server without the action leaves the board
// and says so) and the team change card (its wordings, Return confirms and casts, Escape cancels,
// removal clears the binding, a team without a crew sets the error).
#include "ui/kit/kit_text.h"
#include "ui/rooms/interior/clear_board_sheet.h"
#include "ui/rooms/interior/room_team_change_card.h"
#include "ui/settings/typed_confirm_sheet.h"

#include "open_room_parts.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace room_interior_sheets_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

class RoomSheetsTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // cloud.
        ASSERT_TRUE(stand.cloud);
        roomId = room("Sprint");
        // The parent's id must exist first, since the child is created under it.
        childId = room("Milestone", roomId);
        roomCard = card(roomId, "Plan the launch");
        // The child's card is already claimed and started, so clearing that board is tried on work
        // in progress and not just on a fresh card.
        childCard = card(childId, "Write the notes", {"claim", "start"});
    }
    QString clearPath(const QString &id) const
    {
        // The same path serves for counting requests and for placing a fault, so both are tied to
        // one board's id and a clear of the other board does not match.
        return "/api/workspaces/" + stand.ws + "/work-packages/" + id + "/clear";
    }
    QString titleOf(const TypedConfirmSheet &sheet)
    {
        const TWText *title = sheet.findChild<TWText *>("settings.typedConfirmTitle");
        // A missing title gives an empty string, so the comparison in the test fails with a
        // message instead of crashing.
        return title ? title->text() : QString();
    }

    QString roomId;
    QString childId;
    QString roomCard;
    QString childCard;
    // Parent of the dialogs. Each test holds its dialog in a local unique_ptr, which is destroyed
    // before this member, so the dialog leaves its parent first and is not deleted twice.
    QWidget window;
};

TEST_F(RoomSheetsTest, OnlyDeleteTypedExactlyEnablesClearBoard)
{
    OpenRoom &room = open(roomId);
    room.sheets().setClearingBoard(true);
    std::unique_ptr<TypedConfirmSheet> sheet(makeClearBoardSheet(room, &window));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(titleOf(*sheet), QStringLiteral("Clear “Sprint”?"));
    sheet->show();
    // Wrong case, a trailing space and one letter short must each keep the button off. The exact
    // word comes last, so the cancel below is tried while the sheet could have been confirmed.
    for (const QString &typed : {QStringLiteral("delete"), QStringLiteral("DELETE "),
                                 QStringLiteral("DELET"), QStringLiteral("DELETE")}) {
        // keyClicks adds to what the field holds, so without clearing, the second round would test
        // "deleteDELETE ".
        sheet->field()->clear();
        QTest::keyClicks(sheet->field(), typed);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), typed == QStringLiteral("DELETE"))
            << typed.toStdString();
    }
    // Cancelling closes it and drops the room's flag; nothing is sent.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(room.sheets().clearingBoard());
    EXPECT_EQ(stand.cloud->countReceived("POST", clearPath(roomId)), 0);
}

TEST_F(RoomSheetsTest, WithAChildBoardShownItClearsThatBoardAloneAndNamesIt)
{
    OpenRoom &room = open(roomId);
    // The child board has to be open before the sheet is made, because the title is checked
    // against the board shown.
    ASSERT_TRUE(runTask(model->openBoard(childId)));
    // Selects a card so that there is a focus to lose when the clear is confirmed.
    room.selection().select(childCard, QStringLiteral("Write the notes"));
    room.sheets().setClearingBoard(true);
    std::unique_ptr<TypedConfirmSheet> sheet(makeClearBoardSheet(room, &window));
    EXPECT_EQ(titleOf(*sheet), QStringLiteral("Clear “Milestone”?"));
    sheet->show();
    QTest::keyClicks(sheet->field(), QStringLiteral("DELETE"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The card focus goes at once, before the server answers.
    EXPECT_FALSE(room.selection().taskID());
    EXPECT_FALSE(room.selection().taskTitle());
    // The flag is still up while the request is under way, so its fall marks the point from which
    // the server's counts and cards can be read.
    ASSERT_TRUE(waitUntil([&] { return !room.sheets().clearingBoard(); }, 10s));

    EXPECT_EQ(stand.cloud->countReceived("POST", clearPath(childId)), 1);
    // Together with the count of one above, this shows that clearing a child does not reach up to
    // its parent.
    EXPECT_EQ(stand.cloud->countReceived("POST", clearPath(roomId)), 0);
    EXPECT_FALSE(tasks().task(stand.ws, childCard));
    EXPECT_TRUE(tasks().task(stand.ws, roomCard));
    EXPECT_FALSE(sheet->isVisible());
    // The child board's reloaded detail shows its empty lanes.
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }, 10s));
    EXPECT_EQ(model->selectedBoardID(), childId);
    // Summed over every column, so a card left in any lane fails the check.
    int cards = 0;
    for (const RoomBoardColumn &column : room.board().columns())
        cards += column.tasks.size();
    EXPECT_EQ(cards, 0);
    EXPECT_FALSE(model->error());
}

TEST_F(RoomSheetsTest, AServerWithoutTheActionLeavesTheBoardClosesTheSheetAndSaysSo)
{
    // The fault covers only the POST to this room's clear path, so the calls that open the room
    // are still answered as usual.
    stand.cloud->faults().add(
        Fault::status(404, "not_found", "Not found.").on("POST", clearPath(roomId)));
    OpenRoom &room = open(roomId);
    // With no child board opened, the board to clear is the room itself, which is the path the
    // fault was set on.
    EXPECT_EQ(clearedBoardID(room), roomId);
    room.sheets().setClearingBoard(true);
    std::unique_ptr<TypedConfirmSheet> sheet(makeClearBoardSheet(room, &window));
    sheet->show();
    QTest::keyClicks(sheet->field(), QStringLiteral("DELETE"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !room.sheets().clearingBoard(); }, 10s));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(model->error(),
              QString("Couldn't clear this — the live API does not have that action yet."));
    EXPECT_TRUE(tasks().task(stand.ws, roomCard));
}

// One row of the wording table. An empty teamID asks for the team's removal; an id that no
// deployed team has is expected to read just like a removal, without naming a new team.
struct TeamWording
{
    const char *name;
    std::optional<QString> teamID;
    QString title;
    QString confirm;
    bool namesNewTeam;
};

// Builds on the room fixture, so each row runs in its own freshly seeded room.
class TeamChangeWordings
    : public RoomSheetsTest
    , public testing::WithParamInterface<TeamWording>
{
};

TEST_P(TeamChangeWordings, FollowTheNewTeamsName)
{
    // Only "crew" is deployed here, which is what makes "crew" the known team and "ghost" the
    // unknown one in the table. It is set before the card is built from it.
    recipes.deployedInRooms = {DeployedTeam {"crew", "Night crew", "lead", {}, {}, {}}};
    OpenRoom &room = open(roomId);
    room.sheets().setPendingTeamChange(TeamChangeRequest {GetParam().teamID});
    std::unique_ptr<RoomTeamChangeCard> card(makeRoomTeamChangeCard(
        room,
        RoomTeamChange::Services {.model = nullptr,
                                  .castTeam = [](QString, QString) -> QCoro::Task<CastOutcome> {
                                      co_return CastOutcome::noCrew();
                                  },
                                  .clearTeam = [](const QString &) {}},
        &window));
    EXPECT_EQ(card->titleText()->text(), GetParam().title);
    EXPECT_EQ(card->confirmButton()->text(), GetParam().confirm);
    EXPECT_EQ(card->messageText()->textFormat(), Qt::PlainText);
    // A room without a team is served by the whole workspace.
    EXPECT_TRUE(card->messageText()->text().contains("“the whole workspace”"));
    // Compares two booleans, so the rows without a new team also fail if its name does appear.
    EXPECT_EQ(card->messageText()->text().contains("“Night crew”"), GetParam().namesNewTeam);
    EXPECT_EQ(card->width(), 420);
}

// The last argument names each test after its row, so the names in the table must be unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, TeamChangeWordings,
    testing::Values(
        TeamWording {"KnownTeam", QString("crew"), "Change this room's team?", "Change team", true},
        TeamWording {"NoTeam", std::nullopt, "Remove this room's team?", "Remove team", false},
        TeamWording {"UnknownTeam", QString("ghost"), "Remove this room's team?", "Remove team",
                     false}),
    [](const testing::TestParamInfo<TeamWording> &info) { return std::string(info.param.name); });

TEST_F(RoomSheetsTest, ReturnConfirmsTheChangeAndANoCrewCastSetsTheError)
{
    OpenRoom &room = open(roomId);
    room.sheets().setPendingTeamChange(TeamChangeRequest {QString("ghost")});
    // Records both arguments in order, so the check below proves which team was asked for and that
    // it went into this room.
    QList<QPair<QString, QString>> casts;
    int clears = 0;
    RoomTeamChange::Services services {
        .model = model.get(),
        .castTeam = [&casts](QString team, QString into) -> QCoro::Task<CastOutcome> {
            casts.append({team, into});
            co_return CastOutcome::noCrew();
        },
        .clearTeam = [&clears](const QString &) { ++clears; }};
    std::unique_ptr<RoomTeamChangeCard> card(makeRoomTeamChangeCard(room, services, &window));
    card->show();
    // Return confirms even with the focus on Cancel.
    card->cancelButton()->setFocus();
    QTest::keyClick(card.get(), Qt::Key_Return);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(room.sheets().pendingTeamChange());
    // The card closes at once, but the cast is answered in a coroutine, so the error is waited for
    // instead of read straight away.
    ASSERT_TRUE(waitUntil([&] { return model->error().has_value(); }));
    EXPECT_EQ(casts, (QList<QPair<QString, QString>> {{"ghost", roomId}}));
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(model->error(),
              QString("This team can't be cast into another room — re-deploy it from Teams "
                      "first."));
}

TEST_F(RoomSheetsTest, EscapeCancelsAndConfirmingARemovalClearsTheBindingWithoutACast)
{
    OpenRoom &room = open(roomId);
    int casts = 0;
    QStringList cleared;
    RoomTeamChange::Services services {
        .model = model.get(),
        .castTeam = [&casts](QString, QString) -> QCoro::Task<CastOutcome> {
            ++casts;
            // Answers with success, so a cast made by mistake would set no error; the counter is
            // what catches it.
            co_return CastOutcome::cast(1);
        },
        .clearTeam = [&cleared](const QString &id) { cleared << id; }};

    room.sheets().setPendingTeamChange(TeamChangeRequest {QString("crew")});
    std::unique_ptr<RoomTeamChangeCard> cancelled(makeRoomTeamChangeCard(room, services, &window));
    cancelled->show();
    QTest::keyClick(cancelled.get(), Qt::Key_Escape);
    EXPECT_FALSE(cancelled->isVisible());
    EXPECT_FALSE(room.sheets().pendingTeamChange());

    // The first request was dropped by the cancel, so the removal needs a new request and a new
    // card built from it.
    room.sheets().setPendingTeamChange(TeamChangeRequest {std::nullopt});
    std::unique_ptr<RoomTeamChangeCard> removal(makeRoomTeamChangeCard(room, services, &window));
    removal->show();
    QTest::mouseClick(removal->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(room.sheets().pendingTeamChange());
    EXPECT_EQ(cleared, QStringList {roomId});
    EXPECT_EQ(casts, 0);
    EXPECT_FALSE(model->error());
}

// A cast that left personas without an agent has said so in the room's notice, which counts
// who started; the change keeps that one notice.
TEST_F(RoomSheetsTest, AnIncompleteCastKeepsItsOwnNotice)
{
    const QString notice = QStringLiteral("Deployed \u201cCrew\u201d: 1 of 2 agents started. "
                                          "Reviewer couldn\u2019t be added to the workspace.");
    // The callback keeps a QPointer, which does not own the model and turns null if the model is
    // destroyed.
    QPointer<WorkPackagesViewModel> rooms = model.get();
    RoomTeamChange::Services services {
        .model = model.get(),
        .castTeam = [rooms, notice](QString, QString) -> QCoro::Task<CastOutcome> {
            // The notice is set before the cast returns, so the check after the change fails if
            // apply writes its own text over it.
            rooms->setError(notice);
            co_return CastOutcome::incomplete(1, {"Reviewer"});
        },
        .clearTeam = [](const QString &) {}};
    ASSERT_TRUE(runTask(RoomTeamChange::apply(services, roomId, QString("crew"))));
    EXPECT_EQ(model->error(), notice);

    // A model gone meanwhile takes nothing.
    services.model = nullptr;
    // Only the pointer in the services is null; the model still lives and the callback reaches it
    // through its own pointer. The run has to finish without using the null one.
    EXPECT_TRUE(runTask(RoomTeamChange::apply(services, roomId, QString("crew"))));
}

} // namespace

} // namespace room_interior_sheets_test
