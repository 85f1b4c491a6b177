// The memory records: strict decoding, equality, and the texts every row shows (display title,
// content preview, source, type labels).
#include "memory/memory_records.h"
#include "memory/workspace_source_activity.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_records_test {

namespace {

// A record that decodes as it stands, with none of the optional members kind, archived_at, content
// and metadata. Tests change one thing at a time, so a refusal can be put down to that change.
QJsonObject baseObject()
{
    return QJsonObject {{"id", "obj_1"},    {"workspace_id", "ws_1"}, {"type", "note"},
                        {"title", "Title"}, {"created_at", "c"},      {"updated_at", "u"}};
}

// The base object with `changes` merged in and the `removed` members left out.
std::optional<MemoryObjectDTO> objectWith(const QJsonObject &changes,
                                          const QStringList &removed = {})
{
    QJsonObject json = baseObject();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    // Removal comes after the merge, so a member named in both arguments ends up missing. A
    // missing member and a JSON null are separate cases for the decoder, which is why leaving out
    // has its own list.
    for (const QString &member : removed)
        json.remove(member);
    return MemoryObjectDTO::fromJson(json);
}

// Text that is not a JSON object gives an empty object here and no error, so a typing slip in a
// test's JSON would show up as missing members.
QJsonValue parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A null content reads like a missing one, and a member the record doesn't know is ignored. The
// creation time stays the text the server sent and isn't checked, so "not a time" decodes.
TEST(MemoryObjectRecord, NullContentIsNoContentAndOptionalMembersMayBeMissing)
{
    const auto object = objectWith({{"content", QJsonValue::Null}, {"extra", 1}});
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->content);
    EXPECT_FALSE(object->contentPreview());
    for (const char *member : {"kind", "archived_at", "content", "metadata"})
        EXPECT_TRUE(objectWith({}, {member})) << member;
    const auto dated = objectWith({{"created_at", "not a time"}, {"kind", "decision"}});
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->createdAt, "not a time");
    EXPECT_EQ(dated->kind, "decision");
}

// A wrong type refuses the whole record, even for an optional member: a missing kind is fine, but
// the number 3 as kind is not. An empty title is still a text and passes; displayTitle finds
// something to show for it.
TEST(MemoryObjectRecord, RequiredMembersMustBePresentTexts)
{
    EXPECT_FALSE(objectWith({}, {"updated_at"}));
    EXPECT_FALSE(objectWith({{"title", QJsonValue::Null}}));
    EXPECT_FALSE(objectWith({{"type", 3}}));
    EXPECT_FALSE(objectWith({{"kind", 3}}));
    EXPECT_TRUE(objectWith({{"title", ""}}));
}

// Metadata is compared by its members, so their order in the text plays no part, while one
// differing value makes the records unequal.
TEST(MemoryObjectRecord, EqualityReadsMetadataAsJSON)
{
    const auto a = objectWith({{"metadata", parsed(R"({"source":"x","tags":["a"]})")}});
    const auto b = objectWith({{"metadata", parsed(R"({"tags":["a"],"source":"x"})")}});
    const auto c = objectWith({{"metadata", parsed(R"({"tags":["a"],"source":"y"})")}});
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(*a == *c);
    // The same word written with one accented code point and with a letter plus a combining
    // accent. A plain QString comparison calls these different, so the record's equality has to
    // compare them by their canonical form.
    EXPECT_EQ(*objectWith({{"title", "caf\u00e9"}}), *objectWith({{"title", "cafe\u0301"}}));
}

// One record's title, body and type, with the title and preview to be shown. `preview` is empty
// when the record has no body text to preview.
struct TitleCase
{
    const char *name;
    QJsonValue title;
    QJsonValue body; // undefined: no content
    QJsonValue type;
    QString displayTitle;
    std::optional<QString> preview;
};

class DisplayTitleTest : public testing::TestWithParam<TitleCase>
{
};

TEST_P(DisplayTitleTest, FollowsTheFirstRuleThatApplies)
{
    const TitleCase &c = GetParam();
    QJsonObject changes {{"title", c.title}, {"type", c.type}};
    // An undefined body leaves out the content altogether. The case with the number 3 as body
    // takes the other way: content is there, but holds no text.
    if (!c.body.isUndefined())
        changes.insert("content", QJsonObject {{"body", c.body}});
    const auto object = objectWith(changes);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->displayTitle(), c.displayTitle);
    EXPECT_EQ(object->contentPreview(), c.preview);
}

const QJsonValue noBody(QJsonValue::Undefined);
const QString eighty(80, u'x');
// One character past the limit of 80. The cut keeps 79 and adds the ellipsis, so the result is
// again 80 characters long.
const QString eightyOne = QString(81, u'y');

