/*
 * Checks how a room's coordinator is stored, read back and changed. One group turns a record into
 * its JSON fact value and parses it again, next to hand-written values that must be taken or
 * refused. Another reads a workspace's overrides file from a temporary folder and lists the
 * entries still to import. The last feeds plain values to the rules that pick a coordinator when a
 * lead, a seat or the known agents change. Those rules get all they work on as arguments, so the
 * tests need no common set-up or order.
 */
#include "rooms/supervision/room_coordinator_choice.h"
#include "rooms/supervision/room_coordinator_record.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Const, so a test that needs a variant changes its own copy.
const RoomCoordinatorRecord named {.v = 1,
                                   .room = "r1",
                                   .coordinator = "claude",
                                   .setAt = "2025-03-04T05:06:07.089Z",
                                   .setBy = "console-native:dev",
                                   .reason = "set"};

TEST(RoomCoordinatorRecordJson, TheFactValueIsCompactWithSortedKeysAndANullWhenCleared)
{
    // Compared as exact text: an indented writer, another key order or a renamed set_at or set_by
    // fails here even if the value still parses.
    EXPECT_EQ(*named.factValue(),
              QStringLiteral(R"({"coordinator":"claude","reason":"set","room":"r1",)"
                             R"("set_at":"2025-03-04T05:06:07.089Z","set_by":"console-native:dev",)"
                             R"("v":1})"));
    RoomCoordinatorRecord cleared = named;
    // An empty optional must be written as an explicit null. Parsing refuses an object without the
    // coordinator key, so a cleared record that dropped the key could not be read back.
    cleared.coordinator.reset();
    EXPECT_TRUE(cleared.factValue()->startsWith(QStringLiteral(R"({"coordinator":null,)")));
    EXPECT_EQ(RoomCoordinatorRecord::fromFactValue(*cleared.factValue()), cleared);
    EXPECT_EQ(RoomCoordinatorRecord::fromFactValue(*named.factValue()), named);
}

TEST(RoomCoordinatorRecordJson, AMissingCoordinatorKeyFailsAsAbsentAndTheLenientKeysReadEmpty)
{
    QString failure;
    // Version and room are valid here, so the lacking key alone causes the refusal, and its reason
    // comes back through the second argument.
    EXPECT_FALSE(RoomCoordinatorRecord::fromJson(QJsonObject {{"v", 1}, {"room", "r"}}, &failure));
    EXPECT_EQ(failure, QStringLiteral("absent"));

    // set_by has the wrong type while set_at and reason are absent; both read as empty text
    // instead of refusing the record.
    const std::optional<RoomCoordinatorRecord> lenient = RoomCoordinatorRecord::fromJson(
        QJsonObject {{"v", 1}, {"room", "r"}, {"coordinator", "a"}, {"set_by", 7}});
    ASSERT_TRUE(lenient);
    // A null QString equals an empty one, so these checks accept either.
    EXPECT_EQ(lenient->setAt, QString());
    EXPECT_EQ(lenient->setBy, QString());
    EXPECT_EQ(lenient->reason, QString());
}

struct FactCase
{
    // Becomes the end of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    const char *name;
    const char *value;
    bool accepted;
};

class RoomCoordinatorFactValue : public testing::TestWithParam<FactCase>
{
};

TEST_P(RoomCoordinatorFactValue, IsAcceptedOnlyWhenValid)
{
    EXPECT_EQ(RoomCoordinatorRecord::fromFactValue(QString::fromUtf8(GetParam().value)).has_value(),
              GetParam().accepted);
}

// The version must be the number 1: the text "1" and 1.5 both fail. Null is a valid cleared
// coordinator, but text of nothing except whitespace is refused, while padding around a real name
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, RoomCoordinatorFactValue,
    testing::Values(
        FactCase {"Named", R"({"v":1,"room":"r","coordinator":"claude"})", true},
        FactCase {"Cleared", R"({"v":1,"room":"r","coordinator":null})", true},
        FactCase {"PaddedCoordinatorKept", R"({"v":1,"room":"r","coordinator":" a "})", true},
        FactCase {"VersionTwo", R"({"v":2,"room":"r","coordinator":"claude"})", false},
        FactCase {"VersionAsText", R"({"v":"1","room":"r","coordinator":"claude"})", false},
        FactCase {"FractionalVersion", R"({"v":1.5,"room":"r","coordinator":"claude"})", false},
        FactCase {"BlankCoordinator", R"({"v":1,"room":"r","coordinator":" \n "})", false},
        FactCase {"EmptyRoom", R"({"v":1,"room":"","coordinator":"claude"})", false},
        FactCase {"NoCoordinatorKey", R"({"v":1,"room":"r"})", false},
        FactCase {"CoordinatorANumber", R"({"v":1,"room":"r","coordinator":3})", false},
        FactCase {"NotJson", "room r is claude", false}, FactCase {"AnArray", R"([1])", false}),
    [](const testing::TestParamInfo<FactCase> &info) { return std::string(info.param.name); });

