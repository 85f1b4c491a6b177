/*
 * Drives the broadcast page in a headless Chromium against a local pages server and checks the
 * cards, idle line and timing a viewer would see. The demo tests let the page play its built-in
 * script, while the live ones push events through the server and wait for them to show up in the
 * page. State is read back by running scripts inside the page, so a check that follows a broadcast
 * has to poll, and a check of timing moves page time by hand. A clock has to be made after the
 * navigation it measures, and emulated settings go in before it.
 */
#include "diagnostics/loopback/debug_pages_route.h"
#include "headless_chromium.h"
#include "pages_server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace broadcast_page_test {

using LoopbackTesting::castRow;
using LoopbackTesting::PagesServer;
using TestSupport::ChromiumPage;
using TestSupport::HeadlessChromium;
using TestSupport::processEventsFor;
using TestSupport::waitUntil;

// Each server here starts at its own offset from this base: 0, 4, 8, 12 and 28. The live fixture
// passes 16 as well, and 12 + 16 gives the 28 that follows it, so a new test should take an offset
// beyond those in use.
constexpr quint16 rangeBase = 23210;

// What the two slots show, read from the page: each card's agent, name, caption, whether it is
// leaving, its role colour and its face.
const QString slotsScript = QStringLiteral(R"js(
(() => {
  const read = (slot) => [...document.getElementById(slot).children].map((card) => ({
    agent: card.dataset.agent,
    name: card.querySelector('.name') ? card.querySelector('.name').textContent : '',
    caption: card.querySelector('.caption') ? card.querySelector('.caption').textContent : null,
    role: card.querySelector('.role') ? card.querySelector('.role').textContent : null,
    mentioned: !!card.querySelector('.mentioned'),
    leaving: card.classList.contains('leaving'),
    color: card.style.getPropertyValue('--role'),
    image: card.querySelector('.face img') ? card.querySelector('.face img').getAttribute('src') : null,
    initial: card.querySelector('.face .initial') ? card.querySelector('.face .initial').textContent : null,
  }));
  return { left: read('left'), right: read('right') };
})()
)js");

// One reading of both card slots, taken in a single script run so that left and right belong to
// the same moment. An empty array means the slot holds no card; a card that is leaving still
// counts as present.
struct Slots
{
    QJsonArray left;
    QJsonArray right;
};

// A script that fails falls back to an empty object and so reads as two empty slots. Tests that
// expect a card will fail on that, but an expected empty slot looks the same as a failed read.
Slots slotsOf(ChromiumPage &page)
{
    const QJsonObject read = page.evaluate(slotsScript).value_or(QJsonValue()).toObject();
    return {read.value(QStringLiteral("left")).toArray(),
            read.value(QStringLiteral("right")).toArray()};
}

// Reads the first card of the slot. "<empty>" tells a slot without a card from a card whose field
// is missing, null or not a string, which gives an empty string. Booleans such as "leaving"
// therefore have to be read from the object directly.
QString field(const QJsonArray &slot, const char *name)
{
    return slot.isEmpty() ? QStringLiteral("<empty>")
                          : slot.at(0).toObject().value(QLatin1String(name)).toString();
}

// Advances the page to `at` ms after its script ran (about when the document became
// interactive), whatever real time passed before page time was switched to virtual time.
class PageClock
{
public:
    // Takes the origin from the navigation entry of the document now loaded, so construct the
    // clock after navigate() and make a new one after another navigation.
    explicit PageClock(ChromiumPage &page)
        : m_page(page)
        , m_origin(
              page.evaluate(QStringLiteral(
                                "performance.getEntriesByType('navigation')[0].domInteractive"))
                  .value_or(QJsonValue(0))
                  .toDouble())
    { }
    // Moves forward to an absolute point, so time spent on checks between two calls does not add
    // up. With an origin of 200 and performance.now() at 900, the page is at 700, and to(1500)
    // advances it by 800.
    bool to(int at)
    {
        const double now = m_page.evaluate(QStringLiteral("performance.now()"))
                               .value_or(QJsonValue(0))
                               .toDouble()
            - m_origin;
        // The cast drops fractions, so the page may land up to a millisecond short of the target.
        // A point already passed counts as reached and returns true; false means that advancing
        // the time failed.
        const int step = int(at - now);
        return step <= 0 || m_page.advanceVirtualTime(step);
    }

private:
    ChromiumPage &m_page;
    double m_origin = 0;
};

