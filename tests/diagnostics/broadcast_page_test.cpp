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
using TestSupport::waitUntil;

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

struct Slots
{
    QJsonArray left;
    QJsonArray right;
};

Slots slotsOf(ChromiumPage &page)
{
    const QJsonObject read = page.evaluate(slotsScript).value_or(QJsonValue()).toObject();
    return {read.value(QStringLiteral("left")).toArray(),
            read.value(QStringLiteral("right")).toArray()};
}

QString field(const QJsonArray &slot, const char *name)
{
    return slot.isEmpty() ? QStringLiteral("<empty>")
                          : slot.at(0).toObject().value(QLatin1String(name)).toString();
}

// Advances the page to `at` ms after its load, from where it stands.
class PageClock
{
public:
    explicit PageClock(ChromiumPage &page)
        : m_page(page)
    { }
    bool to(int at)
    {
        const int step = at - m_now;
        m_now = at;
        return step <= 0 || m_page.advanceVirtualTime(step);
    }

private:
    ChromiumPage &m_page;
    int m_now = 0;
};

class BroadcastPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
        page = browser.openPage(1280, 720);
        ASSERT_TRUE(page) << browser.startError().toStdString();
    }
    HeadlessChromium browser;
    std::unique_ptr<ChromiumPage> page;
};

TEST_F(BroadcastPageTest, TheDemoPlaysItsFiveLinesOverOneFiftySecondRun)
{
    PagesServer pages(rangeBase);
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1&obs=1"))));
    EXPECT_EQ(page->evaluate(QStringLiteral("document.title"))->toString(),
              QStringLiteral("Tallowin Broadcast Overlay"));
    const QJsonObject background
        = page->evaluate(QStringLiteral("(() => { const s = getComputedStyle(document.body);"
                                        " return {color: s.backgroundColor, image: "
                                        "s.backgroundImage}; })()"))
              ->toObject();
    EXPECT_EQ(background.value(QStringLiteral("color")).toString(),
              QStringLiteral("rgba(0, 0, 0, 0)"));
    EXPECT_EQ(background.value(QStringLiteral("image")).toString(), QStringLiteral("none"));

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
    for (const Step &step : steps) {
        ASSERT_TRUE(clock.to(step.at)) << page->lastError().toStdString();
        const Slots now = slotsOf(*page);
        EXPECT_LE(now.left.size(), 1) << step.at;
        EXPECT_EQ(field(now.left, "agent"), QString::fromLatin1(step.speaking)) << step.at;
        EXPECT_EQ(field(now.right, "agent"), QString::fromLatin1(step.reacting)) << step.at;
        if (!now.left.isEmpty())
            EXPECT_EQ(now.left.at(0).toObject().value(QStringLiteral("leaving")).toBool(),
                      step.leaving)
                << step.at;
    }

    // The demo's own cast: names, roles, colours and the server's avatar pictures.
    ASSERT_TRUE(clock.to(60000));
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

TEST_F(BroadcastPageTest, WithReducedMotionNothingAnimates)
{
    PagesServer pages(rangeBase + 4);
    const QString animations = QStringLiteral("document.getAnimations().length");
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock moving(*page);
    ASSERT_TRUE(moving.to(1000));
    EXPECT_GT(page->evaluate(animations)->toInt(), 0);

    page = browser.openPage(1280, 720);
    ASSERT_TRUE(page && page->emulateReducedMotion(true));
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock still(*page);
    ASSERT_TRUE(still.to(1000));
    EXPECT_EQ(field(slotsOf(*page).left, "agent"), QStringLiteral("nova"));
    EXPECT_EQ(page->evaluate(animations)->toInt(), 0);
    ASSERT_TRUE(still.to(6800));
    EXPECT_EQ(page->evaluate(animations)->toInt(), 0); // leaving too
    // The backdrop stays without "obs" or "transparent".
    EXPECT_NE(page->evaluate(QStringLiteral("getComputedStyle(document.body).backgroundImage"))
                  ->toString(),
              QStringLiteral("none"));
}

TEST_F(BroadcastPageTest, TheDemoOverlayAsAPersonSeesIt)
{
    PagesServer pages(rangeBase + 8);
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1"))));
    PageClock clock(*page);
    ASSERT_TRUE(clock.to(10500));
    ASSERT_TRUE(page->waitFor(QStringLiteral(
        "[...document.images].every((image) => image.complete && image.naturalWidth > 0)")));
    const QByteArray shot = page->screenshot();
    ASSERT_FALSE(shot.isEmpty()) << page->lastError().toStdString();
    TestSupport::saveScreenshot(shot, QStringLiteral("a-broadcast-demo.png"));

    page = browser.openPage(1280, 720);
    ASSERT_TRUE(page && page->setTransparentBackground());
    ASSERT_TRUE(page->navigate(pages.page(QStringLiteral("/broadcast?demo=1&obs=1"))));
    PageClock obs(*page);
    ASSERT_TRUE(obs.to(43500));
    page->waitFor(QStringLiteral("[...document.images].every((image) => image.complete)"));
    const QImage transparent = QImage::fromData(page->screenshot(), "PNG");
    ASSERT_FALSE(transparent.isNull());
    EXPECT_EQ(transparent.pixelColor(640, 360).alpha(), 0);
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-broadcast-obs.png"));
}

} // namespace broadcast_page_test
