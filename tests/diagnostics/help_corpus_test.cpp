#include "diagnostics/help/help_corpus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

// The file's own namespace: test programs compile several files as one unit.
namespace help_corpus_test {
namespace {

// A corpus folder written for one test.
class CorpusFolder
{
public:
    void write(const QString &name, const QByteArray &content) const
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void writePage(const QString &slug, const QString &question,
                   const QString &body = QStringLiteral("Body."),
                   const QString &folder = QString()) const
    {
        write(folder + "help-" + slug + ".md",
              QString("---\nslug: %1\nquestion: %2\nanswer: It is so.\nsurfaces: []\n"
                      "since: 1.0\n---\n%3\n")
                  .arg(slug, question, body)
                  .toUtf8());
    }
    void writeRegistry(const QByteArray &entries, const QString &folder = QString()) const
    {
        write(folder + "help-registry.json",
              R"({"entries": [)" + entries + R"(], "waivers": []})");
    }
    HelpCorpus load() const { return HelpCorpus::load(m_dir.path()); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

QByteArray entry(const char *slug, const char *category = "normal", const char *surfaces = "",
                 const char *status = "live", const char *quotes = "")
{
    return QString(R"({"slug": "%1", "status": "%4", "category": "%2", "surfaces": [%3],
                       "quotes": [%5]})")
        .arg(slug, category, surfaces, status, quotes)
        .toUtf8();
}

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
    EXPECT_FALSE(corpus.registry());
    EXPECT_TRUE(corpus.pages().isEmpty());
    EXPECT_FALSE(corpus.topicForSurface(HelpSurface::ChatLostSight));
    EXPECT_TRUE(corpus.search("a").isEmpty());
}

TEST(HelpCorpus, ReadsTheTopLevelFirstThenTheCorpusFolder)
{
    CorpusFolder folder;
    folder.writeRegistry(entry("top") + "," + entry("inner") + "," + entry("both"), "Corpus/");
    folder.writePage("top", "Top?");
    folder.writePage("inner", "Inner?", "Body.", "Corpus/");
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
    folder.writeRegistry(entry("good") + "," + entry("missing") + "," + entry("broken") + ","
                         + entry("other") + "," + entry("gone", "normal", "", "retired") + ","
                         + entry("moved", "normal", "", "redirect"));
    folder.writePage("good", "Good?");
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
    folder.writeRegistry(entry("b") + "," + entry("x", "stuck") + "," + entry("a") + ","
                         + entry("incoming-webhooks") + "," + entry("nopage") + ","
                         + entry("old", "normal", "", "retired"));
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
    folder.writeRegistry(entry("incoming-webhooks", "further", R"("room.incomingWebhooks")"));
    folder.writePage("incoming-webhooks", "Webhooks?");
    const HelpCorpus corpus = folder.load();
    EXPECT_TRUE(corpus.pagesInCategory(HelpCategory::Further).isEmpty());
    EXPECT_TRUE(corpus.search("webhooks").isEmpty());
    const std::optional<HelpTopic> topic = corpus.topicForSurface(HelpSurface::RoomIncomingWebhooks);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->slug, "incoming-webhooks");
    EXPECT_EQ(topic->page.question, "Webhooks?");
}

TEST(HelpCorpus, ASurfaceRedirectedToABrokenPageShowsNothing)
{
    CorpusFolder folder;
    folder.writeRegistry(R"({"slug": "old", "status": "redirect", "redirectTo": "new",
                             "category": "normal", "surfaces": ["chat.lostSight"], "quotes": []},
                            {"slug": "fine", "status": "redirect", "redirectTo": "target",
                             "category": "normal", "surfaces": ["chat.workOverrun"], "quotes": []},)"
                         + entry("new") + "," + entry("target"));
    folder.write("help-new.md", "not a page");
    folder.writePage("target", "Target?");
    const HelpCorpus corpus = folder.load();
    EXPECT_EQ(corpus.registry()->slugForSurface(HelpSurface::ChatLostSight), QString("new"));
    EXPECT_FALSE(corpus.topicForSurface(HelpSurface::ChatLostSight));
    EXPECT_EQ(corpus.topicForSurface(HelpSurface::ChatWorkOverrun)->slug, "target");
}

struct SearchCase
{
    const char *name;
    QString query;
    QStringList expected;
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpCorpusSearch : public testing::TestWithParam<SearchCase>
{
protected:
    static void SetUpTestSuite()
    {
        folder = new CorpusFolder;
        folder->writeRegistry(entry("later-further", "further") + ","
                              + entry("stuck-one", "stuck", "", "live", R"("Quota Reached")") + ","
                              + entry("normal-one") + "," + entry("incoming-webhooks"));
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

INSTANTIATE_TEST_SUITE_P(
    Table, HelpCorpusSearch,
    testing::Values(
        SearchCase {"Question", "stuck here", {"stuck-one"}},
        SearchCase {"AnswerInCategoryOrder", "it is so", {"normal-one", "stuck-one", "later-further"}},
        SearchCase {"BodyInListOrderNormalFirst", "lanes", {"normal-one", "later-further"}},
        SearchCase {"SpacesAndCapitals", "  LaNeS \n", {"normal-one", "later-further"}},
        SearchCase {"NonAsciiCapitals", "ärger", {"later-further"}},
        SearchCase {"Quote", "quota", {"stuck-one"}},
        SearchCase {"SlugNotSearched", "normal-one", {}},
        SearchCase {"SinceNotSearched", "1.0", {}},
        SearchCase {"OnlySpaces", "   ", {}},
        SearchCase {"Empty", "", {}}),
    [](const testing::TestParamInfo<SearchCase> &info) { return info.param.name; });

TEST(SharedHelpCorpus, IsReadOnceWhenTwoThreadsAskAtOnce)
{
    CorpusFolder folder;
    folder.writeRegistry(entry("a"));
    folder.writePage("a", "A?");
    const SharedHelpCorpus shared(folder.path());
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
