/*
 * Feeds randomly damaged pages and style sheets to the scanner and the transformer and checks
 * properties that must hold for any input. Each round damages one file of the corpus and checks
 * that every range and edit stays within its bytes. On every third round the damaged bytes also
 * serve as the entry page of a whole site, whose published names must be unique. No particular
 * output is expected, only that these rules hold and the calls return.
 */
#include "hosting/pages/hosted_page_classification.h"
#include "hosting/pages/hosted_page_transformer.h"
#include "page_fixtures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_mutation_test {

using namespace HostedPageTransformer;
using HostedPageScanner::ByteRange;

namespace {

// Pieces of markup that move the scanner between its states.
const QList<QByteArray> &tokens()
{
    // Many pieces are opened without being closed, or the reverse, so comments, quotes, tags and
    // url( can end in the wrong place. "\xff" can't occur in UTF-8 and "\xe2\x86" is a character
    // cut short, which tests byte offsets against decoded text. The Logo and café spellings refer
    // to files whose names clash.
    static const QList<QByteArray> pieces {"<",
                                           ">",
                                           "\"",
                                           "'",
                                           "=",
                                           "/",
                                           "<!--",
                                           "-->",
                                           "<iframe src=https://a.test/>",
                                           "</iframe>",
                                           "<iframe ",
                                           "<frame src=//b.test>",
                                           "<base href=x>",
                                           "<style>",
                                           "</style>",
                                           "<script>",
                                           "</script>",
                                           "url(",
                                           ")",
                                           "@import '",
                                           "/*",
                                           "*/",
                                           "<img src=",
                                           " srcset=\"a.png 1x, b.png 2x\"",
                                           "<a href=",
                                           "&amp;",
                                           "&quot;",
                                           "<link rel=stylesheet href=",
                                           "style=\"background:url(",
                                           "../",
                                           "%",
                                           "%2e",
                                           "\xff",
                                           "\xe2\x86",
                                           "<form action=",
                                           "<input type=file>",
                                           "fetch('https://x.test/')",
                                           "Logo.PNG",
                                           "logo.png",
                                           "caf\xc3\xa9.png",
                                           "cafe\xcc\x81.png",
                                           " ",
                                           "\n"};
    return pieces;
}

// Takes the bytes by value, so the corpus entry stays intact for later rounds. One to six steps
// build on each other, which allows damage within earlier damage.
QByteArray mutated(QByteArray bytes, std::mt19937 &random)
{
    std::uniform_int_distribution<int> steps(1, 6);
    for (int step = steps(random); step > 0; --step) {
        // The size itself is a valid position, so a piece can also be appended. It is drawn anew
        // in each step because the length changes, and it still works once the bytes are empty,
        // when the only choice is 0.
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, bytes.size())(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            bytes.insert(
                at,
                tokens()[std::uniform_int_distribution<qsizetype>(0, tokens().size() - 1)(random)]);
            break;
        case 1:
            // Asks for up to 12 bytes; near the end QByteArray removes just what is there, and at
            // the very end nothing.
            bytes.remove(at, std::uniform_int_distribution<qsizetype>(0, 12)(random));
            break;
        case 2:
            bytes.insert(at, char(std::uniform_int_distribution<int>(0, 255)(random)));
            break;
        default:
            // Cuts the file off at a random place, as a broken transfer would. A cut at 0 leaves
            // an empty file, which is an input worth checking too.
            bytes = bytes.left(at);
            break;
        }
    }
    return bytes;
}

// An empty range passes, even one at the very end. The check doesn't stop the test, so one round
// can report several bad ranges before the loop gives up.
void expectInside(const ByteRange &range, qsizetype size, const char *what)
{
    EXPECT_TRUE(0 <= range.start && range.start <= range.end && range.end <= size)
        << what << " [" << range.start << ", " << range.end << ") of " << size;
}

