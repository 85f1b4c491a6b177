// A room's incoming webhooks and remote agents in the running program against the stand-in, with
// real clicks and key presses: the URL shows once, the copied example request files a card, a
// new URL refuses the old one, Return pressed twice makes one webhook, the URL is gone after
// Close and in no file; the admin and unavailable texts; the room menu's "Remote agents…" opens
// its sheet and the hand-off text is copied, and every address the copied text gives answers as
// it says, before and after a new URL. With TALLOWIN_SCREENSHOT_DIR set, saves the sheets.
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/setup/room_credentials_model.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/shell/dashboard_shell.h"

#include "board_objects.h"
#include "fault_script.h"
#include "replies.h"
#include "screenshots.h"
#include "started_program.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace room_integrations_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// Runs the program against a local cloud holding one room, and drives the sheets as a person
// would. Both kinds of sheet, webhooks and remote agents, name their parts under a prefix such as
// "room.webhooks", so the helpers take that prefix or a full part name and serve either kind.
class RoomIntegrationsProgramTest : public TestSupport::ProgramTest
{
protected:
    // The room is added before the program starts and awaited afterwards, because the tests read
    // the room list and open sheets on this room without looking again. The fatal-failure wrappers
    // are needed since an ASSERT inside a called helper ends that helper alone, not SetUp.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
        room = state().area<BoardObjects>().addWorkPackage(state(), ws, "Launch the beta");
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
        ASSERT_TRUE(
            waitUntil([&] { return nav().rooms().size() == 1; }, TestSupport::programBound));
        window()->resize(1180, 780);
    }
    LocalCloud::CloudState &state() { return cloud->state(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // Read from the JSON that adding the work package returned, so it is empty until SetUp has
    // filled `room`.
    QString roomId() const { return room.value("id").toString(); }
    QString hooksPath() const
    {
        return "/api/workspaces/" + ws + "/work-packages/" + roomId() + "/webhooks";
    }
    QString agentsPath() const
    {
        return "/api/workspaces/" + ws + "/work-packages/" + roomId() + "/remote-agents";
    }

    // The open sheet of the kind whose parts' names start with `prefix`.
    RoomCredentialsSheet *findSheet(const QString &prefix)
    {
        // Null when the window has no such sheet. A hit does not mean the sheet is on screen, so
        // callers waiting for it to open check isVisible() too.
        return window()->findChild<RoomCredentialsSheet *>(prefix + ".sheet");
    }
    // Opens a sheet through the navigation's request field; the pointer to member picks which kind
    // is asked for. A sheet that doesn't appear in time is recorded as a failure without stopping
    // the test, and the result may then be null, so callers assert it before use.
    RoomCredentialsSheet *openSheet(std::optional<QString> RoomsNav::*field, const QString &prefix)
    {
        app->router().select(AppDestination::Work);
        // The rooms view must be on screen before the request is made, since switching to the Work
        // destination may take a few turns of the event loop.
        EXPECT_TRUE(waitUntil([&] {
            auto *shell = window()->findChild<RoomsShellView *>();
            return shell && shell->isVisible();
        }));
        // The field is filled before the announcement, so whoever reacts to it already finds the
        // room's id there.
        nav().*field = roomId();
        nav().announceRequest();
        RoomCredentialsSheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = findSheet(prefix);
            return sheet && sheet->isVisible();
        }));
        return sheet;
    }
    // A missing part fails the test but lets it run on, and gives null. Use it for parts that are
    // there as soon as the sheet is; buttons in rows are awaited with findChild instead, as they
    // appear later.
    template<typename T> T *part(QWidget *sheet, const QString &name)
    {
        T *found = sheet->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Posts a JSON body and gives the final HTTP status, or 0 if no HTTP answer came, since the
    // missing attribute converts to 0.
    int post(const QString &url, const QByteArray &body)
    {
        QNetworkRequest request {QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(request, body);
        EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The reply belongs to the caller of post(), so without this each request would leave one
        // behind until the manager is destroyed.
        reply->deleteLater();
        return status;
    }
    // What an outside caller sees of a reply. The status stays 0 when there was no HTTP answer.
    struct Answer
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    // Any method other than "GET" goes out as a POST with an empty body, which is all a check-in
    // needs.
    Answer send(const QByteArray &method, const QString &url)
    {
        QNetworkRequest request {QUrl(url)};
        QNetworkReply *reply
            = method == "GET" ? network.get(request) : network.post(request, QByteArray());
        EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        // The headers and body are copied out before the reply is handed to deleteLater(), so the
        // answer outlives it.
        Answer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                       reply->readAll()};
        reply->deleteLater();
        return answer;
    }
    // Whether any file the program wrote holds `secret`.
    bool anyFileHolds(const QString &secret)
    {
        // Hidden files are asked for explicitly because the iterator leaves them out by default,
        // and subdirectories are walked as well, so settings and logs at any depth under the
        // test's home are looked at.
        QDirIterator files(TestSupport::testHome(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Each file is read whole, so those of 64 MiB (67,108,864 bytes) or more are passed
            // over, as are files that can't be opened. The match is on the secret's UTF-8 bytes.
            if (file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly)
                && file.readAll().contains(secret.toUtf8()))
                return true;
        }
        return false;
    }
    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }

    // The work package as the cloud stored it; the room's id and both request paths are derived
    // from it.
    QJsonObject room;
    // The tests' own client, separate from the program's. Its requests carry no sign-in, so they
    // stand for an outside app that holds nothing but the URL.
    QNetworkAccessManager network;
};

