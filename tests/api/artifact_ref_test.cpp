// The artifact facts record: the upload reply read strictly, payload attachments leniently, and
// byte counts as the person reads them.
#include "api/artifact_ref.h"
#include "tallowin_kit/json_value.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_ref_test {

using TallowinKit::JSONValue;

namespace {

// Text that does not parse, or is no object, becomes an empty object here without an error, so a
// typing mistake in a test shows up as missing members.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

JSONValue payload(const char *text)
{
    // Takes the value out unchecked, so the text has to be valid JSON.
    return *JSONValue::decode(text);
}

TEST(ArtifactRefRecord, TheReplyNeedsAllFiveMembers)
{
    const auto ref = ArtifactRef::fromJson(json(
        R"({"object_id":"o","filename":"a.txt","mime":"text/plain","size_bytes":12,"kind":"file"})"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(*ref, (ArtifactRef {"o", "a.txt", "text/plain", 12, "file"}));
    // The same reply without its kind, which is enough to refuse it.
    EXPECT_FALSE(ArtifactRef::fromJson(
        json(R"({"object_id":"o","filename":"a.txt","mime":"text/plain","size_bytes":12})")));
}

TEST(ArtifactRefList, ReadsPayloadElementsLeniently)
{
    const auto refs = ArtifactRef::list(payload(R"({"attachments":[{"object_id":"obj_1"},
        {"filename":"x"}, 5, {"object_id":"obj_2","size_bytes":2048.9,"kind":3}]})"));
    // Of four elements, the one without an object_id and the number 5 are dropped. The others fill
    // their gaps: the id serves as filename, a kind that is no text becomes "other", and 2048.9
    // bytes is cut to 2048.
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs.at(0), (ArtifactRef {"obj_1", "obj_1", "application/octet-stream", 0, "other"}));
    EXPECT_EQ(refs.at(1),
              (ArtifactRef {"obj_2", "obj_2", "application/octet-stream", 2048, "other"}));
    for (const char *other :
         {R"({"attachments":{}})", R"({"attachments":"a"})", R"({"attachments":null})", R"([1])"})
        EXPECT_TRUE(ArtifactRef::list(payload(other)).isEmpty()) << other;
    EXPECT_TRUE(ArtifactRef::list(std::nullopt).isEmpty());
}

TEST(ArtifactRefList, AWrittenElementReadsBackEqual)
{
    // The empty filename matters: the id stands in for an absent name only, not for an empty one.
    const ArtifactRef ref {"obj", "", "image/png", 1234567, "image"};
    const auto back = ArtifactRef::fromPayloadElement(*JSONValue::fromJson(ref.payloadObject()));
    EXPECT_EQ(back, ref) << "an empty filename stays empty";
}

struct ByteCase
{
    qint64 bytes;
    const char *text;
};

class FormatByteCountTest : public testing::TestWithParam<ByteCase>
{
};

TEST_P(FormatByteCountTest, Formats)
{
    EXPECT_EQ(formatByteCount(GetParam().bytes), GetParam().text);
}

// Below 10 of a unit one decimal is shown, from 10 on none: 10239 bytes is 9.999 KB and rounds to
// 10.0 KB, while 10240 gives 10 KB. The unit is chosen before rounding, so 1048575 bytes reads
// 1024 KB and not 1.0 MB.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatByteCountTest,
    testing::Values(ByteCase {0, "0 B"}, ByteCase {-5, "0 B"}, ByteCase {1, "1 B"},
                    ByteCase {1023, "1023 B"}, ByteCase {1024, "1.0 KB"}, ByteCase {1536, "1.5 KB"},
                    ByteCase {10239, "10.0 KB"}, ByteCase {10240, "10 KB"},
                    ByteCase {1048575, "1024 KB"}, ByteCase {1048576, "1.0 MB"},
                    ByteCase {5368709120, "5.0 GB"}, ByteCase {1099511627776, "1024 GB"}),
    [](const auto &info) {
        // Test names cannot hold a minus sign and have to be unique, so -5 is named 0Negative
        // beside the 0 of the zero case.
        return std::to_string(info.param.bytes < 0 ? 0 : info.param.bytes)
            + (info.param.bytes < 0 ? "Negative" : "");
    });

} // namespace

} // namespace artifact_ref_test
