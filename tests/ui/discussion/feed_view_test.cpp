// The conversation feed in a real scroll area: following the tail, the jump button, row
// actions, links, the Markdown depth claim and the toolbar's filters.
#include "conversation_events.h"
#include "feed_test_support.h"
#include "task_runner.h"

#include "discussion/feed_filter.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/feed_toolbar.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_view_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;
using TallowinKit::Milliseconds;

namespace {

// Ids run from m1 to m`count`, so a longer list repeats the shorter one and adds rows at its end.
// Going from 3 to 4 adds m4 and takes `isLatest` from m3; nothing else differs. The single day
// label sits on m1.
QList<FeedItem> fixtureItems(int count)
{
    QList<FeedItem> items;
    for (int i = 1; i <= count; ++i) {
        FeedItem item;
        if (i == 1)
            item.dayLabel = QStringLiteral("Today");
        item.row.message = message(QString("m%1").arg(i), i, DiscussionRole::Agent, "Codex",
                                   QString("Line %1 of the build log, with enough words to wrap "
                                           "over a narrow feed.")
                                       .arg(i));
        // The projection's newest scroll target.
        item.row.isLatest = i == count;
        items.append(item);
    }
    return items;
}

// Runs the event loop several times because handling one event, such as a layout, can post
// another. It does not move the manual clock, so delays measured on that clock are still pending
// afterwards.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool atTheEnd(DiscussionFeedView &feed)
{
    // Also true when there is nothing to scroll, as value and maximum are then equal. A test that
    // relies on real scrolling has to check the maximum first.
    QScrollBar *bar = feed.verticalScrollBar();
    return bar->value() == bar->maximum();
}

// A feed on screen, taller in rows than its viewport, just shown (still settling).
struct ShownFeed
{
    FeedWorld world;
    DiscussionFeedView feed {world.rows, world.typing, world.clock};

    // `glides`: scrolls animate whatever the application's motion setting.
    explicit ShownFeed(bool glides = false)
    {
        // Set on the feed before it is shown and filled, so it already holds for the opening.
        if (glides)
            feed.setProperty("reduceMotion", false);
        feed.resize(420, 300);
        feed.show();
        // Twelve wrapped rows are taller than the 300 pixel feed. The clock has not moved since
        // the feed was shown, so the whole settling delay still lies ahead of the test.
        feed.setItems(fixtureItems(12));
        settle();
    }
};

// Walks one feed through its cycle: following, detached by a scroll, then following again through
// the button. The steps build on each other, so the order matters.
TEST(DiscussionFeed, FollowsItsTailUntilTheReaderScrollsUp)
{
    ShownFeed shown;
    FeedWorld &world = shown.world;
    DiscussionFeedView &feed = shown.feed;
    // Without overflow the checks for being at the end would pass whatever the feed did.
    ASSERT_GT(feed.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(atTheEnd(feed));
    EXPECT_TRUE(feed.follow().follow.followTail);
    // Shown, it settles at its newest row first.
    world.clock.advance(Milliseconds(350));
    settle();
    EXPECT_TRUE(feed.chevronArmed());

    // New rows while following keep the bottom in view.
    feed.setItems(fixtureItems(16));
    settle();
    EXPECT_TRUE(atTheEnd(feed));
    EXPECT_TRUE(feed.follow().follow.atBottom);

    // Scrolling up detaches; the jump button waits 0.4 s.
    feed.verticalScrollBar()->setValue(0);
    settle();
    EXPECT_FALSE(feed.follow().follow.followTail);
    EXPECT_FALSE(feed.jumpButton()->isVisible());
    // 399 ms and then 1 ms pin the limit from both sides: still hidden just before 400 ms, shown
    // exactly at it.
    world.clock.advance(Milliseconds(399));
    settle();
    EXPECT_FALSE(feed.jumpButton()->isVisible());
    world.clock.advance(Milliseconds(1));
    settle();
    EXPECT_TRUE(feed.jumpButton()->isVisible());
    EXPECT_EQ(feed.jumpButton()->objectName(), "chat.jumpToLatest");

    // Detached, new rows leave the reader where they are.
    feed.setItems(fixtureItems(20));
    settle();
    // The new rows are added below, so an untouched offset of 0 means that the reader still sees
    // the same rows.
    EXPECT_EQ(feed.verticalScrollBar()->value(), 0);

    // The jump button brings the newest back and hides.
    feed.jumpButton()->click();
    // Following is back as soon as the click returns, before the scroll has to arrive. The end
    // itself is waited for, since a scroll may take real time.
    EXPECT_TRUE(feed.follow().follow.followTail);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return atTheEnd(feed); }))
        << feed.verticalScrollBar()->value() << " of " << feed.verticalScrollBar()->maximum();
    settle();
    EXPECT_TRUE(feed.follow().follow.followTail);
    EXPECT_FALSE(feed.jumpButton()->isVisible());
}

