// The words a conversation shows, as a person meets them in the running program against the
// stand-in: the Lobby's caution under a draft that mentions an agent names the Lobby, and a
// room's timeline tells who made the room in the person's words, not the server's.
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_view.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "local_cloud_server.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "stand_in_client.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace conversation_words_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// `SetUp` starts only the server; each test starts the program itself through `startApp`. That
// leaves a test room to put data on the server first, so that the program finds it when it loads.
class ConversationWords : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside `startCloud` returns from that function alone; the wrapper makes
        // it end `SetUp` too. The one agent is named "Coder" because the Lobby test types that
        // name as a mention.
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {QJsonObject {{"id", "agt_coder"},
                                                {"agent_id", "coder"},
                                                {"display_name", "Coder"},
                                                {"kind", "claude"},
                                                {"created_at", "2026-12-01T09:00:00.000Z"}}},
                        .clock = &serverClock}));
    }

    void startApp()
    {
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1440, 900)});
    }

    // The texts on show in the window.
    QStringList shownTexts() const
    {
        // Searches the whole widget tree but keeps only visible labels, since pages that are not
        // on show stay in the tree with their texts. Each label is one entry, which lets a test
        // ask for a complete text.
        QStringList texts;
        for (const TWText *text : window()->findChildren<TWText *>())
            if (text->isVisible())
                texts << text->text();
        return texts;
    }

    void picture(const QString &name)
    {
        // Lets late layout and animation settle, so both pictures show the finished state.
        TestSupport::processEventsFor(300ms);
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(),
                                             [](const QWidget *) { return false; });
    }

    // Starts ten minutes behind the real time: at 12:00 the server's clock reads 11:50.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addSecs(-600)};
};

TEST_F(ConversationWords, TheLobbysCautionNamesTheLobby)
{
    startApp();
    auto *lobbyRow = window()->findChild<QAbstractButton *>("nav.lobby");
    ASSERT_TRUE(lobbyRow);
    // The row can exist before the sidebar shows it, and a click on a hidden widget would not
    // count as a person's click.
    ASSERT_TRUE(waitUntil([&] { return lobbyRow->isVisible(); }, TestSupport::programBound));
    QTest::mouseClick(lobbyRow, Qt::LeftButton);
    DiscussionView *lobby = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Hidden discussion views may be in the tree as well, so the visible one is picked,
            // and the search is repeated until the click has taken effect.
            for (DiscussionView *view : window()->findChildren<DiscussionView *>())
                if (view->isVisible())
                    lobby = view;
            return lobby != nullptr;
        },
        TestSupport::programBound));
    // The roster has come in, so "@Coder" is a mention.
    ASSERT_TRUE(waitUntil([&] { return !lobby->feedPane()->model().agents().isEmpty(); },
                          TestSupport::programBound));
    // Sent key by key, so the composer handles it as typing and can recognise the mention on the
    // way.
    QTest::keyClicks(lobby->composer()->input(), "@Coder have a look");
    const QString caution = QStringLiteral("@mentions will reply in the Lobby, not a thread");
    // `contains` on the list wants a label that equals the whole sentence; a label with other
    // words around it would not do.
    EXPECT_TRUE(
        waitUntil([&] { return shownTexts().contains(caution); }, TestSupport::programBound))
        << shownTexts().join(" | ").toStdString();
    // Here the texts are joined first, so the word is found anywhere inside a label. The check
    // comes after the wait, when the caution is already on show.
    EXPECT_FALSE(shownTexts().join(' ').contains("General"));
    picture("lobby-mention-caution");
}

TEST_F(ConversationWords, ARoomsTimelineSaysWhoMadeItInThePersonsWords)
{
    // The person makes the room, as the room screens make one.
    {
        // The block ends the client and its network objects before the program starts. The room is
        // made with the development token, and the timeline is expected to call that person "You".
        QNetworkAccessManager network;
        StaticTokenProvider tokens {LocalCloudServer::developmentToken};
        URLSessionAPIClient api(cloud->baseUrl(), network, tokens, serverClock);
        const auto made = TestSupport::runTask(api.send(APIRequest::withJson(
            HTTPMethod::Post, TallowinKit::workspacePath(ws) + "/work-packages",
            QJsonObject {{"objective", "Ship the checkout"}, {"name", "Checkout redesign"}})));
        // Checks first that there is an answer and then that the answer is a success.
        ASSERT_TRUE(made && *made);
    }
    startApp();
    RoomsNav &nav = app->context().rooms().nav;
    app->router().select(AppDestination::Work);
    // The rooms arrive from the server after the start, and `first()` below needs a list that is
    // not empty.
    ASSERT_TRUE(waitUntil([&] { return !nav.rooms().isEmpty(); }, TestSupport::programBound));
    nav.setSelection(RoomSelection::room(nav.rooms().first().id));
    EXPECT_TRUE(
        waitUntil([&] { return shownTexts().contains(QStringLiteral("You · room created")); },
                  TestSupport::programBound))
        << shownTexts().join(" | ").toStdString();
    // Read only after the wait for the expected line. The two checks that follow look for absent
    // words and would pass on a timeline that has not loaded yet.
    const QString all = shownTexts().join(" | ");
    EXPECT_FALSE(all.contains("work package")) << all.toStdString();
    EXPECT_FALSE(all.contains("Manual")) << all.toStdString();
    picture("room-timeline-made-by-you");
}

} // namespace

} // namespace conversation_words_program_test