// Follows one webhook through its whole life in a single sheet. The steps build on each other:
// `url` from the first reveal is needed to show that the replaced address is refused, and both
// URLs are needed for the search of the files at the end.
TEST_F(RoomIntegrationsProgramTest, AWebhookShowsItsURLOnceAndItsExampleRequestFilesACard)
{
    auto *sheet = openSheet(&RoomsNav::webhooksRequested, "room.webhooks");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 520);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    auto *name = part<QLineEdit>(sheet, "room.webhooks.nameField");
    auto *create = part<QPushButton>(sheet, "room.webhooks.create");
    EXPECT_FALSE(create->isEnabled());
    // Spaces alone count as no name, and Return must not get round the disabled button. A request
    // sent late would still show up in the count of one further down.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(cloud->countReceived("POST", hooksPath()), 0);
    name->clear();
    // 81 characters is one over the limit, so Create is disabled; Backspace leaves 80, which is
    // accepted.
    QTest::keyClicks(name, QString(81, 'w'));
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_TRUE(create->isEnabled());
    name->clear();
    QTest::keyClicks(name, "Website  feedback");

    // Return twice while the first create runs makes one webhook, whose URL is the one shown.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Return);
    auto *reveal = part<QWidget>(sheet, "room.webhooks.reveal");
    // Both conditions matter: the panel must be showing, and the create must have ended before the
    // count is taken and revealed() is dereferenced.
    ASSERT_TRUE(waitUntil([&] { return reveal->isVisible() && !sheet->model().busy(); }));
    EXPECT_EQ(cloud->countReceived("POST", hooksPath()), 1);
    // A successful create empties the field, so the next webhook starts from a blank name.
    EXPECT_TRUE(name->text().isEmpty());
    const QString url = sheet->model().revealed()->url;
    EXPECT_EQ(part<TWText>(sheet, "room.webhooks.url")->text(), url);
    // The naming form gives way to the URL while it is shown, and comes back when the sheet is
    // opened again.
    EXPECT_FALSE(part<QWidget>(sheet, "room.webhooks.nameField")->isVisible());
    picture("d-webhooks-reveal", sheet);

    auto *copyURL = part<QPushButton>(sheet, "room.webhooks.copyURL");
    auto *copyExample = part<QPushButton>(sheet, "room.webhooks.copyExample");
    QTest::mouseClick(copyURL, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), url);
    EXPECT_EQ(copyURL->text(), "Copied");
    QTest::mouseClick(copyExample, Qt::LeftButton);
    // One button at a time says "Copied": copying the example puts the first button back to its
    // own caption, so the caption tells what the clipboard holds now.
    EXPECT_EQ(copyURL->text(), "Copy URL");
    EXPECT_EQ(copyExample->text(), "Copied");
    const QString example = QApplication::clipboard()->text();
    // Compared with the function that builds the command; its exact wording is pinned by the last
    // test of IntegrationStatusLines.
    EXPECT_EQ(example, incomingWebhookExampleRequest(url));
    // With a final newline, pasting the command into a terminal would run it at once, before the
    // person has edited its text.
    EXPECT_FALSE(example.endsWith('\n'));
    // The body the person would send, taken from the copied command.
    const QRegularExpressionMatch body
        = QRegularExpression(QStringLiteral("-d '(.*)'$")).match(example);
    // The pattern is tied to the end of the text, so it takes the JSON between the quotes of the
    // last line, starting with {"text": and ending with the closing brace.
    ASSERT_TRUE(body.hasMatch());
    // The example's own body is accepted as it stands, here without the Idempotency-Key header
    // that the copied command also sends.
    EXPECT_EQ(post(url, body.captured(1).toUtf8()), 201);

    QTest::mouseClick(part<QPushButton>(sheet, "room.webhooks.revealDone"), Qt::LeftButton);
    EXPECT_FALSE(reveal->isVisible());
    // Done drops the URL from the model too, not just from view, so nothing is left in the sheet
    // to show it again.
    EXPECT_FALSE(sheet->model().revealed());
    const QString id = sheet->model().credentials().at(0).id;
    // The row's buttons carry the credential's id in their names and may come a little after Done,
    // so the button is awaited before it is clicked.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->findChild<QPushButton *>("room.webhooks.rotate." + id) != nullptr; }));
    picture("d-webhooks-list", sheet);

    // "New URL…" asks first; the new URL refuses the old one.
    QTest::mouseClick(sheet->findChild<QPushButton *>("room.webhooks.rotate." + id),
                      Qt::LeftButton);
    QPushButton *confirm = nullptr;
    // The button is looked up afresh on each pass because the confirmation strip does not exist
    // until the sheet has taken in the click.
    ASSERT_TRUE(waitUntil([&] {
        confirm = sheet->findChild<QPushButton *>("room.webhooks.confirmRun");
        return confirm && confirm->isVisible();
    }));
    EXPECT_EQ(confirm->text(), "Give it a new URL");
    picture("d-webhooks-confirm", sheet);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Done hid this panel earlier, so its being visible again means the reply with the new URL has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return reveal->isVisible() && !sheet->model().busy(); }));
    const QString fresh = sheet->model().revealed()->url;
    EXPECT_NE(fresh, url);
    // The very body that gave 201 before now gives 410, so the refusal comes from the replaced
    // address and not from the content.
    EXPECT_EQ(post(url, body.captured(1).toUtf8()), 410);
    // The caption still said "Copied" for the old URL's example; a new URL has to reset it, as the
    // clipboard no longer holds the command on show.
    EXPECT_EQ(copyExample->text(), "Copy example request");

    // Close drops the URL; it was never written to a file or a log.
    QPointer<RoomCredentialsSheet> closing = sheet;
    QTest::mouseClick(part<QPushButton>(sheet, "room.webhooks.close"), Qt::LeftButton);
    // Closing may delete the sheet, so from here on it is reached through the QPointer, which
    // turns null by itself. The plain `sheet` pointer could dangle.
    ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
    if (closing)
        EXPECT_FALSE(closing->model().revealed());
    // The clipboard still holds the example command, and with it the first URL.
    QApplication::clipboard()->clear();
    for (const QString &secret : {url, fresh})
        EXPECT_FALSE(anyFileHolds(secret.section('/', -1))) << secret.toStdString();

    // Opened again it shows the list, never the old URL.
    auto *again = openSheet(&RoomsNav::webhooksRequested, "room.webhooks");
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return again->model().loaded(); }));
    EXPECT_FALSE(part<QWidget>(again, "room.webhooks.reveal")->isVisible());
    EXPECT_TRUE(part<QWidget>(again, "room.webhooks.nameField")->isVisible());
}

