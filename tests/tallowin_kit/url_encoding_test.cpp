/*
 * Checks how text is made into one segment of a path, and which paths count as routable. Encoding
 * is tested by direct calls; the other two tests run once for each row of the table below them.
 * The segment test also builds a workspace path from its value, so a value refused as a segment
 * must give a path that is refused too.
 */
#include "tallowin_kit/url_encoding.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace url_encoding_test {

TEST(UrlEncodingTest, OnlyUnreservedCharactersPassRaw)
{
    EXPECT_EQ(TallowinKit::percentEncoded(QStringLiteral("obj_AZaz09-._~")),
              QStringLiteral("obj_AZaz09-._~"));
    EXPECT_EQ(TallowinKit::percentEncoded(QStringLiteral("a/b&c=d+e#f?g h%")),
              QStringLiteral("a%2Fb%26c%3Dd%2Be%23f%3Fg%20h%25"));
    // One character gives two escapes here, since its UTF-8 form is the two bytes C3 and A9.
    EXPECT_EQ(TallowinKit::percentEncoded(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(TallowinKit::percentEncoded(QString()), QString());
}

struct SegmentCase
{
    const char *name;
    QString value;
    QString segment; // empty: refused
};

class PathSegmentTest : public testing::TestWithParam<SegmentCase>
{
};

TEST_P(PathSegmentTest, EncodesOrRefusesTheValue)
{
    EXPECT_EQ(TallowinKit::pathSegment(GetParam().value), GetParam().segment);
    const QString path = TallowinKit::workspacePath(GetParam().value) + QStringLiteral("/agents");
    // An empty expected segment stands for refusal: ".." must give an unroutable path, while
    // "a/b", kept as a%2Fb, must give a routable one.
    EXPECT_EQ(TallowinKit::isRoutablePath(path), !GetParam().segment.isEmpty())
        << path.toStdString();
}

// Dots are refused when they are the whole value, even three; in "a..b" they stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathSegmentTest,
    testing::Values(SegmentCase {"Plain", "ws_1", "ws_1"}, SegmentCase {"Slash", "a/b", "a%2Fb"},
                    SegmentCase {"DotsInside", "a..b", "a..b"},
                    SegmentCase {"DotPrefix", ".hidden", ".hidden"}, SegmentCase {"Empty", "", ""},
                    SegmentCase {"OneDot", ".", ""}, SegmentCase {"TwoDots", "..", ""},
                    SegmentCase {"ThreeDots", "...", ""}),
    [](const testing::TestParamInfo<SegmentCase> &info) { return info.param.name; });

struct RouteCase
{
    const char *name;
    QString path;
    bool routable;
};

class RoutablePathTest : public testing::TestWithParam<RouteCase>
{
};

TEST_P(RoutablePathTest, RefusesEmptyAndDotSegments)
{
    EXPECT_EQ(TallowinKit::isRoutablePath(GetParam().path), GetParam().routable);
}

// Dots in a query pass, and so does the double slash after a scheme. Within the path, escaped dots
// count as dots in either hex case, and a slash at the end leaves an empty last segment.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutablePathTest,
    testing::Values(RouteCase {"List", "/api/workspaces", true},
                    RouteCase {"WithQuery", "/api/workspaces/ws_1/facts?prefix=&limit=5", true},
                    RouteCase {"QueryHoldsDots", "/api/x?cursor=..", true},
                    RouteCase {"Relative", "api/workspaces/ws_1", true},
                    RouteCase {"AbsoluteUrl", "https://h.example/api/workspaces/ws_1", true},
                    RouteCase {"EmptySegment", "/api/workspaces//agents", false},
                    RouteCase {"TrailingSlash", "/api/workspaces/ws_1/facts/", false},
                    RouteCase {"DotDot", "/api/workspaces/../agents", false},
                    RouteCase {"EncodedDotDot", "/api/workspaces/%2E%2E/agents", false},
                    RouteCase {"MixedEncodedDot", "/api/workspaces/.%2e/agents", false},
                    RouteCase {"AbsoluteDotDot", "https://h.example/api/../x", false},
                    RouteCase {"Root", "/", false}, RouteCase {"Nothing", "", false}),
    [](const testing::TestParamInfo<RouteCase> &info) { return info.param.name; });

} // namespace url_encoding_test
