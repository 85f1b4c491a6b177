/*
 * Checks how object and event ids inside message text become readable labels or links, and how the
 * caches behind that work count and limit their entries. The parameterized cases send a text and
 * one possible naming through rewriteIDs, which asks a lookup callback for the title, kind and
 * openability of an id. Other tests cover listing ids, reading an id back from a clicked link and
 * widening a range over backticks. The last two share one LinkCaches across calls or threads and
 * read its counters.
 */
#include "counting_cache_counters.h"
#include "discussion/object_links.h"

#include <QThreadPool>

#include <atomic>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_links_test {

namespace {

using namespace DiscussionObjectLinks;
using Tally = DebugCacheCounters::Tally;
using Outcome = DebugCacheCounters::Outcome;

// Constants in one file are initialised in the order they are defined, so id must stay above
// target, which copies it.
const QString id = QStringLiteral("obj_0a1b2c3d-0000-4000-8000-00000000abcd");
// The upper-case hex digits show that an event id is recognised in that case too.
const QString eventId = QStringLiteral("evt_0A1B2C3D-0000-4000-8000-00000000ABCD");
const QString target = QStringLiteral("tallowin://object/") + id;

Naming naming(std::optional<QString> title, std::optional<QString> kind, bool openable)
{
    return {std::move(title), std::move(kind), openable};
}

struct RewriteCase
{
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores, as GoogleTest requires.
    const char *name;
    QString text;
    // What the lookup answers for id; nullopt stands for an item it cannot name, which reads
    // "Untitled item".
    std::optional<Naming> naming;
    QString expected;
};

class RewriteIDsTest : public ::testing::TestWithParam<RewriteCase>
{
};

// Each case gets fresh caches, so no result carries over. An id alone in backticks is replaced
// together with them, but a code span holding other words, a fence or a link target stays as
// written.
TEST_P(RewriteIDsTest, MakesIdsReadable)
{
    CountingCacheCounters counters;
    LinkCaches caches(counters);
    const RewriteCase &c = GetParam();
    const auto lookup
        = [&c](const QString &asked) { return asked == id ? c.naming : std::nullopt; };
    EXPECT_EQ(caches.rewriteIDs(c.text, lookup), c.expected);
}

const Naming plan = naming("Release notes", "Plan", true);
const QString planLabel = QStringLiteral("Plan \u00B7 Release notes");
const QString sixtyCharacters
    = QStringLiteral("Quarterly planning notes for the platform team and partners");

// A title that only repeats the id or its stem counts as no title, and a kind alone gives
// "Untitled decision" from " Decision ". When the words before the id already echo the title, they
// are swallowed with the brackets and any matching quotes, ignoring case: "release notes" in
// straight quotes becomes one link. Without a known title, with unpaired quotes or with another
// title, those words stay and the id alone is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteIDsTest,
    ::testing::Values(
        RewriteCase {"OpenableLink", "see " + id, plan, "see [" + planLabel + "](" + target + ")"},
        RewriteCase {"NotOpenable", "see " + id, naming("Release notes", "Plan", false),
                     "see " + planLabel},
        RewriteCase {"NoNaming", "see " + id, std::nullopt, "see Untitled item"},
        RewriteCase {"KindOnly", "see " + id, naming(std::nullopt, " Decision ", false),
                     "see Untitled decision"},
        RewriteCase {"TitleIsTheId", "see " + id, naming(id, std::nullopt, false),
                     "see Untitled item"},
        RewriteCase {"TitleIsTheStem", "see " + id, naming("obj_0a1b2c3d", std::nullopt, false),
                     "see Untitled item"},
        RewriteCase {"LongTitle", "see " + id, naming(sixtyCharacters, std::nullopt, false),
                     "see Quarterly planning notes for the platform team\u2026"},
        RewriteCase {"BracketsEscaped", "see " + id, naming("a [x] b", std::nullopt, false),
                     "see a \\[x\\] b"},
        RewriteCase {"BacktickedIdAlone", "see `" + id + "`", std::nullopt, "see Untitled item"},
        RewriteCase {"InsideACodeSpan", "`run " + id + " now`", std::nullopt,
                     "`run " + id + " now`"},
        RewriteCase {"InsideAFence", "```\n" + id + "\n```", std::nullopt, "```\n" + id + "\n```"},
        RewriteCase {"LinkTarget", "[x](" + id + ")", std::nullopt, "[x](" + id + ")"},
        RewriteCase {"EventId", "after " + eventId + ".", std::nullopt, "after an earlier update."},
        RewriteCase {"TwiceReplaced", id + " and " + id, std::nullopt,
                     "Untitled item and Untitled item"},
        RewriteCase {"EchoedTitle", "Shipped Release notes (" + id + ") today", plan,
                     "Shipped [" + planLabel + "](" + target + ") today"},
        RewriteCase {"EchoWithoutTitle", "Shipped Release notes (" + id + ") today", std::nullopt,
                     "Shipped Release notes (Untitled item) today"},
        RewriteCase {"EchoInCurlyQuotes",
                     "you're on \u201CRelease notes\u201D (" + id + ") \u2014 go", plan,
                     "you're on [" + planLabel + "](" + target + ") \u2014 go"},
        RewriteCase {"EchoInStraightQuotes", "on \"release notes\" " + id, plan,
                     "on [" + planLabel + "](" + target + ")"},
        RewriteCase {"EchoInSingleQuotes", "on \u2018Release notes\u2019 [" + id + "]", plan,
                     "on [" + planLabel + "](" + target + ")"},
        RewriteCase {"QuotesThatDoNotPair", "on \u201CRelease notes\" (" + id + ")", plan,
                     "on \u201CRelease notes\" ([" + planLabel + "](" + target + "))"},
        RewriteCase {"AnotherTitleInQuotes", "on \u201COld notes\u201D (" + id + ")", plan,
                     "on \u201COld notes\u201D ([" + planLabel + "](" + target + "))"},
        RewriteCase {"NoIds", "plain text", std::nullopt, "plain text"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObjectLinks, ListsLinkableObjectIdsOnce)
{
    CountingCacheCounters counters;
    LinkCaches caches(counters);
    // Three mentions give one entry, while the mention inside a fence below gives none.
    EXPECT_EQ(caches.objectIDs(id + " `" + id + "` [x](" + id + ")"), QStringList {id});
    EXPECT_TRUE(caches.objectIDs("```\n" + id + "\n```").isEmpty());
}

TEST(ObjectLinks, ReadsTheIdOfAClickedLinkOnly)
{
    EXPECT_EQ(objectID(QUrl(target)), id);
    // A trailing slash is dropped, but an empty path, another scheme or another host gives no id.
    EXPECT_EQ(objectID(QUrl("tallowin://object/" + id + "/")), id);
    EXPECT_EQ(objectID(QUrl("tallowin://object/")), std::nullopt);
    EXPECT_EQ(objectID(QUrl("https://object/" + id)), std::nullopt);
    EXPECT_EQ(objectID(QUrl("tallowin://room/" + id)), std::nullopt);
}

TEST(ObjectLinks, WidensOverBackticksOnBothSidesOnly)
{
    const QString text = "a ``" + id + "` b";
    // The id starts at 4, after two backticks at 2 and 3. One backtick closes it, so the range
    // grows by one on each side, to start 3 and length plus 2; the backtick at 2 stays outside.
    // The second text has no closing backtick, so its range is unchanged.
    const QList<TextRange> ranges = replaceableRanges({{4, id.size()}}, text);
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0], (TextRange {3, id.size() + 2}));
    EXPECT_EQ(replaceableRanges({{3, id.size()}}, "a `" + id + " b").first(),
              (TextRange {3, id.size()}));
}