// The open sheet's counts follow the board: a card its webhook files while it is open is counted
// there at once, at the window's default size, without closing and opening it again.
TEST_F(RoomIntegrationsProgramTest, TheOpenSheetCountsTheCardItsWebhookJustFiled)
{
    window()->resize(1080, 720);
    auto *sheet = openSheet(&RoomsNav::webhooksRequested, "room.webhooks");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    QTest::keyClicks(part<QLineEdit>(sheet, "room.webhooks.nameField"), "Website feedback");
    QTest::mouseClick(part<QPushButton>(sheet, "room.webhooks.create"), Qt::LeftButton);
    // The create is awaited to its end because revealed() is dereferenced on the next line.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().revealed() && !sheet->model().busy(); }));
    const QString url = sheet->model().revealed()->url;
    QTest::mouseClick(part<QPushButton>(sheet, "room.webhooks.revealDone"), Qt::LeftButton);
    // The status line of the webhook's row.
    const auto status = [&] {
        // Rows and labels are looked up anew on each call, since the list may be rebuilt when a
        // count changes and old pointers would then dangle. While no line matches, the result is
        // an empty text.
        for (const QWidget *row : sheet->findChildren<QWidget *>()) {
            if (!row->objectName().startsWith("room.webhooks.row."))
                continue;
            for (const TWText *line : row->findChildren<TWText *>()) {
                // Takes a line that opens with a number and "card" or "cards", such as "0 cards",
                // so the webhook's name in the same row is not mistaken for it.
                if (line->text().contains(QRegularExpression("^\\d+ cards?\\b")))
                    return line->text();
            }
        }
        return QString();
    };
    // The count is seen at zero first, so the "1 card" awaited later can come only from the
    // request sent in between.
    ASSERT_TRUE(waitUntil([&] { return status() == "0 cards"; })) << status().toStdString();

    // A title without a text is enough for the webhook to accept the request.
    EXPECT_EQ(post(url, R"({"title": "Broken link on the pricing page"})"), 201);
    // Just the start is compared because the time of the last card may follow in the same line.
    // The longer bound leaves time for the change to travel from the cloud to the open sheet.
    ASSERT_TRUE(waitUntil([&] { return status().startsWith("1 card"); }, TestSupport::programBound))
        << status().toStdString();
    picture("h135c-webhooks-sheet-counts-the-card", sheet);
}

