// The feed's smaller parts: quote card, attachments, typing rows and their texts, the horizon
// bar and the day divider.
#include "feed_test_support.h"

#include "../fake_help_links.h"
#include "ui/agents/thinking_dots.h"
#include "ui/composer/artifact_views.h"
#include "ui/discussion/models/typing_row_model.h"
#include "ui/kit/kit_text.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_parts_test {

using feed_test_support::FeedWorld;
using TallowinKit::Milliseconds;

namespace {

// Several turns, because handling one event, or resuming a waiting coroutine, can post another
// that is handled only on a later turn.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

TEST(ArtifactQuoteCard, OpensTheObjectAndKeepsTheRowMenu)
{
    // The excerpt holds markup on purpose: the label has to show the tags as characters, and the
    // accessible name repeats them unchanged.
    const ArtifactQuote::Parsed quote {"notes (2).md", "obj_0123abcd-4567-89ab-cdef-0123456789ab",
                                       "<b>x</b>", ""};
    QStringList opened;
    int menus = 0;
    ArtifactQuoteCard card(
        quote, [&](const QString &id) { opened.append(id); }, false, [&](QMenu &) { ++menus; });
    ASSERT_TRUE(card.openButton());
    EXPECT_EQ(card.openButton()->toolTip(), plainToolTip("Open notes (2).md"));
    card.openButton()->click();
    EXPECT_EQ(opened, QStringList({quote.objectID}));
    EXPECT_EQ(card.excerptLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.accessibleName(), "Quoted from notes (2).md: <b>x</b>");

    // With no open callback and the flag set, the card has no button at all, so callers must check
    // openButton() for null.
    ArtifactQuoteCard plain(quote, {}, true, {});
    EXPECT_FALSE(plain.openButton());
    // An "&" in a file name is shown, not taken as a shortcut mark.
    ArtifactQuoteCard ampersand({"R&D.md", quote.objectID, "x", ""}, [](const QString &) {}, false,
                                {});
    // Qt draws a doubled ampersand in a button's text as a single one.
    EXPECT_EQ(ampersand.openButton()->text(), "R&&D.md");
}

// Encodes a real PNG in memory, 40 by 20, the size the thumbnail is later expected to take as its
// hint. The id is taken by value, since a coroutine can outlive a reference handed to it.
QCoro::Task<std::optional<QByteArray>> servePicture(QString)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    co_return bytes;
}

// Answers with bytes that are no picture: a chip could open them, a thumbnail cannot decode them.
QCoro::Task<std::optional<QByteArray>> serveText(QString objectId)
{
    co_return QByteArray("content of ") + objectId.toUtf8();
}

TEST(ArtifactAttachments, ThumbnailsForImagesChipsForTheRest)
{
    // The second entry has the same type as the first but differs in letter case, in its name and
    // in its last field. It is drawn as a chip, so one thumbnail and two chips come out of the
    // three.
    const QList<ArtifactRef> attachments {{"obj_a", "shot.png", "image/png", 10, "image"},
                                          {"obj_b", "Shot.PNG", "image/png", 10, "Image"},
                                          {"obj_c", "notes.txt", "text/plain", 0, "other"}};
    QStringList opened;
    ArtifactAttachmentsView view(attachments, servePicture,
                                 [&](const QString &path) { opened.append(path); });
    view.show();
    // The pictures arrive through a coroutine, so the event loop has to turn before the
    // thumbnail's image is looked at.
    settle();
    const auto thumbs = view.findChildren<ArtifactImageThumb *>();
    const auto chips = view.findChildren<ArtifactFileChip *>();
    ASSERT_EQ(thumbs.size(), 1);
    EXPECT_EQ(chips.size(), 2);
    ASSERT_TRUE(thumbs.first()->image());
    EXPECT_EQ(thumbs.first()->sizeHint(), QSize(40, 20));
    EXPECT_EQ(thumbs.first()->accessibleName(), "Open shot.png");

    ArtifactAttachmentsView empty({}, servePicture);
    EXPECT_TRUE(empty.isHidden());

    // The load itself succeeds here; it is the decoding that fails, and the thumbnail has to
    // report that as a failure too.
    ArtifactImageThumb broken(attachments.first(), serveText, {});
    broken.show();
    settle();
    EXPECT_TRUE(broken.failed());
}