// Gives each test a browser of its own and one open page. The page is declared after the browser
// and is therefore destroyed before it.
class BroadcastPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
        // page without checking it for null.
        ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
        page = browser.openPage(1280, 720);
        ASSERT_TRUE(page) << browser.startError().toStdString();
    }
    HeadlessChromium browser;
    std::unique_ptr<ChromiumPage> page;
};

// Walks the scripted demo past its 50 second end to show that it starts over, reading both slots
// at points chosen between the changes.
TEST_F(BroadcastPageTest, TheDemoPlaysItsFiveLinesOverOneFiftySecondRun)
{
    PagesServer pages(rangeBase);
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1&obs=1"))));
    EXPECT_EQ(page->evaluate(QStringLiteral("document.title"))->toString(),
              QStringLiteral("Tallowin Broadcast Overlay"));
    // Computed style is what the page really applies, whichever rule set it. With "obs=1" both the
    // colour and the image of the body must be gone, or the overlay would cover the video beneath
    // it.
    const QJsonObject background
        = page->evaluate(QStringLiteral("(() => { const s = getComputedStyle(document.body);"
                                        " return {color: s.backgroundColor, image: "
                                        "s.backgroundImage}; })()"))
              ->toObject();
    EXPECT_EQ(background.value(QStringLiteral("color")).toString(),
              QStringLiteral("rgba(0, 0, 0, 0)"));
    EXPECT_EQ(background.value(QStringLiteral("image")).toString(), QStringLiteral("none"));

    // One moment and what both slots must show then. For nova's first line at 600, the reaction
    // ends at 600 + 5000 + 380 = 5980, so the right slot is empty at 6300. The speaker starts
    // leaving at 6600 and is gone at 6980, hence leaving at 6850 and empty at 7300.
    struct Step
    {
        int at;
        const char *speaking; // the left card's agent, "<empty>" for none
        const char *reacting; // the right card's agent
        bool leaving = false;
    };
    // The script: nova 600 (-> verity), verity 9000 (-> nova), ada 22000, nova 35000,
    // verity 42000 (-> ada); cards hold 6 s and 5 s, then leave for 380 ms.
    const Step steps[] = {
        {300, "<empty>", "<empty>"},     {1500, "nova", "verity"},     {6300, "nova", "<empty>"},
        {6850, "nova", "<empty>", true}, {7300, "<empty>", "<empty>"}, {10000, "verity", "nova"},
        {23000, "ada", "<empty>"},       {36000, "nova", "<empty>"},   {43000, "verity", "ada"},
        {49000, "<empty>", "<empty>"},   {51500, "nova", "verity"},
    };
    PageClock clock(*page);
    // The steps have to be in ascending order, because the clock cannot go back and would quietly
    // read a later moment. The last one, 51500, is 1500 into the second run and so repeats the
    // picture of the first.
    for (const Step &step : steps) {
        ASSERT_TRUE(clock.to(step.at)) << page->lastError().toStdString();
        const Slots now = slotsOf(*page);
        EXPECT_LE(now.left.size(), 1) << step.at;
        EXPECT_EQ(field(now.left, "agent"), QString::fromLatin1(step.speaking)) << step.at;
        EXPECT_EQ(field(now.right, "agent"), QString::fromLatin1(step.reacting)) << step.at;
        // An empty slot has no card whose "leaving" could be read, so the flag is compared just
        // where a card is present.
        if (!now.left.isEmpty())
            EXPECT_EQ(now.left.at(0).toObject().value(QStringLiteral("leaving")).toBool(),
                      step.leaving)
                << step.at;
    }

    // The demo's own cast: names, roles, colours and the server's avatar pictures.
    ASSERT_TRUE(clock.to(60000));
    // 60000 is 10 seconds into the second run, when verity's line from 9000 is up together with
    // nova's reaction.
    const Slots shown = slotsOf(*page);
    EXPECT_EQ(field(shown.left, "name"), QStringLiteral("Verity"));
    EXPECT_EQ(field(shown.left, "role"), QStringLiteral("Reviewer"));
    EXPECT_EQ(field(shown.left, "color"), QStringLiteral("#F97316"));
    EXPECT_EQ(field(shown.left, "image"), QStringLiteral("/cast/avatar/6.png"));
    EXPECT_EQ(field(shown.left, "caption"),
              QStringLiteral("#2 crashes on the empty state. I am not approving this yet."));
    EXPECT_EQ(field(shown.right, "name"), QStringLiteral("Nova"));
    EXPECT_TRUE(shown.right.at(0).toObject().value(QStringLiteral("mentioned")).toBool());
    // Nothing was fetched: no cast, no stream.
    EXPECT_EQ(pages.mirror.calls->all, 0);
}

