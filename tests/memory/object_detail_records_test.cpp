// The object detail record and what the object page reads off it: source names, provenance
// rows, trust relations and context groups.
#include "memory/object_detail_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_detail_records_test {

namespace {

// Relative times in the expected rows are measured from this fixed instant, so they don't depend
// on the clock of the machine. A stamp of 11:59:30Z is 30 seconds back and reads "just now", and
// 10:00:00Z reads "2 hours ago".
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Text that isn't valid JSON gives an empty object here, not an error. A slip in a literal could
// therefore make a refusal test pass for the wrong reason.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

struct SourceCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    std::optional<QString> source;
    QString shown;
};

class SourceDisplayNameTest : public testing::TestWithParam<SourceCase>
{
};

TEST_P(SourceDisplayNameTest, ReadsTheTrimmedLowerCasedWord)
{
    EXPECT_EQ(sourceDisplayName(GetParam().source), GetParam().shown);
}

// Matching works on a trimmed, lower-cased copy, but a word that isn't recognised comes back
// exactly as given: " claude-desktop " keeps its spaces. A line break is not trimmed, so
// "CLAUDE\n" fails to match and is shown with the break. A no-break space does count as blank. The
// word "unknown" itself, in any of these forms, reads the same as no source.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceDisplayNameTest,
    testing::Values(SourceCase {"PaddedClaudeMcp", " Claude-MCP ", "Claude"},
                    SourceCase {"ALineBreakIsNotTrimmed", "CLAUDE\n", "CLAUDE\n"},
                    SourceCase {"Absent", std::nullopt, "an unknown source"},
                    SourceCase {"Blank", " \t\u00a0", "an unknown source"},
                    SourceCase {"Unknown", "Unknown", "an unknown source"},
                    SourceCase {"User", "User", "you"}, SourceCase {"OpenAI", "openai", "Codex"},
                    SourceCase {"CursorMcp", "cursor-mcp", "Cursor"},
                    SourceCase {"CodexMcp", "codex-mcp", "Codex"},
                    SourceCase {"Ollama", "OLLAMA", "Ollama"},
                    SourceCase {"AntigravityAlias", "agy", "Antigravity"},
                    SourceCase {"ManagedCoordinator", "ondrel", "Ondrel"},
                    SourceCase {"ManagedCoordinatorSeat", "ondrel-managed", "Ondrel"},
                    SourceCase {"OtherTextsStayAsGiven", " claude-desktop ", " claude-desktop "}),
    [](const auto &info) { return std::string(info.param.name); });

struct PercentCase
{
    double confidence;
    std::optional<qint64> percent;
};

TEST(ConfidencePercent, RoundsTheDoubleProductHalfAwayFromZero)
{
    // The product is rounded as a double, not as a decimal: 0.125 gives exactly 12.5 and goes to
    // 13, while 0.285 gives slightly under 28.5 and goes to 28. The negative half goes away from
    // zero, to -13. NaN and a product too large for qint64 give no percentage.
    for (const PercentCase &c :
         {PercentCase {0.125, 13}, PercentCase {0.5, 50}, PercentCase {0.857, 86},
          PercentCase {0.285, 28}, PercentCase {-0.125, -13}, PercentCase {1e300, std::nullopt},
          PercentCase {std::nan(""), std::nullopt}})
        EXPECT_EQ(confidencePercent(c.confidence), c.percent) << c.confidence;
}

// The revision id and author are fixed, so two entries differ in identity only through the time
// and tool passed here.
ProvenanceEntryDTO entry(std::optional<QString> tool, std::optional<QString> source,
                         std::optional<double> confidence, QString createdAt,
                         std::optional<QString> via = std::nullopt)
{
    return ProvenanceEntryDTO {.revisionId = "rev_1",
                               .source = std::move(source),
                               .confidence = confidence,
                               .toolName = std::move(tool),
                               .via = std::move(via),
                               .createdBy = "agent-2",
                               .createdAt = std::move(createdAt)};
}