TEST(RoomCoordinatorOverrideStore, TheLegacyFileIsNamedAfterTheWorkspaceWithSlashesAsUnderscores)
{
    QTemporaryDir root;
    // Only root exists so far, so the last check shows that asking for the path also creates the
    // folder.
    const QString folder = root.filePath("room-coordinators");
    EXPECT_EQ(RoomCoordinatorOverrideStore::fileURL(folder, "team/alpha/1"),
              QDir(folder).filePath("team_alpha_1.json"));
    EXPECT_TRUE(QDir(folder).exists());
}

TEST(RoomCoordinatorOverrideStore, ReadsOnlyVersionOneWithTextsAndSkipsEmptyEntries)
{
    QTemporaryDir root;
    // Rewrites the same w.json on each call. The QFile is local, so it is flushed and closed
    // before read opens the returned path.
    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(root.filePath("w.json"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // Two of the four entries survive: c has no agent and the last has no key. The file has b
    // before a, yet the result is ordered by key.
    EXPECT_EQ(*RoomCoordinatorOverrideStore::read(writeFile(
                  R"({"schemaVersion":1,"overrides":{"b":"codex","a":"claude","c":"","":"x"}})")),
              (QList<QPair<QString, QString>> {{"a", "claude"}, {"b", "codex"}}));
    EXPECT_FALSE(RoomCoordinatorOverrideStore::read(
        writeFile(R"({"schemaVersion":2,"overrides":{"a":"c"}})")));
    EXPECT_FALSE(RoomCoordinatorOverrideStore::read(writeFile(R"({"overrides":{"a":"c"}})")));
    EXPECT_FALSE(RoomCoordinatorOverrideStore::read(writeFile(R"({"schemaVersion":1})")));
    // A number refuses the whole file, where an empty text drops just its own entry.
    EXPECT_FALSE(RoomCoordinatorOverrideStore::read(
        writeFile(R"({"schemaVersion":1,"overrides":{"a":1}})")));
    EXPECT_FALSE(RoomCoordinatorOverrideStore::read(root.filePath("missing.json")));
    // b is named in the second argument and falls out; c and a come back ordered by key.
    EXPECT_EQ(
        RoomCoordinatorOverrideStore::pendingImports({{"c", "x"}, {"a", "y"}, {"b", "z"}}, {"b"}),
        (QList<QPair<QString, QString>> {{"a", "y"}, {"c", "x"}}));
}

// The choice rules.

const QChar unit(0x1F);

TEST(RoomCoordinatorChoice, SeatAgentFindsTheSamePersonasSeatInTheRoom)
{
    // Each key joins two parts with U+001F, the second being compared with the room asked for.
    const QList<QPair<QString, QString>> seats {{"rev" + QString(unit) + "r1", "claude"},
                                                {"rev" + QString(unit) + "r2", " codex "},
                                                {"ops" + QString(unit) + "r1", "gemini"},
                                                {"ops" + QString(unit) + "r2", "  "}};
    // Without a room the given name comes back as typed. With r2, "Claude" matches rev's r1 agent
    // despite its capital, and rev's r2 entry gives "codex", trimmed.
    EXPECT_EQ(RoomCoordinatorChoice::seatAgent("Claude", "", seats), QStringLiteral("Claude"));
    EXPECT_EQ(RoomCoordinatorChoice::seatAgent("Claude", "r2", seats), QStringLiteral("codex"));
    // A blank seat in r2, no seat in r3 and an agent with no seat at all end alike: the given name
    // is kept.
    EXPECT_EQ(RoomCoordinatorChoice::seatAgent("Gemini", "r2", seats), QStringLiteral("Gemini"));
    EXPECT_EQ(RoomCoordinatorChoice::seatAgent("Gemini", "r3", seats), QStringLiteral("Gemini"));
    EXPECT_EQ(RoomCoordinatorChoice::seatAgent("Nobody", "r2", seats), QStringLiteral("Nobody"));
}

using Opt = std::optional<QString>;

TEST(RoomCoordinatorChoice, FollowLeadMovesOnlyAMemberCoordinator)
{
    // "claude-mcp" counts as the member "claude", so the coordinator moves to the trimmed new
    // lead.
    EXPECT_EQ(RoomCoordinatorChoice::followLead(Opt("claude-mcp"), Opt(" codex "), {"claude"}),
              Opt("codex"));
    EXPECT_EQ(RoomCoordinatorChoice::followLead(Opt("claude"), Opt("codex"), {"gemini"}),
              Opt("claude"));
    // The new lead is the same agent under another name, so the present spelling stays.
    EXPECT_EQ(RoomCoordinatorChoice::followLead(Opt("claude"), Opt("Claude-Code"), {"claude"}),
              Opt("claude"));
    EXPECT_EQ(RoomCoordinatorChoice::followLead(Opt("claude"), Opt("  "), {"claude"}),
              Opt("claude"));
    // A blank coordinator never matches, even against a blank member.
    EXPECT_EQ(RoomCoordinatorChoice::followLead(Opt(""), Opt("codex"), {""}), Opt(""));
    EXPECT_EQ(RoomCoordinatorChoice::followLead(std::nullopt, Opt("codex"), {}), std::nullopt);
}

TEST(RoomCoordinatorChoice, FollowSeatMovesFromTheSeatsAgentToAnother)
{
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(Opt("claude"), Opt(" Claude "), Opt(" codex ")),
              Opt("codex"));
    // Both names stand for one agent, so this is no move and the stored spelling stays.
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(Opt("agy"), Opt("agy"), Opt("antigravity")),
              Opt("agy"));
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(Opt("gemini"), Opt("claude"), Opt("codex")),
              Opt("gemini"));
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(Opt("claude"), Opt("claude"), Opt(" ")),
              Opt("claude"));
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(Opt("claude"), std::nullopt, Opt("codex")),
              Opt("claude"));
    EXPECT_EQ(RoomCoordinatorChoice::followSeat(std::nullopt, Opt("a"), Opt("b")), std::nullopt);
}

