/*
 * Checks the decisions taken between scanning a page and publishing it. The first part feeds
 * hand-built references through classify and tests the helpers for hosts, frames, content kinds
 * and vendor paths. The second part fills a State and checks its limits, its report and the unique
 * names it publishes under. The last part splices edits into a fixed string of ten digits, where
 * each digit is its own offset, so a misplaced edit is easy to see.
 */
#include "hosting/pages/hosted_page_classification.h"
#include "hosting/pages/hosted_page_state.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_classification_test {

using namespace HostedPageTransformer;
using HostedPageScanner::Reference;

namespace {

// Builds a reference without running the scanner. The range spans the value as if the document
// held nothing else; the values in these tables are ASCII, so the length in characters equals the
// length in bytes.
Reference attribute(const QString &tag, const QString &name, const QString &value)
{
    return Reference {.kind = Reference::Kind::ofAttribute(tag, name),
                      .range = {0, value.size()},
                      .value = value,
                      .quote = '"'};
}

// A reference from a style sheet has no tag or attribute, so only the kind and the value are
// filled in; the range stays empty and no quote is set.
Reference css(const QString &value)
{
    return Reference {.kind = Reference::Kind::ofCss(), .range = {}, .value = value, .quote = {}};
}

// The inputs of one classify call and the Target it should give. The same address can lead to
// different targets depending on the tag that holds it, which is why the reference carries its
// kind.
struct ClassifyCase
{
    const char *name;
    Reference reference;
    QString documentPath;
    QString rootDir;
    // Set when the document is itself a copy of a file from another site. Relative addresses then
    // resolve against this URL and not against documentPath, which is only where the copy is
    // stored.
    std::optional<QUrl> origin;
    Target target;
};

class ReferenceClassification : public ::testing::TestWithParam<ClassifyCase>
{
};

// Compares the target field by field, so a failure shows which part went wrong. Fields that a kind
// of target doesn't use are compared as well, and must match those of the expected Target.
TEST_P(ReferenceClassification, GivesTheTarget)
{
    const ClassifyCase &c = GetParam();
    const Target target = classify(c.reference, c.documentPath, c.rootDir, c.origin);
    EXPECT_EQ(int(target.which), int(c.target.which));
    EXPECT_EQ(target.message, c.target.message);
    EXPECT_EQ(target.candidates, c.target.candidates);
    EXPECT_EQ(target.url, c.target.url);
}

const QUrl sheet(QStringLiteral("https://cdn.example.test/lib/css/site.css"));

// A link to another site is ignored because it goes on working, while an image there becomes an
// outside file; with ftp the image won't work. A leading slash starts at rootDir, so "/css/a.css"
// in site/sub/page.html gives site/css/a.css. Climbing above the root is a target of its own. A
// name without a dot yields three candidates: docs, docs.html and docs/index.html. The query is
// cut off and percent escapes are decoded before a path is formed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceClassification,
    ::testing::Values(
        ClassifyCase {
            "Blanks", attribute("img", "src", "   "), "index.html", "", {}, Target::ignore()},
        ClassifyCase {
            "BareFragment", attribute("a", "href", "#top"), "index.html", "", {}, Target::ignore()},
        ClassifyCase {
            "OnlyAQuery", attribute("a", "href", "?x=1"), "index.html", "", {}, Target::ignore()},
        ClassifyCase {"UpperCaseMailto",
                      attribute("a", "href", "MAILTO:x"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {
            "DataAddress", css("data:image/png;base64,AAAA"), "a.css", "", {}, Target::ignore()},
        ClassifyCase {"FileAddress",
                      attribute("img", "src", "file:///etc/passwd"),
                      "index.html",
                      "",
                      {},
                      Target::wontWork(thisComputerMessage)},
        ClassifyCase {"LinkToLocalhost",
                      attribute("a", "href", "http://localhost:3000/x"),
                      "index.html",
                      "",
                      {},
                      Target::wontWork(thisComputerMessage)},
        ClassifyCase {"ImageOnLoopback",
                      attribute("img", "src", "//127.0.0.5/a.png"),
                      "index.html",
                      "",
                      {},
                      Target::wontWork(thisComputerMessage)},
        ClassifyCase {"LinkToAnotherSite",
                      attribute("a", "href", "https://other.test/page"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {"ImageOnAnotherSite",
                      attribute("img", "src", "https://other.test/page"),
                      "index.html",
                      "",
                      {},
                      Target::outside(QUrl("https://other.test/page"))},
        ClassifyCase {"SchemeRelativeImage",
                      attribute("img", "src", "//other.test/a.png"),
                      "index.html",
                      "",
                      {},
                      Target::outside(QUrl("https://other.test/a.png"))},
        ClassifyCase {"FtpImage",
                      attribute("img", "src", "ftp://other.test/a.png"),
                      "index.html",
                      "",
                      {},
                      Target::wontWork(otherSiteMessage)},
        ClassifyCase {"FtpLink",
                      attribute("a", "href", "ftp://other.test/a.png"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {"OutsideFrame",
                      attribute("iframe", "src", "https://other.test/"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {"OutsideFormAction",
                      attribute("form", "action", "https://other.test/send"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {"RelativeFrame",
                      attribute("iframe", "src", "inner.html"),
                      "index.html",
                      "",
                      {},
                      Target::wontWork(embeddedPageMessage)},
        ClassifyCase {"RelativeFormAction",
                      attribute("form", "action", "send.php"),
                      "index.html",
                      "",
                      {},
                      Target::ignore()},
        ClassifyCase {"RootRelativeWithRootDir",
                      attribute("link", "href", "/css/a.css"),
                      "site/sub/page.html",
                      "site",
                      {},
                      Target::local({"site/css/a.css"})},
        ClassifyCase {"RootRelativeWithoutRootDir",
                      attribute("link", "href", "/css/a.css"),
                      "sub/page.html",
                      "",
                      {},
                      Target::local({"css/a.css"})},
        ClassifyCase {"UpOneFolder",
                      attribute("link", "href", "../a.css"),
                      "site/sub/page.html",
                      "site",
                      {},
                      Target::local({"site/a.css"})},
        ClassifyCase {"AboveTheRoot",
                      attribute("img", "src", "../x.png"),
                      "index.html",
                      "",
                      {},
                      Target::outsideRoot()},
        ClassifyCase {"NameWithoutDot",
                      attribute("a", "href", "docs"),
                      "index.html",
                      "",
                      {},
                      Target::local({"docs", "docs.html", "docs/index.html"})},
        ClassifyCase {"Folder",
                      attribute("a", "href", "docs/"),
                      "index.html",
                      "",
                      {},
                      Target::local({"docs/index.html"})},
        ClassifyCase {"PercentEncoded",
                      attribute("img", "src", "my%20photo.jpg?v=2"),
                      "index.html",
                      "",
                      {},
                      Target::local({"my photo.jpg"})},
        ClassifyCase {"InACopyResolvesAgainstItsAddress", css("../fonts/a.woff2"), "vendor/x/y.css",
                      "", sheet,
                      Target::outside(QUrl("https://cdn.example.test/lib/fonts/a.woff2"))},
        ClassifyCase {"LinkInACopyIsIgnored", attribute("a", "href", "about.html"),
                      "vendor/x/y.html", "", sheet, Target::ignore()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LocalHosts, NameThisComputer)
{
    for (const char *host :
         {"localhost", "app.localhost", "127.0.0.1", "127.1.2.3", "::1", "[::1]", "0.0.0.0"})
        EXPECT_TRUE(isLocalHost(host)) << host;
    for (const char *host : {"example.test", "localhost.test", "10.0.0.1", "1270.0.0.1", ""})
        EXPECT_FALSE(isLocalHost(host)) << host;
}

TEST(FrameAddress, IsAWebPageOnAnotherSite)
{
    EXPECT_EQ(frameURL("//video.example.test/embed/1", std::nullopt),
              QUrl("https://video.example.test/embed/1"));
    EXPECT_EQ(frameURL(" https://a.test/ ", std::nullopt), QUrl("https://a.test/"));
    EXPECT_EQ(frameURL("embed/2", QUrl("https://a.test/x/page.html")),
              QUrl("https://a.test/x/embed/2"));
    EXPECT_EQ(frameURL("http://127.0.0.1:8080/", std::nullopt), std::nullopt);
    EXPECT_EQ(frameURL("inner.html", std::nullopt), std::nullopt);
    EXPECT_EQ(frameURL("   ", std::nullopt), std::nullopt);
    EXPECT_EQ(frameURL("ftp://a.test/", std::nullopt), std::nullopt);
}

// The extension is compared without regard to case, so b.HTML is Html. Note that .htm is Other,
// the same as a script or a file with no extension.
TEST(PageContentKind, ComesFromTheServedType)
{
    EXPECT_EQ(contentKind("a/b.HTML"), ContentKind::Html);
    EXPECT_EQ(contentKind("s.css"), ContentKind::Css);
    EXPECT_EQ(contentKind("a.htm"), ContentKind::Other);
    EXPECT_EQ(contentKind("a.js"), ContentKind::Other);
    EXPECT_EQ(contentKind("README"), ContentKind::Other);
}

// The name holds the first 16 hex digits of the content's SHA-256, that is 8 of its 32 bytes. The
// same bytes from the same host therefore share one path, and changed bytes get a new one. The
// host is lower-cased, and a URL without a host falls back to "site".
TEST(VendorPath, NamesTheHostAndTheDigest)
{
    const QByteArray data("console.log(1)");
    const QString digest
        = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())
              .left(16);
    EXPECT_EQ(vendorPath(QUrl("https://CDN.Example.test/a.js"), data, "js"),
              "vendor/cdn.example.test/" + digest + ".js");
    EXPECT_EQ(vendorPath(QUrl("data:x"), data, "png"), "vendor/site/" + digest + ".png");
}

TEST(TransformState, TakesInWithinTheLimitsAndNotesEachItemOnce)
{
    // The entry page counts towards the limits. With maxFiles at 1 it uses up the only place, so
    // even an empty file can't be added.
    State state("index.html", Limits {.maxFiles = 1, .maxBytes = 100});
    EXPECT_EQ(state.entryDir, "");
    state.add("index.html", QByteArray(10, 'x'), std::nullopt);
    EXPECT_FALSE(state.canAdd(QByteArray()));

    State roomy("site/index.html", Limits {.maxFiles = 5, .maxBytes = 20});
    EXPECT_EQ(roomy.entryDir, "site");
    roomy.add("site/index.html", QByteArray(10, 'x'), std::nullopt);
    // The byte limit is inclusive: 10 bytes held plus 10 more make exactly 20 and fit, while 11
    // more would make 21. Asking doesn't take the file in, so both questions see the same total.
    EXPECT_TRUE(roomy.canAdd(QByteArray(10, 'y')));
    EXPECT_FALSE(roomy.canAdd(QByteArray(11, 'y')));

    // An item is known by its path and message together, whichever list it was meant for. The
    // second call repeats the first pair and is dropped although it names WontWork; the third has
    // a new message and is kept, which leaves two items in leftOut.
    roomy.note(State::List::LeftOut, "a.png", "Not found next to this page");
    roomy.note(State::List::WontWork, "a.png", "Not found next to this page");
    roomy.note(State::List::LeftOut, "a.png", "Outside the page's folder");
    EXPECT_EQ(roomy.report.leftOut.size(), 2);
    EXPECT_TRUE(roomy.report.wontWork.isEmpty());
}

TEST(TransformState, NotesScriptCallsByHost)
{
    State state("index.html", Limits {.maxFiles = 5, .maxBytes = 100});
    // Two calls to api.test collapse into one item, since the path isn't part of it. The port is
    // kept, and a call to localhost gets the message about this computer instead of the one about
    // another site.
    state.noteScriptCalls("fetch('https://api.test/x'); fetch('http://localhost:8080/y');"
                          "fetch('https://api.test/z')");
    EXPECT_EQ(state.report.wontWork,
              (QList<Report::Item> {{"https://api.test", callsOtherSiteMessage},
                                    {"http://localhost:8080", thisComputerMessage}}));
}

TEST(TransformState, PublishedPathsLeaveTheEntryFolderAndStayUnique)
{
    State state("site/page.html", Limits {.maxFiles = 10, .maxBytes = 1000});
    state.add("site/page.html", "p", std::nullopt);
    state.add("site/img/a.png", "a", std::nullopt);
    state.add("shared/x.css", "x", std::nullopt);
    state.add("site/Logo.PNG", "l", std::nullopt);
    // Differs from the file before it only in case. Names have to be unique without regard to
    // case, so this second one is published as logo-2.png, with the number placed before the
    // extension.
    state.add("site/logo.png", "m", std::nullopt);
    // The entry page is always published as index.html, whatever it was called. A real index.html
    // beside it has to give way and becomes index-2.html.
    state.add("site/index.html", "i", std::nullopt);
    state.add("site/_tw/d.json", "d", std::nullopt);
    // The origin marks this as a copied file. It keeps its vendor path, whereas shared/x.css, also
    // outside the entry folder but without an origin, goes under up/.
    state.add("vendor/cdn.test/abc.js", "v", QUrl("https://cdn.test/a.js"));
    // outputPath only maps one path out of the entry folder. Uniqueness needs all the files at
    // once, so the numbered names come from outputPaths, which is called after everything has been
    // added.
    EXPECT_EQ(state.outputPath("site/img/a.png"), "img/a.png");
    EXPECT_EQ(state.outputPath("shared/x.css"), "up/shared/x.css");
    EXPECT_EQ(state.outputPath("vendor/cdn.test/abc.js"), "vendor/cdn.test/abc.js");
    const QHash<QString, QString> names = state.outputPaths();
    EXPECT_EQ(names.value("site/page.html"), "index.html");
    EXPECT_EQ(names.value("site/img/a.png"), "img/a.png");
    EXPECT_EQ(names.value("shared/x.css"), "up/shared/x.css");
    EXPECT_EQ(names.value("site/Logo.PNG"), "Logo.PNG");
    EXPECT_EQ(names.value("site/logo.png"), "logo-2.png");
    EXPECT_EQ(names.value("site/index.html"), "index-2.html");
    EXPECT_EQ(names.value("site/_tw/d.json"), "tw/d.json");
    EXPECT_EQ(names.value("vendor/cdn.test/abc.js"), "vendor/cdn.test/abc.js");
}

// Both names look the same, but one has a single character for the accented letter and the other
// an e followed by a combining accent. They are equal once composed, so the second gets a number.
// It keeps its own decomposed spelling; composition is used for comparing, not for the published
// name.
TEST(TransformState, NamesCompareAfterCanonicalComposition)
{
    State state("index.html", Limits {.maxFiles = 10, .maxBytes = 1000});
    state.add("index.html", "p", std::nullopt);
    state.add(QStringLiteral("caf\u00e9.png"), "a", std::nullopt);
    state.add(QStringLiteral("cafe\u0301.png"), "b", std::nullopt);
    EXPECT_EQ(state.outputPaths().value(QStringLiteral("cafe\u0301.png")),
              QStringLiteral("cafe\u0301-2.png"));
}

// Edits hold half-open byte ranges of the original text, so an equal start and end is an
// insertion. Offsets refer to the text before any edit, which lets a case list them in any order.
struct EditsCase
{
    const char *name;
    QList<Edit> edits;
    QByteArray result;
};

class SplicingEdits : public ::testing::TestWithParam<EditsCase>
{
};

TEST_P(SplicingEdits, PlacesEachFromTheEndAndDropsWhatCannotLand)
{
    EXPECT_EQ(applyEdits(GetParam().edits, "0123456789"), GetParam().result);
}

// Of two overlapping edits the one starting later wins: [2, 6) and [4, 8) leave "0123y89".
// Replacements with the same start keep the first given. Insertions remove nothing, so two at
// offset 3 both land in the order given, and one at the start of a replacement goes in front of
// it. A range that is reversed, negative or past the end is dropped while the others still apply.
// The last case puts three UTF-8 bytes in place of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplicingEdits,
    ::testing::Values(
        EditsCase {"InAnyOrder", {{{1, 2}, "a"}, {{5, 7}, "bbb"}, {{0, 0}, "<"}}, "<0a234bbb789"},
        EditsCase {"Removal", {{{2, 8}, ""}}, "0189"},
        EditsCase {"OverlapKeepsTheLaterStart", {{{2, 6}, "x"}, {{4, 8}, "y"}}, "0123y89"},
        EditsCase {"SameStartKeepsTheFirst", {{{2, 4}, "x"}, {{2, 4}, "y"}}, "01x456789"},
        EditsCase {"TwoInsertionsAtOneOffset", {{{3, 3}, "a"}, {{3, 3}, "b"}}, "012ab3456789"},
        EditsCase {"InsertionBeforeAReplacementAtItsStart",
                   {{{3, 5}, "x"}, {{3, 3}, "a"}, {{5, 5}, "b"}},
                   "012axb56789"},
        EditsCase {"InsertionsAtBothEnds", {{{10, 10}, ">"}, {{0, 0}, "<"}}, "<0123456789>"},
        EditsCase {"PastTheEnd", {{{8, 12}, "x"}, {{0, 1}, "z"}}, "z123456789"},
        EditsCase {"Reversed", {{{5, 3}, "x"}}, "0123456789"},
        EditsCase {"Negative", {{{-1, 2}, "x"}}, "0123456789"},
        EditsCase {"Utf8",
                   {{{0, 1}, QStringLiteral("\u2197")}},
                   "\xe2\x86\x97"
                   "123456789"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace hosted_page_classification_test