TEST(ProvenanceRows, AnEntryNamesItsToolSourceTimeAndConfidence)
{
    // An empty time reads "Never", whereas a time that can't be parsed reads as a dash, as the
    // second row below shows. A missing confidence drops its whole part, separator included.
    const auto row = ProvenanceDetailRow::fromEntry(
        entry("create_memory_object", "cursor-mcp", 0.857, ""), now);
    EXPECT_EQ(row.headline, "create memory object · Cursor");
    EXPECT_EQ(row.detail, "agent-2 · Never · 86% confidence");
    EXPECT_EQ(row.systemImage, "wrench.and.screwdriver");
    // The id is joined without separators, and the empty time leaves no trace in it.
    EXPECT_EQ(row.id, "rev_1create_memory_object");
    EXPECT_EQ(ProvenanceDetailRow::fromEntry(
                  entry("create_memory_object", "cursor-mcp", std::nullopt, "yesterday-ish"), now)
                  .detail,
              "agent-2 · —");
    EXPECT_EQ(ProvenanceDetailRow::fromEntry(
                  entry(std::nullopt, "claude", 0.9, "2026-03-10T10:00:00Z"), now)
                  .detail,
              "agent-2 · 2 hours ago · 90% confidence");
    EXPECT_EQ(
        ProvenanceDetailRow::fromEntry(entry("save_memory", std::nullopt, {}, ""), now).headline,
        "save memory · an unknown source");
}

TEST(ProvenanceRows, NativeEditsAndPlainSaves)
{
    // An edit made through "native" is named by that route alone: the source "claude" doesn't
    // appear in the headline.
    const auto native = ProvenanceDetailRow::fromEntry(entry("", "claude", {}, "", "native"), now);
    EXPECT_EQ(native.headline, "Edited in app");
    EXPECT_EQ(native.systemImage, "person.crop.circle");
    // With no tool and a route other than "native", the headline falls back to who saved it.
    const auto saved
        = ProvenanceDetailRow::fromEntry(entry(std::nullopt, "User", {}, "", "mcp"), now);
    EXPECT_EQ(saved.headline, "Saved by you");
    EXPECT_EQ(saved.systemImage, "tray.and.arrow.down");
}

TEST(ProvenanceRows, EntriesSharingRevisionTimeAndToolShareAnIdentity)
{
    // Source and confidence differ but the ids are equal, so code that keys rows by id has to cope
    // with duplicates.
    EXPECT_EQ(entry("t", "a", 0.1, "x").id(), entry("t", "b", 0.2, "x").id());
}

// Builds a record that decodes, then spoils or extends it. Changes are applied before removals, so
// a member named in both ends up missing. A null passed as a change stays in the object as null,
// which is a different case from a removed member.
std::optional<MemoryObjectDetailDTO> detail(const QJsonObject &changes,
                                            const QStringList &removed = {})
{
    // The revisions are stored as 1, 3, 2, so neither keeping nor reversing their order would give
    // newest first.
    QJsonObject json = parsed(R"({"id":"obj_1","workspace_id":"ws","type":"note","title":"",
        "created_at":"c","updated_at":"u","revisions":[
          {"id":"r1","revision_number":1,"created_at":"","created_by":"a"},
          {"id":"r3","revision_number":3,"created_at":"","created_by":"b"},
          {"id":"r2","revision_number":2,"created_at":"2026-03-10T11:59:30Z","created_by":"c"}],
        "provenance":{}})");
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    for (const QString &member : removed)
        json.remove(member);
    return MemoryObjectDetailDTO::fromJson(json);
}

TEST(ProvenanceRows, WithoutHistoryTheRevisionsComeNewestFirst)
{
    const auto object = detail({});
    ASSERT_TRUE(object);
    const QList<ProvenanceDetailRow> rows = object->provenanceRows(now);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).headline, "Version 3");
    EXPECT_EQ(rows.at(1).headline, "Version 2");
    EXPECT_EQ(rows.at(1).detail, "c · just now");
    EXPECT_EQ(rows.at(2).headline, "Version 1");
    EXPECT_EQ(rows.at(2).detail, "a · Never");
    EXPECT_EQ(rows.at(2).systemImage, "clock.arrow.circlepath");
}

TEST(ProvenanceRows, AHistoryWinsEvenWhenShorter)
{
    // One history entry replaces the three revisions; the two sources are not merged. The entry
    // has neither source nor tool and still decodes.
    const auto object = detail(
        {{"provenance_history", QJsonArray {parsed(R"({"created_by":"z","created_at":""})")}}});
    ASSERT_TRUE(object);
    const QList<ProvenanceDetailRow> rows = object->provenanceRows(now);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).headline, "Saved by an unknown source");
    // An empty history counts as none, so the three revisions come back.
    EXPECT_EQ(detail({{"provenance_history", QJsonArray {}}})->provenanceRows(now).size(), 3);
}