TEST(RoomCoordinatorChoice, AfterLeadEditFollowsOnlyTheOldLead)
{
    // A value here means a change to make and nullopt means none, unlike followLead and
    // followSeat, which hand back the coordinator to keep.
    EXPECT_EQ(
        RoomCoordinatorChoice::afterLeadEdit(Opt("claude"), Opt("claude-mcp"), Opt(" codex ")),
        Opt("codex"));
    EXPECT_EQ(RoomCoordinatorChoice::afterLeadEdit(Opt("gemini"), Opt("claude"), Opt("codex")),
              std::nullopt);
    EXPECT_EQ(RoomCoordinatorChoice::afterLeadEdit(Opt("claude"), Opt("claude"), Opt("  ")),
              std::nullopt);
    EXPECT_EQ(RoomCoordinatorChoice::afterLeadEdit(Opt("claude"), Opt("claude"), Opt("Claude")),
              std::nullopt);
    EXPECT_EQ(RoomCoordinatorChoice::afterLeadEdit(Opt(""), Opt("a"), Opt("b")), std::nullopt);
}

TEST(RoomCoordinatorChoice, StaleRoomsAreThoseNamingAnUnknownAgentSorted)
{
    // "claude-mcp" resolves to the known "claude", so r3 is left out until the known list is
    // empty. A QHash has no fixed order, hence the sorted result.
    const QHash<QString, QString> overrides {{"r3", "claude-mcp"}, {"r1", "ghost"}, {"r2", "Old"}};
    EXPECT_EQ(RoomCoordinatorChoice::staleRooms(overrides, {"claude"}), (QStringList {"r1", "r2"}));
    EXPECT_EQ(RoomCoordinatorChoice::staleRooms(overrides, {}), (QStringList {"r1", "r2", "r3"}));
}

} // namespace
