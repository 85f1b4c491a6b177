// The collections records: strict decoding with the `unknown` fallbacks, member titles and the
// request bodies.
#include "memory/collections/collection_records.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace collection_records_test {

// Keeps a top-level array as an array, so a case can offer "[1]" where an object is expected. Text
// that does not parse ends up as an empty array and raises no error here, so a typo in a case
// would look like a refused record.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A summary with every required key and no description. It also serves as the detail record that
// lacks nothing but its permissions.
constexpr const char *summary
    = R"({"id":"col_1","workspace_id":"ws","name":"Roadmap","object_count":3,"created_at":"a","updated_at":"b"})";

TEST(CollectionRecords, ASummaryReadsAMissingOrNullDescriptionAsNone)
{
    const auto plain = CollectionSummaryDTO::fromJson(json(summary));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->description);
    EXPECT_EQ(plain->objectCount, 3);
    // The copy starts from the valid summary and changes one key at a time, so a difference in the
    // result can only come from the description. With null it must equal the record that has no
    // such key.
    QJsonObject withNull = json(summary).toObject();
    withNull.insert("description", QJsonValue::Null);
    EXPECT_EQ(CollectionSummaryDTO::fromJson(withNull), plain);
    withNull.insert("description", "Plans");
    EXPECT_EQ(CollectionSummaryDTO::fromJson(withNull)->description, "Plans");
}

// One record that must not decode. Decoding gives either a whole value or nothing, so one bad key
// refuses the record.
struct Refused
{
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char *name;
    // Chooses the decoder in FailWhole and must match one of its branches exactly.
    const char *record; // "summary", "detail", "member", "activity", "related", "remove"
    const char *json;
};

class RefusedRecords : public testing::TestWithParam<Refused>
{
};

TEST_P(RefusedRecords, FailWhole)
{
    const QString record = GetParam().record;
    const QJsonValue value = json(GetParam().json);
    // Starts as true so that a record name matching no branch fails the test. Starting from false
    // would let a misspelt name pass without any decoder having run.
    bool decoded = true;
    if (record == "summary")
        decoded = CollectionSummaryDTO::fromJson(value).has_value();
    else if (record == "detail")
        decoded = CollectionDetailDTO::fromJson(value).has_value();
    else if (record == "member")
        decoded = CollectionMemberDTO::fromJson(value).has_value();
    else if (record == "activity")
        decoded = CollectionActivityDTO::fromJson(value).has_value();
    else if (record == "related")
        decoded = RelatedCollectionDTO::fromJson(value).has_value();
    else if (record == "remove")
        decoded = CollectionRemoveResultDTO::fromJson(value).has_value();
    EXPECT_FALSE(decoded);
}

// Each case breaks one rule: a required key is missing, a value has the wrong type, or the input
// is no object. Values are not converted, so an object_count of "3" is refused although 3 is
// accepted. A null title is refused too, whereas an empty one decodes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecords,
    testing::Values(
        Refused {"SummaryWithoutObjectCount", "summary",
                 R"({"id":"c","workspace_id":"w","name":"n","created_at":"a","updated_at":"b"})"},
        Refused {
            "SummaryWithACountAsText", "summary",
            R"({"id":"c","workspace_id":"w","name":"n","object_count":"3","created_at":"a","updated_at":"b"})"},
        Refused {"DetailWithoutPermissions", "detail", summary},
        Refused {
            "DetailWithoutCanDelete", "detail",
            R"({"id":"c","workspace_id":"w","name":"n","object_count":0,"created_at":"a","updated_at":"b","permissions":{"can_rename":true,"can_edit_membership":true}})"},
        Refused {"MemberWithANumberForItsSource", "member",
                 R"({"object_id":"o","title":"","type":"note","added_at":"a","added_via":3})"},
        Refused {
            "MemberWithANullTitle", "member",
            R"({"object_id":"o","title":null,"type":"note","added_at":"a","added_via":"api"})"},
        Refused {"ActivityWithoutAt", "activity", R"({"id":"a","kind":"added"})"},
        Refused {"RelatedWithoutSharedCount", "related", R"({"id":"c","name":"n"})"},
        Refused {"RemovalWithoutRemoved", "remove", R"({"undo_token":"undo_1"})"},
        Refused {"NotAnObject", "summary", R"([1])"}),
    [](const testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

TEST(CollectionRecords, UnknownSourcesAndKindsReadAsUnknown)
{
    // Builds an otherwise valid member, so that only the added_via text varies. An unfamiliar text
    // still decodes, unlike the number refused in the cases above.
    const auto member = [](const char *via) {
        return CollectionMemberDTO::fromJson(QJsonObject {{"object_id", "o"},
                                                          {"title", ""},
                                                          {"type", "note"},
                                                          {"added_at", "a"},
                                                          {"added_via", via}});
    };
    // Matching is case-sensitive: "Search" with a capital is not the known source and falls back
    // to Unknown.
    EXPECT_EQ(member("Search")->addedVia, CollectionMemberSource::Unknown);
    EXPECT_EQ(member("unknown")->addedVia, CollectionMemberSource::Unknown);
    EXPECT_EQ(member("import")->addedVia, CollectionMemberSource::Import);
    const auto kind = CollectionActivityDTO::fromJson(
        QJsonObject {{"id", "a"}, {"kind", "deleted"}, {"at", "t"}});
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->kind, CollectionActivityDTO::Kind::Unknown);
    // A missing object title does not refuse the entry; it is read as none.
    EXPECT_FALSE(kind->objectTitle);
    // Goes the other way, from the kind back to its text in the record.
    EXPECT_EQ(rawValue(CollectionActivityDTO::Kind::Renamed), "renamed");
}

