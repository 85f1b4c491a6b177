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
    EXPECT_EQ(TallowinKit::percentEncoded(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(TallowinKit::percentEncoded(QString()), QString());
}

} // namespace url_encoding_test
