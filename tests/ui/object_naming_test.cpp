// How every screen that lists memory names what it stores by key: an object by its title (a fact
// by what it says), its kind, who wrote it (the program's own records as the program's), a link's
// kind and far end (a deleted one as deleted) and a source's state, never the stored word.
#include "app/workspace_objects/profile_publisher.h"
#include "memory/memory_words.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "teams/publishing/team_publisher.h"
#include "teams/steps/steps_publisher.h"
#include "ui/kit/object_naming.h"
#include "ui/memory/models/activity_rows_model.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_naming_test {

namespace {

// The "obj_" prefix matters: a title that leaks this id fails readsAsWords. The same value is the
// key suffix of the facts below and the single id that roomName resolves, so the cases must share
// it.
const QString room = QStringLiteral("obj_1a2b3c4d-0000-4000-8000-000000000001");

// Each lookup answers for exactly one id and returns nullopt otherwise, so a case chooses the
// resolved or the fallback wording by the id it passes: "claude-kit" resolves to "Kit", while
// "ondrel" finds no name.
ObjectNames names()
{
    ObjectNames named;
    named.roomName = [](const QString &id) -> std::optional<QString> {
        // The optional is spelled out because a QString and std::nullopt have no common type for
        // the conditional operator.
        return id == room ? std::optional<QString>("Ship the beta") : std::nullopt;
    };
    named.agentName = [](const QString &id) -> std::optional<QString> {
        return id == "claude-kit" ? std::optional<QString>("Kit") : std::nullopt;
    };
    return named;
}

// Without a source the metadata is left as constructed rather than given an empty "source" entry;
// the cases about unsigned objects depend on that difference.
MemoryObjectDTO object(const QString &type, const QString &title,
                       const std::optional<QString> &source = std::nullopt)
{
    MemoryObjectDTO made {.id = "obj_9", .workspaceId = "ws", .type = type, .title = title};
    if (source)
        made.metadata = JSONValue::object({{"source", JSONValue::string(*source)}});
    return made;
}

// The key goes in twice, as the object's title and as "key" inside the content, next to the value
// as text. A case that passes only type and title to ObjectNaming therefore sees the key but not
// the value.
MemoryObjectDTO fact(const QString &key, const QString &value,
                     const std::optional<QString> &source = std::nullopt)
{
    MemoryObjectDTO made = object("fact", key, source);
    made.content
        = JSONValue::object({{"key", JSONValue::string(key)}, {"value", JSONValue::string(value)}});
    return made;
}

QString coordinatorValue(const QString &agent)
{
    // Member access binds tighter than the star, so the star unwraps what factValue() returns, not
    // the record. The fields set here must be enough for the record to yield a value.
    return *RoomCoordinatorRecord {.room = room, .coordinator = agent, .reason = "user"}
                .factValue();
}

// No stored word, id or key of the fixtures above, and no wire word with an underscore.
bool readsAsWords(const QString &text)
{
    // The colon catches fact keys such as "steps-progress:…" and the underscore catches wire words
    // such as "code_ref". A dotted or hyphenated word passes, so this check adds to the exact
    // comparison and does not replace it.
    return !text.contains("obj_") && !text.contains(':') && !text.contains('_');
}

// The text is produced by a function, not stored, so the naming code runs inside the test body and
// a failure there is reported against its own case instead of while the parameter list is built.
struct NamedCase
{
    const char *name;
    std::function<QString()> shown;
    QString expected;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the namespace of
// NamedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NamedCase &row, std::ostream *out)
{
    *out << row.name;
}

class ObjectNamingTest : public testing::TestWithParam<NamedCase>
{
};

TEST_P(ObjectNamingTest, ReadsAsAPersonKnowsIt)
{
    // Called once, so both expectations judge the same string. They are EXPECT, not ASSERT, so
    // wrong wording and a leaked key can show up in the same run.
    const QString shown = GetParam().shown();
    EXPECT_EQ(shown, GetParam().expected) << shown.toStdString();
    EXPECT_TRUE(readsAsWords(shown)) << shown.toStdString();
}

// The case names become test names, so they must be unique and hold only characters googletest
// accepts there. Each expected text must also pass readsAsWords, which rules out colons and
// underscores in it.
INSTANTIATE_TEST_SUITE_P(
    Names, ObjectNamingTest,
    testing::Values(
        NamedCase {"AFactBySentence",
                   [] {
                       // The room comes from the key's suffix and the agent from the value:
                       // "claude-kit" becomes "Kit", the room id becomes "Ship the beta", and the
                       // two join in one sentence.
                       return ObjectNaming::title(fact(RoomCoordinatorRecord::factPrefix + room,
                                                       coordinatorValue("claude-kit")),
                                                  names());
                   },
                   "Kit coordinates Ship the beta"},
        NamedCase {"AFactOfACoordinatorNotInTheWorkspace",
                   [] {
                       // Same key, but agentName has no entry for this agent. The sentence turns
                       // into one about the absence, with the bare id shown capitalised.
                       return ObjectNaming::title(fact(RoomCoordinatorRecord::factPrefix + room,
                                                       coordinatorValue("ondrel")),
                                                  names());
                   },
                   "Ship the beta’s coordinator, Ondrel, isn’t in this workspace"},
        NamedCase {"AFactKnownByItsKeyAlone",
                   [] {
                       // This overload gets no value, so no coordinator can be named; the key
                       // alone still says which room the fact is about.
                       return ObjectNaming::title("fact", RoomCoordinatorRecord::factPrefix + room,
                                                  names());
                   },
                   "Ship the beta’s coordinator"},
        NamedCase {"AnUntitledObjectByItsKind",
                   [] { return ObjectNaming::title("user_decision_profile", " ", names()); },
                   "Untitled working style"},
        NamedCase {"AKnownKind", [] { return MemoryWords::kind("architecture_decision"); },
                   "Decision"},
        NamedCase {"ACard", [] { return MemoryWords::kind("task"); }, "Task"},
        NamedCase {"ARoom", [] { return MemoryWords::kind("work_package"); }, "Room"},
        NamedCase {"AnUnknownKindInWords", [] { return MemoryWords::kind("code_ref"); },
                   "Code ref"},
        NamedCase {"AConnectionProbe",
                   [] { return MemoryWords::kind("tallowin.connection_check"); },
                   "Connection check"},
        NamedCase {"NoKind", [] { return MemoryWords::kind(""); }, "Note"},
        NamedCase {"AToolsWrite",
                   [] { return ObjectNaming::source(object("note", "n", "codex-mcp"), names()); },
                   "Codex"},
        NamedCase {"AnAgentByTheRostersName",
                   [] { return ObjectNaming::source(object("note", "n", "claude-kit"), names()); },
                   "Kit"},
        NamedCase {"ThePersonsOwn",
                   [] { return ObjectNaming::source(object("note", "n", "manual"), names()); },
                   "you"},
        NamedCase {"ANoteWithNoSourceIsThePersons",
                   [] { return ObjectNaming::source(object("note", "n"), names()); }, "you"},
        NamedCase {"ThePersonsOwnFact",
                   [] { return ObjectNaming::source(fact("deploy.region", "eu-west"), names()); },
                   "you"},
        NamedCase {"AProgramFactThatNamesItsWriter",
                   [] {
                       // The key alone would make this the program's own fact. The third argument
                       // puts "claude" in the metadata, and a stored source outranks the key.
                       return ObjectNaming::source(fact(RoomCoordinatorRecord::factPrefix + room,
                                                        coordinatorValue("claude-kit"),
                                                        QString("claude")),
                                                   names());
                   },
                   "Claude"},
        NamedCase {"ALinkAFileWasProducedBy", [] { return MemoryWords::linkVerb("produced"); },
                   "produced"},
        NamedCase {"ARoomsCard", [] { return MemoryWords::linkLabel("contains"); }, "Holds"},
        NamedCase {"AnUnknownLink", [] { return MemoryWords::linkLabel("derived_from"); },
                   "Derived from"},
        NamedCase {"ALinkWithoutAType", [] { return MemoryWords::linkVerb(" "); }, "is linked to"},
        NamedCase {"ADeletedEnd", [] { return RelationshipDTO::endTitle(std::nullopt); },
                   "a deleted object"},
        NamedCase {"AnUntitledEnd", [] { return RelationshipDTO::endTitle(QString(" \n")); },
                   "Untitled object"},
        NamedCase {"AFactsEndByWhatItIsAbout",
                   [] {
                       // endTitle is given no type, so a fact at the end of a link has to be
                       // recognised by its key's prefix. The next case shows a title without such
                       // a prefix coming through unchanged.
                       return ObjectNaming::endTitle(RoomCoordinatorRecord::factPrefix + room,
                                                     names());
                   },
                   "Ship the beta’s coordinator"},
        NamedCase {"AnotherEndAsTitled",
                   [] { return ObjectNaming::endTitle(QString("Launch notes"), names()); },
                   "Launch notes"},
        NamedCase {"ALinkInTheActivity",
                   [] {
                       // Only the two end titles are set. The source title passes through as it
                       // is, while the target is a raw fact key that must be resolved through
                       // names() before it joins the line.
                       RelationshipDTO link;
                       link.sourceTitle = "Launch notes";
                       link.targetTitle = RoomCoordinatorRecord::factPrefix + room;
                       ActivityEntry entry;
                       entry.kind = ActivityKind::RelationshipLinked;
                       entry.relationship = link;
                       return ActivityRowsModel::title(entry, names());
                   },
                   "Linked Launch notes \u2192 Ship the beta’s coordinator"},
        NamedCase {"AConnectedSource", [] { return MemoryWords::sourceStatus("active"); },
                   "Connected"},
        NamedCase {"AnIdleSource", [] { return MemoryWords::sourceStatus("idle"); }, "Idle"}),
    [](const testing::TestParamInfo<NamedCase> &info) { return std::string(info.param.name); });

// What the program keeps in the workspace itself, type by type as its writers name them, and the
// facts of each shape it writes: each a kind of its own, never a note, and the program's unless
// a source says otherwise.
TEST(ObjectNamingProgram, WhatTheProgramKeepsIsItsOwn)
{
    // The types come from the publishers' own constants, so a type renamed by its writer is
    // checked here under its new value.
    const QList<std::pair<QString, QString>> kept {
        {TeamPublisher::objectType, "Team"},
        {StepsPublisher::objectType, "Steps list"},
        {ProfilePublisher::objectType, "Working style"},
    };
    for (const auto &[type, word] : kept) {
        EXPECT_TRUE(MemoryWords::isProgramType(type)) << type.toStdString();
        EXPECT_EQ(MemoryWords::kind(type), word) << type.toStdString();
        // With no source, a program type is credited to the program, whereas an unsigned "note" in
        // the cases above reads as "you". The type alone makes the difference.
        EXPECT_EQ(ObjectNaming::source(object(type, "Crew"), names()), "Dizuri")
            << type.toStdString();
        EXPECT_EQ(ObjectNaming::source(object(type, "Crew", QString("codex")), names()), "Codex")
            << "a stored source wins";
    }
    // Every element must be a QString for the braced list to deduce one element type, hence
    // QStringLiteral beside the constant.
    for (const QString &prefix :
         {RoomCoordinatorRecord::factPrefix, QStringLiteral("dispatch-state:"),
          QStringLiteral("steps-progress:"), QStringLiteral("coordinator-handoff:")}) {
        EXPECT_TRUE(FactReading::isProgramKey(prefix + room)) << prefix.toStdString();
        // The value "{}" carries no fields, so the writer is decided from the key's prefix and the
        // missing source alone.
        EXPECT_EQ(ObjectNaming::source(fact(prefix + room, "{}"), names()), "Dizuri")
            << prefix.toStdString();
        // The wording differs by prefix, so this only requires that neither the prefix nor the
        // room id shows through.
        EXPECT_TRUE(readsAsWords(ObjectNaming::title("fact", prefix + room, names())))
            << prefix.toStdString();
    }
    // The negative half: without it, predicates that answer true for everything would pass the
    // loops above.
    EXPECT_FALSE(MemoryWords::isProgramType("note"));
    EXPECT_FALSE(FactReading::isProgramKey("deploy.region"));
}

} // namespace

} // namespace object_naming_test