// Covers a feed whose loaded rows end before the newest one: the jump has to load first and scroll
// after, and must not load again once nothing newer remains.
TEST(DiscussionFeed, TheJumpButtonFetchesTheNewestPageFirstWhenTheWindowStopsShortOfIt)
{
    FeedWorld world;
    DiscussionFeedView feed(world.rows, world.typing, world.clock);
    feed.resize(420, 300);
    feed.show();
    feed.setItems(fixtureItems(20));
    settle();
    bool hasNewer = true;
    int loads = 0;
    // The first callback tells whether newer rows exist, the second loads them. This loader grows
    // the list from 20 rows to 30 and then turns `hasNewer` off, which is what keeps the second
    // jump from loading again.
    feed.setNewestPage([&] { return hasNewer; },
                       [&]() -> QCoro::Task<> {
                           ++loads;
                           feed.setItems(fixtureItems(30));
                           hasNewer = false;
                           co_return;
                       });
    // Leaves the tail first, so that the jump has both a distance to cover and a follow state to
    // restore.
    feed.verticalScrollBar()->setValue(0);
    settle();
    ASSERT_FALSE(feed.follow().follow.followTail);

    feed.jumpToLatest();
    // Both conditions are needed: the end of the old 20 rows would satisfy `atTheEnd` by itself
    // before m30 exists.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return loads == 1 && atTheEnd(feed); }));
    EXPECT_TRUE(feed.row("m30"));
    EXPECT_TRUE(feed.follow().follow.followTail);
    // With the newest loaded, the next jump only scrolls.
    feed.verticalScrollBar()->setValue(0);
    settle();
    feed.jumpToLatest();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return atTheEnd(feed); }));
    EXPECT_EQ(loads, 1);
}

// Two delays run one after the other here: 350 ms from showing until the button is armed, then 400
// ms until it appears.
TEST(DiscussionFeed, TheJumpButtonStaysHiddenWhileTheFeedSettles)
{
    ShownFeed shown;
    FeedWorld &world = shown.world;
    DiscussionFeedView &feed = shown.feed;
    world.clock.advance(Milliseconds(50));
    settle();
    EXPECT_TRUE(atTheEnd(feed)) << "the opening took the feed to its newest row";

    // The reader leaves the bottom before the feed has settled.
    feed.verticalScrollBar()->setValue(0);
    settle();
    EXPECT_FALSE(feed.follow().follow.followTail);
    // 50 + 299 makes 349 ms since the feed was shown, one short of arming.
    world.clock.advance(Milliseconds(299));
    settle();
    EXPECT_FALSE(feed.chevronArmed());
    world.clock.advance(Milliseconds(1));
    settle();
    EXPECT_TRUE(feed.chevronArmed());
    // Now at 350 + 399 = 749 ms. The reader left the bottom at 50 ms, so a delay counted from that
    // moment would have ended at 450 ms and the button would already show.
    world.clock.advance(Milliseconds(399));
    settle();
    EXPECT_FALSE(feed.jumpButton()->isVisible()) << "0.4 s counts from the arming";
    world.clock.advance(Milliseconds(1));
    settle();
    EXPECT_TRUE(feed.jumpButton()->isVisible());

    // A new scope follows again and settles anew, the button hidden meanwhile.
    feed.beginScope();
    settle();
    EXPECT_FALSE(feed.chevronArmed());
    EXPECT_FALSE(feed.jumpButton()->isVisible());
    EXPECT_TRUE(feed.follow().follow.followTail);
    world.clock.advance(Milliseconds(350));
    settle();
    EXPECT_TRUE(feed.chevronArmed());
    EXPECT_TRUE(atTheEnd(feed));
}

TEST(DiscussionFeed, ANewerRowScrollsInWithoutAnimationUntilTheFeedSettles)
{
    ShownFeed shown(true); // the glide is what is looked at
    FeedWorld &world = shown.world;
    DiscussionFeedView &feed = shown.feed;
    // Counts animations aimed at the scroll bar, so fades elsewhere in the feed are left out. It
    // looks at whether an animation exists, not at its state, so the wait for 0 below needs a
    // finished glide to be gone from the feed's children.
    const auto scrollAnimations = [&feed] {
        int running = 0;
        for (const QPropertyAnimation *animation : feed.findChildren<QPropertyAnimation *>())
            running += animation->targetObject() == feed.verticalScrollBar() ? 1 : 0;
        return running;
    };

    // The clock still stands where it stood at showing, so this row arrives inside the settling
    // time.
    feed.setItems(fixtureItems(13));
    settle();
    EXPECT_TRUE(atTheEnd(feed));
    EXPECT_EQ(scrollAnimations(), 0) << "still settling: instant";

    world.clock.advance(Milliseconds(350));
    settle();
    ASSERT_TRUE(feed.chevronArmed());
    feed.setItems(fixtureItems(14));
    settle();
    EXPECT_EQ(scrollAnimations(), 1) << "settled: the newest row glides in";
    // Qt animations run on real time, which the manual clock does not drive, so the end of the
    // glide has to be waited for.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return scrollAnimations() == 0; }));
    EXPECT_TRUE(atTheEnd(feed));
    const QWidget *newest = feed.row("m14");
    // Being at the end tells only that the bar is at its maximum. Mapping the row's lower edge
    // into the viewport checks the row itself, which would catch a maximum that was too small for
    // the new row.
    const int bottom = newest->mapTo(feed.viewport(), QPoint(0, newest->height())).y();
    EXPECT_LE(bottom, feed.viewport()->height()) << "the newest row is in view";
}