// Plays the demo twice, with and without the reduced motion setting, and counts the animations the
// document reports.
TEST_F(BroadcastPageTest, WithReducedMotionNothingAnimates)
{
    PagesServer pages(rangeBase + 4);
    const QString animations = QStringLiteral("document.getAnimations().length");
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock moving(*page);
    ASSERT_TRUE(moving.to(1000));
    // The comparison case: normal motion must be seen animating at this moment, or the zeros
    // further down would prove nothing.
    EXPECT_GT(page->evaluate(animations)->toInt(), 0);

    // A new page takes the setting before it navigates, so the page script runs under it from the
    // start. The clock named moving refers to the old page, which is destroyed here, so it must
    // not be used below.
    page = browser.openPage(1280, 720);
    ASSERT_TRUE(page && page->emulateReducedMotion(true));
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock still(*page);
    ASSERT_TRUE(still.to(1000));
    // Confirms that a card is on screen, so the zero count is about a visible card and not about
    // an empty page.
    EXPECT_EQ(field(slotsOf(*page).left, "agent"), QStringLiteral("nova"));
    EXPECT_EQ(page->evaluate(animations)->toInt(), 0);
    // nova's card starts leaving at 600 + 6000 = 6600 and would take until 6980, so 6800 falls
    // inside the leaving phase.
    ASSERT_TRUE(still.to(6800));
    EXPECT_EQ(page->evaluate(animations)->toInt(), 0); // leaving too
    // The backdrop stays without "obs" or "transparent".
    EXPECT_NE(page->evaluate(QStringLiteral("getComputedStyle(document.body).backgroundImage"))
                  ->toString(),
              QStringLiteral("none"));
}

// Saves two pictures for a person to look at, one with the page's own backdrop and one over a
// transparent background, and checks of the second that its centre is clear.
TEST_F(BroadcastPageTest, TheDemoOverlayAsAPersonSeesIt)
{
    PagesServer pages(rangeBase + 8);
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock clock(*page);
    // verity's line from 9000 and the reaction it raises are both still held at this point, so the
    // picture has a card on each side.
    ASSERT_TRUE(clock.to(10500));
    // A picture that failed to load also reports complete, so the width check is what makes sure
    // the avatars have really arrived.
    ASSERT_TRUE(page->waitFor(QStringLiteral(
        "[...document.images].every((image) => image.complete && image.naturalWidth > 0)")));
    const QByteArray shot = page->screenshot();
    ASSERT_FALSE(shot.isEmpty()) << page->lastError().toStdString();
    TestSupport::saveScreenshot(shot, QStringLiteral("a-broadcast-demo.png"));

    page = browser.openPage(1280, 720);
    // Chromium otherwise paints an opaque backdrop behind the page, and the alpha read below could
    // not be zero even with a transparent body.
    ASSERT_TRUE(page && page->setTransparentBackground());
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1&obs=1"))));
    PageClock obs(*page);
    ASSERT_TRUE(obs.to(43500));
    page->waitFor(QStringLiteral("[...document.images].every((image) => image.complete)"));
    const QImage transparent = QImage::fromData(page->screenshot(), "PNG");
    ASSERT_FALSE(transparent.isNull());
    // The centre of a 1280 by 720 page, which both cards must leave free.
    EXPECT_EQ(transparent.pixelColor(640, 360).alpha(), 0);
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-broadcast-obs.png"));
}

// Builds one event as the mirror would send it. The detail carries the topic and, after an arrow,
// the mentions; the kind is Event, and a test that wants another kind changes it afterwards.
DebugEvent line(quint64 seq, const QString &from, const QString &detail, const QString &text)
{
    DebugEvent event;
    event.seq = seq;
    event.at = QDateTime::currentDateTimeUtc();
    event.kind = DebugEventKind::Event;
    event.agentId = from;
    event.detail = detail;
    event.text = text;
    return event;
}

