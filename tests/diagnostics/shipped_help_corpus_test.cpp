// The help pages compiled into the program: every surface finds a page or says why not, every
// page parses and links only to pages that exist.
#include "diagnostics/help/help_corpus.h"
#include "diagnostics/help/help_deep_link.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace shipped_help_corpus_test {
namespace {

const HelpCorpus &shipped()
{
    static const SharedHelpCorpus corpus;
    return corpus.get();
}

TEST(ShippedHelpCorpus, TheRegistryDecodesAndEveryLiveEntryHasItsPage)
{
    ASSERT_TRUE(shipped().registry());
    const QList<HelpRegistry::Entry> live = shipped().registry()->liveEntries();
    ASSERT_FALSE(live.isEmpty());
    for (const HelpRegistry::Entry &entry : live) {
        const std::optional<QString> text
            = HelpCorpus::loadPageText(entry.slug, SharedHelpCorpus::programResources);
        ASSERT_TRUE(text) << entry.slug.toStdString();
        const std::optional<HelpPage> page = HelpPage::parse(*text);
        ASSERT_TRUE(page) << entry.slug.toStdString();
        EXPECT_EQ(page->slug, entry.slug);
        EXPECT_EQ(page->surfaces, entry.surfaces) << entry.slug.toStdString();
        EXPECT_TRUE(shipped().page(entry.slug));
    }
}

TEST(ShippedHelpCorpus, EverySurfaceHasAPageOrAWaiverSayingWhy)
{
    const HelpRegistry &registry = *shipped().registry();
    for (HelpSurface surface : allHelpSurfaces()) {
        const QString raw = helpSurfaceRawValue(surface);
        const bool waived
            = std::any_of(registry.waivers.cbegin(), registry.waivers.cend(),
                          [&](const HelpRegistry::Waiver &waiver) {
                              return waiver.key == raw && !waiver.reason.trimmed().isEmpty();
                          });
        EXPECT_TRUE(shipped().topicForSurface(surface) || waived) << raw.toStdString();
    }
}

TEST(ShippedHelpCorpus, EveryHelpLinkInAPageNamesALivePage)
{
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)\s]+)\))"));
    int helpLinks = 0;
    for (const HelpPage &page : shipped().pages()) {
        for (const QRegularExpressionMatch &match : link.globalMatch(page.body)) {
            const QString target = match.captured(1);
            if (!target.startsWith(QStringLiteral("tallowin:")))
                continue;
            ++helpLinks;
            const std::optional<QString> slug = HelpDeepLink::slugFromURL(target);
            EXPECT_TRUE(slug && shipped().page(*slug))
                << page.slug.toStdString() << " links to " << target.toStdString();
        }
    }
    EXPECT_GT(helpLinks, 0);
}

TEST(ShippedHelpCorpus, PagesArePlainMarkdownWithoutHTML)
{
    static const QRegularExpression tag(QStringLiteral(R"(<[A-Za-z!/])"));
    for (const HelpPage &page : shipped().pages())
        EXPECT_FALSE(page.body.contains(tag)) << page.slug.toStdString();
}

TEST(ShippedHelpCorpus, TheWebhooksPageIsReachableFromItsSurfaceAndListedNowhere)
{
    const QString hidden = QStringLiteral("incoming-webhooks");
    ASSERT_TRUE(shipped().page(hidden));
    EXPECT_EQ(shipped().topicForSurface(HelpSurface::RoomIncomingWebhooks)->slug, hidden);
    for (HelpCategory category : allHelpCategories()) {
        for (const HelpPage &page : shipped().pagesInCategory(category))
            EXPECT_NE(page.slug, hidden);
    }
    for (const HelpPage &page : shipped().search(shipped().page(hidden)->question))
        EXPECT_NE(page.slug, hidden);
    // Every other page is listed in its section.
    qsizetype listed = 0;
    for (HelpCategory category : allHelpCategories())
        listed += shipped().pagesInCategory(category).size();
    EXPECT_EQ(listed, shipped().pages().size() - 1);
}

// The resume dialog speaks of the program by the name the window gives it ("Dizuri was quit
// while ..."): its help link, the page's question, and the page say it alike.
TEST(ShippedHelpCorpus, TheResumeDialogsLinkNamesTheProgramAsTheDialogDoes)
{
    const std::optional<HelpTopic> topic
        = shipped().topicForSurface(HelpSurface::DialogResumeInterrupted);
    ASSERT_TRUE(topic);
    const HelpPage *page = &topic->page;
    EXPECT_EQ(page->question, QStringLiteral("Why does Dizuri offer to resume interrupted work?"));
    EXPECT_FALSE(page->answer.contains(QStringLiteral("Tallowin")));
    EXPECT_FALSE(page->body.contains(QStringLiteral("Tallowin")));
}

} // namespace
} // namespace shipped_help_corpus_test
