// Room setup in the running program against the stand-in: the shell's "New room" walks the
// wizard to a deployed team and creates the room cast with it, and an open room's board ends
// with the files it produced, a newer file marked until it is opened. With
// TALLOWIN_SCREENSHOT_DIR set, saves the team step and the footer in both schemes.
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/theme.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_recent_files_footer.h"
#include "ui/rooms/setup/room_setup_rows.h"
#include "ui/shell/dashboard_shell.h"

#include "artifacts.h"
#include "board_objects.h"
#include "manual_clock.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace room_setup_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class RoomSetupProgramTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock})); }
    void start()
    {
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1280, 860)});
    }
    LocalCloud::CloudState &state() { return cloud->state(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // Adds the artifact, ties it to the room, then moves the server clock on three minutes, so
    // files made one after another never share a server time. Call order is therefore age order:
    // the last file produced is the newest.
    QString produce(const QString &room, const QString &name, const QByteArray &bytes,
                    const QString &mime = "text/markdown")
    {
        const QString id
            = LocalCloud::addProducedArtifact(state(), ws, room, name, mime, bytes, "manual")
                  .value("id")
                  .toString();
        // The room's board lists what it produced through its own edges.
        state().area<BoardObjects>().attach(state(), ws, room, id, "produced");
        serverClock.advance(std::chrono::minutes(3));
        return id;
    }
    // Gives null while no footer is visible, so callers that poll must test the pointer first.
    // Hidden footers are passed over because the window can hold more than one.
    RoomRecentFilesFooter *footer()
    {
        for (RoomRecentFilesFooter *f : window()->findChildren<RoomRecentFilesFooter *>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }

    // Starts an hour back: the four files of the footer test move it on 12 minutes in all, so
    // server time stays behind real time.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addSecs(-3600)};
};

TEST_F(RoomSetupProgramTest, NewRoomWalksBothStepsAndCreatesTheRoomWithTheChosenTeam)
{
    start();
    RecipeStore &recipes = app->context().teams().recipes;
    // The wizard offers deployed teams, so one must be on record before it opens. The id given
    // here ends the object name of its row, "room.wizard.team.team_launch".
    recipes.recordDeployment(
        {"team_launch", "Launch crew", std::nullopt, {}, std::nullopt, {}, std::nullopt, false});
    ASSERT_TRUE(waitUntil([&] { return !recipes.deployedTeams().isEmpty(); }));

    auto *newRoom = window()->findChild<QAbstractButton *>("nav.newRoom");
    ASSERT_TRUE(newRoom);
    ASSERT_TRUE(waitUntil([&] { return newRoom->isVisible(); }));
    QTest::mouseClick(newRoom, Qt::LeftButton);
    // Guarded pointer: the wizard may be deleted once the room is created, and the later wait
    // accepts either a null pointer or a hidden widget.
    QPointer<NewRoomWizard> wizard;
    ASSERT_TRUE(waitUntil([&] {
        wizard = window()->findChild<NewRoomWizard *>();
        return wizard && wizard->isVisible();
    }));
    auto *name
        = qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name));
    auto *objective = qobject_cast<QPlainTextEdit *>(
        wizard->form()->field(CreateWorkPackageForm::Field::Objective));
    QTest::keyClicks(name, "Launch site");
    QTest::keyClicks(objective, "Ship the launch page");
    QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton);
    // Checked without a wait, so the primary button has to change the step within the click
    // itself.
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    auto *row = wizard->findChild<RoomTeamRow *>("room.wizard.team.team_launch");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    picture("c-new-room-team-step", wizard);

    // Building a new team for it: the room is created, then Team opens to bind one.
    QTest::mouseClick(wizard->findChild<RoomBuildTeamRow *>("room.wizard.build"), Qt::LeftButton);
    // Counted before the click, so the wait below can ask for exactly one more room. The id is
    // then read from the end of the list, which relies on a new room being listed last.
    const int before = static_cast<int>(nav().rooms().size());
    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !wizard || !wizard->isVisible(); }, TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(nav().rooms().size()) == before + 1; }));
    const QString created = nav().rooms().last().id;
    // Read from the server's own state, which shows that the typed name reached it and isn't just
    // held in the program.
    EXPECT_EQ(
        state().area<BoardObjects>().object(ws, created)->value("content").toObject().value("name"),
        "Launch site");
    ASSERT_TRUE(waitUntil([&] { return app->router().pendingTeamBindRoomID == created; }));
    EXPECT_EQ(app->router().selection(), AppDestination::Team);
}

