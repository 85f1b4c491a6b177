/*
 * Checks how a help corpus is put together from a registry and page files on disk, and what it
 * then lists, finds and searches. Tests write their files into a CorpusFolder first and call
 * load() afterwards, since the corpus reflects what the folder held when it was read. The registry
 * decides which slugs count and in what order, while the page files supply the text. The last test
 * covers SharedHelpCorpus, which reads the folder at first use and hands the same corpus to its
 * callers.
 */
#include "diagnostics/help/help_corpus.h"

#include "help_corpus_folder.h"

#include <gtest/gtest.h>

#include <thread>

// The file's own namespace: test programs compile several files as one unit.
namespace help_corpus_test {
namespace {

using TestSupport::CorpusFolder;
using TestSupport::helpEntry;

// Keeps the order of the pages, so comparing the result checks the order as well as the selection.
QStringList slugsOf(const QList<HelpPage> &pages)
{
    QStringList slugs;
    for (const HelpPage &page : pages)
        slugs << page.slug;
    return slugs;
}

TEST(HelpCorpus, WithoutARegistryHasNoPagesAndNoHelp)
{
    CorpusFolder folder;
    folder.writePage("a", "A?");
    const HelpCorpus corpus = folder.load();
    // A readable page file is not enough: without a registry no slug is known, so listing, surface
    // lookup and search all come back empty instead of failing.
    EXPECT_FALSE(corpus.registry());
    EXPECT_TRUE(corpus.pages().isEmpty());
    EXPECT_FALSE(corpus.topicForSurface(HelpSurface::ChatLostSight));
    EXPECT_TRUE(corpus.search("a").isEmpty());
}

TEST(HelpCorpus, ReadsTheTopLevelFirstThenTheCorpusFolder)
{
    CorpusFolder folder;
    folder.writeRegistry(helpEntry("top") + "," + helpEntry("inner") + "," + helpEntry("both"),
                         "Corpus/");
    folder.writePage("top", "Top?");
    folder.writePage("inner", "Inner?", "Body.", "Corpus/");
    // The slug "both" has a page in each place with a different question, so the question that
    // comes back tells which place was read first.
    folder.writePage("both", "From the top?");
    folder.writePage("both", "From the folder?", "Body.", "Corpus/");
    const HelpCorpus corpus = folder.load();
    ASSERT_TRUE(corpus.registry());
    EXPECT_EQ(corpus.pages().size(), 3);
    EXPECT_EQ(corpus.page("inner")->question, "Inner?");
    EXPECT_EQ(corpus.page("both")->question, "From the top?");
}

TEST(HelpCorpus, DropsPagesThatAreMissingBrokenOrNameAnotherSlug)
{
    CorpusFolder folder;
    folder.writeRegistry(helpEntry("good") + "," + helpEntry("missing") + "," + helpEntry("broken")
                         + "," + helpEntry("other") + ","
                         + helpEntry("gone", "normal", "", "retired") + ","
                         + helpEntry("moved", "normal", "", "redirect"));
    folder.writePage("good", "Good?");
    // Three listed live topics fail in different ways: "missing" has no file, "broken" lacks
    // required keys, and "other" ends up with a complete page whose front matter says "else". Each
    // is dropped alone, and "good" still loads.
    folder.write("help-broken.md", "---\nslug: broken\n---\nNo other keys.");
    folder.writePage("other", "Other?");
    folder.write("help-other.md",
                 "---\nslug: else\nquestion: Q\nanswer: A\nsurfaces: []\nsince: 1\n---\nB");
    // Pages of retired and redirected topics are never read.
    folder.writePage("gone", "Gone?");
    folder.writePage("moved", "Moved?");
    const HelpCorpus corpus = folder.load();
    EXPECT_EQ(corpus.pages().keys(), QStringList {"good"});
}

TEST(HelpCorpus, ListsACategoryInRegistryOrderWithoutHiddenOrMissingPages)
{
    CorpusFolder folder;
    // The registry puts "b" before "a", so the expected b, a cannot come from sorting by slug.
    // "nopage" is live but gets no file, "old" has a file but is retired, and "incoming-webhooks"
    // has both a live entry and a file yet stays out of the list.
    folder.writeRegistry(helpEntry("b") + "," + helpEntry("x", "stuck") + "," + helpEntry("a") + ","
                         + helpEntry("incoming-webhooks") + "," + helpEntry("nopage") + ","
                         + helpEntry("old", "normal", "", "retired"));
    for (const char *slug : {"a", "b", "x", "incoming-webhooks", "old"})
        folder.writePage(slug, QString(slug) + "?");
    const HelpCorpus corpus = folder.load();
    EXPECT_EQ(slugsOf(corpus.pagesInCategory(HelpCategory::Normal)), (QStringList {"b", "a"}));
    EXPECT_EQ(slugsOf(corpus.pagesInCategory(HelpCategory::Stuck)), QStringList {"x"});
    EXPECT_TRUE(corpus.pagesInCategory(HelpCategory::Further).isEmpty());
}

TEST(HelpCorpus, TheHiddenPageIsReachedThroughItsSurfaceOnly)
{
    CorpusFolder folder;
    // The surface argument carries its own JSON quotes because the helper places the text straight
    // into the entry.
    folder.writeRegistry(helpEntry("incoming-webhooks", "further", R"("room.incomingWebhooks")"));
    folder.writePage("incoming-webhooks", "Webhooks?");
    const HelpCorpus corpus = folder.load();
    EXPECT_TRUE(corpus.pagesInCategory(HelpCategory::Further).isEmpty());
    EXPECT_TRUE(corpus.search("webhooks").isEmpty());
    const std::optional<HelpTopic> topic
        = corpus.topicForSurface(HelpSurface::RoomIncomingWebhooks);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->slug, "incoming-webhooks");
    EXPECT_EQ(topic->page.question, "Webhooks?");
}

TEST(HelpCorpus, ASurfaceRedirectedToABrokenPageShowsNothing)
{
    CorpusFolder folder;
    // Two redirects are set up alike, except that the page of "new" cannot be parsed and the page
    // of "target" can. The second is the control: it shows that redirects do lead to a topic when
    // the page is there.
    folder.writeRegistry(R"({"slug": "old", "status": "redirect", "redirectTo": "new",
                             "category": "normal", "surfaces": ["chat.lostSight"], "quotes": []},
                            {"slug": "fine", "status": "redirect", "redirectTo": "target",
                             "category": "normal", "surfaces": ["chat.workOverrun"], "quotes": []},)"
                         + helpEntry("new") + "," + helpEntry("target"));
    folder.write("help-new.md", "not a page");
    folder.writePage("target", "Target?");
    const HelpCorpus corpus = folder.load();
    // The registry resolves the surface without looking at pages, so it still names "new". The
    // corpus then finds no page for that slug and returns no topic.
    EXPECT_EQ(corpus.registry()->slugForSurface(HelpSurface::ChatLostSight), QString("new"));
    EXPECT_FALSE(corpus.topicForSurface(HelpSurface::ChatLostSight));
    EXPECT_EQ(corpus.topicForSurface(HelpSurface::ChatWorkOverrun)->slug, "target");
}

