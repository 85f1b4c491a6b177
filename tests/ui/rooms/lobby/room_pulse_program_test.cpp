// A room's pulse chip in the running program's dashboard against the stand-in: it stands in a
// strip of its own below the room's messages, so it never lies over a message or its links,
// at the end of the conversation or scrolled back, at the window's default size and at the
// size of a larger screen. With TALLOWIN_SCREENSHOT_DIR set, saves the window scrolled back
// with the chip, in both schemes.
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_pulse.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/room_pulse_chip.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "board_objects.h"
#include "event_log.h"
#include "screenshots.h"

#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace room_pulse_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// Where each link of `body` is drawn, in `window`'s coordinates.
QList<QRect> linkRects(const MessageBodyView *body, const QWidget *window)
{
    // A link whose formatting changes partway is stored as several fragments, so one link can
    // yield more than one rectangle here. Blocks are walked in document order, and fragments that
    // carry no anchor are skipped.
    QList<QRect> rects;
    for (QTextBlock block = body->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            // One cursor stands before the link's first character and the other after its last,
            // and the union of their caret rectangles spans the link. With position 40 and length
            // 9, for example, the carets sit at 40 and 49. `cursorRect` answers in the viewport's
            // coordinates, which is why the result is mapped from `viewport()` and not from the
            // body itself.
            QTextCursor start(body->document());
            start.setPosition(fragment.position());
            QTextCursor end(body->document());
            end.setPosition(fragment.position() + fragment.length());
            const QRect span = body->cursorRect(start).united(body->cursorRect(end));
            rects.append(QRect(body->viewport()->mapTo(window, span.topLeft()), span.size()));
        }
    }
    return rects;
}

using RoomPulseInTheProgram = TestSupport::ProgramTest;

} // namespace

TEST_F(RoomPulseInTheProgram, TheChipLiesOverNoMessagesLinks)
{
    // A fatal assertion inside a helper leaves only that helper. The wrapper stops the test as
    // well, so `cloud` is not used after a failed start.
    ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Launch the beta")
                             .value("id")
                             .toString();
    LocalCloud::EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    said.subjectObjectId = room;
    said.source = said.actorId = QStringLiteral("claude");
    // Fourteen messages with two links each give 28 links, spread over the conversation so that
    // some are in view wherever it is scrolled. `%1` occurs in the text and in both addresses, and
    // a single `arg` call fills every occurrence.
    for (int i = 1; i <= 14; ++i) {
        said.payload = QJsonObject {
            {"text",
             QStringLiteral("Step %1 is done: see [the notes](https://example.com/notes/%1) "
                            "and [the diff](https://example.com/diff/%1).")
                 .arg(i)}};
        cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, said);
    }
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                          .lookAroundDismissed = true,
                                          .size = DashboardWindow::defaultSize}));
    AppContext &context = app->context();
    DashboardWindow *window = app->dashboardIfOpen();
    app->router().select(AppDestination::Work);
    context.rooms().nav.setSelection(RoomSelection::room(room));
    DiscussionView *chat = nullptr;
    // The stack can hold other discussion views, so the wait takes one that is visible and has a
    // chip. It also holds out for 14 message bodies, because measuring earlier would miss links
    // that are not built yet. On a timeout the message gives the number of bodies found, or -1
    // when no view matched.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (DiscussionView *each : window->detailStack()->findChildren<DiscussionView *>()) {
                if (each->isVisible() && each->pulseChip())
                    chat = each;
            }
            return chat && chat->findChildren<MessageBodyView *>().size() >= 14;
        },
        TestSupport::programBound))
        << (chat ? chat->findChildren<MessageBodyView *>().size() : -1);
    DiscussionFeedView *feed = chat->feedPane()->feed();
    const auto pickup = [&] {
        context.rooms().pulses.setState(
            {RoomPulse::Phase::Verdict, "Waiting on pickup", "2 cards still waiting"}, room);
    };
    // Two window sizes times two scroll positions make four passes, and each one sets the pulse
    // anew.
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1440, 900)}) {
        window->resize(size);
        for (const bool atEnd : {true, false}) {
            pickup();
            // The condition never holds, so this simply lets 300 ms pass. The new size has to
            // reach the feed's layout before `maximum()` is read below, or the scroll position
            // would be worked out from the old height.
            waitUntil([] { return false; }, 300ms);
            QScrollBar *bar = feed->verticalScrollBar();
            bar->setValue(atEnd ? bar->maximum() : bar->maximum() / 2);
            // The conversation moving hides the pulse; it comes back with the next verdict.
            pickup();
            // The chip must be shown and at rest before it is measured, since a rectangle taken
            // while it eases would not be its final place.
            ASSERT_TRUE(waitUntil(
                [&] { return chat->pulseChip()->isVisible() && !chat->pulseChip()->isEasing(); }));
            // Chip, viewport and links are all brought into the window's coordinates, as their own
            // coordinate systems differ and `intersects` would otherwise compare unrelated
            // numbers.
            const QRect chip(chat->pulseChip()->mapTo(window, QPoint(0, 0)),
                             chat->pulseChip()->size());
            const QRect viewport(feed->viewport()->mapTo(window, QPoint(0, 0)),
                                 feed->viewport()->size());
            int seen = 0;
            for (const MessageBodyView *body : chat->findChildren<MessageBodyView *>()) {
                for (const QRect &link : linkRects(body, window)) {
                    // Bodies scrolled out of the feed still report rectangles. Those lie outside
                    // the viewport, are not on screen, and so are neither counted nor checked.
                    if (!viewport.intersects(link))
                        continue;
                    ++seen;
                    // A link cut by the viewport's edge is trimmed to the part that shows. Without
                    // that, its hidden part could reach into the chip's strip below the feed and
                    // fail the check although nothing is covered.
                    EXPECT_FALSE(chip.intersects(link.intersected(viewport)))
                        << (atEnd ? "at the end" : "scrolled back") << " at " << size.width() << "x"
                        << size.height();
                }
            }
            // Without this, a pass that found no link in view would succeed without having checked
            // anything.
            EXPECT_GT(seen, 0);
        }
    }
    // The loops end with the 1440 by 900 window scrolled to the middle, and that is the state the
    // picture shows.
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "c-room-pulse-scrolled-back", window,
                                         [](const QWidget *) { return false; });
}

} // namespace room_pulse_program_test
