/*
 * Checks how records are read from JSON and what is derived from them afterwards. Reading is
 * strict: fromJson() yields an empty optional when a required member is missing or a member has
 * the wrong type, and one bad event fails its whole page. Other tests fill records directly and
 * check what they compute, such as whether an agent takes part or what title a room shows. Agent
 * kinds depend on a scoped set of coding tool kinds, which must be in force while those checks
 * run.
 */
#include "tallowin_kit/coding_tool_kinds.h"
#include "tallowin_kit/wire_records.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace wire_records_test {

using namespace TallowinKit;

namespace {
// Text that does not parse, or is not an object, becomes an empty object, so a typo in a literal
// shows up as missing members and not as a parse error.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// One id fills three members, because the participation cases vary only the id and the kind.
AgentDTO agent(const QString &id, std::optional<QString> kind)
{
    AgentDTO a;
    a.id = id;
    a.agent_id = id;
    a.display_name = id;
    a.kind = std::move(kind);
    return a;
}

// Members without the enclosing braces, so that a test can append more of them before closing the
// object.
const char *event = R"("id":"evt_1","topic":"t","type":"x","source":"s","seq":3,"created_at":"c")";
} // namespace

struct StrictCase
{
    const char *name;
    bool (*reads)(const QJsonValue &);
    QByteArray json;
    bool ok;
};

class StrictRecordReading : public ::testing::TestWithParam<StrictCase>
{
};

// An optional member may be absent or null, but when present it must have the right type: risk as
// 3, roles as [1] and an incomplete remote each fail the whole record. Numbers are not converted
// either: seq must be a whole JSON number, so both 1.5 and "1" are refused.
TEST_P(StrictRecordReading, FailsOnAMissingOrMistypedRequiredMember)
{
    EXPECT_EQ(GetParam().reads(QJsonDocument::fromJson(GetParam().json).object()), GetParam().ok);
}

