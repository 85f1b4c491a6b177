// How a workspace fact reads on the memory home, shape by shape: the facts the program's own
// writers keep (a room's coordinator, its open asks, its Steps run, the coordinator's hand-off
// note) as sentences naming their room and agent, and any other fact by its key over its value
// in plain words, never as JSON.
#include "coordination/supervision/dispatch_state_fact.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "teams/steps/steps_progress_record.h"
#include "ui/kit/fact_reading.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace fact_reading_test {

namespace {

// The one room id knownNames() can name. Its obj_ prefix is also what ReadsAsWords searches the
// detail line for, so a raw id showing there fails the row.
const QString room = QStringLiteral("obj_1a2b3c4d-0000-4000-8000-000000000001");

// Each lookup answers for a single id and gives nullopt for anything else. That is how the rows
// with "codex-9", "ondrel" or the room ending in 9 reach the sentences for a name the workspace
// cannot supply.
ObjectNames knownNames()
{
    ObjectNames names;
    names.roomName = [](const QString &id) -> std::optional<QString> {
        return id == room ? std::optional<QString>("Ship the beta") : std::nullopt;
    };
    names.agentName = [](const QString &id) -> std::optional<QString> {
        return id == "claude-kit" ? std::optional<QString>("Kit") : std::nullopt;
    };
    return names;
}

// Wraps the value as a JSON string even when the text is itself JSON, so those rows make the
// reader parse the text inside the value.
JSONValue text(const QString &value)
{
    return JSONValue::string(value);
}

// The argument must be valid JSON, since the decoded result is dereferenced unchecked. Decoding
// happens within the call, so a temporary QByteArray passed in lives long enough.
JSONValue json(const char *value)
{
    return *JSONValue::decode(value);
}

// Goes through the record's own factValue(), so the rows read what that writer produces and not a
// hand-written copy of it. A nullopt agent gives the record of a room whose coordinator was
// cleared.
QString coordinatorValue(const std::optional<QString> &agent)
{
    return *RoomCoordinatorRecord {.room = room,
                                   .coordinator = agent,
                                   .setAt = "2026-12-29T10:00:00Z",
                                   .setBy = "host-1",
                                   .reason = "user"}
                .factValue();
}

// `asks` is how many outstanding entries the fact gets. Zero leaves the list empty, which the
// Lobby row expects to read as "waits on nothing".
QString dispatchValue(const QString &scope, int asks, bool steps)
{
    DispatchStateFact fact;
    fact.scope = scope;
    fact.coordinator = "Kit";
    fact.updatedAt = "2026-12-29T10:00:00Z";
    fact.updatedByHost = "host-1";
    // The entries differ only in age, 0 then 1 for two asks. The titles depend on the count alone:
    // two entries read "2 asks", one reads "1 ask".
    for (int ask = 0; ask < asks; ++ask)
        fact.outstanding.append({.targets = {"Sage"}, .waitingOn = {"Sage"}, .ageMin = ask});
    if (steps)
        fact.steps = DispatchStateFact::Steps {"ship", "Ship it", 1, 2, 4};
    return *fact.jsonText();
}

// The total stays at 5 and only the current step varies. With 2 the fact reads "step 2 of 5"; with
// 6, one past the total, it reads as finished.
QString stepsValue(int current)
{
    return StepsProgressRecord {.set = "ship-it",
                                .total = 5,
                                .current = current,
                                .toldBy = "human",
                                .updatedAt = "2026-12-29T10:00:00Z"}
        .jsonText();
}

// One fact and the two lines it must read as. A nullopt value expects a dash as the detail, and a
// description, where given, replaces the detail the fact would otherwise have.
struct ReadingCase
{
    // Becomes the test's name through the generator at the end of the suite, so it must be unique
    // and hold only letters and digits.
    const char *name;
    QString key;
    std::optional<JSONValue> value;
    std::optional<QString> description;
    QString title;
    QString detail;
};

class FactReadingTest : public testing::TestWithParam<ReadingCase>
{
};

TEST_P(FactReadingTest, ReadsAsWords)
{
    const ReadingCase &row = GetParam();
    // The id given here also starts with obj_, so the check on the detail below would catch the
    // fact's own id as well as a room's.
    const MemoryFactDTO fact {row.key, row.value, row.description, "obj_fact", "2026-12-29"};
    const FactReading reading = FactReading::of(fact, knownNames());
    EXPECT_EQ(reading.title, row.title);
    EXPECT_EQ(reading.detail, row.detail);
    // Only the start of the spoken text is fixed, built from the expected title: for the "retries"
    // row it must begin "Fact retries: ".
    EXPECT_TRUE(reading.spoken.startsWith("Fact " + row.title + ": "))
        << reading.spoken.toStdString();
    // Braces and double quotes are the signs of raw JSON. Apostrophes are allowed, since sentences
    // such as "Sage's sources" need them.
    for (const QString &line : {reading.title, reading.detail})
        EXPECT_FALSE(line.contains('{') || line.contains('"')) << line.toStdString();
    // Adds to the exact comparison above: a row whose expected detail was itself written with an
    // id would still fail.
    EXPECT_FALSE(reading.detail.contains("obj_")) << reading.detail.toStdString();
}

// Several rows store the same fact as text and as an object and expect the same sentence. For
// facts without a known key prefix, the fields come out sorted by name: owner, steps, due reads
// "due: —; owner: Dana; steps: build, sign", with null as a dash, a list joined by commas and a
// nested object in parentheses. A known prefix over a value that doesn't decode keeps the room in
// its title and falls back to the same plain words, here "v: 2".
INSTANTIATE_TEST_SUITE_P(
    Shapes, FactReadingTest,
    testing::Values(
        ReadingCase {"RoomCoordinator", "room-coordinator:" + room,
                     text(coordinatorValue("claude-kit")), std::nullopt,
                     "Kit coordinates Ship the beta", "Room coordinator"},
        ReadingCase {"RoomCoordinatorAsAnObject", "room-coordinator:" + room,
                     json(coordinatorValue("claude-kit").toUtf8()), std::nullopt,
                     "Kit coordinates Ship the beta", "Room coordinator"},
        ReadingCase {"RoomCoordinatorCleared", "room-coordinator:" + room,
                     text(coordinatorValue(std::nullopt)), std::nullopt,
                     "Ship the beta has no coordinator of its own", "Room coordinator"},
        ReadingCase {"RoomCoordinatorOfAnUnnamedRoomAndAgent",
                     "room-coordinator:obj_ffffffff-0000-4000-8000-000000000009",
                     text(R"({"coordinator":"codex-9","reason":"user","room":"obj_ffffffff-0000-)"
                          R"(4000-8000-000000000009","set_at":"","set_by":"","v":1})"),
                     std::nullopt, "A room’s coordinator isn’t in this workspace",
                     "Room coordinator"},
        // The managed coordinator of a workspace that runs none: named as the program names it,
        // never by its stored id, and not as if it ran.
        ReadingCase {"RoomCoordinatorNeverInTheWorkspace", "room-coordinator:" + room,
                     text(coordinatorValue("ondrel")), std::nullopt,
                     "Ship the beta’s coordinator, Ondrel, isn’t in this workspace",
                     "Room coordinator"},
        ReadingCase {"OpenAsks", "dispatch-state:" + room, text(dispatchValue(room, 2, false)),
                     std::nullopt, "Ship the beta’s coordinator waits on 2 asks", "Open asks"},
        ReadingCase {"OneOpenAskWithSteps", "dispatch-state:" + room,
                     text(dispatchValue(room, 1, true)), std::nullopt,
                     "Ship the beta’s coordinator waits on 1 ask",
                     "Open asks · Ship it step 2 of 4"},
        ReadingCase {"TheLobbysAsks", "dispatch-state:__general__",
                     text(dispatchValue("__general__", 0, false)), std::nullopt,
                     "The Lobby’s coordinator waits on nothing", "Open asks"},
        ReadingCase {"StepsUnderWay", "steps-progress:" + room, text(stepsValue(2)), std::nullopt,
                     "Ship the beta is on step 2 of 5 of /ship-it", "Steps progress"},
        ReadingCase {"StepsFinished", "steps-progress:" + room, text(stepsValue(6)), std::nullopt,
                     "Ship the beta finished the 5 steps of /ship-it", "Steps progress"},
        ReadingCase {"NoStepsList", "steps-progress:" + room, text("{}"), std::nullopt,
                     "Ship the beta follows no Steps list", "Steps progress"},
        ReadingCase {"HandOffNote", "coordinator-handoff:" + room,
                     json(R"({"note": "Waiting on Sage's sources\nbefore the outline"})"),
                     std::nullopt, "Ship the beta’s coordinator left a note",
                     "Waiting on Sage's sources before the outline"},
        ReadingCase {"HandOffNoteAsText", "coordinator-handoff:" + room,
                     text(R"({"note":"Review is next"})"), std::nullopt,
                     "Ship the beta’s coordinator left a note", "Review is next"},
        ReadingCase {"ADescriptionTakesTheSecondLine", "room-coordinator:" + room,
                     text(coordinatorValue("claude-kit")), "Chosen on the board",
                     "Kit coordinates Ship the beta", "Chosen on the board"},
        ReadingCase {"PlainText", "deploy.region", text("eu-west"), std::nullopt, "deploy.region",
                     "eu-west"},
        ReadingCase {"PlainNumber", "retries", JSONValue::number(3), std::nullopt, "retries", "3"},
        ReadingCase {"UnknownObject", "release.checklist",
                     json(R"({"owner": "Dana", "steps": ["build", "sign"], "due": null})"),
                     std::nullopt, "release.checklist", "due: —; owner: Dana; steps: build, sign"},
        ReadingCase {"UnknownJsonText", "build.config",
                     text(R"({"target":"x86_64","lto":true,"flags":{"opt":2}})"), std::nullopt,
                     "build.config", "flags: (opt: 2); lto: true; target: x86_64"},
        ReadingCase {"UnknownList", "owners", json(R"(["Dana", "Lee"])"), std::nullopt, "owners",
                     "Dana, Lee"},
        ReadingCase {"KnownPrefixThatDoesNotDecode", "room-coordinator:" + room, text(R"({"v":2})"),
                     std::nullopt, "Ship the beta’s coordinator", "v: 2"},
        ReadingCase {"NoValue", "pending", std::nullopt, std::nullopt, "pending", "—"}),
    [](const testing::TestParamInfo<ReadingCase> &info) { return info.param.name; });

TEST(FactReadingRooms, TheRoomsASentenceNames)
{
    // The fact has neither value nor description, so the ids can come from the key alone.
    const auto rooms = [](const QString &key) {
        return FactReading::roomIds({key, std::nullopt, std::nullopt, "obj_fact", "x"});
    };
    EXPECT_EQ(rooms("room-coordinator:" + room), QStringList {room});
    EXPECT_EQ(rooms("dispatch-state:" + room), QStringList {room});
    EXPECT_EQ(rooms("steps-progress:" + room), QStringList {room});
    // A space after the colon is accepted and does not end up in the id.
    EXPECT_EQ(rooms("coordinator-handoff: " + room), QStringList {room});
    // The Lobby's scope is a fixed word and not a room id, so there is no room to look up.
    EXPECT_EQ(rooms("dispatch-state:__general__"), QStringList {});
    EXPECT_EQ(rooms("deploy.region"), QStringList {});
}

} // namespace

} // namespace fact_reading_test