// Two refusals that must look different: a member sees the form with the reason above an empty
// list, while a 404 replaces both with a text saying the feature isn't available.
TEST_F(RoomIntegrationsProgramTest, BelowAdminTheListIsEmptyUnderTheAdminTextAndA404IsUnavailable)
{
    // The roles are changed in the cloud after the program has started, and for all members, so
    // the signed-in person's own role is lowered whichever entry it is.
    for (auto it = state().workspace(ws)->roles.begin(); it != state().workspace(ws)->roles.end();
         ++it)
        it.value() = "member";
    auto *sheet = openSheet(&RoomsNav::webhooksRequested, "room.webhooks");
    ASSERT_TRUE(sheet);
    // loaded() says that the load has ended, not that it succeeded: here it turns true although
    // the list was refused.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    auto *error = part<TWText>(sheet, "room.webhooks.error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Only a workspace admin or owner can manage incoming webhooks.");
    EXPECT_TRUE(part<QWidget>(sheet, "room.webhooks.nameField")->isVisible());
    EXPECT_TRUE(waitUntil([&] {
        // The label is found by its text, and its visibility is checked as well, because a hidden
        // label can hold the same words.
        bool emptyShown = false;
        for (TWText *label : sheet->findChildren<TWText *>())
            emptyShown |= label->text() == "No incoming webhooks yet." && label->isVisible();
        return emptyShown;
    }));
    picture("d-webhooks-admin", sheet);
    QTest::mouseClick(part<QPushButton>(sheet, "room.webhooks.close"), Qt::LeftButton);
    // Waits until the sheet is gone, not merely hidden. Its successor has the same object name,
    // and findSheet could otherwise hand back the old one.
    ASSERT_TRUE(waitUntil([&] { return !findSheet("room.webhooks"); }));

    // The fault is tied to GET on this path, so the list request alone meets the 404.
    cloud->faults().add(Fault::status(404, "not_found", "No.").on("GET", hooksPath()));
    auto *unavailable = openSheet(&RoomsNav::webhooksRequested, "room.webhooks");
    ASSERT_TRUE(unavailable);
    ASSERT_TRUE(waitUntil([&] { return unavailable->model().loaded(); }));
    // The role is still "member" here, yet the admin text must stay away, since a 404 says nothing
    // about the person's rights.
    EXPECT_FALSE(part<TWText>(unavailable, "room.webhooks.error")->isVisible());
    EXPECT_FALSE(part<QWidget>(unavailable, "room.webhooks.nameField")->isVisible());
    bool textShown = false;
    for (TWText *label : unavailable->findChildren<TWText *>())
        textShown |= label->text() == "Incoming webhooks aren't available in this workspace yet."
            && label->isVisible();
    EXPECT_TRUE(textShown);
}