TEST(ObjectDetailRecord, DecodesStrictly)
{
    EXPECT_TRUE(detail({{"provenance", parsed(R"({"source":"claude","confidence":0.5})")},
                        {"verification", parsed(R"({"status":"valid"})")},
                        {"contributing_tools", QJsonArray {"claude"}}}));
    // Provenance may be an empty object, as in the base record, but it may be neither missing nor
    // null.
    EXPECT_FALSE(detail({}, {"provenance"}));
    EXPECT_FALSE(detail({{"provenance", QJsonValue::Null}}));
    EXPECT_FALSE(detail({{"revisions", QJsonValue::Null}}));
    // Numbers sent as strings are refused rather than converted, and one bad nested value refuses
    // the whole record.
    EXPECT_FALSE(detail({{"provenance", parsed(R"({"confidence":"0.5"})")}}));
    EXPECT_FALSE(detail({{"revisions",
                          QJsonArray {parsed(
                              R"({"id":"r","revision_number":"1","created_at":"",
                                               "created_by":"a"})")}}}));
    EXPECT_FALSE(detail({{"verification", parsed(R"({"reason":"x"})")}}));
    // Verification may be null, though when it is an object it needs a status. Members the record
    // doesn't know are ignored.
    EXPECT_TRUE(detail({{"verification", QJsonValue::Null}, {"odd", 1}}));
}

RelatedEdge edge(const QString &type, RelatedEdge::Direction direction, const QString &id = "e")
{
    return RelatedEdge {id, "obj", "Old plan", type, direction};
}

// For the superseding relations tested here, the wording follows the direction and the type is
// matched without regard to case: "Superseded_By" reads "Superseded by" when incoming and
// "Supersedes" when outgoing.
TEST(TrustDescription, NamesTheRelationInEitherDirection)
{
    using Direction = RelatedEdge::Direction;
    EXPECT_EQ(edge("Superseded_By", Direction::Incoming).trustDescription(),
              "Superseded by Old plan");
    EXPECT_EQ(edge("Superseded_By", Direction::Outgoing).trustDescription(), "Supersedes Old plan");
    EXPECT_EQ(edge("deprecates", Direction::Outgoing).trustDescription(), "Supersedes Old plan");
    // A conflict reads the same from both ends, so the direction must not change its text.
    for (const Direction direction : {Direction::Incoming, Direction::Outgoing}) {
        EXPECT_EQ(edge("contradicts", direction).trustDescription(), "Conflicts with Old plan");
        EXPECT_EQ(edge("CONFLICTS", direction).trustDescription(), "Conflicts with Old plan");
    }
    EXPECT_EQ(edge("references", Direction::Incoming).trustDescription(), "Related to Old plan");
}

TEST(ContextGroups, TitlesByTheFirstWordFound)
{
    // The search looks inside words: "explanation_of" has no separate word for a decision, yet it
    // contains the letters "plan" and lands among the decisions. Case is ignored, and a type with
    // no known word goes to the artifacts.
    EXPECT_EQ(ContextGroup::titleFor("explanation_of"), "Related Decisions");
    EXPECT_EQ(ContextGroup::titleFor("research_thread"), "Related Research");
    EXPECT_EQ(ContextGroup::titleFor("Investigates"), "Related Research");
    EXPECT_EQ(ContextGroup::titleFor("discussed_in"), "Related Conversations");
    EXPECT_EQ(ContextGroup::titleFor("references"), "Related Artifacts");
}

TEST(ContextGroups, NonEmptyGroupsInTheFixedOrder)
{
    using Direction = RelatedEdge::Direction;
    // The input starts with an artifact edge, yet the conversations come out first, so group order
    // doesn't follow the input. Inside a group the input order is kept: edge "1" stays before edge
    // "3".
    const QList<ContextGroup> groups
        = ContextGroup::groups({edge("references", Direction::Outgoing, "1"),
                                edge("discussed_in", Direction::Incoming, "2"),
                                edge("references", Direction::Incoming, "3")});
    // The sizes are asserted, not just expected, because the at() calls below need those elements
    // to exist.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).title, "Related Conversations");
    EXPECT_EQ(groups.at(0).edges.size(), 1);
    EXPECT_EQ(groups.at(1).title, "Related Artifacts");
    ASSERT_EQ(groups.at(1).edges.size(), 2);
    EXPECT_EQ(groups.at(1).edges.at(0).edgeId, "1");
    EXPECT_EQ(groups.at(1).edges.at(1).edgeId, "3");
    EXPECT_TRUE(ContextGroup::groups({}).isEmpty());
}

} // namespace

} // namespace object_detail_records_test