TEST(DiscussionFeed, ReusesRowsByMessageIdAndDividesDays)
{
    FeedWorld world;
    DiscussionFeedView feed(world.rows, world.typing, world.clock);
    // `setItems` returns how many rows it built or redrew. The feed is not shown and no events are
    // run here, so the rows must be in place when the call returns.
    EXPECT_EQ(feed.setItems(fixtureItems(3)), 3);
    DiscussionMessageRow *first = feed.row("m1");
    ASSERT_TRUE(first);
    // Only the new row is built and the one that stopped being the newest redrawn; an unchanged
    // list builds nothing.
    EXPECT_EQ(feed.setItems(fixtureItems(4)), 2);
    EXPECT_EQ(feed.setItems(fixtureItems(4)), 0);
    // The same pointer means that the row was kept, not replaced by an equal one. State held in
    // its widgets depends on this.
    EXPECT_EQ(feed.row("m1"), first);
    // Three calls carried the label of m1, and still there is one divider.
    EXPECT_EQ(feed.findChildren<DiscussionDayDivider *>().size(), 1);
    EXPECT_EQ(feed.bottomAnchor()->objectName(), "tw.discussion.bottomAnchor");
}

// The rows of `first` to `last`, each a few lines of text.
QList<FeedItem> pageItems(int first, int last)
{
    // Both ends are included, and the ids follow the numbers: the page 1 to 140 contains the rows
    // of 101 to 140 again under the same ids, which is what lets the feed keep them.
    QList<FeedItem> items;
    for (int i = first; i <= last; ++i) {
        FeedItem item;
        // The text is repeated one to three times: once for 102, twice for 103, three times for
        // 101. Uneven heights mean that a position worked out from an average row height would not
        // hold.
        item.row.message = message(QString("m%1").arg(i), i, DiscussionRole::Agent, "Codex",
                                   QString("Note %1: the importer reads the dates in UTC now, and "
                                           "the report says so.")
                                       .arg(i)
                                       .repeated(1 + i % 3));
        item.row.isLatest = i == last;
        items.append(item);
    }
    return items;
}

// Adding 100 rows above the reader is spread over turns of the event loop. After each turn the row
// being read must stand at the same height on screen.
TEST(DiscussionFeed, AnOlderPageGoesInOverTurnsWithTheReadersRowKept)
{
    FeedWorld world;
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
    feed.resize(420, 300);
    feed.show();
    feed.setItems(pageItems(101, 140));
    settle();
    // The reader on a row near the top, a little of the row before it above.
    QScrollBar *bar = feed.verticalScrollBar();
    QWidget *row = feed.row("m104");
    ASSERT_TRUE(row);
    // Measured in the scrolled widget, this grows as rows go in above. Subtracting the bar's value
    // gives the place on screen, which must stay at 7.
    const auto rowTop = [&] { return row->mapTo(feed.widget(), QPoint(0, 0)).y(); };
    bar->setValue(rowTop() - 7);
    settle();
    ASSERT_FALSE(feed.follow().follow.followTail);
    ASSERT_EQ(rowTop() - bar->value(), 7);

    const QList<FeedItem> items = pageItems(1, 140);
    feed.setItems(items);
    // The first batch goes in during `setItems` itself, before any event runs: m100, next to the
    // old first row, is there and m1 is not.
    EXPECT_TRUE(feed.row("m100")) << "the rows nearest the reader come first";
    EXPECT_FALSE(feed.row("m1"));
    EXPECT_EQ(rowTop() - bar->value(), 7);
    // Starts at 1 to count the batch that `setItems` has just put in.
    int turns = 1;
    // The limit of 100 ends the test with failures instead of a hang if m1 never comes.
    for (; !feed.row("m1") && turns < 100; ++turns) {
        QApplication::processEvents();
        // An assertion, not an expectation, because `rowTop` reads through `row` on the next line
        // and a replaced row may be gone.
        ASSERT_EQ(feed.row("m104"), row);
        EXPECT_EQ(rowTop() - bar->value(), 7) << "turn " << turns;
    }
    settle();
    // 100 older rows at no more than `rowsPerTurn` a turn need at least this many turns. At 8 a
    // turn the whole-number division would ask for 12.
    EXPECT_GE(turns, 100 / DiscussionFeedView::rowsPerTurn) << "over several turns";
    EXPECT_EQ(rowTop() - bar->value(), 7);
    // Every row is in, in order, across the column's width.
    int above = -1;
    for (const FeedItem &item : items) {
        QWidget *shown = feed.row(item.id());
        ASSERT_TRUE(shown) << item.id().toStdString();
        const int top = shown->mapTo(feed.widget(), QPoint(0, 0)).y();
        EXPECT_GT(top, above) << item.id().toStdString();
        above = top;
        // Compared with a row laid out before the page came, so a late row left at some default
        // width shows up.
        EXPECT_EQ(shown->width(), row->width()) << item.id().toStdString();
    }
}