TEST_F(RoomIntegrationsProgramTest, TheRoomMenuOpensRemoteAgentsAndTheHandoffIsCopiedOnce)
{
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    // The menu is built but not popped up, so no menu loop holds up the test; triggering the
    // action runs what a click on it would. The test owns the menu and deletes it at the end.
    std::unique_ptr<QMenu> menu(sidebar->roomMenu(nav().rooms().at(0), window()));
    QAction *remote = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == "Remote agents…")
            remote = action;
    ASSERT_TRUE(remote);
    remote->trigger();
    RoomCredentialsSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = findSheet("room.remoteAgents");
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->width(), 520);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    auto *name = part<QLineEdit>(sheet, "room.remoteAgents.nameField");
    // 61 characters are too many for an agent's name, although a webhook's name may have 80.
    QTest::keyClicks(name, QString(61, 'r'));
    EXPECT_FALSE(part<QPushButton>(sheet, "room.remoteAgents.create")->isEnabled());
    name->clear();
    QTest::keyClicks(name, "Research GPT");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Return);
    auto *reveal = part<QWidget>(sheet, "room.remoteAgents.reveal");
    ASSERT_TRUE(waitUntil([&] { return reveal->isVisible() && !sheet->model().busy(); }));
    EXPECT_EQ(cloud->countReceived("POST", agentsPath()), 1);
    // Taken as a copy, because Done clears the model's value while the URL is still needed for the
    // file search at the end.
    const RoomCredentialsModel::Revealed shown = *sheet->model().revealed();
    const QString handoff = remoteAgentHandoffText(shown.guide, shown.url);
    EXPECT_EQ(part<TWText>(sheet, "room.remoteAgents.handoff")->text(), handoff);
    // As plain text, the hand-off is shown character for character and nothing in it is read as
    // markup, so what is on screen matches what is copied.
    EXPECT_EQ(part<TWText>(sheet, "room.remoteAgents.handoff")->textFormat(), Qt::PlainText);
    picture("d-remote-agents-reveal", sheet);

    auto *copy = part<QPushButton>(sheet, "room.remoteAgents.copyHandoff");
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), handoff);
    EXPECT_EQ(copy->text(), "Copied");
    QTest::mouseClick(part<QPushButton>(sheet, "room.remoteAgents.revealDone"), Qt::LeftButton);
    EXPECT_FALSE(reveal->isVisible());
    // Done resets the caption, so the next hand-off does not start out as "Copied".
    EXPECT_EQ(copy->text(), "Copy");
    const QString id = sheet->model().credentials().at(0).id;
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->findChild<QWidget *>("room.remoteAgents.row." + id) != nullptr; }));
    picture("d-remote-agents-list", sheet);

    QPointer<RoomCredentialsSheet> closing = sheet;
    // Escape must close the sheet and forget the URL just as the Close button does in the webhook
    // test.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
    QApplication::clipboard()->clear();
    EXPECT_FALSE(anyFileHolds(shown.url.section('/', -1)));
}

