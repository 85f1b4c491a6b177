/*
 * Checks how artifact references are read from JSON and how their sizes are worded.
 * ArtifactRef::from is the lenient reader: it takes an optional decoded payload, skips entries it
 * can't use and fills gaps with defaults. ArtifactRef::fromJson is the strict one and is tested by
 * a round trip through toJson. ArtifactFormat::bytes is tested separately, at the edges where its
 * unit or precision changes.
 */
#include "tallowin_kit/artifact_ref.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_ref_test {

using namespace TallowinKit;

namespace {
// The optional is passed on unopened to ArtifactRef::from, so the cases go through the same entry
// point whatever shape their JSON has.
std::optional<JSONValue> payload(const char *json)
{
    return JSONValue::decode(json);
}
} // namespace

struct AttachmentCase
{
    const char *name;
    const char *payload;
    // Order and repeats matter in this comparison: entries keep their payload order, and the same
    // object ID listed twice gives two references.
    QList<ArtifactRef> expected;
};

class ArtifactAttachments : public ::testing::TestWithParam<AttachmentCase>
{
};

TEST_P(ArtifactAttachments, ReadsLenientlyFromThePayload)
{
    // Only an array under "attachments" is read; other shapes give an empty list. Sizes are cut
    // toward zero, so 12.9 gives 12 and -3.5 gives -3, and 1e30 is held at the largest qint64. A
    // size sent as a string counts as 0.
    EXPECT_EQ(ArtifactRef::from(payload(GetParam().payload)), GetParam().expected);
}

// What an entry with nothing but an ID becomes: the ID doubles as the filename. A filename of the
// wrong type falls back the same way, but an empty string is kept.
const ArtifactRef bare {"obj_1", "obj_1", "application/octet-stream", 0, "other"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(ArtifactRef, ArtifactAttachments, ::testing::Values(
    AttachmentCase{"StringPayload", R"("x")", {}},
    AttachmentCase{"ArrayPayload", R"([{"object_id":"obj_1"}])", {}},
    AttachmentCase{"NullPayload", "null", {}},
    AttachmentCase{"EmptyObject", "{}", {}},
    AttachmentCase{"AttachmentsObject", R"({"attachments":{"object_id":"obj_1"}})", {}},
    AttachmentCase{"AttachmentsString", R"({"attachments":"obj_1"})", {}},
    AttachmentCase{"OnlyAnId", R"({"attachments":[{"object_id":"obj_1"}]})", {bare}},
    AttachmentCase{"SkipsEmptyAndMissingIds", R"({"attachments":[{"object_id":""},{"object_id":"obj_1"},{"filename":"a"},3,{"object_id":"obj_2","kind":"image"}]})",
                   {bare, {"obj_2", "obj_2", "application/octet-stream", 0, "image"}}},
    AttachmentCase{"NumericFilename", R"({"attachments":[{"object_id":"obj_1","filename":5}]})", {bare}},
    AttachmentCase{"EmptyFilenameKept", R"({"attachments":[{"object_id":"obj_1","filename":""}]})", {{"obj_1", "", "application/octet-stream", 0, "other"}}},
    AttachmentCase{"FractionalSize", R"({"attachments":[{"object_id":"obj_1","size_bytes":12.9,"mime":"text/plain"}]})", {{"obj_1", "obj_1", "text/plain", 12, "other"}}},
    AttachmentCase{"NegativeSize", R"({"attachments":[{"object_id":"obj_1","size_bytes":-3.5}]})", {{"obj_1", "obj_1", "application/octet-stream", -3, "other"}}},
    AttachmentCase{"StringSize", R"({"attachments":[{"object_id":"obj_1","size_bytes":"12"}]})", {bare}},
    AttachmentCase{"HugeSizeClamped", R"({"attachments":[{"object_id":"obj_1","size_bytes":1e30}]})", {{"obj_1", "obj_1", "application/octet-stream", std::numeric_limits<qint64>::max(), "other"}}},
    AttachmentCase{"DuplicatesKept", R"({"attachments":[{"object_id":"obj_1"},{"object_id":"obj_1"}]})", {bare, bare}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct SizeCase
{
    const char *name;
    qint64 count;
    QString text;
};

class ArtifactSizeText : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ArtifactSizeText, Formats)
{
    // Below ten units there is one decimal, from ten on none. The choice is made before rounding:
    // 10239 bytes is just under 10 KB and gives "10.0 KB", while 10240 gives "10 KB". The unit is
    // also fixed first, so 1048575 bytes reads "1024 KB" and not "1.0 MB".
    EXPECT_EQ(ArtifactFormat::bytes(GetParam().count), GetParam().text);
}

// 10752 bytes is exactly 10.5 KB, which tells rounding half up (11) from rounding half to even
// (10). The LL suffix is needed because 5 shifted by 40 doesn't fit in an int.
INSTANTIATE_TEST_SUITE_P(ArtifactFormat, ArtifactSizeText,
                         ::testing::Values(SizeCase {"Zero", 0, "0 B"},
                                           SizeCase {"Negative", -1, "0 B"},
                                           SizeCase {"JustBelowKilo", 1023, "1023 B"},
                                           SizeCase {"OneKilo", 1024, "1.0 KB"},
                                           SizeCase {"OneAndAHalfKilo", 1536, "1.5 KB"},
                                           SizeCase {"RoundsUpToTen", 10239, "10.0 KB"},
                                           SizeCase {"TenKilo", 10240, "10 KB"},
                                           SizeCase {"RoundsHalfUp", 10752, "11 KB"},
                                           SizeCase {"JustBelowMega", 1048575, "1024 KB"},
                                           SizeCase {"OneMega", 1048576, "1.0 MB"},
                                           SizeCase {"NoUnitAboveGiga", 5LL << 40, "5120 GB"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ArtifactRefTest, ImageKindAndEquality)
{
    // The kind must match "image" exactly, including case. The extra parentheses keep the
    // preprocessor from splitting the braced list at its commas.
    EXPECT_TRUE((ArtifactRef {"o", "f", "m", 1, "image"}.isImage()));
    EXPECT_FALSE((ArtifactRef {"o", "f", "m", 1, "Image"}.isImage()));
    EXPECT_FALSE((ArtifactRef {"o", "f", "m", 1, "image/png"}.isImage()));
    EXPECT_NE((ArtifactRef {"o", "f", "m", 1, "image"}), (ArtifactRef {"o", "f", "m", 1, "other"}));
}

TEST(ArtifactRefTest, StrictFormNeedsAllFiveMembers)
{
    const ArtifactRef ref {"obj_1", "a.png", "image/png", 2048, "image"};
    EXPECT_EQ(ArtifactRef::fromJson(ref.toJson()), ref);
    // The lenient reader would fill in "other" for a missing kind; the strict one must refuse the
    // whole object.
    auto partial = ref.toJson();
    partial.remove("kind");
    EXPECT_FALSE(ArtifactRef::fromJson(partial));
    EXPECT_EQ(ref.jsonValue()["size_bytes"], JSONValue::number(2048));
}

} // namespace artifact_ref_test