TEST(DiscussionFeed, KeepsTheTypingRowsOfAgentsStillBusy)
{
    FeedWorld world;
    DiscussionFeedView feed(world.rows, world.typing, world.clock);
    DiscussionAgent ada {.agentId = "ada", .displayName = "Ada"};
    DiscussionAgent ivy {.agentId = "ivy", .displayName = "Ivy"};
    feed.setTypingAgents({ada, ivy}, {"disc_1"});
    const QList<DiscussionTypingRow *> first = feed.typingRows();
    ASSERT_EQ(first.size(), 2);
    // Picked by id, so the test does not depend on the order of the rows.
    DiscussionTypingRow *kept = first.at(0)->agent().agentId == "ivy" ? first.at(0) : first.at(1);
    // A QPointer turns null when its widget is deleted. The row deletes itself after its fade, and
    // a plain pointer could not tell that.
    QPointer<DiscussionTypingRow> gone = first.at(0) == kept ? first.at(1) : first.at(0);
    EXPECT_TRUE(kept->graphicsEffect()) << "a new row fades in";
    feed.setTypingAgents({ivy}, {"disc_1"});
    // Checked before any event runs: a loaded machine may finish the 0.2 s fade within settle().
    ASSERT_TRUE(gone) << "Ada's row fades out before it goes";
    EXPECT_TRUE(gone->graphicsEffect()) << "fading out";
    settle();
    // Holds whether or not Ada's fade has ended, so a row on its way out is not listed even while
    // it still exists.
    ASSERT_EQ(feed.typingRows().size(), 1);
    EXPECT_EQ(feed.typingRows().at(0), kept) << "its dots keep their wave";
    // Both fades run in real time. The one that ends on the kept row must also take its effect
    // off.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return gone.isNull() && !kept->graphicsEffect(); }));
    // The id stays and the name changes, so matching by id alone must not leave the old name on
    // screen.
    ivy.displayName = "Ivy Two";
    feed.setTypingAgents({ivy}, {"disc_1"});
    settle();
    ASSERT_EQ(feed.typingRows().size(), 1);
    EXPECT_EQ(feed.typingRows().at(0)->agent().displayName, "Ivy Two");
}

