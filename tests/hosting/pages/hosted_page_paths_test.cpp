/*
 * Pins down the path rules for hosted pages with tables of inputs and expected results, one table
 * and one parameterised test for each function. The rules follow a link's way: its suffix is split
 * off, its escapes are decoded, and it is resolved against the document into the files the hosting
 * might serve. The other direction mends a path so that it can be published, numbers it and writes
 * it back as a relative link. The functions are called with plain strings, so the tests share no
 * state.
 */
#include "hosting/pages/hosted_page_paths.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_paths_test {

using namespace HostedPagePaths;

namespace {

QString repeated(QChar c, int times)
{
    return QString(times, c);
}

struct NormalizeCase
{
    const char *name;
    QString path;
    std::optional<QString> result;
};

class PageNormalize : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(PageNormalize, DropsDotsAndEmptiesAndRefusesClimbing)
{
    EXPECT_EQ(normalized(GetParam().path), GetParam().result);
}

// Climbing is judged at each step and not on the final result: in a/../../x the first pair cancels
// out, then the second .. has nothing left to remove and the path is refused. A path that comes
// down to nothing is still valid and gives an empty string, which callers must tell apart from no
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageNormalize,
    ::testing::Values(NormalizeCase {"DotsAndEmpties", "a//b/./c/../d", QStringLiteral("a/b/d")},
                      NormalizeCase {"LoneDot", ".", QString()},
                      NormalizeCase {"Empty", "", QString()},
                      NormalizeCase {"Climbing", "../x", std::nullopt},
                      NormalizeCase {"ClimbingLater", "a/../../x", std::nullopt},
                      NormalizeCase {"LeadingSlash", "/a/b", QStringLiteral("a/b")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageSuffix, StartsAtTheFirstQueryOrFragment)
{
    // The suffix keeps its own mark, so joining both parts gives the input back. Whichever mark
    // comes first wins, so a ? after a # belongs to the fragment.
    EXPECT_EQ(splitSuffix("a.html?x=1#top"), (std::pair<QString, QString> {"a.html", "?x=1#top"}));
    EXPECT_EQ(splitSuffix("a.html#t?x"), (std::pair<QString, QString> {"a.html", "#t?x"}));
    EXPECT_EQ(splitSuffix("a.html"), (std::pair<QString, QString> {"a.html", ""}));
    EXPECT_EQ(splitSuffix("?x"), (std::pair<QString, QString> {"", "?x"}));
}

struct DecodeCase
{
    const char *name;
    QString text;
    std::optional<QString> result;
};

class PagePercentDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(PagePercentDecoding, FailsAsThePlatformDoes)
{
    EXPECT_EQ(percentDecoded(GetParam().text), GetParam().result);
}

// Decoding is all or nothing: one bad escape gives no value for the whole text. The escape %FF has
// valid hex digits, but the byte it stands for cannot occur in UTF-8, so it fails as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagePercentDecoding,
    ::testing::Values(DecodeCase {"Space", "my%20photo.jpg", QStringLiteral("my photo.jpg")},
                      DecodeCase {"Utf8", "caf%C3%A9", QStringLiteral("caf\u00e9")},
                      DecodeCase {"Plain", "a.png", QStringLiteral("a.png")},
                      DecodeCase {"LoneSign", "100%", std::nullopt},
                      DecodeCase {"OneHexDigit", "a%2", std::nullopt},
                      DecodeCase {"NotHex", "a%zz", std::nullopt},
                      DecodeCase {"NotUtf8", "a%FF", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct CandidatesCase
{
    const char *name;
    QString pathPart;
    QString documentPath;
    QStringList result;
};

class PageCandidates : public ::testing::TestWithParam<CandidatesCase>
{
};

TEST_P(PageCandidates, ListWhatTheHostingWouldServe)
{
    EXPECT_EQ(candidates(GetParam().pathPart, GetParam().documentPath), GetParam().result);
}

// The order of the result matters, as the lists are compared in sequence: the exact name, then the
// name with .html, then the folder's index. The longer list is for a last component without a dot;
// a trailing slash asks for the index alone. For a/b.html the link . resolves to the folder a,
// which is then treated like any name without a dot. A link that cannot be decoded, such as
// 100%.png, is looked up as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageCandidates,
    ::testing::Values(
        CandidatesCase {"LoneSlash", "/", "docs/a/page.html", {"index.html"}},
        CandidatesCase {
            "FolderFromSubfolder", "about/", "docs/index.html", {"docs/about/index.html"}},
        CandidatesCase {
            "NameWithoutDot", "about", "index.html", {"about", "about.html", "about/index.html"}},
        CandidatesCase {"ClimbsAboveTheRoot", "../../x.png", "a/index.html", {}},
        CandidatesCase {"DecodedBeforeResolving", "my%20photo.jpg", "index.html", {"my photo.jpg"}},
        CandidatesCase {"UndecodableAsWritten", "100%.png", "index.html", {"100%.png"}},
        CandidatesCase {
            "DoubleSlashIsRootRelative", "//x", "a/b.html", {"x", "x.html", "x/index.html"}},
        CandidatesCase {"RootRelative", "/css/a.css", "a/b.html", {"css/a.css"}},
        CandidatesCase {"DotIsTheFolder", ".", "a/b.html", {"a", "a.html", "a/index.html"}},
        CandidatesCase {"DotDotToRoot", "..", "a/b.html", {"index.html"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RelativeCase
{
    const char *name;
    QString from;
    QString to;
    QString result;
};

class PageRelativeURL : public ::testing::TestWithParam<RelativeCase>
{
};

TEST_P(PageRelativeURL, ClimbsFromTheFolderAndEncodesEachComponent)
{
    EXPECT_EQ(relativeURL(GetParam().from, GetParam().to), GetParam().result);
}

// The target's last component is never matched against a folder of the source. From a/a/x.html to
// a/a the shared part is therefore just the first a, which leaves one step up and the name, ../a.
// Matching both components would leave an empty link.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRelativeURL,
    ::testing::Values(
        RelativeCase {"Space", "index.html", "img/a b.png", "img/a%20b.png"},
        RelativeCase {"UpOne", "docs/page.html", "img/a.png", "../img/a.png"},
        RelativeCase {"Sibling", "a/b.html", "a/c.html", "c.html"},
        RelativeCase {"Itself", "index.html", "index.html", "index.html"},
        RelativeCase {"UpFromDeeper", "a/b/c.html", "a/x.css", "../x.css"},
        RelativeCase {"DownDeeper", "c.html", "a/b/c.html", "a/b/c.html"},
        RelativeCase {"FileNameNeverShared", "a/a/x.html", "a/a", "../a"},
        RelativeCase {"ReservedCharacters", "index.html", "q?#;%.png", "q%3F%23%3B%25.png"},
        RelativeCase {"KeptCharacters", "index.html", "a!$&'()*+,:=@~.png", "a!$&'()*+,:=@~.png"},
        RelativeCase {"NonAscii", "index.html", QStringLiteral("caf\u00e9.png"), "caf%C3%A9.png"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SanitizeCase
{
    const char *name;
    QString component;
    QString result;
};

class PageSanitizedComponent : public ::testing::TestWithParam<SanitizeCase>
{
};

TEST_P(PageSanitizedComponent, MendsOneComponent)
{
    EXPECT_EQ(sanitizedComponent(GetParam().component), GetParam().result);
}

// A component with nothing left after mending becomes file, so the result is never empty in these
// cases. The percent sign is replaced, which keeps %2e%2e from being decoded into a climb later.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSanitizedComponent,
    ::testing::Values(
        SanitizeCase {"EncodedDots", "%2e%2e", "-2e-2e"},
        SanitizeCase {"DotsAndSpace", ".. ", "file"},
        SanitizeCase {"RightToLeftOverride", QStringLiteral("\u202Etxt.exe"), "txt.exe"},
        SanitizeCase {"Backslash", "a\\b", "a-b"}, SanitizeCase {"LeadingDots", "..env", "env"},
        SanitizeCase {"ControlsAndSpaces", QStringLiteral("a\u0001 b\u0085\uFEFF"), "ab"}),
    [](const auto &info) { return std::string(info.param.name); });

struct PublishableCase
{
    const char *name;
    QString path;
    QString result;
};

class PagePublishable : public ::testing::TestWithParam<PublishableCase>
{
};

TEST_P(PagePublishable, MendsOnlyRefusedPaths)
{
    EXPECT_EQ(publishable(GetParam().path), GetParam().result);
}

// Paths that are already accepted come back untouched, so a b/c d.png keeps the spaces that
// mending a component would remove. The two names _headers and _routes.json gain a site prefix,
// while _tw just loses its underscore.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagePublishable,
    ::testing::Values(PublishableCase {"ReservedFolder", "_tw/data.json", "tw/data.json"},
                      PublishableCase {"SourceMap", "app.js.map", "app.js.map.json"},
                      PublishableCase {"Accepted", "img/logo.png", "img/logo.png"},
                      PublishableCase {"Headers", "_headers", "site_headers"},
                      PublishableCase {"Routes", "_routes.json", "site_routes.json"},
                      PublishableCase {"Hidden", "up/.config/a.css", "up/config/a.css"},
                      PublishableCase {"Spaces", "a b/c d.png", "a b/c d.png"},
                      PublishableCase {"Invisible", QStringLiteral("a\u200B.png"), "a.png"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PagePublishable, ATooLongPathLosesLeadingComponentsWhileItHasASlash)
{
    QStringList six;
    for (int i = 0; i < 6; ++i)
        six.append(repeated(QChar(u'a' + i), 100));
    // Six components of 100 bytes and five slashes make 605 bytes. Dropping the first leaves 5 *
    // 100 + 4 = 504, which is accepted, so the path now starts with the b's. The last check has no
    // slash to cut at, and its 600 characters stay.
    const QString mended = publishable(six.join(u'/'));
    EXPECT_EQ(mended.toUtf8().size(), 504);
    EXPECT_TRUE(mended.startsWith(repeated(u'b', 100)));
    EXPECT_EQ(publishable(repeated(u'x', 600)).size(), 600);
}

struct NumberedCase
{
    const char *name;
    QString path;
    int n;
    QString result;
};

class PageNumbered : public ::testing::TestWithParam<NumberedCase>
{
};

TEST_P(PageNumbered, PutsTheNumberBeforeTheLastExtension)
{
    EXPECT_EQ(numbered(GetParam().path, GetParam().n), GetParam().result);
}

// The extension is looked for in the file name alone, so the dot in v1.2 plays no part, and a dot
// that opens the name does not count as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageNumbered,
    ::testing::Values(NumberedCase {"TwoExtensions", "a.min.js", 2, "a.min-2.js"},
                      NumberedCase {"NoExtension", "README", 3, "README-3"},
                      NumberedCase {"LeadingDotOnly", ".env", 2, ".env-2"},
                      NumberedCase {"KeepsTheFolder", "img/logo.png", 4, "img/logo-4.png"},
                      NumberedCase {"DotInFolderOnly", "v1.2/readme", 2, "v1.2/readme-2"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace hosted_page_paths_test
