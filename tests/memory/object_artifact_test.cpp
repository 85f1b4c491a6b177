// Artifact facts: what an object's content says about its file, and how the file page presents,
// limits and decodes it.
#include "memory/artifacts/object_artifact.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_artifact_test {

using namespace ObjectArtifact;

namespace {

// Stored content written as JSON text, so that each case shows the exact JSON type, be it number,
// text or list, that the functions must cope with.
std::optional<JSONValue> content(const char *json)
{
    return JSONValue::decode(json);
}

// Uses the same id, "obj", that the tests pass to fromObject, so whole results can be compared.
// The default size of 0 is also what fromObject gives when the content states no usable size.
ArtifactRef ref(QString filename, QString mime, QString kind, qint64 size = 0)
{
    return ArtifactRef {"obj", std::move(filename), std::move(mime), size, std::move(kind)};
}

// The type is matched with its case, unlike the MIME types further down. Anything else gives no
// artifact at all instead of an opaque one.
TEST(ArtifactFacts, OnlyTheExactTypeIsAnArtifact)
{
    EXPECT_FALSE(fromObject("obj", QString("a"), "Artifact", std::nullopt));
    EXPECT_TRUE(fromObject("obj", QString("a"), "artifact", std::nullopt));
}

// With no content, the file name is the title, or the object's id when the title is missing or
// empty. The MIME type falls back to the general binary one, from which the kind "other" follows.
TEST(ArtifactFacts, WithoutContentTheTitleOrIdNamesAnOpaqueFile)
{
    EXPECT_EQ(fromObject("obj", QString("Plan"), "artifact", std::nullopt),
              ref("Plan", "application/octet-stream", "other"));
    EXPECT_EQ(fromObject("obj", std::nullopt, "artifact", std::nullopt)->filename, "obj");
    EXPECT_EQ(fromObject("obj", QString(""), "artifact", content("[1]")),
              ref("obj", "application/octet-stream", "other"))
        << "members of anything but an object are not found";
}

TEST(ArtifactFacts, ContentMembersAndTheirFallbacks)
{
    EXPECT_EQ(fromObject("obj", QString("T"), "artifact",
                         content(R"({"filename":"a.png","mime":"IMAGE/PNG","size_bytes":12.9})")),
              ref("a.png", "IMAGE/PNG", "image", 12));
    // An empty file name is still a file name member, so the title "T" is not used in its place;
    // the empty name then gives way to the id.
    EXPECT_EQ(fromObject("obj", QString("T"), "artifact", content(R"({"filename":""})"))->filename,
              "obj");
    // An empty MIME type is kept as well and isn't replaced by the binary default. Such a file has
    // no presentation of its own, but extracted text can still be shown for it.
    const auto emptyMime = fromObject("obj", QString("T"), "artifact", content(R"({"mime":""})"));
    EXPECT_EQ(emptyMime, ref("T", "", "other"));
    EXPECT_EQ(typeLabel(*emptyMime), "File");
    EXPECT_EQ(presentation(*emptyMime, false), Presentation::None);
    EXPECT_EQ(presentation(*emptyMime, true), Presentation::ExtractedText);
    // A size sent as text isn't parsed and counts as 0. A stated kind is taken over as it is: the
    // MIME type alone would have given "other".
    EXPECT_EQ(fromObject("obj", QString("T"), "artifact",
                         content(R"({"size_bytes":"1234","kind":"text"})")),
              ref("T", "application/octet-stream", "text", 0));
    // The number has to be checked before it becomes an integer, because converting a
    // floating-point value that doesn't fit is undefined in C++.
    EXPECT_EQ(
        fromObject("obj", QString("T"), "artifact", content(R"({"size_bytes":1e300})"))->sizeBytes,
        0)
        << "a size past 64 bits is no size";
}

// The part before the slash decides for image, audio, video and text, in any case. Among the
// application types, JSON and YAML count as text and the office and PDF types as documents; a type
// that is not recognised, such as a zip archive, is "other".
TEST(ArtifactFacts, KindByMimeType)
{
    const QList<std::pair<const char *, const char *>> cases {
        {"image/png", "image"},
        {"Audio/mpeg", "audio"},
        {"video/mp4", "video"},
        {"text/csv", "text"},
        {"application/JSON", "text"},
        {"application/x-yaml", "text"},
        {"application/pdf", "document"},
        {"application/vnd.ms-excel", "document"},
        {"application/msword", "document"},
        {"application/zip", "other"},
        {"", "other"}};
    for (const auto &[mime, kind] : cases)
        EXPECT_EQ(kindForMime(mime), kind) << mime;
}

// The label comes from the part after the slash, without a leading "x-" or "vnd." and with its
// first letter raised: "text/x-shellscript" gives "Shellscript". Some formats are written in
// capitals instead. The general binary type, and a type with nothing usable after the slash, read
// "File".
TEST(ArtifactFacts, TypeLabels)
{
    const QList<std::pair<const char *, const char *>> cases {
        {"image/png", "PNG"},
        {"application/json", "JSON"},
        {"application/x-yaml", "YAML"},
        {"text/html", "HTML"},
        {"text/plain", "Plain"},
        {"image/svg+xml", "Svg+xml"},
        {"application/vnd.ms-excel", "Ms-excel"},
        {"text/x-shellscript", "Shellscript"},
        {"application/octet-stream", "File"},
        {"", "File"},
        {"//", "File"}};
    for (const auto &[mime, label] : cases)
        EXPECT_EQ(typeLabel(ref("f", mime, "other")), label) << mime;
    EXPECT_EQ(typeLabel(ref("notes.txt", "text/x-markdown", "text")), "Markdown");
    // The file name's ending is enough to make a file Markdown, in any case and even when the MIME
    // type says plain text.
    EXPECT_TRUE(isMarkdown(ref("READ.Markdown", "text/plain", "text")));
}

// One file and the way its page shows it. `extracted` tells whether the object's content holds
// extracted text for the file.
struct PresentationCase
{
    const char *name;
    ArtifactRef ref;
    bool extracted;
    Presentation presentation;
};

class PresentationTest : public testing::TestWithParam<PresentationCase>
{
};

// The rules overlap, so their order matters. An SVG file is also an image by its MIME type, and an
// HTML file is also text; the narrower rule has to be asked first.
TEST_P(PresentationTest, TakesTheFirstRuleThatMatches)
{
    EXPECT_EQ(presentation(GetParam().ref, GetParam().extracted), GetParam().presentation);
}

// SVG is recognised by MIME type or file name before the kind is looked at, so "d.SVG" of kind
// "other" still counts. After that the kind decides, with its case: "Image" matches nothing. HTML
// needs the kind "text", so the same file stored as a document shows nothing without extracted
// text. Extracted text doesn't displace a presentation the file has itself, as the PNG and the
// JSON file show.
INSTANTIATE_TEST_SUITE_P(
    Files, PresentationTest,
    testing::Values(
        PresentationCase {"SvgByMime", ref("x", "IMAGE/SVG+XML", "other"), false,
                          Presentation::Svg},
        PresentationCase {"SvgByNameWhateverTheKind",
                          ref("d.SVG", "application/octet-stream", "other"), false,
                          Presentation::Svg},
        PresentationCase {"Image", ref("p.png", "image/png", "image"), true, Presentation::Image},
        PresentationCase {"KindIsCaseSensitive", ref("p.png", "image/png", "Image"), false,
                          Presentation::None},
        PresentationCase {"PdfWithText", ref("a.pdf", "application/pdf", "document"), true,
                          Presentation::ExtractedText},
        PresentationCase {"PdfWithout", ref("a.pdf", "application/pdf", "document"), false,
                          Presentation::None},
        PresentationCase {"HtmlStoredAsADocument", ref("a.html", "text/html", "document"), false,
                          Presentation::None},
        PresentationCase {"Html", ref("a.htm", "text/plain", "text"), false, Presentation::Html},
        PresentationCase {"Markdown", ref("notes.txt", "text/x-markdown", "text"), false,
                          Presentation::Markdown},
        PresentationCase {"PlainText", ref("a.json", "application/json", "text"), true,
                          Presentation::PlainText}),
    [](const auto &info) { return std::string(info.param.name); });

// The limit goes with the presentation and not with the kind: 262'145 bytes are too many for an
// SVG, though an image may have 20 * 1024 * 1024 = 20'971'520. The limits tested on both sides are
// inclusive, so one byte more is refused.
TEST(PreviewLimit, BySizeAndPresentation)
{
    EXPECT_FALSE(fitsPreviewLimit(ref("a", "image/svg+xml", "image", 262'145), Presentation::Svg));
    EXPECT_TRUE(fitsPreviewLimit(ref("a", "image/png", "image", 20'971'520), Presentation::Image));
    EXPECT_FALSE(fitsPreviewLimit(ref("a", "image/png", "image", 20'971'521), Presentation::Image));
    EXPECT_TRUE(fitsPreviewLimit(ref("a", "text/html", "text", 5'242'880), Presentation::Html));
    EXPECT_FALSE(fitsPreviewLimit(ref("a", "text/html", "text", 5'242'881), Presentation::Html));
    // A size of 0 also stands for a size that wasn't stated or couldn't be read, so it must not
    // block the preview.
    for (const Presentation shown : {Presentation::Markdown, Presentation::PlainText,
                                     Presentation::Image, Presentation::Svg, Presentation::Html})
        EXPECT_TRUE(fitsPreviewLimit(ref("a", "x", "text", 0), shown));
    // These two presentations don't show the file's own bytes, so the answer is no whatever the
    // size.
    EXPECT_FALSE(fitsPreviewLimit(ref("a", "x", "text", 0), Presentation::ExtractedText));
    EXPECT_FALSE(fitsPreviewLimit(ref("a", "x", "text", 0), Presentation::None));
}

// Text that is blank after trimming counts as no text, which keeps a page from choosing the
// extracted text and then showing nothing. A member that isn't text, or content that isn't an
// object, gives the same answer.
TEST(ExtractedText, IsTheTrimmedNonEmptyText)
{
    EXPECT_EQ(extractedText(content(R"({"extracted_text":"  Hello\n"})")), "Hello");
    EXPECT_FALSE(extractedText(content(R"({"extracted_text":" \n\t"})")));
    EXPECT_FALSE(extractedText(content(R"({"extracted_text":3})")));
    EXPECT_FALSE(extractedText(content(R"("text")")));
    EXPECT_FALSE(extractedText(std::nullopt));
}

// The result is a pair: the decoded text, and whether something was left out. With one byte more
// than the limit, the text has exactly `limit` characters and the flag is true.
TEST(UTF8Prefix, CutsAtACharacterBoundary)
{
    constexpr qsizetype limit = textDecodeLimit;
    const QByteArray ascii(limit + 1, 'a');
    const auto cut = decodeUTF8Prefix(ascii, limit);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->first.size(), limit);
    EXPECT_TRUE(cut->second);

    // A three-byte character starting at byte limit - 1 (counting from 1) is left out whole.
    QByteArray split(limit - 2, 'b');
    // The three bytes take the places limit - 1, limit and limit + 1, so the last one falls just
    // past the cut. The decoder has to step back over the first two, which leaves the limit - 2
    // letters before them.
    split += "\xe2\x82\xac"; // €
    split += "tail";
    const auto stepped = decodeUTF8Prefix(split, limit);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->first, QString(limit - 2, u'b'));
    EXPECT_TRUE(stepped->second);

    // Empty data gives an empty text that isn't cut, which is different from no result. In the
    // next check three bytes decode to two characters, and the flag stays false because the data
    // fits.
    EXPECT_EQ(decodeUTF8Prefix({}, limit), std::pair(QString(), false));
    EXPECT_EQ(decodeUTF8Prefix("h\xc3\xa9", 10), std::pair(QStringLiteral("h\u00e9"), false));
}

TEST(UTF8Prefix, InvalidBytesGiveNothing)
{
    // In order: a byte that UTF-8 never uses, an overlong form, a surrogate, a code point past
    // U+10FFFF, and a character broken off at the end. The last one is refused because the data is
    // shorter than the limit; an unfinished character is forgiven only where the cut itself made
    // it. The first literal is written in two parts, as the "b" would otherwise be read as part of
    // the hex escape.
    for (const QByteArray &bad : {QByteArray("a\xff"
                                             "b"),
                                  QByteArray("\xc0\xaf"), QByteArray("\xed\xa0\x80"),
                                  QByteArray("\xf4\x90\x80\x80"), QByteArray("ab\xe2\x82")})
        EXPECT_FALSE(decodeUTF8Prefix(bad, 100)) << bad.toHex().toStdString();
    // The data has 22 bytes and the cut falls at 10, well after the bad byte. Stepping back from
    // the cut must not hide an error that lies before it.
    QByteArray early("x\xff");
    early += QByteArray(20, 'a');
    EXPECT_FALSE(decodeUTF8Prefix(early, 10)) << "an invalid byte before the cut";
    // A limit of 0 gives no result, even for valid text, and not an empty text marked as cut.
    EXPECT_FALSE(decodeUTF8Prefix("abc", 0));
}

// An object that is not a file, described by its type, kind and source, with the sentence that
// tells the reader where to find it.
struct LivesInCase
{
    const char *name;
    std::optional<QString> type;
    std::optional<QString> kind;
    std::optional<QString> source;
    QString text;
};

class LivesIn : public ::testing::TestWithParam<LivesInCase>
{
};

// Objects with a place of their own in the application are settled first, by type, and their
// source plays no part. For the rest, the kind supplies the noun and the source chooses the
// sentence.
TEST_P(LivesIn, SaysWhereAnObjectThatIsNoFileLivesByItsKindAndOrigin)
{
    const LivesInCase &row = GetParam();
    EXPECT_EQ(livesInText(row.type, row.kind, row.source), row.text);
}

// A work package is a room even with the kind "task" and a tool as its source. For the others, a
// tool's source or none at all points to the chat. " Native " is trimmed and folded in case, then
// read like "manual" as saved by hand. Another source is named in the sentence as it is written.
// With neither type nor kind, the noun is "note".
INSTANTIATE_TEST_SUITE_P(
    KindsAndOrigins, LivesIn,
    ::testing::Values(
        LivesInCase {"taskOfAnyOrigin", QString("Task"), std::nullopt, QString("manual"),
                     "Tasks live on their room's board."},
        LivesInCase {"room", QString("work_package"), QString("task"), QString("codex"),
                     "Rooms open from the sidebar."},
        LivesInCase {"teamTheApplicationKeeps", QString("team"), std::nullopt, std::nullopt,
                     "Teams open from Teams in the sidebar."},
        LivesInCase {"stepsList", QString("steps"), std::nullopt, std::nullopt,
                     "Steps lists open from Settings \u2192 Steps."},
        LivesInCase {"workingStyle", QString("user_decision_profile"), std::nullopt,
                     QString("manual"),
                     "Your working style opens from Settings \u2192 Working style."},
        LivesInCase {"decisionOfATool", QString("architecture_decision"), std::nullopt,
                     QString("claude"), "This decision lives in the chat that produced it."},
        LivesInCase {"researchOfAToolsKey", std::nullopt, QString("research_note"),
                     QString("cursor-mcp"), "This research lives in the chat that produced it."},
        LivesInCase {"noteOfTheCoordinator", std::nullopt, std::nullopt,
                     QString("embedded-coordinator"),
                     "This note lives in the chat that produced it."},
        LivesInCase {"noteSavedByHand", QString("note"), std::nullopt, QString("manual"),
                     "You saved this note by hand. It lives in Memory."},
        LivesInCase {"decisionCorrectedInTheApp", QString("architecture_decision"), std::nullopt,
                     QString(" Native "), "You saved this decision by hand. It lives in Memory."},
        LivesInCase {"noteWithoutASource", QString("note"), std::nullopt, std::nullopt,
                     "This note lives in the chat that produced it."},
        LivesInCase {"noteOfAnotherSource", QString("note"), std::nullopt,
                     QString("onboarding-verification"),
                     "This note came from onboarding-verification. It lives in Memory."}),
    [](const ::testing::TestParamInfo<LivesInCase> &info) { return info.param.name; });

// Raw values are matched with their case, so "Context" gives no tab. The loop holds each listed
// tab to a raw value that leads back to it.
TEST(Tabs, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(tabFromRawValue("context"), Tab::Context);
    EXPECT_EQ(tabFromRawValue("Context"), std::nullopt);
    for (const Tab tab : allTabs)
        EXPECT_EQ(tabFromRawValue(tabRawValue(tab)), tab);
}

// A page's HTML and whether it declares that it supports a dark scheme.
struct SchemeCase
{
    const char *name;
    QString html;
    bool dark;
};

class DarkSchemes : public testing::TestWithParam<SchemeCase>
{
};

// Looks for "dark" shortly after "color-scheme", without regard to case and without parsing the
// HTML, so a meta element and a style rule are found in the same way. Either word alone isn't
// enough.
TEST_P(DarkSchemes, AreFoundNearAColorSchemeInTheFirst64000Characters)
{
    EXPECT_EQ(htmlDeclaresColorScheme(GetParam().html), GetParam().dark);
}

// "dark" must lie whole within the 60 characters after "color-scheme": 56 spaces and 4 letters
// fit, 57 and 4 don't. In the last case 63980 accented letters and 17 more characters make 63997,
// which is within 64000, although the letters alone take 127960 code units. Counting code units
// would miss the declaration.
INSTANTIATE_TEST_SUITE_P(
    Cases, DarkSchemes,
    testing::Values(
        SchemeCase {"MetaElement", R"(<meta name="color-scheme" content="light dark">)", true},
        SchemeCase {"CssPropertyInCapitals", "<style>:root { COLOR-SCHEME: Dark; }</style>", true},
        SchemeCase {"LightOnly", R"(<meta name="color-scheme" content="light">)", false},
        SchemeCase {"DarkTooFarAfter", "color-scheme" + QString(57, ' ') + "dark", false},
        SchemeCase {"DarkJustWithin", "color-scheme" + QString(56, ' ') + "dark", true},
        SchemeCase {"DarkWithoutColorScheme", "<body class=dark>", false},
        SchemeCase {"PastTheFirst64000Characters", QString(64000, 'x') + "color-scheme: dark",
                    false},
        // Counted in user-perceived characters: an accented letter written as two code points
        // is one.
        SchemeCase {"CountsGraphemes",
                    QString(63980, QChar(0x00E9)).replace(QChar(0x00E9), QStringLiteral("e\u0301"))
                        + "color-scheme:dark",
                    true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace object_artifact_test