// Opens the page in live mode with a cast of four. Each member stands for a case: nova has a valid
// colour and picture, verity's colour lacks the "#", ada's has five digits and her avatar is 0,
// and grace has a picture the server will not deliver.
class LiveBroadcastTest : public BroadcastPageTest
{
protected:
    // The cast is set before the navigation because the page reads it on loading. Waiting for four
    // members matters, since a sender the page does not know yet would show nothing on the left.
    void SetUp() override
    {
        BroadcastPageTest::SetUp();
        ASSERT_TRUE(pages.url.isValid());
        pages.cast = {castRow("nova", "Nova", 7, "#b4e22e", "Brainstormer"),
                      castRow("verity", "Verity", 6, "F97316", "Reviewer"),
                      castRow("ada", "Ada", 0, "#F5B31", "Lead"), castRow("grace", "Grace", 5)};
        // The number of grace's avatar, so her card is the one that has to fall back to an
        // initial.
        pages.missingPicture = 5;
        // No object names until a test gives them: "/object-name" answers 503.
        DebugMirrorProviders providers = pages.mirror.providers();
        providers.objectNameProvider = nullptr;
        pages.server->setProviders(providers);
        ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast"))));
        ASSERT_TRUE(page->waitFor(QStringLiteral("cast.size === 4")));
        ASSERT_TRUE(waitUntil([this] { return pages.mirror.calls->all == 1; }));
    }
    // Numbers the lines from 1 upwards and sends them straight through the server. It returns
    // before the page has shown anything, so wait for the result afterwards.
    void say(const QString &from, const QString &detail, const QString &text)
    {
        pages.server->broadcast(line(++seq, from, detail, text));
    }
    // Polls until the caption matches and gives false if it does not in time. A caption equal to
    // the one already showing matches at once, so consecutive lines in a test need different
    // texts.
    bool leftShows(const QString &caption)
    {
        return waitUntil([&] { return field(slotsOf(*page).left, "caption") == caption; });
    }

    PagesServer pages {rangeBase + 12, 16}; // its tests run side by side
    quint64 seq = 0;
};

TEST_F(LiveBroadcastTest, ALineShowsItsSpeakerAndTheFirstOtherCastMemberItMentions)
{
    // The sender has a capital and a trailing space and still matches the cast's "nova", and the
    // run of spaces and line break in the text becomes a single space.
    say("Nova ", "agent.message \u2192 @verity", "Hello \n  there");
    ASSERT_TRUE(leftShows("Hello there"));
    Slots now = slotsOf(*page);
    EXPECT_EQ(field(now.left, "name"), QStringLiteral("Nova"));
    EXPECT_EQ(field(now.left, "color"), QStringLiteral("#b4e22e"));
    EXPECT_EQ(field(now.left, "image"), QStringLiteral("/cast/avatar/7.png"));
    ASSERT_EQ(now.right.size(), 1);
    EXPECT_EQ(field(now.right, "name"), QStringLiteral("Verity"));
    EXPECT_EQ(field(now.right, "color"), QStringLiteral("#3B82F6")); // "F97316" lacks its "#"

    // A person's line raises only the reaction card; a three-digit colour falls back too, and
    // avatar 0 shows the initial without asking for a picture.
    say("someone", "human.message \u2192 @ada", "Ada, a word?");
    // The left caption cannot serve as the signal here, because a person's line leaves it
    // unchanged; the right slot is what moves.
    ASSERT_TRUE(waitUntil([&] { return field(slotsOf(*page).right, "agent") == "ada"; }));
    now = slotsOf(*page);
    EXPECT_EQ(field(now.left, "caption"), QStringLiteral("Hello there"));
    EXPECT_EQ(field(now.right, "color"), QStringLiteral("#3B82F6"));
    EXPECT_EQ(field(now.right, "initial"), QStringLiteral("A"));
    EXPECT_TRUE(now.right.at(0).toObject().value(QStringLiteral("image")).isNull());

    // The sender's own mention is passed over; a picture that fails to load gives the initial.
    say("nova", "agent.message \u2192 @nova,@grace,@ada", "Grace, over to you.");
    // Waits for the initial as well as the agent, because the card appears with its picture first
    // and changes once loading it has failed.
    ASSERT_TRUE(waitUntil([&] {
        const Slots shown = slotsOf(*page);
        return field(shown.right, "agent") == "grace" && field(shown.right, "initial") == "G";
    }));
    EXPECT_TRUE(slotsOf(*page).right.at(0).toObject().value(QStringLiteral("image")).isNull());

    // A newer line replaces the current card at once; a sender outside the cast shows nothing
    // on the left but still raises the card of whom it mentions.
    say("verity", "agent.message", "Replaced.");
    ASSERT_TRUE(leftShows("Replaced."));
    // The replaced card is gone from the slot and not fading out beside the new one.
    EXPECT_EQ(slotsOf(*page).left.size(), 1);
    say("stranger", "agent.message \u2192 @nova", "Who am I?");
    ASSERT_TRUE(waitUntil([&] { return field(slotsOf(*page).right, "agent") == "nova"; }));
    EXPECT_EQ(field(slotsOf(*page).left, "caption"), QStringLiteral("Replaced."));

    // Other topics, other kinds and lines that are not JSON change nothing.
    say("ada", "board.card", "Not a line.");
    // Has the topic of a spoken line but the kind Response, so the page has to look at the kind
    // and not just at the topic.
    pages.server->broadcast([&] {
        DebugEvent event = line(++seq, "ada", "agent.message", "A claim.");
        event.kind = DebugEventKind::Response;
        return event;
    }());
    // A proper line after the ignored ones still gets through, so they neither stop the stream nor
    // block the slot.
    say("verity", "agent.message", "After the others.");
    ASSERT_TRUE(leftShows("After the others."));
}