// The hand-off text the person copies for the AI app, as the app reads it: the guide it names
// first answers with how the private URL works, and the private URL answers as the guide says;
// the same for the text of a new URL, whose reply names no guide, and the old URL then answers as
// the guide says a replaced one does.
TEST_F(RoomIntegrationsProgramTest, EveryAddressTheHandoffTextGivesAnswersAsItSays)
{
    auto *sheet = openSheet(&RoomsNav::remoteAgentsRequested, "room.remoteAgents");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    QTest::keyClicks(part<QLineEdit>(sheet, "room.remoteAgents.nameField"), "Research GPT");
    QTest::keyClick(part<QLineEdit>(sheet, "room.remoteAgents.nameField"), Qt::Key_Return);
    auto *reveal = part<QWidget>(sheet, "room.remoteAgents.reveal");
    // Collects the private URL of each pass: the one from the create first, then its replacement.
    QStringList endpoints;
    // The first pass ends by asking for a new URL, whose reveal the second pass then reads. The
    // trace names the pass in any failure message.
    for (const char *reply : {"created", "given a new URL"}) {
        SCOPED_TRACE(reply);
        ASSERT_TRUE(waitUntil([&] { return reveal->isVisible() && !sheet->model().busy(); }));
        QTest::mouseClick(part<QPushButton>(sheet, "room.remoteAgents.copyHandoff"),
                          Qt::LeftButton);
        const QString text = QApplication::clipboard()->text();
        EXPECT_TRUE(text.startsWith("You are a remote agent in a Dizuri room."))
            << text.toStdString();
        QStringList addresses;
        QRegularExpressionMatchIterator found
            = QRegularExpression(QStringLiteral("https?://[^\\s]+")).globalMatch(text);
        while (found.hasNext())
            addresses << found.next().captured().remove(QRegularExpression("[.,;]$"));
        // The order and the number both matter below: the guide is the first address and the
        // private URL the second.
        ASSERT_EQ(addresses.size(), 2) << text.toStdString();

        const Answer guide = send("GET", addresses.at(0));
        EXPECT_EQ(guide.status, 200) << addresses.at(0).toStdString();
        EXPECT_TRUE(guide.contentType.startsWith("text/plain"));
        EXPECT_TRUE(guide.body.contains("Check in by sending POST to your private URL"))
            << guide.body.toStdString();
        const Answer checkIn = send("POST", addresses.at(1));
        EXPECT_EQ(checkIn.status, 200);
        // The answer names the room, which shows that the private URL leads to this room and not
        // just to something that answers 200.
        EXPECT_EQ(QJsonDocument::fromJson(checkIn.body)["data"]["room_id"].toString(), roomId());
        endpoints << addresses.at(1);

        QTest::mouseClick(part<QPushButton>(sheet, "room.remoteAgents.revealDone"), Qt::LeftButton);
        const QString id = sheet->model().credentials().at(0).id;
        QPushButton *rotate = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            rotate = sheet->findChild<QPushButton *>("room.remoteAgents.rotate." + id);
            return rotate && rotate->isVisible();
        }));
        // On the second pass both URLs are in hand, so the loop ends before a third is asked for.
        if (endpoints.size() == 2)
            break;
        QTest::mouseClick(rotate, Qt::LeftButton);
        QPushButton *confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            confirm = sheet->findChild<QPushButton *>("room.remoteAgents.confirmRun");
            return confirm && confirm->isVisible();
        }));
        QTest::mouseClick(confirm, Qt::LeftButton);
    }
    ASSERT_EQ(endpoints.size(), 2);
    // The first URL answered 200 in its own pass; after the replacement it gives 410 with a code
    // that an app can recognise.
    const Answer replaced = send("POST", endpoints.at(0));
    EXPECT_EQ(replaced.status, 410);
    EXPECT_TRUE(replaced.body.contains("remote_agent_revoked"));
    QApplication::clipboard()->clear();
}