// The order of the rules is the trimmed title, then the first body line that isn't blank, then
// "Untitled" with the type's label. In the cluster case the accent makes 81 code units but 80
// visible characters, so nothing is cut. A carriage return with its line feed is one such
// character and not a line feed, so "one\r\ntwo\r\n" counts as a single line and keeps its ending.
INSTANTIATE_TEST_SUITE_P(
    Objects, DisplayTitleTest,
    testing::Values(
        TitleCase {"TrimmedTitle", "  Plan A\n", noBody, "note", "Plan A", std::nullopt},
        TitleCase {"BlankTitleShowsTheFirstTextLine", "   ", " \n\t \n   indented text\nmore",
                   "note", "indented text", QString("indented text")},
        TitleCase {"EightyCharactersStayWhole", "", QJsonValue(eighty), "note", eighty, eighty},
        TitleCase {"EightyOneAreCutTo79AndAnEllipsis", "", QJsonValue(eightyOne), "note",
                   QString(79, u'y') + u'…', QString(79, u'y') + u'…'},
        TitleCase {"ClustersCountAsOneCharacter", "",
                   QJsonValue(QString(80, u'e').replace(0, 1, QStringLiteral("e\u0301"))), "note",
                   QStringLiteral("e\u0301") + QString(79, u'e'),
                   QStringLiteral("e\u0301") + QString(79, u'e')},
        TitleCase {"CarriageReturnLineFeedDoesNotSplit", "", "one\r\ntwo\r\n", "note",
                   "one\r\ntwo\r\n", QString("one\r\ntwo\r\n")},
        TitleCase {"NoBodyUsesTheTypeLabel", "", noBody, "architecture_decision",
                   "Untitled decision", std::nullopt},
        TitleCase {"AnUnknownTypeShowsWithSpaces", "", noBody, "Decision_Log",
                   "Untitled decision log", std::nullopt},
        TitleCase {"NoTypeAtAll", "", noBody, "", "Untitled item", std::nullopt},
        TitleCase {"ABodyThatIsNoText", "", 3, "note", "Untitled note", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The body has 120 code units but 90 characters, as each round adds a, b and one line ending. The
// 79 characters kept are 26 whole rounds and one more "a", which is 26 * 4 + 1 = 105 code units,
// or 79 + 26.
TEST(MemoryObjectRecord, ALongCarriageReturnBodyIsCutAsOnePiece)
{
    QString body;
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("ab\r\n");
    const auto object = objectWith({{"content", QJsonObject {{"body", body}}}});
    const std::optional<QString> preview = object->contentPreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(*preview, body.left(79 + 26) + u'…') << "each CR LF counts once";
}

// The source comes back exactly as stored, with its outer spaces, so whoever compares it has to
// trim first. A source that isn't text counts as no source and doesn't refuse the record.
TEST(MemoryObjectRecord, SourceIsTheMetadataSourceText)
{
    EXPECT_EQ(objectWith({{"metadata", parsed(R"({"source":" Claude "})")}})->source(), " Claude ");
    EXPECT_FALSE(objectWith({{"metadata", parsed(R"({"source":3})")}})->source());
    EXPECT_FALSE(objectWith({}, {"metadata"})->source());
}

// A type outside the table is shown as it is, with underscores turned into spaces. "Note" is such
// a type because of its capital, and so keeps it.
TEST(MemoryObjectRecord, KnownTypesAreTheSevenLabelledTypesInOrder)
{
    EXPECT_EQ(
        MemoryObjectDTO::knownTypes(),
        (QList<QString> {"architecture_decision", "code_investigation", "debugging_trace",
                         "implementation_plan", "note", "research_note", "semantic_summary"}));
    EXPECT_EQ(MemoryObjectDTO::typeLabel("debugging_trace"), "Debug trace");
    EXPECT_EQ(MemoryObjectDTO::typeLabel("team_update"), "team update");
    EXPECT_EQ(MemoryObjectDTO::typeLabel("Note"), "Note") << "the keys are case-sensitive";
}

// A null title is read as a missing one, while a missing created_at refuses the record.
// `metadataJson` holds the JSON as unparsed text. The checks change one object step by step, so
// the removal has to come last.
TEST(RelationshipRecord, TitlesAndMetadataAreOptional)
{
    QJsonObject json {{"id", "rel_1"},
                      {"workspace_id", "ws"},
                      {"source_object_id", "a"},
                      {"target_object_id", "b"},
                      {"type", "references"},
                      {"created_at", "t"},
                      {"source_title", QJsonValue::Null}};
    const auto relationship = RelationshipDTO::fromJson(json);
    ASSERT_TRUE(relationship);
    EXPECT_FALSE(relationship->sourceTitle);
    json.insert("target_title", "B");
    json.insert("metadata_json", R"({"w":1})");
    EXPECT_EQ(RelationshipDTO::fromJson(json)->targetTitle, "B");
    EXPECT_EQ(RelationshipDTO::fromJson(json)->metadataJson, R"({"w":1})");
    json.remove("created_at");
    EXPECT_FALSE(RelationshipDTO::fromJson(json));
}

// A count sent as the text "3" isn't converted but refuses the record. A missing time of last
// write is allowed, for a source that has written nothing yet or doesn't say.
TEST(SourceActivityRecord, CountsAreWholeNumbers)
{
    QJsonObject json {{"provider", "claude"},
                      {"status", "connected"},
                      {"items_count_24h", 3},
                      {"items_count_total", 40},
                      {"updated_at", "t"}};
    const auto activity = WorkspaceSourceActivityDTO::fromJson(json);
    ASSERT_TRUE(activity);
    EXPECT_FALSE(activity->lastWriteAt);
    EXPECT_EQ(activity->itemsCountTotal, 40);
    json.insert("items_count_24h", "3");
    EXPECT_FALSE(WorkspaceSourceActivityDTO::fromJson(json));
}

} // namespace

} // namespace memory_records_test