// The idle line: hidden or not, the cast's names, and what it says it waits for.
const QString idleScript = QStringLiteral(R"js(
(() => {
  const idle = document.getElementById('idle');
  return { shown: !!idle && !idle.hidden && idle.getBoundingClientRect().height > 0,
           names: idle ? [...idle.querySelectorAll('.idle-member .name')].map((n) => n.textContent) : [],
           text: idle ? idle.querySelector('.idle-text').textContent : '' };
})()
)js");

// Checks the line that fills the page while no card is up, first alone and then with a speaker.
TEST_F(LiveBroadcastTest, BetweenLinesThePageShowsItsCastAndWhatItWaitsFor)
{
    ASSERT_TRUE(page->waitFor(QStringLiteral("!document.getElementById('idle').hidden")));
    // "shown" needs a real height as well as a missing hidden attribute, so a line hidden by style
    // sheet counts as not shown. The names must come in the order the server lists them.
    QJsonObject idle = page->evaluate(idleScript)->toObject();
    EXPECT_TRUE(idle.value("shown").toBool());
    EXPECT_EQ(idle.value("names").toArray(), QJsonArray({"Nova", "Verity", "Ada", "Grace"}));
    EXPECT_EQ(idle.value("text").toString(), QStringLiteral("Waiting for someone to speak"));
    page->waitFor(QStringLiteral("[...document.images].every((image) => image.complete)"));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-broadcast-waiting.png"));

    // A line takes its place while its cards show.
    say("nova", "agent.message \u2192 @verity", "Starting now.");
    ASSERT_TRUE(leftShows("Starting now."));
    idle = page->evaluate(idleScript)->toObject();
    EXPECT_FALSE(idle.value("shown").toBool());
}

// Uses the plain fixture with a server whose cast was never filled, once as a normal page and once
// as an overlay.
TEST_F(BroadcastPageTest, AWorkspaceWithoutAgentsSaysSoAndAStreamSeesNothing)
{
    PagesServer pages(rangeBase + 28);
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast"))));
    // The wording depends on the cast, so the test waits for the text that belongs to an empty one
    // before it reads the rest.
    ASSERT_TRUE(page->waitFor(
        QStringLiteral("document.querySelector('#idle .idle-text').textContent.includes('none')")));
    const QJsonObject idle = page->evaluate(idleScript)->toObject();
    EXPECT_TRUE(idle.value("shown").toBool());
    EXPECT_TRUE(idle.value("names").toArray().isEmpty());
    EXPECT_EQ(idle.value("text").toString(),
              QStringLiteral("Waiting for agents: none are in this workspace yet"));

    // Laid over a stream, the page keeps to its cards.
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?obs=1"))));
    EXPECT_FALSE(page->evaluate(idleScript)->toObject().value("shown").toBool());
}