double opacity(QWidget *widget)
{
    // A widget with no opacity effect is drawn in full, hence 1.0. `isVisible` cannot stand in for
    // this, since a widget faded to 0 is still visible to Qt.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

TEST(MessageRowActions, HoverShowsCopySequenceAndReceiptAndCopyFlashes)
{
    FeedWorld world;
    MessageRowInput input;
    // The spaces and asterisks are there for the copy check below: the clipboard must get the
    // source text, neither trimmed nor rendered.
    input.message = message("evt.1", 42, DiscussionRole::Agent, "Codex", QString("  ship **it**"));
    DiscussionMessageRow row(world.rows, input);
    row.setProperty("reduceMotion", true); // the 0.15 s fade is the theme's to skip
    row.resize(420, 120);
    row.show();
    settle();
    ASSERT_TRUE(row.hoverCluster());
    // Kept in the layout while hidden, and not clickable.
    EXPECT_TRUE(row.hoverCluster()->isVisible());
    EXPECT_EQ(opacity(row.hoverCluster()), 0.0);
    EXPECT_TRUE(row.hoverCluster()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(row.receiptMark()->isVisible());

    // The receipt is marked in the registry and no new input is given to the row, so the row has
    // to pick the change up from the registry.
    world.deliveries.mark("evt.1", MessageDeliveryRegistry::Receipt::Sent);
    row.setRowHovered(true);
    EXPECT_EQ(opacity(row.hoverCluster()), 1.0);
    EXPECT_TRUE(row.receiptMark()->isVisible());
    EXPECT_EQ(row.receiptMark()->toolTip(), "Queued for the agent");
    world.deliveries.mark("evt.1", MessageDeliveryRegistry::Receipt::Received);
    // No event runs between the mark and this check, so the tooltip must change within the call.
    EXPECT_EQ(row.receiptMark()->toolTip(), "Delivered to the agent");
    EXPECT_EQ(static_cast<QLabel *>(row.sequenceTag())->text(), "seq-42");
    EXPECT_EQ(row.copyButton()->toolTip(), "Copy message");
    EXPECT_EQ(row.copyButton()->accessibleName(), "Copy message");

    row.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "  ship **it**");
    EXPECT_EQ(row.copyButton()->accessibleName(), "Copied");
    EXPECT_TRUE(row.copyFeedback().copyFlash());
    // The flash and the "Copied" state end separately: at 160 ms the flash is over while `didCopy`
    // still holds.
    world.clock.advance(Milliseconds(160));
    EXPECT_FALSE(row.copyFeedback().copyFlash());
    EXPECT_TRUE(row.copyFeedback().didCopy());
    // A second copy restarts the timeline.
    world.clock.advance(Milliseconds(840));
    row.copyBody();
    world.clock.advance(Milliseconds(1399));
    EXPECT_EQ(row.copyButton()->accessibleName(), "Copied");
    world.clock.advance(Milliseconds(1));
    EXPECT_EQ(row.copyButton()->accessibleName(), "Copy message");
    EXPECT_FALSE(row.copyFeedback().didCopy());
}

TEST(MessageRowActions, FollowUpsHaveNoClusterAndBodilessMessagesNoCopy)
{
    FeedWorld world;
    MessageRowInput input;
    input.message = message("evt.2", 7, DiscussionRole::Agent, "Codex", QString("more"));
    input.showsHeader = false;
    DiscussionMessageRow followUp(world.rows, input);
    // The row is never shown, so `isVisible` would be false for every part of it. `isVisibleTo`
    // asks whether the part would appear if the row did.
    EXPECT_FALSE(followUp.hoverCluster()->isVisibleTo(&followUp));

    input.showsHeader = true;
    // The optional holds an empty string here instead of being empty itself, and the row still has
    // to treat the message as having nothing to copy.
    input.message.body = QString();
    DiscussionMessageRow empty(world.rows, input);
    ASSERT_TRUE(empty.hoverCluster()->isVisibleTo(&empty));
    EXPECT_FALSE(empty.copyButton()->isVisibleTo(&empty));
    QMenu menu;
    // The menu is filled without being opened, so its actions can be read with no popup on screen.
    empty.fillMenu(menu);
    QStringList titles;
    for (QAction *action : menu.actions())
        titles.append(action->text());
    EXPECT_FALSE(titles.contains("Copy"));
    EXPECT_TRUE(titles.contains("Report this as a bug"));
}

TEST(MessageRowActions, ContextMenuOffersInspectScopeExceptOnSystemLines)
{
    FeedWorld world;
    int inspected = 0;
    MessageRowInput input;
    input.message = message("evt.3", 1, DiscussionRole::Human, "You", QString("hello"));
    input.onInspectScope = [&] { ++inspected; };
    input.onResend = [] {};
    DiscussionMessageRow row(world.rows, input);
    ASSERT_TRUE(row.resendButton());
    // The dot in the message id becomes a dash in the object name: evt.3 gives evt-3. A lookup by
    // name has to do the same.
    EXPECT_EQ(row.resendButton()->objectName(), "chat.resendMessage.evt-3");
    EXPECT_EQ(opacity(row.resendButton()), 0.0);
    QMenu menu;
    row.fillMenu(menu);
    QStringList titles;
    for (QAction *action : menu.actions())
        titles.append(action->text());
    // The empty entry is the separator, whose action has no text.
    EXPECT_EQ(titles, QStringList({"Copy", "Inspect scope", "", "Report this as a bug"}));
    // Index 1 is "Inspect scope" by the order just checked, so a change of order has to be made in
    // both places.
    menu.actions().at(1)->trigger();
    EXPECT_EQ(inspected, 1);

    // The input still carries the inspect hook, so the entry is left out because of the role and
    // not for want of a handler.
    input.message = message("evt.4", 2, DiscussionRole::System, "System", QString("note"));
    DiscussionMessageRow system(world.rows, input);
    QMenu systemMenu;
    system.fillMenu(systemMenu);
    for (QAction *action : systemMenu.actions())
        EXPECT_NE(action->text(), "Inspect scope");
}

TEST(MessageRowLinks, OpenObjectsAndRefuseOtherSchemes)
{
    FeedWorld world;
    QStringList opened;
    MessageRowInput input;
    input.message = message("evt.5", 1, DiscussionRole::Agent, "Codex", QString("see"));
    input.onOpenObject = [&](const QString &id) { opened.append(id); };
    DiscussionMessageRow row(world.rows, input);
    // The id is taken without the closing slash, giving "x".
    row.openLink(QUrl("tallowin://object/x/"));
    EXPECT_EQ(opened, QStringList({"x"}));
    // Four links follow. The file and vscode ones must reach none of the lists, the https one goes
    // to the browser, and the program's own scheme with a host other than `object` goes to the
    // program.
    row.openLink(QUrl("file:///etc/passwd"));
    row.openLink(QUrl("vscode://open?x"));
    row.openLink(QUrl("https://example.com/a"));
    row.openLink(QUrl("tallowin://auth/callback"));
    EXPECT_EQ(opened, QStringList({"x"}));
    EXPECT_EQ(world.browserLinks, QList<QUrl>({QUrl("https://example.com/a")}));
    EXPECT_EQ(world.programLinks, QList<QUrl>({QUrl("tallowin://auth/callback")}));
    // A file URL in a message must not reach the file opener either.
    EXPECT_TRUE(world.openedFiles.isEmpty());
}

TEST(MessageRowBody, TooDeepIsPlainTextAndFilesAClaimEachTimeItShows)
{
    FeedWorld world;
    // Nine nested lists: within the indent clamp, deeper than the Markdown view lays out.
    QString deep;
    // Levels 0 to 8 are indented by two spaces each, so the deepest line starts after 16.
    for (int level = 0; level < 9; ++level)
        deep += QString(level * 2, u' ') + "- level " + QString::number(level) + "\n";
    MessageRowInput input;
    input.message = message("evt.6", 1, DiscussionRole::Agent, "Codex", deep);
    auto *row = new DiscussionMessageRow(world.rows, input);
    QWidget host;
    auto *hostLayout = new QVBoxLayout(&host);
    // The layout gives the row to `host`, which deletes it. `host` is declared after `world` and
    // so goes first, while the row's services still exist.
    hostLayout->addWidget(row);
    host.show();
    settle();
    ASSERT_EQ(world.claims.claims.size(), 1);
    // Refers into the list, so it must not be read after the second claim is appended, which may
    // move the elements.
    const BugClaim &claim = world.claims.claims.first();
    EXPECT_EQ(claim.kind, BugClaimKind::MarkdownDepthRefused);
    EXPECT_EQ(claim.agentId, QString("codex"));
    EXPECT_EQ(claim.summary,
              "a message was too deeply structured to lay out and was shown as plain text");
    // Each line has 10 characters besides its indent, so the text is 90 + 72 = 162 characters and
    // the detail begins with "162 chars".
    EXPECT_EQ(claim.detail, QString::number(deep.size()) + " chars · depth > 8");
    auto *body = qobject_cast<QTextBrowser *>(row->body());
    ASSERT_TRUE(body);
    // The dash and its indent survive in plain text; a rendered list would have turned them into a
    // bullet.
    EXPECT_TRUE(body->toPlainText().contains("  - level 8"));
    // Hiding and showing the host shows the same row again, with no new input, and that must file
    // a second claim.
    host.hide();
    host.show();
    settle();
    EXPECT_EQ(world.claims.claims.size(), 2);
}

// A note of the system is a centred pill no wider than the reading measure: in a feed of any
// width its every line shows, however much wider the feed is than the pill.
TEST(MessageRowPill, ALongNoteShowsWholeInAFeedOfAnyWidth)
{
    const QString note = QStringLiteral(
        "Scout couldn\u2019t start. This agent\u2019s command wasn\u2019t found. Install its "
        "coding tool and make sure it launches from a login shell, then wake the agent again.");
    // Each width gets a world and a feed of its own, so no height measured at one width can carry
    // over to the next.
    for (const int width : {420, 760, 1100, 1600}) {
        FeedWorld world;
        DiscussionFeedView feed {world.rows, world.typing, world.clock};
        feed.resize(width, 400);
        feed.show();
        FeedItem item;
        item.row.message = message("note.1", 1, DiscussionRole::System, "Dizuri", note);
        item.row.isLatest = true;
        feed.setItems({item});
        settle();
        DiscussionMessageRow *row = feed.row("note.1");
        ASSERT_TRUE(row) << width;
        auto *pill = row->findChild<QWidget *>("chat.pill");
        ASSERT_TRUE(pill) << width;
        QLabel *text = nullptr;
        // Picked by its text, since the pill may hold other labels.
        for (QLabel *label : pill->findChildren<QLabel *>()) {
            if (label->text() == note)
                text = label;
        }
        ASSERT_TRUE(text) << width;
        // A wrapped label needs `heightForWidth` at the width it really got. Anything lower cuts
        // off its last lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()))
            << "the note is cut at width " << width;
        const QRect inRow(pill->mapTo(row, QPoint(0, 0)), pill->size());
        EXPECT_TRUE(row->rect().contains(inRow)) << "the pill runs past its row at " << width;
    }
}

// A name resolving elsewhere and the sender going offline reach a shown row as setters: the
// focused copy button keeps its focus and still copies from the keyboard, the body keeps the
// words a person selected, and the presence dot tells the new state.
TEST(MessageRowParts, ANameResolvingAndAPresenceChangeKeepTheFocusAndTheSelection)
{
    FeedWorld world;
    // Answers at once with a made-up title, so `resolve` below completes without any outside
    // source.
    world.namings.setFetch([](QString id) -> QCoro::Task<std::optional<ObjectNamingStore::Naming>> {
        ObjectNamingStore::Naming naming;
        naming.title = "Named " + id;
        co_return naming;
    });
    MessageRowInput input;
    input.message = message("evt.7", 3, DiscussionRole::Agent, "Codex", QString("words to select"));
    input.message.senderPresence = AgentPresence {true, std::nullopt};
    QWidget host;
    host.setProperty("reduceMotion", true);
    auto *row = new DiscussionMessageRow(world.rows, input);
    auto *hostLayout = new QVBoxLayout(&host);
    hostLayout->addWidget(row);
    host.resize(480, 160);
    host.show();
    // Keyboard focus needs an active window; without this the wait for the copy button's focus
    // could run out.
    QApplication::setActiveWindow(&host);
    settle();

    auto *body = qobject_cast<QTextBrowser *>(row->body());
    ASSERT_TRUE(body);
    // `find` gives a cursor selecting the word. The two cursors made from it mark its ends, and
    // their rectangles tell where the mouse has to press and release.
    const QTextCursor word = body->document()->find("select");
    QTextCursor first(word);
    first.setPosition(word.selectionStart());
    QTextCursor last(word);
    last.setPosition(word.selectionEnd());
    QTest::mousePress(body->viewport(), Qt::LeftButton, {}, body->cursorRect(first).center());
    QTest::mouseMove(body->viewport(), body->cursorRect(last).center());
    QTest::mouseRelease(body->viewport(), Qt::LeftButton, {}, body->cursorRect(last).center());
    // Read back instead of assumed, since the positions the mouse hits depend on the font. What
    // matters below is that they do not change.
    const int start = body->textCursor().selectionStart();
    const int end = body->textCursor().selectionEnd();
    ASSERT_LT(start, end);
    row->setRowHovered(true);
    QToolButton *copy = row->copyButton();
    // Focused after the selection is made, because pressing the mouse in the body can move the
    // focus there.
    copy->setFocus();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return copy->hasFocus(); }));
    auto *dot = row->findChild<PresenceDot *>();
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->line().isOnline);

    ASSERT_TRUE(TestSupport::runTask(world.namings.resolve("obj_elsewhere")));
    input.message.senderPresence = AgentPresence {false, std::nullopt};
    // The message is the same but for the presence, so this must go through as an update of the
    // parts already there. The pointer checks below would fail if the body, button or dot were
    // rebuilt.
    row->setInput(input);
    settle();
    EXPECT_EQ(row->body(), body);
    EXPECT_EQ(body->textCursor().selectionStart(), start);
    EXPECT_EQ(body->textCursor().selectionEnd(), end);
    EXPECT_EQ(row->copyButton(), copy);
    EXPECT_TRUE(copy->hasFocus());
    EXPECT_EQ(row->findChild<PresenceDot *>(), dot);
    EXPECT_FALSE(dot->line().isOnline);

    // Space presses a focused button, so this shows that the kept button is still connected and
    // not merely still there.
    QTest::keyClick(copy, Qt::Key_Space);
    EXPECT_EQ(QApplication::clipboard()->text(), "words to select");
}