// Gives each record type the same plain function signature, so one table can hold rows for
// different types.
template<typename T> bool readsAs(const QJsonValue &value)
{
    return T::fromJson(value).has_value();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(WireRecords, StrictRecordReading, ::testing::Values(
    StrictCase{"AgentRow", readsAs<AgentDTO>, R"({"id":"1","agent_id":"a","display_name":"A","kind":null})", true},
    StrictCase{"AgentWithoutDisplayName", readsAs<AgentDTO>, R"({"id":"1","agent_id":"a"})", false},
    StrictCase{"AgentRolesNotStrings", readsAs<AgentDTO>, R"({"id":"1","agent_id":"a","display_name":"A","roles":[1]})", false},
    StrictCase{"AgentBadRemote", readsAs<AgentDTO>, R"({"id":"1","agent_id":"a","display_name":"A","remote":{"room_id":"r"}})", false},
    StrictCase{"EventSeqWithFraction", readsAs<CoordinationEvent>, R"({"id":"e","topic":"t","type":"x","source":"s","seq":1.5,"created_at":"c"})", false},
    StrictCase{"EventSeqAsString", readsAs<CoordinationEvent>, R"({"id":"e","topic":"t","type":"x","source":"s","seq":"1","created_at":"c"})", false},
    StrictCase{"PageWithoutNextCursor", readsAs<EventListResult>, R"({"events":[]})", false},
    StrictCase{"PageWithOneBadEvent", readsAs<EventListResult>, R"({"events":[{"id":"e"}],"next_cursor":1})", false},
    StrictCase{"WorkspaceNameNull", readsAs<WorkspaceDTO>, R"({"id":"w","name":null})", false},
    StrictCase{"Discussion", readsAs<Discussion>, R"({"id":"d","name":"n","purpose":null})", true},
    StrictCase{"PermissionWrongDefaultType", readsAs<PermissionRequest>, R"({"id":"p","agent_id":"a","action":"x","risk":3})", false},
    StrictCase{"MemoryObjectIdOnly", readsAs<MemoryObjectDTO>, R"({"id":"obj_1"})", true},
    StrictCase{"RoomRollupMissingCount", readsAs<RoomDTO>, R"({"id":"r","tasks":{"total":1,"done":0,"active":0,"blocked":0,"failed":0}})", false}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(WireRecordsTest, PermissionRequestDefaults)
{
    // Just three members are given; the values expected below for the others are defaults.
    auto bare = PermissionRequest::fromJson(json(R"({"id":"p","agent_id":"a","action":"run"})"));
    ASSERT_TRUE(bare);
    // Qt treats a null and an empty QString as equal, so this does not tell the two apart.
    EXPECT_EQ(bare->detail, QString());
    EXPECT_TRUE(bare->options.isEmpty());
    EXPECT_EQ(bare->risk, "medium");
    EXPECT_EQ(bare->status, "pending");
    EXPECT_EQ(bare->effective_status, "pending");
    EXPECT_FALSE(bare->audit);
    EXPECT_TRUE(bare->isPending());
    EXPECT_TRUE(bare->needsHumanDecision());

    // isPending() does not go by status: with effective_status absent, a request whose status is
    // approved still counts as pending.
    auto otherStatus = PermissionRequest::fromJson(
        json(R"({"id":"p","agent_id":"a","action":"run","status":"approved"})"));
    EXPECT_TRUE(otherStatus->isPending());
    // An audit entry stays pending but asks nobody for a decision, which is where the two checks
    // part.
    auto audit = PermissionRequest::fromJson(
        json(R"({"id":"p","agent_id":"a","action":"run","audit":true})"));
    EXPECT_TRUE(audit->isPending());
    EXPECT_FALSE(audit->needsHumanDecision());
    // An explicit null reads like an absent member, not as an error.
    auto auditNull = PermissionRequest::fromJson(
        json(R"({"id":"p","agent_id":"a","action":"run","audit":null})"));
    EXPECT_FALSE(auditNull->audit);
}

TEST(WireRecordsTest, EventPageAndNullPayloadRoundTrip)
{
    // The joined text is a temporary that lives until the whole expression ends, so the pointer
    // from constData() stays valid while json() parses it.
    auto page = EventListResult::fromJson(
        json((QByteArray(R"({"events":[{)") + event
              + R"(,"payload":null}],"next_cursor":4,"oldest_cursor":null})")
                 .constData()));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->oldest_cursor);
    EXPECT_FALSE(page->has_older);
    ASSERT_EQ(page->events.size(), 1);
    // A null payload is read as no payload, and toJson() then leaves the key out instead of
    // writing null. Reading that output again must give an equal record, so nothing is lost by the
    // omission.
    EXPECT_FALSE(page->events[0].payload);
    const QJsonObject written = page->events[0].toJson();
    EXPECT_FALSE(written.contains("payload"));
    EXPECT_FALSE(written.contains("parent_id"));
    EXPECT_EQ(CoordinationEvent::fromJson(written), page->events[0]);
}

struct ParticipantCase
{
    const char *name;
    QString agentId;
    std::optional<QString> kind;
    // The three expectations differ in the filter: none, the launchable kinds, and a set holding
    // codex alone.
    bool participant;
    bool launchable;
    bool codexOnly;
};

// The scope is a member so that the kinds are in force before the test body runs and end with the
// fixture, which is built anew for each case.
class AgentParticipation : public ::testing::TestWithParam<ParticipantCase>
{
    // The coding tools' kinds these cases name.
    const CodingToolKinds::Scope m_kinds {{"claude", "codex", "ollama"}};
};

// Ids and kinds are compared trimmed and without regard to case: " HUMAN " is the reserved id
// human and never takes part, while " Claude " counts as claude and is launchable. An unknown kind
// such as gemini still takes part but cannot be launched; a blank kind counts as none.
TEST_P(AgentParticipation, NeedsARealIdAndAKind)
{
    const auto &c = GetParam();
    const auto a = agent(c.agentId, c.kind);
    EXPECT_EQ(a.isParticipant(), c.participant);
    EXPECT_EQ(a.isParticipant(AgentDTO::launchableKinds()), c.launchable);
    EXPECT_EQ(a.isParticipant(QSet<QString> {"codex"}), c.codexOnly);
    // An explicit nullopt means no filter, the same as leaving the argument out.
    EXPECT_EQ(a.isParticipant(std::nullopt), c.participant);
}

INSTANTIATE_TEST_SUITE_P(
    WireRecords, AgentParticipation,
    ::testing::Values(ParticipantCase {"HumanInCapitals", " HUMAN ", "claude", false, false, false},
                      ParticipantCase {"All", "all", "claude", false, false, false},
                      ParticipantCase {"BlankKind", "a1", "   ", false, false, false},
                      ParticipantCase {"NoKind", "a1", std::nullopt, false, false, false},
                      ParticipantCase {"PaddedCapitalKind", "a1", " Claude ", true, true, false},
                      ParticipantCase {"UnknownKind", "a1", "gemini", true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WireRecordsTest, RemoteIsActiveUnlessExactlyRevoked)
{
    // Unlike agent kinds, this status is compared exactly, so another capitalisation leaves the
    // remote active.
    EXPECT_FALSE((AgentDTO::Remote {"r", std::nullopt, "revoked"}.isActive()));
    EXPECT_TRUE((AgentDTO::Remote {"r", std::nullopt, "Revoked"}.isActive()));
}

struct RoomCase
{
    const char *name;
    std::optional<QString> roomName;
    std::optional<QString> subtitle;
    std::optional<QString> objective;
    QStringList lines;
    std::optional<QString> detail;
    QString title;
};

class RoomText : public ::testing::TestWithParam<RoomCase>
{
};

// The title is the name unless it is blank, then the first objective line, then "Untitled room".
// The detail is the trimmed subtitle if there is one, else the objective lines joined by spaces,
// without the first when the room has no name, since that line is already the title. A name of
// spaces shows the difference: the title falls back to "First line", yet the detail keeps it and
// reads "First line Second".
TEST_P(RoomText, LinesDetailAndTitle)
{
    const auto &c = GetParam();
    RoomDTO room;
    room.id = "r";
    room.name = c.roomName;
    room.subtitle = c.subtitle;
    room.objective = c.objective;
    EXPECT_EQ(room.objectiveLines(), c.lines);
    EXPECT_EQ(room.displayDetail(), c.detail);
    EXPECT_EQ(room.roomDisplayTitle(), c.title);
}

// Splits into "First line" and "Second": the carriage return, the indentation and the blank lines
// at the end all have to go.
const QString twoLines = "First line\r\n  Second \n\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(WireRecords, RoomText, ::testing::Values(
    RoomCase{"NamedJoinsAllLines", "Site", std::nullopt, twoLines, {"First line", "Second"}, "First line Second", "Site"},
    RoomCase{"UnnamedDropsTitleLine", std::nullopt, std::nullopt, twoLines, {"First line", "Second"}, "Second", "First line"},
    RoomCase{"UnnamedOneLine", std::nullopt, std::nullopt, "Only", {"Only"}, std::nullopt, "Only"},
    RoomCase{"BlankNameCountsAsNamed", "   ", std::nullopt, twoLines, {"First line", "Second"}, "First line Second", "First line"},
    RoomCase{"SubtitleWins", "Site", "  Sub  ", twoLines, {"First line", "Second"}, "Sub", "Site"},
    RoomCase{"BlankSubtitleIgnored", "Site", " \n ", "One", {"One"}, "One", "Site"},
    RoomCase{"EmptyFirstLine", "", std::nullopt, "\nBuild the site\nthen test", {"Build the site", "then test"}, "then test", "Build the site"},
    RoomCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, "Untitled room"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(WireRecordsTest, RollupAgentIdsAreCanonical)
{
    // Canonical form drops case and the -mcp suffix, so CLAUDE-MCP becomes claude. Order and
    // repeats are kept: three ids in, three out, with claude twice.
    RoomDTO::TaskRollup rollup;
    rollup.agent_ids = QStringList {"CLAUDE-MCP", "codex", "claude"};
    EXPECT_EQ(rollup.agentIDs(), QStringList({"claude", "codex", "claude"}));
    EXPECT_TRUE(RoomDTO::TaskRollup {}.agentIDs().isEmpty());
    RoomDTO room;
    // A room without a rollup gives an empty list, as does a rollup without ids.
    EXPECT_TRUE(room.assignedAgentKinds().isEmpty());
    room.tasks = rollup;
    EXPECT_EQ(room.assignedAgentKinds(), QStringList({"claude", "codex", "claude"}));
}

} // namespace wire_records_test