// Puts the same markup into the name, role, mention and text of one member and checks that it
// comes out as the letters typed.
TEST_F(LiveBroadcastTest, MarkupInNamesAndLinesStaysText)
{
    const QString hostile = QStringLiteral(
        "<img src=x onerror=\"window.hacked = 1\"><script>window.hacked = 2</script>");
    pages.cast.append(castRow("mallory", hostile, 1, "#112233\"><b>", hostile));
    // The cast changed after the page had read it, so the page is told to read it again instead of
    // waiting for its timer. The wait for a fifth member is still needed, as the answer comes
    // later.
    ASSERT_TRUE(page->evaluate(QStringLiteral("loadCast()")));
    ASSERT_TRUE(page->waitFor(QStringLiteral("cast.size === 5")));
    // Neither mention may raise a card: the first is the sender, the second names nobody in the
    // cast. The text is shorter than 160 characters, so it must appear uncut.
    say("mallory", "agent.message \u2192 @mallory,@" + hostile, hostile);
    ASSERT_TRUE(leftShows(hostile));
    const Slots now = slotsOf(*page);
    EXPECT_EQ(field(now.left, "name"), hostile);
    EXPECT_EQ(field(now.left, "role"), hostile);
    // The colour begins with six valid digits but goes on after them, so the whole string has to
    // be checked and not just its start.
    EXPECT_EQ(field(now.left, "color"), QStringLiteral("#3B82F6"));
    EXPECT_TRUE(now.right.isEmpty());
    // Pictures inside the face are left out of the count because an avatar is a legitimate image;
    // anything else found here would have come from the text.
    EXPECT_EQ(page->evaluate(QStringLiteral("document.querySelectorAll('#left img:not(.face img), "
                                            "#left script, #left b').length"))
                  ->toInt(),
              0);
    EXPECT_EQ(page->evaluate(QStringLiteral("typeof window.hacked"))->toString(),
              QStringLiteral("undefined"));
}

TEST_F(LiveBroadcastTest, TheCastIsReadAgainEveryThirtySeconds)
{
    // Changed on the server while the page still holds four members, so the size tells which
    // answer the page is using.
    pages.cast = {castRow("nova", "Nova", 7)};
    PageClock clock(*page);
    ASSERT_TRUE(clock.to(29000));
    EXPECT_EQ(page->evaluate(QStringLiteral("cast.size"))->toInt(), 4);
    ASSERT_TRUE(clock.to(30500));
    // The timer has fired in page time, but the answer still has to travel from the server, so
    // this polls.
    ASSERT_TRUE(page->waitFor(QStringLiteral("cast.size === 1")));

    // An answer that is not a list keeps the cast it has.
    pages.server->setPagesRoute(std::make_shared<DebugPagesRoute>());
    // Just past the second reading at 60 seconds, which now gets an answer that is not a list.
    ASSERT_TRUE(clock.to(61000));
    // No change is expected, so there is nothing to poll for. The pause lets the answer arrive
    // before the size is checked.
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(page->evaluate(QStringLiteral("cast.size"))->toInt(), 1);
}

// Guards against the first line's timer clearing the card of the second.
TEST_F(LiveBroadcastTest, ALineArrivingTwoSecondsLaterIsHeldSixSecondsFromItsOwnArrival)
{
    PageClock clock(*page);
    say("nova", "agent.message", "First.");
    ASSERT_TRUE(leftShows("First."));
    ASSERT_TRUE(clock.to(2000));
    say("verity", "agent.message", "Second.");
    ASSERT_TRUE(leftShows("Second."));
    const QString shownAt = QStringLiteral("performance.now()");
    // Read once the card is visible, so it lies slightly after the true arrival. The margins of
    // 200 ms below allow for that.
    const double arrival = page->evaluate(shownAt)->toDouble();
    // Past the first line's hold the second stays, whole; it leaves at its own six seconds.
    ASSERT_TRUE(page->advanceVirtualTime(5800));
    // About 7800 on the clock: the first line's six seconds are over, while the second has some
    // 200 ms left.
    Slots now = slotsOf(*page);
    ASSERT_EQ(now.left.size(), 1);
    EXPECT_EQ(field(now.left, "caption"), QStringLiteral("Second."));
    EXPECT_FALSE(now.left.at(0).toObject().value(QStringLiteral("leaving")).toBool());
    // Works out the step from the current time, so it lands 200 ms after the hold has ended, about
    // halfway through the 380 ms of leaving. Another 400 ms then takes it past the end.
    ASSERT_TRUE(
        page->advanceVirtualTime(int(arrival + 6000 + 200 - page->evaluate(shownAt)->toDouble())));
    now = slotsOf(*page);
    ASSERT_EQ(now.left.size(), 1);
    EXPECT_TRUE(now.left.at(0).toObject().value(QStringLiteral("leaving")).toBool());
    ASSERT_TRUE(page->advanceVirtualTime(400));
    EXPECT_TRUE(slotsOf(*page).left.isEmpty());
}