TEST(CollectionRecords, ARemovalOfNothingHasNoUndoToken)
{
    // Zero removed is a valid answer and needs no undo_token. Leaving out "removed" itself is what
    // refuses the record.
    const auto result = CollectionRemoveResultDTO::fromJson(json(R"({"removed":0})"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removed, 0);
    EXPECT_FALSE(result->undoToken);
    // EmptyResponse accepts even a JSON null, so a reply with no content counts as success.
    EXPECT_TRUE(EmptyResponse::fromJson(QJsonValue::Null));
}

// One member title and type, with the text a reader should see. The name follows the same rules as
// in Refused.
struct TitleCase
{
    const char *name;
    const char *title;
    const char *type;
    const char *shown;
};

class MemberTitles : public testing::TestWithParam<TitleCase>
{
};

TEST_P(MemberTitles, Read)
{
    // Positional initialisation: object id, title, type, time added, source. Reordering the DTO's
    // fields would silently swap the texts here, since the first four are all strings.
    const CollectionMemberDTO member {"o", QString::fromUtf8(GetParam().title), GetParam().type,
                                      "a", CollectionMemberSource::Api};
    EXPECT_EQ(member.displayTitle(), QString::fromUtf8(GetParam().shown));
}

// A title is trimmed first, line breaks included, and used if anything is left. Otherwise the type
// supplies the wording. A type with its own name uses it, so "user_decision_profile" gives
// "Untitled working style". Another type has its underscores turned into spaces, so "code_ref"
// gives "Untitled code ref". An empty type gives "Untitled item".
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberTitles,
    testing::Values(TitleCase {"TrimmedOfSpacesAndLineBreaks", "  Q3 plan\n", "note", "Q3 plan"},
                    TitleCase {"EmptyDecision", "", "architecture_decision", "Untitled decision"},
                    TitleCase {"EmptyResearch", "", "research_note", "Untitled research"},
                    TitleCase {"BlankWorkingStyle", "   ", "user_decision_profile",
                               "Untitled working style"},
                    TitleCase {"BlankTypeNotInTheTable", "   ", "code_ref", "Untitled code ref"},
                    TitleCase {"NothingAtAll", "", "", "Untitled item"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

// Whole objects are compared, so an extra key fails just as a missing one does. The order of the
// keys does not matter.
TEST(CollectionRecords, BodiesHoldExactlyTheirKeys)
{
    // Without a description the key is left out altogether and is not sent as null.
    EXPECT_EQ((CreateCollectionBody {"Roadmap", std::nullopt}.toJson()),
              (QJsonObject {{"name", "Roadmap"}}));
    EXPECT_EQ(CreateCollectionBody({"Roadmap", QString("Plans")}).toJson(),
              (QJsonObject {{"name", "Roadmap"}, {"description", "Plans"}}));
    // An empty selection still writes the key, with an empty array as its value.
    EXPECT_EQ((RemoveObjectsBody {{}}.toJson()), (QJsonObject {{"object_ids", QJsonArray()}}));
    // Ids go out in the order given, here "b" before "a", and are not sorted.
    EXPECT_EQ((RemoveObjectsBody {{"b", "a"}}.toJson()),
              (QJsonObject {{"object_ids", QJsonArray {"b", "a"}}}));
    EXPECT_EQ((UndoBody {"undo_1"}.toJson()), (QJsonObject {{"undo_token", "undo_1"}}));
    EXPECT_EQ((RenameCollectionBody {"X"}.toJson()), (QJsonObject {{"name", "X"}}));
}

} // namespace collection_records_test
