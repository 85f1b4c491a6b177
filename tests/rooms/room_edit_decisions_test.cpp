/*
 * Checks what three room edits come to before anything is sent: a typed name, a typed purpose line
 * and a change of team. The name and purpose tables run each entry through a pure decision beside
 * the room's current value, so a blank or unchanged entry must come out as nothing to do. A
 * purpose has one more outcome than a name, because emptying it clears it. The team warnings are
 * compared word for word, so a change to the wording has to be made here too.
 */
#include "rooms/room_edit_decisions.h"
#include "rooms/rooms_nav.h"

#include <gtest/gtest.h>

namespace {

struct RenameCase
{
    const char *name;
    QString entered;
    QString current;
    std::optional<QString> expected;
};

class RoomRename : public testing::TestWithParam<RenameCase>
{
};

TEST_P(RoomRename, TakesOnlyANewNonBlankName)
{
    // The stored name is the second argument; swapping the two would still compile, as both are
    // QString.
    EXPECT_EQ(roomRenameTarget(GetParam().entered, GetParam().current), GetParam().expected);
}

// Both sides are trimmed before they are compared: " \tDocs\n" gives "Docs", while "Launch"
// against a stored " Launch\n" is no change. The comparison is case sensitive, so "launch" does
// rename "Launch".
INSTANTIATE_TEST_SUITE_P(
    Entries, RoomRename,
    testing::Values(RenameCase {"NewName", "Docs site", "Launch", QString("Docs site")},
                    RenameCase {"TrimmedNewName", " \tDocs\n", "Launch", QString("Docs")},
                    RenameCase {"SameWithSpaces", "  Launch  ", "Launch", std::nullopt},
                    RenameCase {"SameAsPaddedCurrent", "Launch", " Launch\n", std::nullopt},
                    RenameCase {"Blank", " \t\n ", "Launch", std::nullopt},
                    RenameCase {"Empty", "", "Launch", std::nullopt},
                    RenameCase {"CaseChangeIsNew", "launch", "Launch", QString("launch")}),
    [](const testing::TestParamInfo<RenameCase> &info) { return info.param.name; });

struct PurposeCase
{
    const char *name;
    QString entered;
    std::optional<QString> current;
    RoomPurposeEdit expected;
};

class RoomPurpose : public testing::TestWithParam<PurposeCase>
{
};

TEST_P(RoomPurpose, SetsClearsOrLeavesTheLine)
{
    EXPECT_EQ(roomPurposeEdit(GetParam().entered, GetParam().current), GetParam().expected);
}

// An absent purpose and an empty one count as the same, so a blank entry over either leaves the
// room unchanged; only over real text does it clear.
INSTANTIATE_TEST_SUITE_P(
    Entries, RoomPurpose,
    testing::Values(
        PurposeCase {"EmptyWithoutPurpose", "", std::nullopt, RoomPurposeEdit::unchanged()},
        PurposeCase {"EmptyWithEmptyPurpose", "  ", QString(""), RoomPurposeEdit::unchanged()},
        PurposeCase {"EmptyWithPurpose", "", QString("Ship it"), RoomPurposeEdit::clear()},
        PurposeCase {"BlankWithPurpose", " \n", QString("Ship it"), RoomPurposeEdit::clear()},
        PurposeCase {"SameWithSpaces", " Ship it ", QString("Ship it"),
                     RoomPurposeEdit::unchanged()},
        PurposeCase {"NewLine", "  Write the guides\t", QString("Ship it"),
                     RoomPurposeEdit::set("Write the guides")},
        PurposeCase {"FirstLine", "Ship it", std::nullopt, RoomPurposeEdit::set("Ship it")}),
    [](const testing::TestParamInfo<PurposeCase> &info) { return info.param.name; });

TEST(RoomTeamChangeWarning, NamesBothTeamsOnASwitchAndTheOldOneOnARemoval)
{
    EXPECT_EQ(RoomTeamChangeRequest::warningText("Night", QString("Day")),
              "This room is cast with “Night”. Switching to “Day” disrupts work in flight: the "
              "outgoing agents stop receiving this room's messages, and “Day” takes over its "
              "chat, coordinator and @all. Members of “Day” that are offline will be started; "
              "the outgoing agents keep running (nothing is stopped for you).");
    EXPECT_EQ(RoomTeamChangeRequest::warningText("Night", std::nullopt),
              "“Night” will no longer be this room's cast — the room reopens to the whole "
              "workspace, and its coordinator and @all boundary go with it. Agents already "
              "working here keep running; nothing is stopped.");
    // The old team's name is quoted exactly as passed, even when it is a phrase and not a team.
    EXPECT_TRUE(RoomTeamChangeRequest::warningText("the whole workspace", QString("Day"))
                    .startsWith("This room is cast with “the whole workspace”. Switching to "));
}

} // namespace