TEST_F(LiveBroadcastTest, LongLinesAreClampedAtOneHundredAndSixtyCharacters)
{
    const QString whole = QString(160, QLatin1Char('w'));
    say("ada", "agent.message", whole);
    ASSERT_TRUE(leftShows(whole));
    // 150 letters plus a space and ten digits make 161, one over the limit. The result is 159
    // characters and the ellipsis, 160 in all, so the cut falls after the digit 8 and not at a
    // word break.
    const QString longer = QString(150, QLatin1Char('x')) + QStringLiteral(" 1234567890");
    say("ada", "agent.message", longer);
    ASSERT_TRUE(leftShows(longer.left(159) + QStringLiteral("\u2026")));
}

// Follows cited ids from a server that cannot name them to one that can, counting which ids it is
// asked for.
TEST_F(LiveBroadcastTest, CitedObjectsReadAsTheirNamesAndOnlyUnavailableOnesAreAskedAgain)
{
    const QString document = QStringLiteral("obj_0a1b2c3d-0000-4000-8000-00000000000a");
    const QString gone = QStringLiteral("obj_0a1b2c3d-0000-4000-8000-00000000000b");
    const QString self = QStringLiteral("obj_0a1b2c3d-0000-4000-8000-00000000000c");
    const QString update = QStringLiteral("evt_0a1b2c3d-0000-4000-8000-00000000000d");

    // 503: "the item" for now, and nothing kept.
    say("ada", "agent.message", "Read " + document.toUpper() + " after " + update);
    ASSERT_TRUE(leftShows("Read the item after an earlier update"));
    // The cache may be checked once the request has ended; earlier, the id would be absent
    // whatever the answer was.
    ASSERT_TRUE(page->waitFor(QStringLiteral("nameInflight.size === 0")));
    EXPECT_FALSE(page->evaluate(QStringLiteral("nameCache.has('%1')").arg(document))->toBool());

    // Shared because the provider is copied into the server: the test and each copy must add to
    // and read the same list.
    auto asked = std::make_shared<QStringList>();
    DebugMirrorProviders providers = pages.mirror.providers();
    providers.objectNameProvider
        = [asked, document, self](QString id) -> QCoro::Task<std::optional<QJsonObject>> {
        asked->append(id);
        // The padded title must come out trimmed, as "Document · Spec".
        if (id == document)
            co_return QJsonObject {{"kind", "Document"}, {"title", "  Spec "}};
        // A title that merely repeats the object's id, here in upper case, tells a reader nothing,
        // so the page must say "Untitled document".
        if (id == self)
            co_return QJsonObject {{"kind", "Document"}, {"title", self.toUpper()}};
        co_return std::nullopt;
    };
    pages.server->setProviders(providers);

    say("ada", "agent.message", "Read " + document + " now");
    ASSERT_TRUE(leftShows(QStringLiteral("Read Document \u00b7 Spec now")));
    say("nova", "agent.message", "See " + gone + " and " + self);
    ASSERT_TRUE(leftShows(QStringLiteral("See the item and Untitled document")));
    // A 404 is kept: citing it again asks nothing.
    say("verity", "agent.message", "Still " + gone);
    ASSERT_TRUE(leftShows(QStringLiteral("Still the item")));
    say("verity", "agent.message", "Again " + document);
    ASSERT_TRUE(leftShows(QStringLiteral("Again Document \u00b7 Spec")));
    // Each id appears once, in the order cited. The document was asked for again after the 503,
    // and its second citation and that of the missing object were answered from the cache.
    EXPECT_EQ(*asked, (QStringList {document, gone, self}));
}

} // namespace broadcast_page_test
