// The memory home's rules: the fact record and its value text, the trust choices, which objects
// a filter lets through, the groups by kind, and what the list shows for a filter text.
#include "memory/memory_home.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_home_test {

namespace {

// The result is dereferenced without a check, so the text must be valid JSON.
JSONValue json(const char *text)
{
    return *JSONValue::decode(text);
}

// The type and the kind are set separately, which lets a test give an object a kind that disagrees
// with its type. Objects without a given kind have to be sorted by their type.
MemoryObjectDTO object(const QString &id, const QString &type, const QString &title = "Title",
                       std::optional<QString> kind = std::nullopt,
                       std::optional<JSONValue> metadata = std::nullopt)
{
    return MemoryObjectDTO {.id = id,
                            .workspaceId = "ws",
                            .type = type,
                            .title = title,
                            .metadata = std::move(metadata),
                            .createdAt = "c",
                            .updatedAt = "u",
                            .kind = std::move(kind)};
}

// The status is pasted into the JSON unescaped, so it must not contain quotes or backslashes. The
// objects are plain notes and differ only in id and status.
MemoryObjectDTO verified(const QString &id, const char *status)
{
    return object(id, "note", "Title", std::nullopt,
                  json(QStringLiteral(R"({"verification": {"status": "%1"}})")
                           .arg(QLatin1String(status))
                           .toUtf8()));
}

// Reducing objects to their ids lets one comparison check both which objects are there and their
// order.
QStringList ids(const QList<MemoryObjectDTO> &objects)
{
    QStringList out;
    for (const MemoryObjectDTO &o : objects)
        out << o.id;
    return out;
}

TEST(MemoryFact, DecodesStrictlyWithANullValueAsNone)
{
    const auto fact = MemoryFactDTO::fromJson(QJsonObject {{"key", "region"},
                                                           {"value", QJsonValue::Null},
                                                           {"object_id", "obj_1"},
                                                           {"updated_at", "t"},
                                                           {"extra", 1}});
    ASSERT_TRUE(fact);
    // The key is present but null, and that reads the same as no value: valueText() shows the
    // dash. The unknown "extra" does not stop the decoding.
    EXPECT_FALSE(fact->value);
    EXPECT_FALSE(fact->description);
    EXPECT_EQ(fact->valueText(), "—");
    // Each round starts from a complete row and removes one key, so a rejection can only come from
    // that key.
    for (const char *missing : {"key", "object_id", "updated_at"}) {
        QJsonObject row {{"key", "k"}, {"object_id", "o"}, {"updated_at", "t"}};
        row.remove(missing);
        EXPECT_FALSE(MemoryFactDTO::fromJson(row)) << missing;
    }
    // The description may be absent, but a number in its place rejects the whole fact.
    EXPECT_FALSE(MemoryFactDTO::fromJson(
        QJsonObject {{"key", "k"}, {"object_id", "o"}, {"updated_at", "t"}, {"description", 2}}));
}

struct ValueCase
{
    const char *name;
    const char *value; // a JSON document, or null for no value
    const char *text;
};

class FactValueText : public testing::TestWithParam<ValueCase>
{
};

TEST_P(FactValueText, ShowsTheValueAsTheListReadsIt)
{
    MemoryFactDTO fact {.key = "k", .objectId = "o", .updatedAt = "t"};
    // A null pointer leaves the fact without a value, while the text "null" gives it a JSON null.
    // The cases expect the same dash for both.
    if (GetParam().value)
        fact.value = json(GetParam().value);
    EXPECT_EQ(fact.valueText(), QString::fromUtf8(GetParam().text));
}

// The two long numbers sit on either side of 2^63. Doubles just below it are 1024 apart, so
// 9223372036854774784 is the last one that fits a signed 64-bit integer and is shown digit for
// digit. 2^63 itself no longer fits and shows the shortest digits that identify the double, padded
// with zeros: 9223372036854776000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactValueText,
    testing::Values(ValueCase {"Text", R"("eu-west")", "eu-west"},
                    ValueCase {"EmptyText", R"("")", ""}, ValueCase {"WholeNumber", "3.0", "3"},
                    ValueCase {"Negative", "-12", "-12"}, ValueCase {"Fraction", "2.5", "2.5"},
                    ValueCase {"ShortestForm", "0.1", "0.1"},
                    ValueCase {"LargestWholeIn64Bits", "9223372036854774784",
                               "9223372036854774784"},
                    ValueCase {"PastTheRange", "9223372036854775808", "9223372036854776000"},
                    ValueCase {"True", "true", "true"}, ValueCase {"False", "false", "false"},
                    ValueCase {"Object", R"({"a": 1})", "structured value"},
                    ValueCase {"Array", "[1, 2]", "list"}, ValueCase {"Null", "null", "—"},
                    ValueCase {"None", nullptr, "—"}),
    [](const testing::TestParamInfo<ValueCase> &info) { return info.param.name; });