// The agents are created through the model to get to three rows quickly; the confirmations
// themselves are clicked.
TEST_F(RoomIntegrationsProgramTest, OneConfirmationStripMovesBetweenRowsAndARevokedRowHasNoButtons)
{
    auto *sheet = openSheet(&RoomsNav::remoteAgentsRequested, "room.remoteAgents");
    ASSERT_TRUE(sheet);
    for (const QString &name :
         {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        // Compared with an optional holding true, so an empty result fails just as false does.
        ASSERT_EQ(TestSupport::runTask(sheet->model().create(name)), std::optional<bool>(true));
        // Drops the URL that each create reveals, as Done would, so that the sheet is back at its
        // list before the rows are clicked.
        sheet->model().setRevealed(std::nullopt);
    }
    // A copy, so the ids stay usable while the model's own list changes during the revoke.
    const QList<RoomCredentialDTO> agents = sheet->model().credentials();
    ASSERT_EQ(agents.size(), 3);
    // Waits for the button of one row by kind and id, since a row's buttons may be rebuilt between
    // two clicks.
    const auto button = [&](const QString &kind, const QString &id) {
        QPushButton *found = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            found = sheet->findChild<QPushButton *>("room.remoteAgents." + kind + "." + id);
            return found && found->isVisible();
        })) << (kind + "." + id).toStdString();
        return found;
    };
    ASSERT_TRUE(waitUntil([&] {
        // Widgets given to deleteLater() remain children of the sheet until their delete event is
        // handled. Sending those events here keeps replaced ones out of the count.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Dividers stand between rows, so three rows have two.
        return sheet->findChildren<TWDivider *>().size() == 2;
    }));
    // The first question is left unanswered on purpose: asking about the second row must take its
    // place, not add a second strip.
    QTest::mouseClick(button("revoke", agents[0].id), Qt::LeftButton);
    QTest::mouseClick(button("rotate", agents[1].id), Qt::LeftButton);
    ASSERT_TRUE(sheet->model().confirming());
    EXPECT_EQ(sheet->model().confirming()->id, agents[1].id);
    QApplication::processEvents();
    // The old strip may still be waiting for deletion, and would be counted as a second one
    // without this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet->findChildren<QWidget *>("room.remoteAgents.confirm").size(), 1);
    QTest::mouseClick(sheet->findChild<QPushButton *>("room.remoteAgents.confirmCancel"),
                      Qt::LeftButton);
    EXPECT_FALSE(sheet->model().confirming());

    QTest::mouseClick(button("revoke", agents[2].id), Qt::LeftButton);
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The strip is searched for inside the third agent's row, which proves where it sits as
        // well as that it exists.
        auto *row = sheet->findChild<QWidget *>("room.remoteAgents.row." + agents[2].id);
        confirm = row ? row->findChild<QPushButton *>("room.remoteAgents.confirmRun") : nullptr;
        return confirm && confirm->isVisible();
    }));
    EXPECT_EQ(confirm->text(), "Revoke");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Revoking keeps the agent in the list and changes its state, so it is still found at index 2.
    ASSERT_TRUE(waitUntil([&] {
        return !sheet->model().busy() && sheet->model().credentials().at(2).state == "revoked";
    }));
    ASSERT_TRUE(waitUntil([&] {
        // Without this, the row and buttons from before the revoke could still be found by name
        // and hide the result.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *row = sheet->findChild<QWidget *>("room.remoteAgents.row." + agents[2].id);
        return row && row->isVisible() && row->findChild<TWStatusPill *>()
            && !row->findChild<QPushButton *>();
    }));
}

