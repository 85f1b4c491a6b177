/*
 * Checks how a page's HTML yields a one-file package, a title and a suggested project name, and
 * how the last project of a page is remembered. The title cases come from a table run through one
 * parameterised test, while the name test feeds in a ready title or a file name. The memory tests
 * share a fixture that keeps the stored values in a temporary folder, so a test can write, close
 * and open the same file again.
 */
#include "foundation/user_defaults.h"
#include "hosting/pages/hosted_page_packager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_packager_test {

using namespace HostedPagePackager;

namespace {

struct TitleCase
{
    // Ends up in the test's name, so it must be unique within the table and hold letters, digits
    // or underscores.
    const char *name;
    QString page;
    std::optional<QString> title;
};

class PageTitle : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(PageTitle, IsTheFirstShortTitleElement)
{
    EXPECT_EQ(title(GetParam().page), GetParam().title);
}

// The cut counts characters, not UTF-16 units: an emoji, 79 a's and a b make 81 characters, and
// the first 80 come back although they take 81 units. A text of 301 characters gives no title at
// all instead of a cut one. Entities are decoded once, so an escaped ampersand followed by lt;
// stays text and does not turn into an angle bracket.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTitle,
    ::testing::Values(
        TitleCase {"AttributeWhitespaceAndAmpersand",
                   "<title lang=\"en\">Fish\n  &amp; Chips</title >",
                   QStringLiteral("Fish & Chips")},
        TitleCase {"EightyOneCharacters", "<title>" + QString(81, u'x') + "</title>",
                   QString(80, u'x')},
        TitleCase {"OnlySpaces", "<title>" + QString(120, u' ') + "</title>", std::nullopt},
        TitleCase {"Empty", "<title></title>", std::nullopt},
        TitleCase {"UpperCase", "<TITLE>Big</TITLE>", QStringLiteral("Big")},
        TitleCase {"PastTheSearchedPrefix", QString(64000, u' ') + "<title>Late</title>",
                   std::nullopt},
        TitleCase {"AmpersandOnlyOnce", "<title>&amp;lt;</title>", QStringLiteral("&lt;")},
        TitleCase {"OnlyInvisibles", QStringLiteral("<title>\u200B\u200B</title>"), std::nullopt},
        TitleCase {"FirstClosingTagWins", "<title>One</title><title>Two</title>",
                   QStringLiteral("One")},
        TitleCase {"LongerThanThreeHundred", "<title>" + QString(301, u'y') + "</title>",
                   std::nullopt},
        TitleCase {"TitlesAttributeDoesNotCount", "<titles>No</titles>", std::nullopt},
        TitleCase {"EmojiCountAsOneCharacter",
                   "<title>" + QString(80, u'a').replace(0, 1, QStringLiteral("\U0001F600"))
                       + "b</title>",
                   QStringLiteral("\U0001F600") + QString(79, u'a')}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PagePackage, IsTheUnchangedPageWithItsTitle)
{
    // The byte 0xff is never valid UTF-8, so decoding and encoding the page again would change it
    // and fail the comparison.
    const QByteArray html("<title>Hi</title>\xff");
    const Package package = HostedPagePackager::package(html);
    EXPECT_EQ(package.files, (QList<Package::File> {{"index.html", html}}));
    EXPECT_EQ(package.title, QStringLiteral("Hi"));
}

TEST(PageSuggestedName, FallsBackToTheFileNameThenPage)
{
    EXPECT_EQ(suggestedName(QStringLiteral("  Kept as given "), "a.html"), "  Kept as given ");
    EXPECT_EQ(suggestedName(std::nullopt, "report.final.html"), "report.final");
    EXPECT_EQ(suggestedName(std::nullopt, QStringLiteral("\u200B\u200E.html")), "Page");
    // The leading dot starts no extension here, so the whole name stays.
    EXPECT_EQ(suggestedName(std::nullopt, ".html"), ".html");
    EXPECT_EQ(suggestedName(std::nullopt, QString(90, u'n') + ".html"), QString(80, u'n'));
}

class PageProjectMemory : public ::testing::Test
{
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("defaults.ini")); }

    QTemporaryDir m_dir;
};

TEST_F(PageProjectMemory, KeepsTheLastProjectOfEachPageAcrossOpenings)
{
    {
        UserDefaults defaults(file());
        EXPECT_EQ(projectID("art_1", defaults), std::nullopt);
        remember("hp_first", "art_1", defaults);
        remember("hp_second", "art_1", defaults);
        remember("hp_other", "art_2", defaults);
        defaults.sync();
    }
    UserDefaults reopened(file());
    EXPECT_EQ(projectID("art_1", reopened), QStringLiteral("hp_second"));
    EXPECT_EQ(projectID("art_2", reopened), QStringLiteral("hp_other"));
    EXPECT_EQ(projectID("art_3", reopened), std::nullopt);
}

TEST_F(PageProjectMemory, AnotherShapeReadsEmptyAndIsReplaced)
{
    UserDefaults defaults(file());
    defaults.setValue(pageProjectsKey, QStringLiteral("not a map"));
    EXPECT_EQ(projectID("art_1", defaults), std::nullopt);
    remember("hp_1", "art_1", defaults);
    EXPECT_EQ(defaults.value(pageProjectsKey).toMap(), (QVariantMap {{"art_1", "hp_1"}}));

    // One value that is not a string spoils the whole map: the 7 under art_2 makes art_1 read as
    // unset too.
    defaults.setValue(pageProjectsKey, QVariantMap {{"art_1", "hp_1"}, {"art_2", 7}});
    EXPECT_EQ(projectID("art_1", defaults), std::nullopt);
}

} // namespace
} // namespace hosted_page_packager_test