TEST(ArtifactAttachments, OpenWritesAPrivateFileOfItsOwnEachTime)
{
    QStringList opened;
    const auto open = [&](const QString &path) { opened.append(path); };
    // Only the last part of the name is used: "../../etc/report.txt" is written as report.txt. The
    // second call ends in the same file name, so each needs a directory of its own or the later
    // file would replace the earlier one.
    const auto first = openArtifactData("one", "../../etc/report.txt", "obj_1", open);
    const auto second = openArtifactData("two", "report.txt", "obj_2", open);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(opened, QStringList({*first, *second}));
    EXPECT_NE(QFileInfo(*first).dir(), QFileInfo(*second).dir());
    EXPECT_EQ(QFileInfo(*first).fileName(), "report.txt");
    EXPECT_FALSE(first->startsWith(QDir::tempPath() + "/report"));
    // The mask keeps the read, write and execute bits of owner, user, group and others. The result
    // must be exactly 0x6600, read and write for owner and user, so a single bit for group or
    // others fails the check.
    EXPECT_EQ(QFileInfo(*first).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    QFile written(*second);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "two");
    // The object's id stands in when the name has no usable last part: empty, "..", or ending in a
    // slash. Blanks are not trimmed, so a name of two spaces is kept as it is.
    EXPECT_EQ(artifactFileName("", "obj_9"), "obj_9");
    EXPECT_EQ(artifactFileName("..", "obj_9"), "obj_9");
    EXPECT_EQ(artifactFileName("a/b/", "obj_9"), "obj_9");
    EXPECT_EQ(artifactFileName("  ", "obj_9"), "  ");

    QTemporaryDir target;
    const QString chosen = target.filePath("copy.txt");
    // The chooser is offered the name after the same fallback, here the id, and returns the path
    // to write. An empty path means nothing was chosen, and the save reports false.
    EXPECT_TRUE(saveArtifactData("bytes", "", "obj_3", [&](const QString &name) {
        EXPECT_EQ(name, "obj_3");
        return chosen;
    }));
    EXPECT_FALSE(
        saveArtifactData("bytes", "x", "obj_3", [](const QString &) { return QString(); }));
}

TEST(ArtifactAttachments, AChipFetchesOnceWhileBusy)
{
    int fetches = 0;
    TestSupport::ManualClock clock;
    const ArtifactLoad slow = [&](QString) -> QCoro::Task<std::optional<QByteArray>> {
        ++fetches;
        // The fetch is counted before this wait, and the wait ends only when the test moves the
        // clock, so the second click surely falls inside the first fetch.
        co_await clock.sleep(Milliseconds(100));
        co_return QByteArray("x");
    };
    QStringList opened;
    ArtifactFileChip chip({"obj_c", "a.txt", "text/plain", 1536, "other"}, slow,
                          [&](const QString &path) { opened.append(path); });
    chip.click();
    chip.click();
    EXPECT_TRUE(chip.busy());
    clock.advance(Milliseconds(100));
    // Moving the clock ends the wait; the coroutine and the chip behind it may still need turns of
    // the event loop to finish.
    settle();
    EXPECT_FALSE(chip.busy());
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(opened.size(), 1);
}

// A line with only an elapsed time by default, so each case below sets just the part it is about.
AgentActivityLine::Line line(std::optional<QString> step = std::nullopt,
                             std::optional<QString> elapsed = QString("2m"))
{
    AgentActivityLine::Line l;
    l.headline = "Working";
    l.step = std::move(step);
    l.elapsed = std::move(elapsed);
    return l;
}

TEST(TypingRowText, HeadlinesByPlaceAndStatus)
{
    using WorkPlace::Phrase;
    using WorkPlace::Placement;
    const Placement here {Placement::Kind::Here, {}, true};
    const Placement outside {Placement::Kind::Elsewhere, "room_9", true};
    const Phrase task {Phrase::Kind::OnTask, "Fix login"};
    EXPECT_EQ(TypingRowText::headlineText("Ada", line(), here, task),
              "Ada is working on — Fix login · 2m");
    auto stale = line();
    stale.isStale = true;
    EXPECT_EQ(TypingRowText::headlineText("Ada", stale, here, task),
              "Ada is working on — Fix login · 2m · no update yet");
    // Of the two flags the unobserved one wins: the word is "Standing by", not "no update yet".
    auto both = stale;
    both.isUnobserved = true;
    EXPECT_EQ(TypingRowText::statusWord(both), QString("Standing by"));
    // With a step the elapsed time and status move to the detail line.
    auto stepped = line(QString("reading a.txt"));
    stepped.isStale = true;
    // This holds for work in this room only. Placed outside, the same stepped line keeps its time
    // and status in the headline, as the case further down shows.
    EXPECT_EQ(TypingRowText::headlineText("Ada", stepped, here, task),
              "Ada is working on — Fix login");
    EXPECT_EQ(TypingRowText::detailText(stepped), "reading a.txt · 2m · no update yet");
    // Elsewhere: the room's title or "elsewhere", no tooltip.
    EXPECT_EQ(TypingRowText::headlineText("Ada", stepped, outside,
                                          Phrase {Phrase::Kind::InRoom, "Design"}),
              "Ada is working in Design · 2m · no update yet");
    EXPECT_EQ(
        TypingRowText::headlineText("Ada", line(), outside, Phrase {Phrase::Kind::Elsewhere, {}}),
        "Ada is working elsewhere · 2m");
    auto helped = line();
    helped.help = QString("since 10:00");
    helped.horizonHelp = QString("about 20 minutes");
    EXPECT_EQ(TypingRowText::helpText(helped, outside), "");
    // Both helps are joined here, while the same line placed outside gives none. The spoken status
    // takes the horizon's help but leaves out "since 10:00", and with no phrase it says plainly
    // "is working".
    EXPECT_EQ(TypingRowText::helpText(helped, here), "since 10:00 · about 20 minutes");
    EXPECT_EQ(TypingRowText::spokenStatus("Ada", helped, here, std::nullopt),
              "Ada is working · 2m · about 20 minutes");
}