TEST(TrustFilterValues, RawValuesLabelsAndExactReading)
{
    EXPECT_EQ(trustFilterLabel(TrustFilter::NeedsReview), "Needs review");
    // Every choice must survive the trip to its raw value and back, so a choice added to the list
    // is covered here without further changes.
    for (const TrustFilter trust : allTrustFilters)
        EXPECT_EQ(trustFilterFromRawValue(trustFilterRawValue(trust)), trust);
    EXPECT_EQ(trustFilterRawValue(TrustFilter::NeedsReview), "needsReview");
    // The reading neither folds case nor trims: the label-like "Verified" and " any" with its
    // leading space are both refused.
    EXPECT_FALSE(trustFilterFromRawValue("Verified"));
    EXPECT_FALSE(trustFilterFromRawValue(" any"));
}

// The kept ids are listed in the order of the sample, since filtering must not reorder the
// objects.
struct FilterCase
{
    const char *name;
    MemoryFilter filter;
    QStringList kept;
};

class MemoryFilterMatches : public testing::TestWithParam<FilterCase>
{
};

// Probes, tasks, kinds and trust states side by side.
const QList<MemoryObjectDTO> &filterSample()
{
    // Each entry tests one boundary. "inner" holds the probe's name in the middle of its type, and
    // "capital" differs from it only in case. "taskKind" is a task by kind although its type is
    // note. "odd" has a status with a wrong capital, and "noStatus" has a verification without any
    // status.
    static const QList<MemoryObjectDTO> sample {
        object("probe", "tallowin.connection_check"),
        object("inner", "my_connection_check_v2"),
        object("capital", "Connection_Check"),
        object("task", "task"),
        object("taskKind", "note", "Title", "task"),
        object("decision", "architecture_decision"),
        object("unknown", "semantic_summary"),
        verified("valid", "valid"),
        verified("stale", "potentially_stale"),
        verified("flagged", "flagged"),
        verified("odd", "Valid"),
        object("noStatus", "note", "Title", std::nullopt, json(R"({"verification": {"at": "x"}})")),
    };
    return sample;
}

TEST_P(MemoryFilterMatches, KeepsWhatTheFilterLetsThroughInOrder)
{
    EXPECT_EQ(ids(GetParam().filter.apply(filterSample())), GetParam().kept);
}

// By default the probes "probe" and "inner" and the tasks "task" and "taskKind" are hidden, so 8
// of the 12 objects stay. "capital" stays because the probe match is case-sensitive. Asking for
// tasks alone does not bring them back; the operational switch must be on as well. For trust,
// "odd" and "noStatus" count neither as verified nor as needing review.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFilterMatches,
    testing::Values(
        FilterCase {
            "DefaultHidesProbesAndTasks",
            {},
            {"capital", "decision", "unknown", "valid", "stale", "flagged", "odd", "noStatus"}},
        FilterCase {"OperationalShowsEverything",
                    {.showOperational = true},
                    {"probe", "inner", "capital", "task", "taskKind", "decision", "unknown",
                     "valid", "stale", "flagged", "odd", "noStatus"}},
        FilterCase {"TasksOnlyThroughTheOperationalToggle",
                    {.kind = MemoryKind::Task, .showOperational = true},
                    {"task", "taskKind"}},
        FilterCase {"TaskKindHiddenByDefault", {.kind = MemoryKind::Task}, {}},
        FilterCase {"UnresolvedKindCountsAsNote",
                    {.kind = MemoryKind::Note},
                    {"capital", "unknown", "valid", "stale", "flagged", "odd", "noStatus"}},
        FilterCase {"Verified", {.trust = TrustFilter::Verified}, {"valid"}},
        FilterCase {"NeedsReview", {.trust = TrustFilter::NeedsReview}, {"stale", "flagged"}},
        FilterCase {"KindAndTrustTogether",
                    {.kind = MemoryKind::Decision, .trust = TrustFilter::Verified},
                    {}}),
    [](const testing::TestParamInfo<FilterCase> &info) { return info.param.name; });

TEST(MemoryKindGroups, FollowTheHomeOrderSkipFactsAndPutUnknownKindsWithNotes)
{
    // The input is deliberately out of order, with the two decisions apart, so the order of the
    // groups cannot come from the order of the objects. "p1" has the type note but the kind plan,
    // and it must land with the plans.
    const QList<MemoryObjectDTO> objects {
        object("n1", "note"),     object("d1", "architecture_decision"),
        object("f1", "fact"),     object("x1", "semantic_summary"),
        object("t1", "task"),     object("a1", "artifact"),
        object("d2", "decision"), object("r1", "research_note"),
        object("b1", "defect"),   object("p1", "note", "Title", "plan"),
    };
    const QList<MemoryKindGroup> groups = MemoryKindGroup::groups(objects);
    QList<MemoryKind> kinds;
    for (const MemoryKindGroup &group : groups)
        kinds << group.kind;
    // Ten objects give seven groups: the fact is left out, the two decisions share a group, and
    // the unknown "semantic_summary" joins the note.
    EXPECT_EQ(kinds,
              (QList<MemoryKind> {MemoryKind::Decision, MemoryKind::Plan, MemoryKind::Bug,
                                  MemoryKind::Task, MemoryKind::Artifact, MemoryKind::ResearchNote,
                                  MemoryKind::Note}));
    // Within a group the objects keep their input order: d1 came before d2, and n1 before x1.
    EXPECT_EQ(ids(groups.first().objects), QStringList({"d1", "d2"}));
    EXPECT_EQ(ids(groups.last().objects), QStringList({"n1", "x1"}));
    // With nothing but a fact there are no groups at all; a kind without objects does not leave an
    // empty group behind.
    EXPECT_TRUE(MemoryKindGroup::groups({object("f", "fact")}).isEmpty());
}