// The toolbar low in a window at the screen's bottom: the senders list opens over the button
// instead of running off the window and the screen.
TEST(DiscussionToolbar, TheSendersListOpensInsideTheWindowAndTheScreen)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // The stretch takes the free height and pushes the toolbar to the window's bottom edge.
    column->addStretch(1);
    auto *toolbar = new DiscussionToolbar;
    column->addWidget(toolbar);
    QStringList senders;
    for (int i = 1; i <= 8; ++i)
        senders << QStringLiteral("Sender %1").arg(i);
    toolbar->setSenderOptions(senders);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is 400 high and starts 420 above the bottom of the usable screen, which leaves
    // about 20 pixels under it: too little for a list of eight senders to open downwards.
    window.setGeometry(available.left() + 40, available.bottom() - 420, 560, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(toolbar->filtersButton(), Qt::LeftButton);
    QFrame *popup = toolbar->sendersPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return popup->isVisible(); }));
    // The list has to fit in both the window and the usable screen, hence their intersection. It
    // is read after showing, since the window system may have moved the window.
    const QRect inside = window.frameGeometry().intersected(available);
    EXPECT_TRUE(inside.contains(popup->frameGeometry()))
        << "the list at " << popup->frameGeometry().y() << ", " << popup->height()
        << " high, in a window from " << inside.top() << " to " << inside.bottom();
    const QRect button(toolbar->filtersButton()->mapToGlobal(QPoint(0, 0)),
                       toolbar->filtersButton()->size());
    // `bottom` is the last row of pixels inside the rectangle, so a list ending right above the
    // button gives the button's top minus 1.
    EXPECT_LE(popup->frameGeometry().bottom(), button.top()) << "over the button";
    popup->close();
}

