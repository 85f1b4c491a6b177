// The one rule of which room a file belongs to and what counts as produced, as a table: a file
// with its room's id in each place the server or the helper carries it, a file with none, bug
// reports and their snapshots, and objects that are not made things.
#include "memory/artifacts/produced_rule.h"

#include <gtest/gtest.h>

namespace produced_rule_test {

using namespace ProducedRule;

// One row of the table: the file to build, the links and snapshots around it, and the two answers
// expected. The defaults make a plain artifact that counts as produced and has no room, so a row
// states only what differs from that. Rows use designated initializers, which C++ accepts only in
// declaration order, so moving a field here can stop rows from compiling.
struct Case
{
    const char *name;
    QString type = QStringLiteral("artifact");
    QString filename = QStringLiteral("report.html");
    QString mime = QStringLiteral("text/html");
    // Becomes the object's metadata with each value as a JSON string. An empty list leaves the
    // metadata unset instead of writing an empty object.
    QList<std::pair<QString, QString>> metadata; // key, value
    QList<RelationshipDTO> relationships;
    // Ids of files that bug reports name as their snapshots, handed straight to the rule.
    QSet<QString> snapshots;
    bool archived = false;
    // Left unset, the row expects that no room is found.
    std::optional<Room> room;
    bool produced = true;
};

// The id of the file under test. link() points at it by default and the snapshot row lists it, so
// all three have to stay the same value.
const QString fileId = QStringLiteral("obj_file");

// Builds a link from a room to the file. Without a title the source title stays unset, which is
// how a row reaches the fallback to the room's id. Another target makes a link that can tell the
// room's title but says nothing about the file itself.
RelationshipDTO link(const QString &room, const QString &type,
                     const std::optional<QString> &title = std::nullopt,
                     const QString &target = fileId)
{
    RelationshipDTO relationship;
    relationship.sourceObjectId = room;
    relationship.targetObjectId = target;
    relationship.type = type;
    relationship.sourceTitle = title;
    return relationship;
}

// Turns a row into the object the rule reads. The file name goes into both the title and the
// content, so a row cannot tell which of the two the rule looks at.
MemoryObjectDTO objectOf(const Case &c)
{
    MemoryObjectDTO object;
    object.id = fileId;
    object.type = c.type;
    object.title = c.filename;
    object.createdAt = QStringLiteral("2026-12-29T10:00:00Z");
    object.content = JSONValue::object({{QStringLiteral("filename"), JSONValue::string(c.filename)},
                                        {QStringLiteral("mime"), JSONValue::string(c.mime)}});
    // Rows without metadata leave the member at its default, so they also cover objects that carry
    // none.
    if (!c.metadata.isEmpty()) {
        QList<std::pair<QString, JSONValue>> members;
        for (const auto &[key, value] : c.metadata)
            members.append({key, JSONValue::string(value)});
        object.metadata = JSONValue::object(members);
    }
    // Only archived rows get the timestamp; a row that sets it expects the file to stop counting.
    if (c.archived)
        object.archivedAt = QStringLiteral("2026-12-29T11:00:00Z");
    return object;
}

class ProducedRuleCases : public testing::TestWithParam<Case>
{
};

// Both answers are checked on every row. A row written for its room therefore also claims that the
// file counts as produced, and a row about counting also claims that there is no room, unless it
// says otherwise.
TEST_P(ProducedRuleCases, SaysTheRoomAndWhetherItCounts)
{
    const Case &c = GetParam();
    const MemoryObjectDTO object = objectOf(c);
    // The same links go in twice: once indexed by what they produced, and once as the plain list.
    EXPECT_EQ(roomOf(object, producedIndex(c.relationships), {}, c.relationships), c.room);
    EXPECT_EQ(countsAsProduced(object, c.snapshots), c.produced);
}

const QString room = QStringLiteral("obj_room");
// Copies the id above while the globals are initialized, so it has to be defined after it.
const Room checkout {room, QStringLiteral("Checkout")};

// The room is looked for in order: a produced link first, then an id in the metadata, else none. A
// contains link files nothing, though its title can name a room the metadata already gave. Ids are
// trimmed, so " obj_room " becomes obj_room and a blank one counts as none. For counting,
// bug-20261229-101500.json is a snapshot by its name and bug-list.json is not, while notes.json is
// ruled out only because the snapshot set holds its id. The row names become test names, so they
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ProducedRuleCases,
    testing::Values(
        Case {.name = "ProducedByTheRoom",
              .relationships = {link(room, QStringLiteral("produced"), QStringLiteral("Checkout"))},
              .room = checkout},
        Case {.name = "ProducedWithoutATitleIsNamedByTheRoomsId",
              .relationships = {link(room, QStringLiteral("produced"))},
              .room = Room {room, room}},
        Case {.name = "TheFirstProducerWins",
              .relationships = {link(room, QStringLiteral("produced"), QStringLiteral("Checkout")),
                                link(QStringLiteral("obj_other"), QStringLiteral("produced"))},
              .room = checkout},
        Case {.name = "SentInWithTheHelpersRoomId",
              .metadata = {{QStringLiteral("room_id"), room}},
              .room = Room {room, room}},
        Case {.name = "SentInWithTheServersWorkPackageId",
              .metadata = {{QStringLiteral("work_package_id"), QStringLiteral(" obj_room ")}},
              .room = Room {room, room}},
        Case {.name = "SentInWithTheToolsWorkPackageId",
              .metadata = {{QStringLiteral("workPackageId"), room}},
              .room = Room {room, room}},
        Case {.name = "ACarriedRoomIsNamedAsItsLinksNameIt",
              .metadata = {{QStringLiteral("room_id"), room}},
              .relationships = {link(room, QStringLiteral("contains"), QStringLiteral("Checkout"),
                                     QStringLiteral("obj_card"))},
              .room = checkout},
        Case {.name = "TheProducerWinsOverTheCarriedRoom",
              .metadata = {{QStringLiteral("room_id"), QStringLiteral("obj_other")}},
              .relationships = {link(room, QStringLiteral("produced"), QStringLiteral("Checkout"))},
              .room = checkout},
        Case {.name = "ABlankCarriedRoomIsNone", .metadata = {{QStringLiteral("room_id"), "  "}}},
        Case {.name = "NoRoomAnywhereIsUnfiled",
              .metadata = {{QStringLiteral("source"), QStringLiteral("codex")}},
              .relationships = {link(room, QStringLiteral("contains"))}},
        Case {.name = "ABugReportsSnapshotIsNoProduct",
              .filename = QStringLiteral("bug-20261229-101500.json"),
              .mime = QStringLiteral("application/json"),
              .produced = false},
        Case {.name = "ASnapshotAReportNamesIsNoProductWhateverItsName",
              .filename = QStringLiteral("notes.json"),
              .mime = QStringLiteral("application/json"),
              .snapshots = {fileId},
              .produced = false},
        Case {.name = "AJsonFileNamedLikeNoSnapshotIsAProduct",
              .filename = QStringLiteral("bug-list.json"),
              .mime = QStringLiteral("application/json")},
        Case {.name = "ABugReportIsNoProduct",
              .type = QStringLiteral("bug_report"),
              .produced = false},
        Case {
            .name = "ARoomIsNoProduct", .type = QStringLiteral("work_package"), .produced = false},
        Case {.name = "AMessageIsNoProduct", .type = QStringLiteral("message"), .produced = false},
        Case {.name = "ADefectIsNoProduct", .type = QStringLiteral("defect"), .produced = false},
        Case {.name = "APlanIsAProduct", .type = QStringLiteral("implementation_plan")},
        Case {.name = "AResearchNoteIsAProduct", .type = QStringLiteral("research_note")},
        Case {.name = "AnArchivedFileIsNoProduct", .archived = true, .produced = false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A report names its snapshot by the object_id inside the artifact member of its content, and the
// ids are gathered into a set.
TEST(ProducedRule, TheSnapshotsAreTheFilesTheReportsName)
{
    MemoryObjectDTO report;
    report.id = QStringLiteral("obj_report");
    report.type = QStringLiteral("bug_report");
    report.content = JSONValue::object(
        {{QStringLiteral("artifact"),
          JSONValue::object({{QStringLiteral("object_id"), JSONValue::string("obj_snap")}})}});
    // Copied from the report so that the type stays bug_report and only the content is emptied. It
    // must add nothing, not even an empty id, or the set would have a second entry.
    MemoryObjectDTO unnamed = report;
    unnamed.content = JSONValue::object({});
    MemoryObjectDTO file;
    file.id = QStringLiteral("obj_other");
    file.type = QStringLiteral("artifact");
    file.content = report.content;
    EXPECT_EQ(bugReportSnapshots({report, unnamed, file}), QSet<QString> {"obj_snap"});
}

} // namespace produced_rule_test