TEST(TypingRow, DotsUntilTheTurnIsCurrentThenALiveStatusThatTicks)
{
    FeedWorld world;
    // The two ids differ on purpose: the stores below are told of "codex", the agentId, and not of
    // the row's own id.
    DiscussionAgent agent {
        .id = "row-codex", .agentId = "codex", .displayName = "Codex", .effectiveStatus = "online"};
    DiscussionTypingRow row(world.typing, agent, {"disc_1"});
    EXPECT_FALSE(row.isWorkingNow());
    EXPECT_FALSE(row.ticking());
    EXPECT_EQ(row.accessibleName(), "Codex is typing");
    const QList<ThinkingDots *> dots = row.findChildren<ThinkingDots *>();
    ASSERT_EQ(dots.size(), 1);
    // Compared by pointer: new dots would start their animation over at each redraw.
    row.redraw();
    EXPECT_EQ(row.findChildren<ThinkingDots *>(), dots) << "a redraw keeps the pulsing dots";

    world.activity.record("codex",
                          {"Fix login", AgentActivitySource::BoardCard, world.clock.now(), {}},
                          world.clock.now());
    // The room given is the row's own, disc_1, so the headline names the task instead of a place.
    // The test calls no redraw after this, yet the row has to answer from what the stores now
    // hold.
    world.working.stop("codex", "pane-1", true, world.clock.now(), WorkEndReason::ObservedIdle,
                       QString("disc_1"));
    EXPECT_TRUE(row.isWorkingNow());
    EXPECT_TRUE(row.ticking());
    // Only the start is compared, since the elapsed time may follow it.
    EXPECT_TRUE(row.headline().startsWith("Codex is working on — Fix login"))
        << row.headline().toStdString();
    EXPECT_TRUE(row.accessibleName().startsWith("Codex: Codex is working"));
}

TEST(TypingRow, WorkElsewhereAsksForTheRoomsNameAndOffersHelp)
{
    FeedWorld world;
    FakeHelpLinks help;
    // The page is listed before the row is built, and the services are put together by hand so
    // that the row gets this help.
    help.pages = {HelpSurface::ChatWorkingElsewhere};
    TypingRowServices typing {world.working, world.activity, world.horizons, world.namings,
                              world.clock,   help,           world.reports};
    DiscussionAgent agent {.agentId = "codex", .displayName = "Codex"};
    // The work is in room_far while the row stands in disc_1. That room has no known title yet, so
    // the headline says "elsewhere" and one request for the name is queued.
    world.working.stop("codex", "pane-1", true, world.clock.now(), WorkEndReason::ObservedIdle,
                       QString("room_far"));
    DiscussionTypingRow row(typing, agent, {"disc_1"});
    EXPECT_TRUE(row.headline().startsWith("Codex is working elsewhere"))
        << row.headline().toStdString();
    EXPECT_TRUE(row.findChild<QWidget *>("helpGlyph.chat.workingElsewhere"));
    EXPECT_EQ(row.toolTip(), "");
    EXPECT_FALSE(row.horizonBar());
    EXPECT_EQ(world.namings.queuedCount(), 1); // the room's name is asked for
}

// The value is a percentage of a bar 180 wide, held between 0 and 100: 50 fills 90, 150 stops at
// 180, and -5 fills nothing.
TEST(HorizonBar, ClampsItsFill)
{
    EXPECT_EQ(HorizonBar(-5, Qt::blue).filledWidth(), 0);
    EXPECT_EQ(HorizonBar(0, Qt::blue).filledWidth(), 0);
    EXPECT_EQ(HorizonBar(50, Qt::blue).filledWidth(), 90);
    EXPECT_EQ(HorizonBar(150, Qt::blue).filledWidth(), 180);
}

// Without a text to measure, the capsule still needs a size, or the divider would collapse in the
// feed.
TEST(DiscussionDayDivider, KeepsItsCapsuleForAnEmptyLabel)
{
    DiscussionDayDivider empty("");
    EXPECT_GE(empty.sizeHint().width(), 24);
    EXPECT_GT(empty.sizeHint().height(), 24);
    EXPECT_EQ(DiscussionDayDivider("Today").label(), "Today");
}

} // namespace

} // namespace feed_parts_test
