/*
 * Pins down the rules for copying a file from another site into a published page. Three tables
 * cover the address itself, numeric addresses and the extension a copy gets from its URL and
 * served type. Plain tests then cover redirects, the texts of the refusals and how those refusals
 * are written back into a transformer report. The checks share no state, so each case can run
 * alone and in any order.
 */
#include "hosting/pages/hosted_outside_files.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_outside_files_test {

using namespace HostedOutsideFiles;

namespace {

// One address and the verdict expected for it. An empty refusal means the address may be copied,
// so a case that should pass says std::nullopt, not some neutral Refusal value.
struct AddressCase
{
    // Becomes the last part of the test's name, so it has to be unique within its table and hold
    // only letters, digits or underscores; GoogleTest rejects other names when it registers the
    // cases.
    const char *name;
    QString url;
    std::optional<Refusal> refusal;
};

class OutsideAddressRule : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(OutsideAddressRule, RefusesWhatIsNotSecureOrPublic)
{
    EXPECT_EQ(refusal(QUrl(GetParam().url)), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideAddressRule,
    ::testing::Values(
        AddressCase {"Public", "https://cdn.example.test/a.js", std::nullopt},
        AddressCase {"PortWrittenOut", "https://cdn.example.test:443/a.js", std::nullopt},
        AddressCase {"PublicLiteral", "https://93.184.216.34/a.png", std::nullopt},
        AddressCase {"UpperCaseScheme", "HTTPS://cdn.example.test/a.js", std::nullopt},
        AddressCase {"Http", "http://cdn.example.test/a.js", Refusal::NotSecure},
        AddressCase {"OtherPort", "https://cdn.example.test:8443/a.js", Refusal::NotSecure},
        AddressCase {"UserName", "https://me@cdn.example.test/a.js", Refusal::NotSecure},
        AddressCase {"Password", "https://:pw@cdn.example.test/a.js", Refusal::NotSecure},
        AddressCase {"NoScheme", "cdn.example.test/a.js", Refusal::NotSecure},
        AddressCase {"NoHost", "https:///a.js", Refusal::NotSecure},
        AddressCase {"DotLocal", "https://printer.local/a.png", Refusal::PrivateNetwork},
        AddressCase {"DotInternal", "https://git.corp.internal/a.png", Refusal::PrivateNetwork},
        AddressCase {"DotLan", "https://nas.lan/a.png", Refusal::PrivateNetwork},
        AddressCase {"HomeArpa", "https://router.home.arpa/a.png", Refusal::PrivateNetwork},
        AddressCase {"Localhost", "https://app.localhost/a.png", Refusal::PrivateNetwork},
        AddressCase {"SingleLabel", "https://intranet/a.png", Refusal::PrivateNetwork},
        AddressCase {"PrivateLiteral", "https://10.1.2.3/a.png", Refusal::PrivateNetwork},
        AddressCase {"LinkLocalLiteral", "https://169.254.1.1/a.png", Refusal::PrivateNetwork},
        AddressCase {"Ipv6Loopback", "https://[::1]/a.png", Refusal::PrivateNetwork},
        AddressCase {"Ipv6Public", "https://[2001:db8::1]/a.png", Refusal::PrivateNetwork},
        AddressCase {"MappedPrivate", "https://[::ffff:10.0.0.1]/a.png", Refusal::PrivateNetwork}),
    [](const auto &info) { return std::string(info.param.name); });

// The address is bare text, so IPv6 has no brackets here, unlike in a URL. False covers both a
// public address and text that isn't an address at all, such as "example.test"; host names have to
// be judged elsewhere.
struct IPCase
{
    const char *name;
    QString address;
    bool isPrivate;
};

class OutsideAddressPrivacy : public ::testing::TestWithParam<IPCase>
{
};

TEST_P(OutsideAddressPrivacy, JudgesNumericAddresses)
{
    EXPECT_EQ(isPrivateAddress(GetParam().address), GetParam().isPrivate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideAddressPrivacy,
    ::testing::Values(
        IPCase {"ThisNetwork", "0.1.2.3", true}, IPCase {"Ten", "10.255.0.1", true},
        IPCase {"Loopback", "127.8.8.8", true}, IPCase {"LinkLocal", "169.254.9.9", true},
        IPCase {"OneSevenTwoLow", "172.16.0.1", true},
        IPCase {"OneSevenTwoHigh", "172.31.255.255", true},
        IPCase {"OneSevenTwoOutside", "172.32.0.1", false},
        IPCase {"OneNineTwo", "192.168.1.5", true}, IPCase {"SharedSpace", "100.64.0.1", true},
        IPCase {"SharedSpaceEnd", "100.128.0.1", false}, IPCase {"IetfProtocol", "192.0.0.8", true},
        IPCase {"Benchmarking", "198.19.255.1", true}, IPCase {"Multicast", "224.0.0.1", true},
        IPCase {"Broadcast", "255.255.255.255", true}, IPCase {"Public", "8.8.8.8", false},
        IPCase {"AllZeros6", "::", true}, IPCase {"Loopback6", "::1", true},
        IPCase {"UniqueLocal", "fd12::1", true}, IPCase {"UniqueLocalC", "fc00::1", true},
        IPCase {"LinkLocal6", "fe80::1", true}, IPCase {"LinkLocal6High", "febf::1", true},
        IPCase {"SiteLocalOld", "fec0::1", false}, IPCase {"Multicast6", "ff02::1", true},
        IPCase {"MappedPrivate", "::ffff:192.168.0.1", true},
        IPCase {"MappedPublic", "::ffff:8.8.8.8", false},
        IPCase {"Public6", "2606:4700::1111", false},
        IPCase {"NotAnAddress", "example.test", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected extension has no dot. An empty one means the file must not be copied, because its
// address and its served type don't agree on a kind that can be carried.
struct NamingCase
{
    const char *name;
    QString url;
    QString contentType;
    std::optional<QString> extension;
};

class OutsideNamingRule : public ::testing::TestWithParam<NamingCase>
{
};

TEST_P(OutsideNamingRule, NamesTheCopyOrRefusesIt)
{
    EXPECT_EQ(copyExtension(QUrl(GetParam().url), GetParam().contentType), GetParam().extension);
}

// Parameters after the semicolon, outer blanks and letter case are dropped from the type: "
// text/css ;x" counts as text/css. An empty or generic binary type lets an image keep the
// extension from its path, but a script served as application/octet-stream is refused. A type can
// name a file that has no extension, yet it doesn't override an unknown one like .php. Aliases are
// folded, so .mjs becomes js and .jpeg becomes jpg.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideNamingRule,
    ::testing::Values(
        NamingCase {"ScriptWithCharset", "https://a.test/x/app.js",
                    "text/javascript; charset=utf-8", QStringLiteral("js")},
        NamingCase {"ScriptAsOctetStream", "https://a.test/app.js", "application/octet-stream",
                    std::nullopt},
        NamingCase {"ImageWithoutType", "https://a.test/i.PNG", "", QStringLiteral("png")},
        NamingCase {"ImageAsBinary", "https://a.test/i.png", "binary/octet-stream",
                    QStringLiteral("png")},
        NamingCase {"ImageServedAsHtml", "https://a.test/i.png", "text/html", std::nullopt},
        NamingCase {"NoExtensionSvg", "https://a.test/icon", "Image/SVG+XML",
                    QStringLiteral("svg")},
        NamingCase {"NoExtensionUnknownType", "https://a.test/icon", "text/html", std::nullopt},
        NamingCase {"UnknownExtensionCss", "https://a.test/style.php", "text/css", std::nullopt},
        NamingCase {"MjsAsJavascript", "https://a.test/m.mjs", "application/javascript",
                    QStringLiteral("js")},
        NamingCase {"JpegAsJpeg", "https://a.test/p.jpeg", "image/jpeg", QStringLiteral("jpg")},
        NamingCase {"WoffAlias", "https://a.test/f.woff2", "application/font-woff2",
                    QStringLiteral("woff2")},
        NamingCase {"QueryIsNotTheExtension", "https://a.test/f.css?v=2", " text/css ;x",
                    QStringLiteral("css")},
        NamingCase {"EmptyTypePart", "https://a.test/f.css", ";text/css", QStringLiteral("css")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutsideRedirectRule, FollowsOnlyToASecureAddressOnTheSameHost)
{
    const QUrl from("https://cdn.example.test/a.js");
    // Host names compare without regard to case, and the path may change freely. The refusals
    // below each alter one thing: the host, the scheme, the port, or one side being an empty URL.
    EXPECT_TRUE(redirectAllowed(from, QUrl("https://CDN.example.test/b/a.js")));
    EXPECT_FALSE(redirectAllowed(from, QUrl("https://other.example.test/a.js")));
    EXPECT_FALSE(redirectAllowed(from, QUrl("http://cdn.example.test/a.js")));
    EXPECT_FALSE(redirectAllowed(from, QUrl("https://cdn.example.test:8443/a.js")));
    EXPECT_FALSE(redirectAllowed(QUrl(), QUrl("https://cdn.example.test/a.js")));
    EXPECT_FALSE(redirectAllowed(from, QUrl()));
}

TEST(OutsideRefusals, AreKnownByTheirTexts)
{
    // The text is the key that leads back to the Refusal, so two values sharing a text would break
    // the round trip. A new Refusal is covered only once it is added to this list. A shortened
    // text such as "Too large" must not match.
    for (Refusal refusal : {Refusal::NotSecure, Refusal::PrivateNetwork, Refusal::WrongType,
                            Refusal::TooLarge, Refusal::Failed})
        EXPECT_EQ(refusalFromText(refusalText(refusal)), refusal);
    EXPECT_EQ(refusalText(Refusal::TooLarge), "Too large to copy");
    EXPECT_EQ(refusalFromText("Too large"), std::nullopt);
}

TEST(OutsideAnnotate, SaysWhyEachRefusedAddressHasNoCopy)
{
    using HostedPageTransformer::Report;
    const QString other
        = QStringLiteral("Loads from another site, which a published page can't do");
    // Holds two addresses that will be refused, one script call that isn't a file to copy, and one
    // downloadable address without a refusal. That way the test shows what changes and what has to
    // stay.
    const Report report {
        .adapted = {{"index.html", "Links updated so it opens online"}},
        .leftOut = {{"a.png", "Not found next to this page"}},
        .wontWork = {{"https://a.test/x.js", other},
                     {"https://api.test", "Calls another site, which may not work online"},
                     {"https://b.test/y.css", other}},
        .downloadable = {"https://a.test/x.js", "https://b.test/y.css", "https://c.test/z.png"}};
    EXPECT_EQ(annotate(report, {}), report);
    // The refusals come in the opposite order to the report's items. The result keeps the report's
    // order and replaces only the messages, so the match goes by address and not by position.
    const Report annotated = annotate(
        report,
        {{"https://b.test/y.css", Refusal::TooLarge}, {"https://a.test/x.js", Refusal::WrongType}});
    EXPECT_EQ(annotated.adapted, report.adapted);
    EXPECT_EQ(annotated.leftOut, report.leftOut);
    EXPECT_EQ(annotated.wontWork,
              (QList<Report::Item> {{"https://a.test/x.js", "Not a kind of file a page can carry"},
                                    report.wontWork[1],
                                    {"https://b.test/y.css", "Too large to copy"}}));
    // A refused address also leaves the downloadable list, so it isn't offered again; z.png had no
    // refusal and stays.
    EXPECT_EQ(annotated.downloadable, QStringList {"https://c.test/z.png"});
}

} // namespace
} // namespace hosted_outside_files_test