// The three facts differ in what a search can hit: a text value, a number, and a structured value
// with a description. One object has an empty title, which matters for what a search may match.
class MemoryHomeContentTest : public testing::Test
{
protected:
    QList<MemoryFactDTO> facts {
        {.key = "deploy.region",
         .value = json(R"("eu-west")"),
         .objectId = "obj_f1",
         .updatedAt = "t"},
        {.key = "retries", .value = json("12"), .objectId = "obj_f2", .updatedAt = "t"},
        {.key = "limits",
         .value = json(R"({"a": 1})"),
         .description = "Quota per agent",
         .objectId = "obj_f3",
         .updatedAt = "t"},
    };
    QList<MemoryObjectDTO> objects {
        object("d", "architecture_decision", "Store sessions in the keyring"),
        object("blank", "note", ""),
        verified("v", "valid"),
    };
};

TEST_F(MemoryHomeContentTest, ABlankTextFiltersNothing)
{
    // The text is trimmed before it is used, so spaces, a newline and a tab leave an empty query
    // and everything is shown.
    const MemoryHomeContent content = MemoryHomeContent::make(facts, objects, " \n\t ", {});
    EXPECT_EQ(content.query, "");
    EXPECT_TRUE(content.showsFacts);
    EXPECT_EQ(content.facts.size(), 3);
    ASSERT_EQ(content.groups.size(), 2);
    // The groups are the decision and then the notes, so index 1 holds both the untitled note and
    // the verified one.
    EXPECT_EQ(ids(content.groups.at(1).objects), QStringList({"blank", "v"}));
}

TEST_F(MemoryHomeContentTest, TheTextFindsTitlesKeysValueTextsAndDescriptions)
{
    const auto keys = [this](const QString &text) {
        QStringList found;
        for (const MemoryFactDTO &fact : MemoryHomeContent::make(facts, objects, text, {}).facts)
            found << fact.key;
        return found;
    };
    EXPECT_EQ(keys("12"), QStringList({"retries"}));
    EXPECT_EQ(keys("STRUCTURED"), QStringList({"limits"}));
    EXPECT_EQ(keys("quota"), QStringList({"limits"}));
    EXPECT_EQ(keys("EU-"), QStringList({"deploy.region"}));
    const MemoryHomeContent keyring = MemoryHomeContent::make(facts, objects, "  Keyring ", {});
    // Only the ends are trimmed. The query keeps its capital, although the title it finds says
    // "keyring".
    EXPECT_EQ(keyring.query, "Keyring");
    ASSERT_EQ(keyring.groups.size(), 1);
    EXPECT_EQ(ids(keyring.groups.first().objects), QStringList({"d"}));
    // No fact matches "Keyring", so the facts section is not shown even though the filter itself
    // would allow it.
    EXPECT_FALSE(keyring.showsFacts);
    // Shown as "Untitled note", never found by it.
    EXPECT_TRUE(MemoryHomeContent::make({}, objects, "Untitled", {}).isEmpty());
}

TEST_F(MemoryHomeContentTest, FactsShowOnlyForAllKindsOrFactsAndAnyTrust)
{
    // A fact in the list has no trust state to test, so asking for a particular trust hides the
    // facts altogether, even with an empty search text.
    EXPECT_FALSE(
        MemoryHomeContent::make(facts, objects, "", {.trust = TrustFilter::Verified}).showsFacts);
    EXPECT_FALSE(
        MemoryHomeContent::make(facts, objects, "", {.kind = MemoryKind::Decision}).showsFacts);
    // Choosing the fact kind turns things round: the facts show and the groups are empty. With no
    // facts either, as in the last check, the whole content counts as empty.
    const MemoryHomeContent onlyFacts
        = MemoryHomeContent::make(facts, objects, "", {.kind = MemoryKind::Fact});
    EXPECT_TRUE(onlyFacts.showsFacts);
    EXPECT_TRUE(onlyFacts.groups.isEmpty());
    EXPECT_TRUE(MemoryHomeContent::make({}, objects, "", {.kind = MemoryKind::Fact}).isEmpty());
}

} // namespace

} // namespace memory_home_test