TEST(ObjectLinks, CountsAndKeysTheLinkifiedTextByVersion)
{
    CountingCacheCounters counters;
    LinkCaches caches(counters);
    int asked = 0;
    const auto lookup = [&asked](const QString &) {
        ++asked;
        return std::optional<Naming>(plan);
    };
    caches.linkified("see " + id, 1, false, lookup);
    caches.linkified("see " + id, 1, false, lookup);
    EXPECT_EQ(asked, 1);
    // A new version misses although the text is the same, so the lookup is asked a second time.
    caches.linkified("see " + id, 2, false, lookup);
    // The true flag goes round the cache: it counts as Bypass, not Hit, and asks the lookup a
    // third time.
    caches.linkified("see " + id, 2, true, lookup);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(counters.value(Tally::Linkify, Outcome::Hit), 1);
    EXPECT_EQ(counters.value(Tally::Linkify, Outcome::Miss), 2);
    EXPECT_EQ(counters.value(Tally::Linkify, Outcome::Bypass), 1);
    // The id ranges depend on the text alone.
    EXPECT_EQ(counters.value(Tally::LinkableRanges, Outcome::Miss), 1);
    // The version 2 miss and the bypass each reuse the ranges found by the first call; the Linkify
    // hit never asks for them.
    EXPECT_EQ(counters.value(Tally::LinkableRanges, Outcome::Hit), 2);
    caches.objectIDRanges("");
    EXPECT_EQ(counters.value(Tally::LinkableRanges, Outcome::Bypass), 1);
}

TEST(ObjectLinks, TenThousandTextsFromSeveralThreadsLeaveEveryCacheAt512)
{
    CountingCacheCounters counters;
    LinkCaches caches(counters);
    std::atomic<int> wrong = 0;
    // Declared after caches and wrong, which the workers hold by reference, so the pool is
    // destroyed before them.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int worker = 0; worker < 4; ++worker) {
        pool.start([&caches, &wrong, worker] {
            // Worker 1 takes 1, 5, 9 and so on, so no two threads share a text. That makes exactly
            // 10000 misses the expected count below.
            for (int n = worker; n < 10000; n += 4) {
                const QString text = QString::number(n) + u' ' + id + u' ' + eventId;
                if (caches.linkified(text, 1, false, {})
                    != QString::number(n) + " Untitled item an earlier update")
                    ++wrong;
            }
        });
    }
    // The counters and cache sizes are final only once every worker has finished.
    pool.waitForDone();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(caches.largestCacheSize(), LinkCaches::capacity);
    EXPECT_EQ(counters.value(Tally::Linkify, Outcome::Miss), 10000);
}

} // namespace

} // namespace object_links_test
