/*
 * Runs the page transform on small in-memory sites and checks what it publishes, how it rewrites
 * addresses and what it reports. An entry page goes in with a source for its neighbours, limits
 * and copies of outside files; an Output with files, report and missing paths comes out, and
 * helpers flatten it to text lines for comparison. One helper scans the published pages again and
 * follows their local addresses, which ties the result back to the scanner and the path rules. The
 * last tests drive the repeating form, which fetches missing paths and transforms again.
 */
#include "hosting/pages/hosted_page_classification.h"
#include "hosting/pages/hosted_page_paths.h"
#include "hosting/pages/hosted_page_transformer.h"
#include "page_fixtures.h"
#include "task_runner.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_transformer_test {

using namespace HostedPageTransformer;
using Item = Report::Item;

namespace {

// Allows 100 files and 1,048,576 bytes, so that cases which aren't about limits don't run into
// one.
const Limits roomy {.maxFiles = 100, .maxBytes = 1 << 20};

// GoogleTest prints std::string as text and shows a line-by-line difference for longer ones, which
// makes a mismatch between two lists easy to read. Order counts in the comparison.
std::string joined(const QStringList &lines)
{
    return lines.join(u'\n').toStdString();
}

// Keeps the report's order, so comparing two results checks the sequence of items as well as their
// words.
std::string describedItems(const QList<Item> &items)
{
    QStringList lines;
    for (const Item &item : items)
        lines.append(item.path + QStringLiteral(" | ") + item.message);
    return joined(lines);
}

QStringList publishedPaths(const Output &output)
{
    QStringList paths;
    for (const auto &file : output.files)
        paths.append(file.path);
    return paths;
}

// Returns the data of the first file with that path. ADD_FAILURE marks the test as failed without
// stopping it, and the empty result lets the checks that follow still run.
QByteArray fileOf(const Output &output, const QString &path)
{
    for (const auto &file : output.files) {
        if (file.path == path)
            return file.data;
    }
    ADD_FAILURE() << "no published " << path.toStdString();
    return {};
}

// Builds its own source on each call, so two calls share no state; the test that runs the
// transform twice depends on that.
Output transformSite(const QHash<QString, Copy> &copies = {}, const Limits &limits = roomy)
{
    const auto files = PageFixtures::site();
    const HostedPageMemorySource source(files);
    return transform(PageFixtures::siteEntry, files.value(PageFixtures::siteEntry), source, limits,
                     copies);
}

// Every local address of every published page reaches a published file, unless the report
// leaves it out.
void expectEveryLocalAddressReachesAPublishedFile(const Output &output)
{
    // Collected from all files before any page is checked, because a page may point to a file that
    // comes later in the list.
    QSet<QString> published;
    for (const auto &file : output.files)
        published.insert(file.path);
    QSet<QString> leftOut;
    for (const Item &item : output.report.leftOut)
        leftOut.insert(item.path);
    for (const auto &file : output.files) {
        const ContentKind kind = contentKind(file.path);
        if (kind == ContentKind::Other)
            continue;
        // Whatever isn't Html by this point is read as a style sheet, over its whole length and
        // without a quote.
        const auto references = kind == ContentKind::Html
            ? HostedPageScanner::scan(file.data).references
            : HostedPageScanner::cssReferences(file.data, 0, file.data.size(), std::nullopt);
        for (const auto &reference : references) {
            // Files under vendor/ are copies taken from other sites, and their addresses are left
            // out of this check.
            if (file.path.startsWith(QStringLiteral("vendor/")))
                continue;
            const Target target = classify(reference, file.path, QString(), std::nullopt);
            // An address that isn't local has no published file to reach, and one that the report
            // left out is expected to lead nowhere. The report names an address as the page writes
            // it, so it can be compared with the reference's value.
            if (target.which != Target::Case::Local || leftOut.contains(reference.value))
                continue;
            // A published path has no query or fragment, so up/docs/guide.html#intro has to be
            // looked up as up/docs/guide.html.
            const auto [pathPart, suffix] = HostedPagePaths::splitSuffix(reference.value);
            // One address can be served by several files: contact may be met by contact.html. A
            // single published candidate is enough.
            const QStringList served = HostedPagePaths::candidates(pathPart, file.path);
            EXPECT_TRUE(std::any_of(served.begin(), served.end(),
                                    [&](const QString &path) { return published.contains(path); }))
                << file.path.toStdString() << ": " << reference.value.toStdString();
        }
    }
}

TEST(PageTransform, TheFixtureSiteBecomesASelfContainedSite)
{
    const Output output = transformSite();
    // The entry is published as index.html and comes first. The image that style.css uses comes
    // after the files up to contact.html, so a sheet's own files queue behind those already
    // waiting. img/BG-2.png carries "-2" because without it the name would differ from img/bg.png
    // in case alone.
    EXPECT_EQ(joined(publishedPaths(output)),
              joined({"index.html", "style.css", "img/icon.png", "img/photo one.png",
                      "img/photo@2x.png", "up/docs/guide.html", "contact.html", "fonts/Inter.woff2",
                      "img/bg.png", "img/BG-2.png"}));
    // The entry's own lines come first, then one line for each file taken in, in publishing order.
    // For the renamed file the rename takes the place of "Published with this page".
    EXPECT_EQ(describedItems(output.report.adapted),
              describedItems({{"index.html", "Links updated so it opens online"},
                              {"index.html", "Forms on this page send their answers to you"},
                              {"index.html", "A base address was removed so links open online"},
                              {"index.html", "An embedded page became a link that opens it"},
                              {"style.css", "Published with this page"},
                              {"img/icon.png", "Published with this page"},
                              {"img/photo one.png", "Published with this page"},
                              {"img/photo@2x.png", "Published with this page"},
                              {"up/docs/guide.html", "Published with this page"},
                              {"contact.html", "Published with this page"},
                              {"fonts/Inter.woff2", "Published with this page"},
                              {"img/bg.png", "Published with this page"},
                              {"img/BG-2.png", "Renamed so it can be published"}}));
    EXPECT_EQ(describedItems(output.report.leftOut),
              describedItems({{"missing.png", "Not found next to this page"},
                              {"notes.txt", "This kind of file isn't published with a page"}}));
    EXPECT_EQ(describedItems(output.report.wontWork),
              describedItems({{"https://api.example.test", callsOtherSiteMessage},
                              {"https://cdn.example.test/logo.png?v=1", otherSiteMessage},
                              {"index.html", "Files can't be sent with a form online"}}));
    // The outside image is listed here and also among the things that won't work: it stays an
    // outside address until the caller supplies a copy, as the vendor test below does.
    EXPECT_EQ(joined(output.report.downloadable),
              joined({"https://cdn.example.test/logo.png?v=1"}));
    // Missing paths are given as the source knows them, hence web/missing.png, while the report
    // shows missing.png as the page writes it. notes.txt is turned down for its kind, so it isn't
    // asked for.
    EXPECT_EQ(joined(output.missing), joined({"web/missing.png"}));

    const QByteArray index = fileOf(output, "index.html");
    EXPECT_FALSE(index.contains("<base"));
    EXPECT_TRUE(index.contains("<a href=\"up/docs/guide.html#intro\">Guide</a>"));
    // This address already reaches contact.html, so it is left alone together with its single
    // quotes.
    EXPECT_TRUE(index.contains("<a href='contact'>Contact</a>"));
    // The embedded page turns into an ordinary link to the same address. As it opens in a new tab,
    // noopener keeps that page from reaching this one through window.opener, and noreferrer holds
    // back the referrer.
    EXPECT_TRUE(index.contains(
        "<a href=\"https://video.example.test/embed/42\" target=\"_blank\" rel=\"noopener "
        "noreferrer\" style=\"display:inline-block;padding:12px 16px;border:1px solid "
        "currentColor;border-radius:8px;text-decoration:none\">Open video.example.test "
        "\xe2\x86\x97</a>\n"));
    EXPECT_FALSE(index.contains("<iframe"));
    // The spaces inside the brackets survive the rename, so just the bytes of the address are
    // replaced.
    EXPECT_TRUE(fileOf(output, "style.css").contains("url( img/BG-2.png )"));
    // Addresses are written relative to where the file is published: from up/docs/ it takes two
    // steps up to reach the root, hence ../../index.html.
    EXPECT_EQ(fileOf(output, "up/docs/guide.html"),
              "<h1>Guide</h1><a href=\"../../index.html\">About</a><img "
              "src=\"../../img/icon.png\">");
    EXPECT_EQ(fileOf(output, "contact.html"), "<p>Write to us. <a href=\"index.html\">Back</a>");
    // Proves that the new name leads to the renamed file's own bytes and not to those of
    // img/bg.png.
    EXPECT_EQ(fileOf(output, "img/BG-2.png"), "png-BG");
    expectEveryLocalAddressReachesAPublishedFile(output);
}

TEST(PageTransform, RunningTwiceGivesTheSameOutput)
{
    EXPECT_EQ(transformSite(), transformSite());
}

TEST(PageTransform, ACopyOfAnOutsideFileIsTakenInUnderItsVendorPath)
{
    const QByteArray logo("logo-bytes");
    const Output output = transformSite({{"https://cdn.example.test/logo.png?v=1", {logo, "png"}}});
    // The file name is the first 16 of the 64 hex digits of the copy's SHA-256, so it follows from
    // the bytes and not from the outside name logo.png. The extension comes from the copy's second
    // field and the folder from the host.
    const QString digest
        = QString::fromLatin1(QCryptographicHash::hash(logo, QCryptographicHash::Sha256).toHex())
              .left(16);
    const QString vendored = "vendor/cdn.example.test/" + digest + ".png";
    EXPECT_TRUE(publishedPaths(output).contains(vendored));
    EXPECT_TRUE(fileOf(output, "index.html").contains("<img src=\"" + vendored.toUtf8() + "\">"));
    EXPECT_TRUE(output.report.adapted.contains(Item {vendored, "A copy from cdn.example.test"}));
    // Once a copy is supplied, the address is no longer offered for download and no longer listed
    // as something that won't work.
    EXPECT_TRUE(output.report.downloadable.isEmpty());
    EXPECT_FALSE(output.report.wontWork.contains(
        Item {"https://cdn.example.test/logo.png?v=1", otherSiteMessage}));
    expectEveryLocalAddressReachesAPublishedFile(output);
}

TEST(PageTransform, TwoAddressesServingTheSameBytesShareOneCopy)
{
    const QHash<QString, QByteArray> files {
        {"index.html", "<img src=\"https://cdn.test/a.png\"><img src=\"https://cdn.test/b.png\">"}};
    const Output output = transform(
        "index.html", files.value("index.html"), HostedPageMemorySource(files), roomy,
        {{"https://cdn.test/a.png", {"same", "png"}}, {"https://cdn.test/b.png", {"same", "png"}}});
    // Two files are the entry and one shared copy. Host, bytes and extension are equal for both
    // addresses, so they lead to the same vendor path.
    ASSERT_EQ(output.files.size(), 2);
    const QByteArray copy = output.files[1].path.toUtf8();
    EXPECT_EQ(output.files[0].data, "<img src=\"" + copy + "\"><img src=\"" + copy + "\">");
}

TEST(PageTransform, AnOutsideStyleSheetsAddressesResolveAgainstItsOwnAddress)
{
    // The tail looks like an HTML link but sits in a style sheet, so it must come out unchanged: a
    // copy taken in as css is searched for CSS addresses.
    const QByteArray sheet("a{background:url(../img/x.png)} <a href=y.html>");
    const QByteArray image("x-bytes");
    const QHash<QString, QByteArray> files {
        {"index.html", "<link rel=stylesheet href=\"https://cdn.test/css/s.css\">"}};
    const Output output
        = transform("index.html", files.value("index.html"), HostedPageMemorySource(files), roomy,
                    {{"https://cdn.test/css/s.css", {sheet, "css"}},
                     {"https://cdn.test/img/x.png", {image, "png"}}});
    ASSERT_EQ(output.files.size(), 3);
    const QString sheetPath = output.files[1].path;
    const QString imagePath = output.files[2].path;
    EXPECT_TRUE(imagePath.startsWith("vendor/cdn.test/"));
    // Both copies land in the same host's vendor folder, so the sheet needs just the image's file
    // name, the part after the last slash.
    EXPECT_EQ(output.files[1].data,
              "a{background:url(" + imagePath.section(u'/', -1).toUtf8() + ")} <a href=y.html>");
    EXPECT_TRUE(output.report.adapted.contains(Item {sheetPath, "A copy from cdn.test"}));
    EXPECT_TRUE(output.missing.isEmpty());
}

TEST(PageTransform, AnEntryAboveTheRootIsIndex)
{
    const QHash<QString, QByteArray> files {{"index.html", "<img src=a.png>"}, {"a.png", "a"}};
    // The entry path climbs above the root, yet the page is published as index.html and its a.png
    // is found at the root of the source.
    const Output output = transform("../../x.html", files.value("index.html"),
                                    HostedPageMemorySource(files), roomy, {});
    EXPECT_EQ(joined(publishedPaths(output)), joined({"index.html", "a.png"}));
}

struct EdgeCase
{
    const char *name;
    // Serves both as the path handed to transform and as the key under which files holds the page.
    QString entry;
    QHash<QString, QByteArray> files;
    Limits limits;
    QStringList published;
    // Lists addresses as the page writes them, so two spellings of one path give two items.
    QList<Item> leftOut;
    QList<Item> wontWork;
    // Source paths worth asking for. An address that is refused for a reason other than absence,
    // such as a hidden name or a limit, adds nothing here.
    QStringList missing;
};

class PageTransformEdges : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(PageTransformEdges, ReportAndTakeIn)
{
    const EdgeCase &c = GetParam();
    // No copies of outside files are passed, so these cases rest on the source and the limits
    // alone.
    const Output output
        = transform(c.entry, c.files.value(c.entry), HostedPageMemorySource(c.files), c.limits, {});
    EXPECT_EQ(joined(publishedPaths(output)), joined(c.published));
    EXPECT_EQ(describedItems(output.report.leftOut), describedItems(c.leftOut));
    EXPECT_EQ(describedItems(output.report.wontWork), describedItems(c.wontWork));
    EXPECT_EQ(joined(output.missing), joined(c.missing));
}

// In NotFoundListsEveryCandidateOncePerText, gone is tried as gone, gone.html and gone/index.html;
// ./gone is a second text for the same paths, so it adds an item but no missing path. In
// TwoFilesTakeInTheFirstImageOnly the entry counts towards the two, which leaves room for a.png.
// In BytesLimitCountsTheEntry the page has 15 bytes and the image 990, together 1005 and over
// 1000. ScriptWithoutMarkerGivesNothing reports the origins from app.js but nothing from the
// inline script twice over, since that script makes no call.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTransformEdges,
    ::testing::Values(
        EdgeCase {"NameWithoutExtensionFindsTheHtmlFile",
                  "index.html",
                  {{"index.html", "<a href=about>x</a>"}, {"about.html", "<p>"}},
                  roomy,
                  {"index.html", "about.html"},
                  {},
                  {},
                  {}},
        EdgeCase {
            "HiddenFileGivesNoMissingPath",
            "index.html",
            {{"index.html", "<img src=.secret/a.png><img src=img/.b.png>"}, {".secret/a.png", "a"}},
            roomy,
            {"index.html"},
            {{".secret/a.png", "Hidden, not published"}, {"img/.b.png", "Hidden, not published"}},
            {},
            {}},
        EdgeCase {
            "NotFoundListsEveryCandidateOncePerText",
            "index.html",
            {{"index.html", "<a href=gone>1</a><a href=gone>2</a><a href=./gone>3</a>"}},
            roomy,
            {"index.html"},
            {{"gone", "Not found next to this page"}, {"./gone", "Not found next to this page"}},
            {},
            {"gone", "gone.html", "gone/index.html"}},
        EdgeCase {"TwoFilesTakeInTheFirstImageOnly",
                  "index.html",
                  {{"index.html", "<img src=a.png><img src=b.png><img src=c.png>"},
                   {"a.png", "a"},
                   {"b.png", "b"},
                   {"c.png", "c"}},
                  Limits {.maxFiles = 2, .maxBytes = 1000},
                  {"index.html", "a.png"},
                  {{"b.png", "Over what one page can publish"},
                   {"c.png", "Over what one page can publish"}},
                  {},
                  {}},
        EdgeCase {"BytesLimitCountsTheEntry",
                  "index.html",
                  {{"index.html", "<img src=a.png>"}, {"a.png", QByteArray(990, 'a')}},
                  Limits {.maxFiles = 5, .maxBytes = 1000},
                  {"index.html"},
                  {{"a.png", "Over what one page can publish"}},
                  {},
                  {}},
        EdgeCase {"IgnoredSchemesAndFileAddresses",
                  "index.html",
                  {{"index.html",
                    "<a href=mailto:a@b.test>m</a><a href=tel:1>t</a><a "
                    "href=javascript:x()>j</a><img src=data:x><img src=blob:y><a "
                    "href=about:blank>a</a><a href=sms:1>s</a><a href=#top>f</a><img "
                    "src=file:///tmp/a.png>"}},
                  roomy,
                  {"index.html"},
                  {},
                  {{"file:///tmp/a.png", thisComputerMessage}},
                  {}},
        EdgeCase {"FormActionIsNeverMissing",
                  "index.html",
                  {{"index.html", "<form action=send.php><input type=text></form>"}},
                  roomy,
                  {"index.html"},
                  {},
                  {},
                  {}},
        EdgeCase {
            "LocalFrameStaysAndIsReported",
            "index.html",
            {{"index.html",
              "<iframe src=inner.html></iframe><iframe "
              "src=http://127.0.0.1:8000/></iframe>"},
             {"inner.html", "<p>"}},
            roomy,
            {"index.html"},
            {},
            {{"inner.html", embeddedPageMessage}, {"http://127.0.0.1:8000/", thisComputerMessage}},
            {}},
        EdgeCase {"AboveTheFolder",
                  "index.html",
                  {{"index.html", "<img src=../x.png>"}},
                  roomy,
                  {"index.html"},
                  {{"../x.png", "Outside the page's folder"}},
                  {},
                  {}},
        EdgeCase {"ScriptWithoutMarkerGivesNothing",
                  "index.html",
                  {{"index.html",
                    "<script>var u='https://api.test/x'</script><script "
                    "src=app.js></script>"},
                   {"app.js", "fetch('https://api.test/y'); fetch('http://localhost:1/z')"}},
                  roomy,
                  {"index.html", "app.js"},
                  {},
                  {{"https://api.test", callsOtherSiteMessage},
                   {"http://localhost:1", thisComputerMessage}},
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageTransform, AnUnchangedLinkNeedsNoEditAndManyBasesOneLine)
{
    // The entry's folder becomes the root of the published site: site/page.html turns into
    // index.html and site/s.css into s.css. The address /s.css is likewise looked up from that
    // folder.
    const QHash<QString, QByteArray> files {
        {"site/page.html",
         "<base href=a><link rel=stylesheet href=/s.css><base href=b><a "
         "href=next>n</a>"},
        {"site/s.css", "p{}"},
        {"site/next.html", "<p>"}};
    const Output output = transform("site/page.html", files.value("site/page.html"),
                                    HostedPageMemorySource(files), roomy, {});
    // Both addresses already reach their published files, so taking out the two base tags is the
    // whole change. The report therefore has no line about updated links, and a single line covers
    // both bases.
    EXPECT_EQ(fileOf(output, "index.html"), "<link rel=stylesheet href=/s.css><a href=next>n</a>");
    EXPECT_EQ(describedItems(output.report.adapted),
              describedItems({{"index.html", "A base address was removed so links open online"},
                              {"s.css", "Published with this page"},
                              {"next.html", "Published with this page"}}));
}

TEST(PageTransform, NestedUnclosedAndBackToBackFramesNeverOverlap)
{
    for (const QByteArray &page : PageFixtures::framePages()) {
        const QHash<QString, QByteArray> files {{"index.html", page}, {"x.png", "x"}};
        const Output output
            = transform("index.html", page, HostedPageMemorySource(files), roomy, {});
        const QByteArray published = fileOf(output, "index.html");
        // A page with an iframe must show the link that replaces it. For the others the address
        // a.png isn't in the source, which holds x.png, so the page goes out as it came in.
        if (page.contains("<iframe") || page.contains("<IFRAME"))
            EXPECT_TRUE(published.contains("Open a.test")) << page.toStdString();
        else
            EXPECT_EQ(published, "<img src=a.png>");
    }
    const QByteArray nested = PageFixtures::framePages()[0];
    const Output output = transform("index.html", nested, HostedPageMemorySource({}), roomy, {});
    // One link for the nested frames means the inner one isn't replaced on its own; a second edit
    // within the first one's range would hit bytes that are already gone. A closing </iframe>
    // stays behind at the end of the page.
    EXPECT_EQ(fileOf(output, "index.html").count("<a href="), 1);
    EXPECT_TRUE(fileOf(output, "index.html").endsWith("</iframe>"));
}

// A coroutine may still run when its caller's temporaries are gone, so remote and path are taken
// by value and kept with the task. asked is a bare pointer, and the list behind it must outlive
// the task.
QCoro::Task<std::optional<QByteArray>> fetchFrom(QHash<QString, QByteArray> remote,
                                                 QStringList *asked, QString path)
{
    // Noted before the lookup, so failed requests are listed too and the list shows the order of
    // the calls.
    asked->append(path);
    if (!remote.contains(path))
        co_return std::nullopt;
    co_return remote.value(path);
}

Output waitFor(QCoro::Task<Output> task)
{
    // The task is moved in, as it can't be copied. One that gives no result becomes an empty
    // Output, which then fails the comparisons with the expected files.
    return TestSupport::runTask(std::move(task)).value_or(Output {});
}

TEST(PageTransformFetching, FetchesMissingPathsOneAtATimeAndRunsAgain)
{
    const QHash<QString, QByteArray> remote {{"a.css", "@import 'b.css';"}, {"b.css", "p{}"}};
    QStringList asked;
    // Captures by reference, which holds because remote and asked stay in this scope until waitFor
    // has returned.
    const Fetch fetch = [&](QString path) { return fetchFrom(remote, &asked, path); };
    // The first run lacks a.css and gone.png, and both are asked for. With a.css at hand the next
    // run meets its @import and asks for b.css. gone.png isn't asked for a second time, though it
    // remains among the missing paths.
    const Output output = waitFor(transformFetchingMissing(
        "index.html", "<link rel=stylesheet href=a.css><img src=gone.png>", {}, roomy, {}, fetch));
    EXPECT_EQ(joined(publishedPaths(output)), joined({"index.html", "a.css", "b.css"}));
    EXPECT_EQ(joined(asked), joined({"a.css", "gone.png", "b.css"}));
    EXPECT_EQ(joined(output.missing), joined({"gone.png"}));
}

TEST(PageTransformFetching, OneFileAllowsOneRerunAndAFruitlessBatchEnds)
{
    const QHash<QString, QByteArray> remote {{"a.css", "@import 'b.css';"}, {"b.css", "p{}"}};
    QStringList asked;
    const Fetch fetch = [&](QString path) { return fetchFrom(remote, &asked, path); };
    // The entry already fills the single place, so index.html is published alone even after a.css
    // has been fetched, and b.css, which is named inside a.css, is not asked for.
    const Output limited
        = waitFor(transformFetchingMissing("index.html", "<link rel=stylesheet href=a.css>", {},
                                           Limits {.maxFiles = 1, .maxBytes = 100}, {}, fetch));
    EXPECT_EQ(joined(asked), joined({"a.css"}));
    EXPECT_EQ(joined(publishedPaths(limited)), joined({"index.html"}));

    // fetch writes to the same list in both halves, so the earlier entry must go before the second
    // count.
    asked.clear();
    // Neither path can be fetched, so another run would lack the same files. The work ends after
    // this batch, with each path asked for once and both still missing.
    const Output fruitless = waitFor(transformFetchingMissing(
        "index.html", "<img src=x.png><img src=y.png>", {}, roomy, {}, fetch));
    EXPECT_EQ(joined(asked), joined({"x.png", "y.png"}));
    EXPECT_EQ(joined(fruitless.missing), joined({"x.png", "y.png"}));
}

} // namespace
} // namespace hosted_page_transformer_test