// Both status lines are plain functions of a credential and a given time, so a fixed `now` makes
// each age exact. The same object is changed step by step, and fields set earlier stay set.
TEST(IntegrationStatusLines, WebhookAndRemoteAgentRows)
{
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    RoomCredentialDTO hook;
    hook.state = "active";
    // Zero is written out and takes the plural; the time and the refusals are left out while there
    // are none.
    EXPECT_EQ(incomingWebhookStatusLine(hook, now), "0 cards");
    hook.accepted_count = 1;
    EXPECT_EQ(incomingWebhookStatusLine(hook, now), "1 card");
    hook.accepted_count = 3;
    // Five minutes before `now`, hence "last 5m ago" in the line expected below.
    hook.last_active_at = "2026-03-10T11:55:00Z";
    hook.rejected_count = 2;
    EXPECT_EQ(incomingWebhookStatusLine(hook, now),
              QString::fromUtf8("3 cards \xC2\xB7 last 5m ago \xC2\xB7 2 refused"));
    // Once stopped, the line gives the reason and the age, here two days, and leaves out the
    // counts, although 3 accepted and 2 refused are still set.
    hook.state = "revoked";
    hook.revoked_reason = "room_deleted";
    hook.revoked_at = "2026-03-08T12:00:00Z";
    EXPECT_EQ(incomingWebhookStatusLine(hook, now), "Stopped (room deleted) 2d ago");
    // Without a reason the line falls back to the plain word "revoked".
    hook.revoked_reason.reset();
    EXPECT_EQ(incomingWebhookStatusLine(hook, now), "Stopped (revoked) 2d ago");

    RoomCredentialDTO agent;
    agent.state = "active";
    EXPECT_EQ(remoteAgentStatusLine(agent, now), "Hasn't checked in yet");
    // Actions are counted even when no check-in time is known, so the two parts don't depend on
    // each other.
    agent.accepted_count = 2;
    EXPECT_EQ(remoteAgentStatusLine(agent, now),
              QString::fromUtf8("Hasn't checked in yet \xC2\xB7 2 actions"));
    agent.accepted_count = 1;
    agent.rejected_count = 1;
    // Thirty seconds before `now`, which is too short for a number and reads as "just now".
    agent.last_active_at = "2026-03-10T11:59:30Z";
    EXPECT_EQ(remoteAgentStatusLine(agent, now),
              QString::fromUtf8("Checked in just now \xC2\xB7 1 action \xC2\xB7 1 refused"));
    // A time that can't be read shows a dash in place of the age. Zero actions are left out here,
    // whereas a webhook writes "0 cards".
    agent.last_active_at = "yesterday";
    agent.accepted_count = 0;
    agent.rejected_count = 0;
    EXPECT_EQ(remoteAgentStatusLine(agent, now), QString::fromUtf8("Checked in \xE2\x80\x94"));
    // No time of revoking was set for this agent, so a dash stands where the age would be, and the
    // four actions are not mentioned.
    agent.state = "revoked";
    agent.revoked_reason = "seat_retired";
    agent.accepted_count = 4;
    EXPECT_EQ(remoteAgentStatusLine(agent, now),
              QString::fromUtf8("Stopped (removed from the roster) \xE2\x80\x94"));
    // A reason the line does not know reads the same as none at all: "revoked".
    agent.revoked_reason = "other";
    EXPECT_EQ(remoteAgentStatusLine(agent, now),
              QString::fromUtf8("Stopped (revoked) \xE2\x80\x94"));
}

// Pins the command to the letter. The single-quoted body must stay at the very end of the last
// line, because the webhook test cuts it out from there.
TEST(IntegrationStatusLines, TheExampleRequestIsFourContinuedLines)
{
    EXPECT_EQ(incomingWebhookExampleRequest("https://h.example/x"),
              "curl -X POST 'https://h.example/x' \\\n"
              "  -H 'Content-Type: application/json' \\\n"
              "  -H 'Idempotency-Key: replace-with-a-unique-id' \\\n"
              "  -d '{\"text\": \"Describe the work here\", \"title\": \"Optional short title\"}'");
}

} // namespace

} // namespace room_integrations_program_test