// One search: the query as typed and the slugs expected, in result order.
struct SearchCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char *name;
    QString query;
    QStringList expected;
};

// GoogleTest finds this by the argument's namespace and prints the case by name in its messages,
// where it would otherwise dump the struct's raw bytes.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

// The folder is written once for the whole suite and shared by the cases, which only read it.
class HelpCorpusSearch : public testing::TestWithParam<SearchCase>
{
protected:
    static void SetUpTestSuite()
    {
        folder = new CorpusFolder;
        // The registry lists further, stuck, normal, while results are expected as normal, stuck,
        // further. The category therefore outranks the registry position. The hidden page mentions
        // lanes in both question and body, so it would show up if search did not leave it out.
        folder->writeRegistry(helpEntry("later-further", "further") + ","
                              + helpEntry("stuck-one", "stuck", "", "live", R"("Quota Reached")")
                              + "," + helpEntry("normal-one") + ","
                              + helpEntry("incoming-webhooks"));
        folder->writePage("later-further", "Why Does ÄRGER show?", "A body about *Lanes*.");
        folder->writePage("stuck-one", "Stuck here?", "Nothing to see.");
        folder->writePage("normal-one", "Is it fine?", "Lanes and lanes.");
        folder->writePage("incoming-webhooks", "Lanes hidden?", "Lanes.");
    }
    static void TearDownTestSuite() { delete folder; }
    static inline CorpusFolder *folder = nullptr;
};

TEST_P(HelpCorpusSearch, FindsTrimmedLowercasedQueriesInListOrder)
{
    EXPECT_EQ(slugsOf(folder->load().search(GetParam().query)), GetParam().expected);
}

// No question, body or quote here contains "it is so", so that case matches on the answer the
// helper writes into each page. "  LaNeS \n" is trimmed and lowercased to "lanes" and gives the
// same list as the plain word. A query that is empty after trimming finds nothing, rather than
// matching each page.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpCorpusSearch,
    testing::Values(
        SearchCase {"Question", "stuck here", {"stuck-one"}},
        SearchCase {
            "AnswerInCategoryOrder", "it is so", {"normal-one", "stuck-one", "later-further"}},
        SearchCase {"BodyInListOrderNormalFirst", "lanes", {"normal-one", "later-further"}},
        SearchCase {"SpacesAndCapitals", "  LaNeS \n", {"normal-one", "later-further"}},
        SearchCase {"NonAsciiCapitals", "ärger", {"later-further"}},
        SearchCase {"Quote", "quota", {"stuck-one"}},
        SearchCase {"SlugNotSearched", "normal-one", {}},
        SearchCase {"SinceNotSearched", "1.0", {}}, SearchCase {"OnlySpaces", "   ", {}},
        SearchCase {"Empty", "", {}}),
    [](const testing::TestParamInfo<SearchCase> &info) { return info.param.name; });

TEST(SharedHelpCorpus, IsReadOnceWhenTwoThreadsAskAtOnce)
{
    CorpusFolder folder;
    folder.writeRegistry(helpEntry("a"));
    folder.writePage("a", "A?");
    const SharedHelpCorpus shared(folder.path());
    // Each thread fills its own slot, and both joins come before the comparison, so the reads
    // cannot race the writes. Equal addresses mean that both callers got one and the same corpus.
    const HelpCorpus *seen[2] = {};
    std::thread first([&] { seen[0] = &shared.get(); });
    std::thread second([&] { seen[1] = &shared.get(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->pages().keys(), QStringList {"a"});
    // Read whole at first use: a page changed afterwards is not seen.
    folder.writePage("a", "Changed?");
    EXPECT_EQ(shared.get().page("a")->question, "A?");
}

} // namespace
} // namespace help_corpus_test