TEST_F(RoomSetupProgramTest, AnOpenRoomEndsWithItsFilesAndANewerOneIsMarkedUntilOpened)
{
    const QString room = state()
                             .area<BoardObjects>()
                             .addWorkPackage(state(), ws, "Docs refresh")
                             .value("id")
                             .toString();
    produce(room, "outline.md", "# Outline\n");
    produce(room, "style-guide.md", "# Style\n");
    // Produced last, so this is the file that should lead the footer.
    const QString notes = produce(room, "release-notes.md", "# Release notes\n");
    start();
    app->router().select(AppDestination::Work);
    ASSERT_TRUE(waitUntil([&] { return !nav().rooms().isEmpty(); }, TestSupport::programBound));
    nav().setSelection(RoomSelection::room(room));
    // The result is kept instead of asserted at once, so that a timeout first reports the state of
    // every footer and the detail on show. The footer is looked up afresh on each poll.
    const bool shown = waitUntil([&] { return footer() && footer()->showsStrip(); }, 30s);
    if (!shown) {
        for (RoomRecentFilesFooter *f : window()->findChildren<RoomRecentFilesFooter *>())
            ADD_FAILURE() << "footer visible " << f->isVisible() << " strip " << f->showsStrip()
                          << " hint " << f->showsHint();
        ADD_FAILURE() << "footers " << window()->findChildren<RoomRecentFilesFooter *>().size()
                      << " detail "
                      << (window()->currentDetail()
                              ? window()->currentDetail()->metaObject()->className()
                              : "none");
    }
    ASSERT_TRUE(shown);
    RoomRecentFilesFooter *strip = footer();
    EXPECT_EQ(strip->findChild<TWText *>("room.recentFileName")->text(), "release-notes.md");
    EXPECT_EQ(strip->allFilesButton()->text(), "All 3 in Files");
    // A room seen for the first time marks nothing.
    EXPECT_FALSE(strip->leadIsMarkedNew());
    ASSERT_TRUE(waitUntil([&] { return strip->leadStore().loaded().contains(notes); }));
    ASSERT_TRUE(waitUntil([&] { return strip->authorText() == "You \u00B7"; }));
    // The marker is read back from the stored settings and compared with the one the footer holds,
    // so a first viewing must already have saved it.
    const std::optional<QString> marker
        = RoomRecentFilesFooter::readSeenThrough(room, app->context().defaults());
    ASSERT_TRUE(marker);
    EXPECT_EQ(strip->seenThrough(), marker);

    // A newer file arrives: it leads, marked, until it is opened; the marker then moves to it.
    // A tall picture: its tile keeps the top.
    QImage cover(600, 900, QImage::Format_RGB32);
    // Blue with green over rows 0 to 299 of 900: the saved picture then shows by its colour which
    // part of the image the tile kept.
    cover.fill(QColor("#3B82F6"));
    QPainter painter(&cover);
    painter.fillRect(0, 0, 600, 300, QColor("#52C878"));
    // Painting must end before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    produce(room, "cover.png", png, "image/png");
    ASSERT_TRUE(waitUntil(
        [&] { return strip->findChild<TWText *>("room.recentFileName")->text() == "cover.png"; },
        TestSupport::programBound));
    EXPECT_TRUE(strip->leadIsMarkedNew());
    // The rows hold the files after the lead. The first of them was already covered by the marker,
    // so only the new arrival may be marked.
    EXPECT_FALSE(strip->rows().at(0)->isNew());
    ASSERT_TRUE(
        waitUntil([&] { return strip->leadTile()->showsPicture(); }, TestSupport::programBound));
    // Taken before the click, while the lead still carries its mark.
    picture("c-room-files-footer", strip);
    QTest::mouseClick(strip->openButton(), Qt::LeftButton);
    EXPECT_FALSE(strip->leadIsMarkedNew());
    const std::optional<QString> moved
        = RoomRecentFilesFooter::readSeenThrough(room, app->context().defaults());
    ASSERT_TRUE(moved);
    // Markers compare as text, so a later one must also sort later as a string. The assertion
    // above keeps an empty optional from being dereferenced here.
    EXPECT_GT(*moved, *marker);
}

} // namespace

} // namespace room_setup_program_test
