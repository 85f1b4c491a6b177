/*
 * Runs the scanner on short HTML, CSS and script snippets and compares what comes back with
 * hand-written expectations. The parameterised suites feed a literal to scan or cssReferences, and
 * described turns each reference into one line that joins its kind, its decoded value, the raw
 * bytes its range cuts out of the same input, and its quote. A case therefore fails when either
 * the value or the byte range is off. The plain tests check counts, tag ranges and the string
 * helpers directly.
 */
#include "hosting/pages/hosted_page_scanner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_scanner_test {

using namespace HostedPageScanner;

namespace {

// One reference as "tag/attribute value [raw bytes of its range] quote", or "css ..." for
// style-sheet text; the quote is ", ' or - when absent.
QString described(const Reference &reference, const QByteArray &bytes)
{
    const QString where = reference.kind.css ? QStringLiteral("css")
                                             : reference.kind.tag + u'/' + reference.kind.attribute;
    // The range is half-open: end is the byte after the last one. In <a href='x.html'> the address
    // covers 9 up to 15, which is six bytes. fromUtf8 turns a broken byte into U+FFFD, so
    // InvalidUtf8IsRepaired expects that mark in the raw part too, although the page still holds
    // the single byte 0xFF.
    const QString raw
        = QString::fromUtf8(bytes.mid(reference.range.start, reference.range.length()));
    const QString quote = reference.quote ? QString(QChar(*reference.quote)) : QStringLiteral("-");
    return where + u' ' + reference.value + QStringLiteral(" [") + raw + QStringLiteral("] ")
        + quote;
}

QStringList described(const QList<Reference> &references, const QByteArray &bytes)
{
    QStringList out;
    for (const Reference &reference : references)
        out.append(described(reference, bytes));
    return out;
}

struct ReferenceCase
{
    // Becomes the last part of the test's name through the lambda that ends the suite, so it must
    // be unique there and made of letters, digits and underscores.
    const char *name;
    QByteArray html;
    // Expected lines in the order the scanner reports them; an empty list means the markup must
    // yield no reference at all.
    QStringList references;
};

class PageScanReferences : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P(PageScanReferences, FindsTheAddressesWithTheirExactBytes)
{
    const ReferenceCase &c = GetParam();
    const Scan scan = HostedPageScanner::scan(c.html);
    EXPECT_EQ(described(scan.references, c.html), c.references);
    // The bounds need a check of their own: mid() clips a length that overruns the buffer, so an
    // end past the input would not show in the text above.
    for (const Reference &reference : scan.references) {
        EXPECT_LE(0, reference.range.start);
        EXPECT_LE(reference.range.start, reference.range.end);
        EXPECT_LE(reference.range.end, c.html.size());
    }
}

// Srcset is split at commas: "a.png 1x, b.png 2x" gives two references, while "a.png 1x b.png"
// gives one, as no comma starts another candidate. Addresses in a style attribute carry that
// attribute's quote; those in a style element have none. In AttributeOrderThenStyleThenContent the
// src is reported before the url of the style attribute, although style is written first, and the
// element's content comes last.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageScanReferences,
    ::testing::Values(
        ReferenceCase {"SingleQuotedHref", "<a href='x.html'>", {"a/href x.html [x.html] '"}},
        ReferenceCase {"UpperCaseUnquotedStopsBeforeTheClose",
                       "<A HREF=x.html>",
                       {"a/href x.html [x.html] -"}},
        ReferenceCase {"ValuelessAttributeIsSkipped",
                       "<input disabled><img src=a.png>",
                       {"img/src a.png [a.png] -"}},
        ReferenceCase {"ValuelessAttributeBeforeAnother",
                       "<img disabled src=\"a.png\">",
                       {"img/src a.png [a.png] \""}},
        ReferenceCase {"LinkWithAlternateKeepsNothing", "<link rel=alternate href=a.xml>", {}},
        ReferenceCase {"LinkWithoutRelKeepsNothing", "<link href=a.css>", {}},
        ReferenceCase {"LinkRelWordsAreLowerCased",
                       "<link rel=\"Preload stylesheet\" href=a.css>",
                       {"link/href a.css [a.css] -"}},
        ReferenceCase {
            "LaterRelReplacesEarlier", "<link rel=stylesheet rel=alternate href=a.css>", {}},
        ReferenceCase {"BaseKeepsNoReference", "<base href=\"https://x.test/\">", {}},
        ReferenceCase {"ActionOnFormOnly",
                       "<form action=a.php><div action=b.php>",
                       {"form/action a.php [a.php] -"}},
        ReferenceCase {"PosterOnVideoOnly",
                       "<video poster=p.png><img poster=q.png>",
                       {"video/poster p.png [p.png] -"}},
        ReferenceCase {"DataOnObjectOnly",
                       "<object data=d.svg><div data=e.svg>",
                       {"object/data d.svg [d.svg] -"}},
        ReferenceCase {"SrcsetOnImgAndSourceOnly",
                       "<img srcset=\"a.png 1x, b.png 2x\"><source srcset=c.png><div srcset=d.png>",
                       {"img/srcset a.png [a.png] \"", "img/srcset b.png [b.png] \"",
                        "source/srcset c.png [c.png] -"}},
        ReferenceCase {"SrcsetCommaEndsTheFirstUrl",
                       "<img srcset=\"a.png, b.png 2x\">",
                       {"img/srcset a.png [a.png] \"", "img/srcset b.png [b.png] \""}},
        ReferenceCase {"SrcsetWithoutFurtherCommaEnds",
                       "<img srcset=\"a.png 1x b.png\">",
                       {"img/srcset a.png [a.png] \""}},
        ReferenceCase {"StyleAttributeCarriesItsQuote",
                       "<p style=\"background:url('i.png')\">",
                       {"css i.png [i.png] \""}},
        ReferenceCase {"StyleElementImportsAndComment",
                       "<style>@import \"a.css\"; @import url(b.css); /* url(c.png) */</style>",
                       {"css a.css [a.css] -", "css b.css [b.css] -"}},
        ReferenceCase {"ScriptContentIsNotMarkup", "<script>var s='<a href=x.html>';</script>", {}},
        ReferenceCase {"TextareaAndTitleAreRawText",
                       "<textarea><img src=a.png></textarea><title><img src=b.png></title>",
                       {}},
        ReferenceCase {"IframeSrcIsAReference",
                       "<iframe src=\"f.html\"></iframe>",
                       {"iframe/src f.html [f.html] \""}},
        ReferenceCase {"UnterminatedCommentEndsTheScan", "<!-- <img src=a.png>", {}},
        ReferenceCase {"CommentHidesTags",
                       "<!-- <img src=a.png> --><img src=b.png>",
                       {"img/src b.png [b.png] -"}},
        ReferenceCase {"EndTagsAndDoctypeAreSkipped",
                       "<!doctype html></p><img src=a.png>",
                       {"img/src a.png [a.png] -"}},
        ReferenceCase {"ValueIsTrimmedAndEntityDecoded",
                       "<a href=\" a.html?x=1&amp;y=2 \">",
                       {"a/href a.html?x=1&y=2 [ a.html?x=1&amp;y=2 ] \""}},
        ReferenceCase {
            "UnterminatedQuoteRunsToTheEnd", "<img src=\"a.png", {"img/src a.png [a.png] \""}},
        ReferenceCase {
            "AttributeOrderThenStyleThenContent",
            "<style style=\"x:url(s.png)\" src=a.css>b{background:url(c.png)}</style>",
            {"style/src a.css [a.css] -", "css s.png [s.png] \"", "css c.png [c.png] -"}},
        ReferenceCase {"InvalidUtf8IsRepaired",
                       "<img src=\"a\xff.png\">",
                       {QStringLiteral("img/src a\uFFFD.png [a\uFFFD.png] \"")}},
        ReferenceCase {"LessThanWithoutLetterIsText",
                       "<p>1 < 2 <img src=a.png>",
                       {"img/src a.png [a.png] -"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageScan, CountsFormsFileInputsBasesFramesAndScripts)
{
    // The type " FILE " still counts as a file input, so it is compared without its padding and
    // without regard to case. In the same way "</IFRAME >" closes the lower-case iframe.
    const QByteArray html = "<base href=/x/><form><input type=\" FILE \"><input type=text>"
                            "<form><iframe src=\"https://a.test/p\">fallback</IFRAME >"
                            "<frame src=f.html><script>fetch('x')</script><script></script>";
    const Scan scan = HostedPageScanner::scan(html);
    // ASSERT stops the test on a wrong size, which keeps the [0] below inside the list. The same
    // holds for the frames and scripts.
    ASSERT_EQ(scan.baseTags.size(), 1);
    EXPECT_EQ(html.mid(scan.baseTags[0].start, scan.baseTags[0].length()), "<base href=/x/>");
    EXPECT_EQ(scan.forms, 2);
    EXPECT_EQ(scan.fileInputs, 1);
    // An iframe's range runs through its end tag and takes in the fallback text, while a frame
    // element's range is its start tag alone.
    ASSERT_EQ(scan.frames.size(), 2);
    EXPECT_EQ(html.mid(scan.frames[0].range.start, scan.frames[0].range.length()),
              "<iframe src=\"https://a.test/p\">fallback</IFRAME >");
    EXPECT_EQ(scan.frames[0].src, "https://a.test/p");
    EXPECT_EQ(html.mid(scan.frames[1].range.start, scan.frames[1].range.length()),
              "<frame src=f.html>");
    // Two script elements give one entry, because the empty one adds no range. The range covers
    // the content between the tags, not the tags.
    ASSERT_EQ(scan.scripts.size(), 1);
    EXPECT_EQ(html.mid(scan.scripts[0].start, scan.scripts[0].length()), "fetch('x')");
}

TEST(PageScan, AnUnclosedIframeEndsAtItsStartTagAndItsFallbackIsScanned)
{
    const QByteArray html = "<iframe><img src=a.png>";
    const Scan scan = HostedPageScanner::scan(html);
    ASSERT_EQ(scan.frames.size(), 1);
    // With no end tag the range falls back to the start tag, whose eight bytes give {0, 8}. A
    // range running to the end of the page would cover the image as well.
    EXPECT_EQ(scan.frames[0].range, (ByteRange {0, 8}));
    EXPECT_EQ(scan.frames[0].src, "");
    EXPECT_EQ(described(scan.references, html), QStringList {"img/src a.png [a.png] -"});
}

TEST(PageScan, AnEmptyPageGivesAnEmptyScan)
{
    EXPECT_EQ(HostedPageScanner::scan(QByteArray()), Scan {});
    // A lone "<" has no letter after it, so it is text and must leave the scan as empty as no
    // input does.
    EXPECT_EQ(HostedPageScanner::scan("<"), Scan {});
}

struct CssCase
{
    const char *name;
    QByteArray css;
    QStringList references;
};

// The plain TEST further down can use the same suite name, because the parameterised tests are
// registered as Cases/StyleSheetScan.
class StyleSheetScan : public ::testing::TestWithParam<CssCase>
{
};

TEST_P(StyleSheetScan, FindsUrlsAndQuotedImports)
{
    const CssCase &c = GetParam();
    // The scan covers the whole buffer and is given no quote, so each expected line ends in "-".
    EXPECT_EQ(described(cssReferences(c.css, 0, c.css.size(), std::nullopt), c.css), c.references);
}

// Entities are decoded inside url() but not in a quoted @import: a&amp;b.png becomes a&b.png,
// while a&amp;b.css stays as written. Text that breaks off gives nothing in a comment or a bare
// @import, yet an unclosed url( takes the rest, so "a{b:url(x.png" yields x.png.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleSheetScan,
    ::testing::Values(
        CssCase {"UnquotedUrlDropsTrailingSpace", "a{b:url( i.png )}", {"css i.png [i.png] -"}},
        CssCase {"QuotedUrl", "a{b:URL(\"i j.png\")}", {"css i j.png [i j.png] -"}},
        CssCase {"UrlIsEntityDecoded", "a{b:url(a&amp;b.png)}", {"css a&b.png [a&amp;b.png] -"}},
        CssCase {"ImportIsNotEntityDecoded",
                 "@import 'a&amp;b.css';",
                 {"css a&amp;b.css [a&amp;b.css] -"}},
        CssCase {"EmptyUrlGivesNothing", "a{b:url()}", {}},
        CssCase {"UnterminatedCommentEndsTheScan", "/* url(a.png)", {}},
        CssCase {"ImportAtTheEndEndsTheScan", "@import   ", {}},
        CssCase {"UnclosedUrlRunsToTheEnd", "a{b:url(x.png", {"css x.png [x.png] -"}},
        CssCase {"TwoUrls",
                 "a{b:url(1.png),url('2.png')}",
                 {"css 1.png [1.png] -", "css 2.png [2.png] -"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StyleSheetScan, ARangeScanCarriesTheGivenQuoteAndWholeBufferOffsets)
{
    const QByteArray bytes = "xx url(a.png) yy url(b.png)";
    // Bytes 3 up to 13 hold exactly "url(a.png)". The second url starts at byte 17 and must not be
    // found.
    const QList<Reference> found = cssReferences(bytes, 3, 13, '\'');
    ASSERT_EQ(found.size(), 1);
    // Offsets count from the start of the whole buffer, so a.png sits at 7 to 12; counted from the
    // scanned part it would be 4 to 9.
    EXPECT_EQ(found[0].range, (ByteRange {7, 12}));
    EXPECT_EQ(found[0].quote, '\'');
}

TEST(EntityDecoding, ReplacesTheFixedEntitiesAmpersandLast)
{
    // The ampersand has to be replaced last. Done first, "&amp;quot;" would turn into "&quot;" and
    // then into a bare quote, which is decoding twice.
    EXPECT_EQ(decodeEntities("&amp;quot;"), "&quot;");
    // &copy; is outside the fixed set and stays as text, so the result ends in the decoded
    // ampersand followed by the untouched "&copy;".
    EXPECT_EQ(decodeEntities("&quot;&#34;&apos;&#39;&#x27;&lt;&gt;&amp;&copy;"),
              "\"\"'''<>&&copy;");
    EXPECT_EQ(decodeEntities("plain"), "plain");
}

TEST(AttributeEscaping, EscapesForTheGivenQuote)
{
    // Holds both quotes, so each call shows which one is escaped. The quote that doesn't delimit
    // the value can't end it and may stay; with no quote known, both are escaped. The ampersand is
    // escaped in each call, or text that looks like an entity would change when read back.
    const QString text = QStringLiteral("a\"b'c&");
    EXPECT_EQ(escapeForAttribute(text, '"'), "a&quot;b'c&amp;");
    EXPECT_EQ(escapeForAttribute(text, '\''), "a\"b&#39;c&amp;");
    EXPECT_EQ(escapeForAttribute(text, std::nullopt), "a&quot;b&#39;c&amp;");
}

TEST(ScriptOrigins, AreFoundOnlyWithANetworkCallMarker)
{
    // Scheme and host are lower-cased and the path is dropped, which leaves just the origin.
    EXPECT_EQ(networkOrigins("fetch('HTTPS://API.Example.test/v1/items')"),
              QStringList {"https://api.example.test"});
    EXPECT_EQ(networkOrigins("const a = 'https://api.example.test/x';"), QStringList {});
    EXPECT_EQ(networkOrigins("axios.get(`wss://a.test:8080/s`); fetch(\"wss://a.test:8080\");"
                             "new WebSocket('ws://[::1]:9/')"),
              (QStringList {"wss://a.test:8080", "ws://[::1]:9"}));
    // Unlike the scheme, the marker is matched with its case, as JavaScript names are
    // case-sensitive.
    EXPECT_EQ(networkOrigins("FETCH('https://a.test')"), QStringList {});
}

} // namespace
} // namespace hosted_page_scanner_test