// Every range of the scan lies inside the bytes, and the page's edits neither leave the bytes
// nor overlap.
void checkScan(const QByteArray &bytes, bool html)
{
    // A style sheet has no tags to scan, so its references are put into a Scan whose other lists
    // stay empty. The same checks then serve both kinds of file.
    const HostedPageScanner::Scan scan = html
        ? HostedPageScanner::scan(bytes)
        : HostedPageScanner::Scan {
            HostedPageScanner::cssReferences(bytes, 0, bytes.size(), std::nullopt)};
    QList<Edit> edits;
    for (const auto &reference : scan.references) {
        expectInside(reference.range, bytes.size(), "reference");
        // The targets are thrown away; what matters is that classify copes with whatever value the
        // damage produced. It is called once as for a page in a folder and once as for a copied
        // style sheet with an origin, since addresses resolve differently in each.
        classify(reference, QStringLiteral("a/page.html"), QStringLiteral("a"), std::nullopt);
        classify(reference, QStringLiteral("vendor/x/s.css"), QString(),
                 QUrl(QStringLiteral("https://cdn.test/css/s.css")));
        // Rewrites every reference, whatever its target, so the page's own edits have as many
        // neighbours as possible to collide with.
        edits.append(Edit {reference.range, QStringLiteral("x")});
    }
    for (const auto &base : scan.baseTags)
        expectInside(base, bytes.size(), "base");
    for (const auto &frame : scan.frames)
        expectInside(frame.range, bytes.size(), "frame");
    for (const auto &script : scan.scripts)
        expectInside(script, bytes.size(), "script");
    QList<Edit> placed = adaptedPageEdits(scan, edits, std::nullopt);
    // Once sorted by start, comparing each edit with the one before it is enough to rule out an
    // overlap anywhere in the list.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Edit &a, const Edit &b) { return a.range.start < b.range.start; });
    for (qsizetype k = 0; k < placed.size(); ++k) {
        expectInside(placed[k].range, bytes.size(), "edit");
        if (k > 0) {
            EXPECT_LE(placed[k - 1].range.end, placed[k].range.start) << "overlapping edits";
            // An insertion at [3, 3) next to a replacement of [3, 5) passes the check above, as 3
            // is not past 3. Their order would then depend on how they are spliced, so a shared
            // start is ruled out separately.
            EXPECT_NE(placed[k - 1].range.start, placed[k].range.start) << "edits at one start";
        }
    }
    applyEdits(placed, bytes);
}

void checkTransform(const QHash<QString, QByteArray> &files, const QString &entry)
{
    const Output output = transform(entry, files.value(entry), HostedPageMemorySource(files),
                                    Limits {.maxFiles = 40, .maxBytes = 1 << 20},
                                    {{"https://a.test/", {"<p>", "html"}}});
    QSet<QString> names;
    for (const auto &file : output.files) {
        // Composes and lower-cases the path before comparing, so Logo.PNG and logo.png count as
        // one name, as do both spellings of café.png. Comparing the raw paths would miss such
        // clashes.
        const QString key = file.path.normalized(QString::NormalizationForm_C).toLower();
        EXPECT_FALSE(names.contains(key)) << "published twice: " << file.path.toStdString();
        names.insert(key);
    }
}

TEST(PageMutations, NeverLeaveTheirBytesNorOverlapNorPublishANameTwice)
{
    std::mt19937 random(75);
    QList<std::pair<QString, QByteArray>> corpus;
    const auto site = PageFixtures::site();
    for (auto it = site.cbegin(); it != site.cend(); ++it)
        corpus.append({it.key(), it.value()});
    // These pages have no path of their own. The made-up one only has to end in something other
    // than .css, so that they are scanned as HTML.
    for (const QByteArray &page : PageFixtures::framePages())
        corpus.append({QStringLiteral("frames.html"), page});
    for (int round = 0; round < 10000; ++round) {
        const auto &[path, original] = corpus[round % corpus.size()];
        const QByteArray bytes = mutated(original, random);
        checkScan(bytes, !path.endsWith(QStringLiteral(".css")));
        // Runs on rounds 0, 3, 6 and so on, as transforming a whole site is more work than a scan.
        // The damaged bytes replace the entry page whichever file they came from, so style sheet
        // text may be read as a page here.
        if (round % 3 == 0) {
            QHash<QString, QByteArray> files = site;
            files.insert(PageFixtures::siteEntry, bytes);
            // Two pairs of names that differ only in case or in composition. The tokens can make a
            // page refer to both of a pair, and then they must be published under different names.
            files.insert(QStringLiteral("web/Logo.PNG"), "L");
            files.insert(QStringLiteral("web/logo.png"), "l");
            files.insert(QStringLiteral("web/caf\u00e9.png"), "c");
            files.insert(QStringLiteral("web/cafe\u0301.png"), "e");
            checkTransform(files, PageFixtures::siteEntry);
        }
        // Stops at the first round that fails and prints its input, since the checks themselves
        // don't say which bytes caused the failure.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << ": " << bytes.toStdString();
            return;
        }
    }
}

} // namespace
} // namespace hosted_page_mutation_test