TEST(DiscussionToolbar, FiltersByKindAndSendersAndClearKeepsKindAndQuery)
{
    using ConversationEvents::event;
    // Four events from four senders. Three are messages and c is a task event, so the kind filter
    // has something to drop.
    const QList<TallowinKit::CoordinationEvent> events {
        event("a", 1, "agent.message", "codex", R"({"text":"build green"})"),
        event("b", 2, "agent.message", "cursor", R"({"text":"lint ok"})"),
        event("c", 3, "task.claimed", "board", R"({"text":"claimed"})"),
        event("d", 4, "agent.message", "claude", R"({"text":"reviewing"})")};
    const AgentsByClientID agents = agentsByClientID(
        {ConversationEvents::agent("codex", "Codex"), ConversationEvents::agent("cursor", "Cursor"),
         ConversationEvents::agent("claude", "Claude")});
    DiscussionToolbar toolbar;
    // The options come from the events and not from the agents alone: "board" has no agent here
    // and still gets its own entry.
    toolbar.setSenderOptions(feedSenderOptions(events, agents, std::nullopt));
    QStringList shown;
    // `shown` changes when the signal fires and at no other time, so the checks on it also prove
    // that the toolbar announced the change.
    QObject::connect(&toolbar, &DiscussionToolbar::filtersChanged, &toolbar,
                     [&](const DiscussionFilterState &filters) {
                         shown.clear();
                         for (const auto &e : filters.filter(events, agents, std::nullopt))
                             shown.append(e.id);
                     });
    toolbar.show();
    EXPECT_EQ(toolbar.kindMenu()->width(), 150);
    EXPECT_EQ(toolbar.kindMenu()->itemText(2), "System events");
    toolbar.kindMenu()->setCurrentIndex(1);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the test emits it.
    Q_EMIT toolbar.kindMenu()->activated(1);
    EXPECT_EQ(shown, QStringList({"a", "b", "d"}));
    QTest::keyClicks(toolbar.searchField()->field(), " l");
    EXPECT_EQ(toolbar.filters().query, " l"); // never trimmed by the field
    // A kind and a query are both set by now and the button shows no number: its count is of
    // senders alone.
    EXPECT_EQ(toolbar.filtersButton()->text(), "Filters");

    toolbar.toggleSenderFilters();
    ASSERT_TRUE(toolbar.sendersPopup());
    ASSERT_EQ(toolbar.sendersPopup()->findChildren<QCheckBox *>().size(), 4); // and "Board"
    // Looks the box up afresh at each use, so no pointer to a checkbox is held while the filters
    // change.
    const auto named = [&](const QString &name) {
        for (QCheckBox *candidate : toolbar.sendersPopup()->findChildren<QCheckBox *>())
            if (candidate->text() == name)
                return candidate;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not
        // compile.
        return static_cast<QCheckBox *>(nullptr);
    };
    ASSERT_TRUE(named("Codex") && named("Cursor"));
    // One box is set from code and the other clicked, and both must count towards the two senders.
    named("Codex")->setChecked(true);
    settle();
    named("Cursor")->click();
    settle();
    EXPECT_EQ(toolbar.filtersButton()->text(), "Filters (2)");
    // Neither "build green" nor "lint ok" has a space before an l, yet both stay. The leading
    // space that the field keeps in the query does not count when matching.
    EXPECT_EQ(shown, QStringList({"a", "b"}));
    QPushButton *clear = nullptr;
    for (QPushButton *button : toolbar.sendersPopup()->findChildren<QPushButton *>())
        if (button->text() == "Clear filters")
            clear = button;
    ASSERT_TRUE(clear);
    // Clears the senders and leaves the kind and the query, including its leading space, as they
    // were.
    clear->click();
    settle();
    EXPECT_EQ(toolbar.filtersButton()->text(), "Filters");
    EXPECT_TRUE(toolbar.filters().senders.isEmpty());
    EXPECT_EQ(toolbar.filters().kind, DiscussionFeedKind::Messages);
    EXPECT_EQ(toolbar.filters().query, " l");
}

} // namespace

} // namespace feed_view_test
