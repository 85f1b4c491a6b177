#include "diagnostics/help/help_deep_link.h"

#include <QHash>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_deep_link_test {
namespace {

struct URLCase
{
    const char *name;
    QString url;
    // No value means that the text is not a help URL or names no slug.
    std::optional<QString> expected;
};

void PrintTo(const URLCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpDeepLinkURL : public testing::TestWithParam<URLCase>
{
};

TEST_P(HelpDeepLinkURL, NamesTheSlugOfAHelpURLOnly)
{
    EXPECT_EQ(HelpDeepLink::slugFromURL(GetParam().url), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpDeepLinkURL,
    testing::Values(URLCase {"Slug", "tallowin://help/lost-sight", QString("lost-sight")},
                    URLCase {"TrailingSlash", "tallowin://help/lost-sight/", QString("lost-sight")},
                    URLCase {"SlashesAtBothEnds", "tallowin://help//lost-sight//",
                             QString("lost-sight")},
                    URLCase {"InnerSlashKept", "tallowin://help/a/b", QString("a/b")},
                    URLCase {"PercentDecoded", "tallowin://help/a%20b", QString("a b")},
                    URLCase {"QueryAndFragmentIgnored", "tallowin://help/a?x=1#top", QString("a")},
                    URLCase {"EmptyPath", "tallowin://help", std::nullopt},
                    URLCase {"OnlySlashes", "tallowin://help///", std::nullopt},
                    URLCase {"SchemeInCapitals", "Tallowin://help/a", std::nullopt},
                    URLCase {"HostInCapitals", "tallowin://HELP/a", std::nullopt},
                    URLCase {"OtherHost", "tallowin://helper/a", std::nullopt},
                    URLCase {"OtherScheme", "https://help/a", std::nullopt},
                    URLCase {"TheFootersReference", "help://lost-sight", std::nullopt},
                    URLCase {"NotAURL", "lost-sight", std::nullopt}),
    [](const testing::TestParamInfo<URLCase> &info) { return info.param.name; });

TEST(HelpDeepLink, EqualsByItsSlugAndKeysAHash)
{
    EXPECT_EQ(HelpDeepLink {}, HelpDeepLink {});
    EXPECT_EQ(HelpDeepLink {"a"}, HelpDeepLink {"a"});
    EXPECT_NE(HelpDeepLink {"a"}, HelpDeepLink {"b"});
    // No slug and an empty slug are different links.
    EXPECT_NE(HelpDeepLink {}, HelpDeepLink {""});
    QHash<HelpDeepLink, int> windows {{HelpDeepLink {}, 1}, {HelpDeepLink {"a"}, 2}};
    EXPECT_EQ(windows.value(HelpDeepLink {"a"}), 2);
    EXPECT_EQ(windows.value(HelpDeepLink {}), 1);
}

TEST(HelpDeepLink, WritesItsSlugAsTheOneKeyAndReadsItBack)
{
    EXPECT_EQ(HelpDeepLink {"a"}.toJson(), (QJsonObject {{"slug", "a"}}));
    EXPECT_TRUE(HelpDeepLink {}.toJson().isEmpty());
    EXPECT_EQ(HelpDeepLink::fromJson(QJsonObject {{"slug", "a"}}), HelpDeepLink {"a"});
    EXPECT_EQ(HelpDeepLink::fromJson(QJsonObject {}), HelpDeepLink {});
    // A null slug reads like an absent one and gives the link without a slug. A number, or a value
    // that is not an object, gives no link at all.
    EXPECT_EQ(HelpDeepLink::fromJson(QJsonObject {{"slug", QJsonValue::Null}}), HelpDeepLink {});
    EXPECT_FALSE(HelpDeepLink::fromJson(QJsonObject {{"slug", 3}}));
    EXPECT_FALSE(HelpDeepLink::fromJson(QJsonValue("a")));
}

} // namespace
} // namespace help_deep_link_test
