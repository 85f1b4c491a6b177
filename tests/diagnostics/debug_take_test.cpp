// The take file and its builder: the rules by kind, scope and cast, the names and avatars a take
// keeps, the composer's lookups, the file's key order and its round trip; and the takes folder:
// slugs, the name rule, local-time names, same-minute replacement, listing and reading.
#include "diagnostics/relay/debug_take.h"
#include "diagnostics/relay/debug_take_store.h"

#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace debug_take_test {

namespace {

using TestSupport::runTask;

// The 30 seconds matter: file names stop at the minute, so a take 20 seconds later, at 09:05:50,
// still gets the same name.
const QDateTime exportedAt(QDate(2026, 3, 2), QTime(9, 5, 30), QTimeZone::utc());
// These ids have the full form, "obj_" and hex groups of 8-4-4-4-12, because object ids are also
// searched for by pattern in an event's text.
const QString roomId = QStringLiteral("obj_11111111-2222-3333-4444-555555555555");
const QString taskId = QStringLiteral("obj_aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const QString otherRoom = QStringLiteral("obj_99999999-2222-3333-4444-555555555555");

// Number and time rise together: event 1 lies 99 seconds before the export and event 100 at it.
// Above 100 the unsigned difference wraps and turns negative in the cast, so event 250 lands 150
// seconds after the export.
DebugEvent event(quint64 seq, DebugEventKind kind, std::optional<QString> agent = std::nullopt,
                 std::optional<QString> detail = std::nullopt,
                 std::optional<QString> scope = std::nullopt)
{
    DebugEvent e;
    e.seq = seq;
    e.at = exportedAt.addSecs(-qint64(100 - seq));
    e.kind = kind;
    e.agentId = std::move(agent);
    e.text = QStringLiteral("line %1").arg(seq);
    e.detail = std::move(detail);
    e.scope = std::move(scope);
    return e;
}

// The id doubles as the name. Without an avatar number the member asks for no picture.
DebugCastMember member(const QString &id, std::optional<int> avatar = std::nullopt)
{
    DebugCastMember row;
    row.agentId = id;
    row.name = id;
    row.avatar = avatar;
    return row;
}

// Neither a selected nor a bound team is set, so the working cast falls back to the rows passed to
// the build.
DebugCurrentRoom openRoom(const QString &name = QStringLiteral("Launch"))
{
    DebugCurrentRoom room;
    room.kind = QStringLiteral("room");
    room.roomId = roomId;
    room.name = name;
    return room;
}

// The numbers in the order the take holds them, so a comparison checks sorting as well as content.
QList<quint64> seqs(const DebugTake &take)
{
    QList<quint64> out;
    for (const DebugTakeEvent &e : take.events)
        out << e.event.seq;
    return out;
}

// Fixes the longest gap at 4000 ms and the source at "mirror", which is what the last argument,
// false, gives. The linked tasks come before names and avatars here, unlike in the call it wraps.
DebugTake build(const DebugCurrentRoom &room, const QList<DebugCastMember> &cast,
                const QList<DebugEvent> &events, const QSet<QString> &linked = {},
                const QMap<QString, QString> &names = {},
                const QMap<QString, QString> &avatars = {})
{
    return DebugTake::build(room, cast, events, names, avatars, exportedAt, 4000, linked, false);
}

struct BuildCase
{
    // Printed when the case fails, since the cases share one loop and one expectation.
    const char *what;
    DebugCurrentRoom room;
    DebugEvent event;
    bool taken;
};

TEST(DebugTakeBuild, EachKindFollowsItsRule)
{
    DebugCurrentRoom lobby;
    lobby.kind = QStringLiteral("lobby");
    // Left at its defaults, this room stands for the view of all rooms.
    DebugCurrentRoom all;
    // A stranger as agent and another room as scope would each keep this event out, so the board
    // reference alone gets it in.
    DebugEvent boarded = event(1, DebugEventKind::Event, QStringLiteral("stranger"),
                               QStringLiteral("agent.message"), otherRoom);
    boarded.board = DebugEvent::BoardRef {taskId, std::nullopt};
    // For plain events a board reference or a "task." detail is enough. Otherwise, in an open
    // room, a scope must be the room or a linked task, and being in the cast does not help;
    // without a scope the agent's membership or a "human.message" detail decides. In the lobby and
    // in all rooms the scope does not shut an event out. Lifecycle and terminal events need a cast
    // agent. Ladder steps carry their scope in the detail and fall back to the cast when it is
    // missing.
    const QList<BuildCase> cases {
        {"a board event in a foreign scope", openRoom(), boarded, true},
        {"a task event", openRoom(),
         event(1, DebugEventKind::Event, std::nullopt, QStringLiteral("task.updated"), otherRoom),
         true},
        {"an event of the room", openRoom(),
         event(1, DebugEventKind::Event, std::nullopt, QStringLiteral("agent.message"), roomId),
         true},
        {"an event of a linked task", openRoom(),
         event(1, DebugEventKind::Event, std::nullopt, QStringLiteral("agent.message"), taskId),
         true},
        {"a cast agent's event in another room", openRoom(),
         event(1, DebugEventKind::Event, QStringLiteral("ada"), QStringLiteral("agent.message"),
               otherRoom),
         false},
        {"a cast agent's event without scope", openRoom(),
         event(1, DebugEventKind::Event, QStringLiteral("Claude-Code"),
               QStringLiteral("agent.message")),
         true},
        {"a stranger's event without scope", openRoom(),
         event(1, DebugEventKind::Event, QStringLiteral("stranger"),
               QStringLiteral("agent.message")),
         false},
        {"a person's message without scope", openRoom(),
         event(1, DebugEventKind::Event, std::nullopt, QStringLiteral("human.message → @ada")),
         true},
        {"the lobby: a scoped event of a cast agent", lobby,
         event(1, DebugEventKind::Event, QStringLiteral("ada"), QStringLiteral("agent.message"),
               otherRoom),
         true},
        {"the lobby: a scoped event of a stranger", lobby,
         event(1, DebugEventKind::Event, QStringLiteral("stranger"),
               QStringLiteral("agent.message"), otherRoom),
         false},
        {"all rooms: a person's message", all,
         event(1, DebugEventKind::Event, std::nullopt, QStringLiteral("human.message"), otherRoom),
         true},
        {"a lifecycle event of the cast", openRoom(),
         event(1, DebugEventKind::Lifecycle, QStringLiteral("ADA")), true},
        {"a lifecycle event without agent", openRoom(), event(1, DebugEventKind::Lifecycle), false},
        {"a terminal event without agent", openRoom(), event(1, DebugEventKind::Terminal), false},
        {"a terminal event of a stranger", openRoom(),
         event(1, DebugEventKind::Terminal, QStringLiteral("stranger")), false},
        {"a ladder step of the room", openRoom(),
         event(1, DebugEventKind::Ladder, QStringLiteral("stranger"), roomId), true},
        {"a ladder step of another scope", openRoom(),
         event(1, DebugEventKind::Ladder, QStringLiteral("ada"), otherRoom), false},
        {"a ladder step without detail, of the cast", openRoom(),
         event(1, DebugEventKind::Ladder, QStringLiteral("ada")), true},
        {"a ladder step without detail, of a stranger", openRoom(),
         event(1, DebugEventKind::Ladder, QStringLiteral("stranger")), false},
        {"a marker", openRoom(), event(1, DebugEventKind::Marker), true},
        {"typed input", openRoom(), event(1, DebugEventKind::Input, QStringLiteral("ada")), false},
        {"a response", openRoom(), event(1, DebugEventKind::Response, QStringLiteral("ada")),
         false},
        {"terminal output", openRoom(), event(1, DebugEventKind::Pty, QStringLiteral("ada")),
         false},
        {"a routing line", openRoom(), event(1, DebugEventKind::Routing, QStringLiteral("ada")),
         false},
        {"a stall", openRoom(), event(1, DebugEventKind::Stall, QStringLiteral("ada")), false},
    };
    // Ids are compared in a reduced form: "ADA" in the cases matches "ada", and "Claude-Code"
    // matches "claude".
    const QList<DebugCastMember> cast {member(QStringLiteral("ada")),
                                       member(QStringLiteral("claude"))};
    for (const BuildCase &c : cases) {
        // One event per build, with the task linked each time, so the size is 1 or 0 and no case
        // can hide another.
        const DebugTake take = build(c.room, cast, {c.event}, {taskId});
        EXPECT_EQ(take.events.size(), c.taken ? 1 : 0) << c.what;
    }
}

TEST(DebugTakeBuild, TheWorkingCastIsTheSelectedTeamThenTheBoundTeamThenEveryRow)
{
    const QList<DebugCastMember> cast {member(QStringLiteral("ada")),
                                       member(QStringLiteral("codex-mcp"))};
    // No team at all: the rows count, and "codex-mcp" is reduced to "codex".
    DebugCurrentRoom room = openRoom();
    EXPECT_EQ(DebugTake::castIDs(room, cast), (QSet<QString> {"ada", "codex"}));
    room.boundTeamMembers = QStringList {QStringLiteral("Nova")};
    // An empty selection counts as none, so the bound team is used. It replaces the rows instead
    // of adding to them: "ada" is gone.
    room.selectedTeam = QStringList {};
    EXPECT_EQ(DebugTake::castIDs(room, cast), (QSet<QString> {"nova"}));
    // A selection with members wins over the bound team, which is still set to Nova here.
    room.selectedTeam = QStringList {QStringLiteral("claude-code"), QStringLiteral("Milo")};
    EXPECT_EQ(DebugTake::castIDs(room, cast), (QSet<QString> {"claude", "milo"}));
    room.selectedTeam = std::nullopt;
    // An empty bound team is passed over in the same way, which leads back to the rows.
    room.boundTeamMembers = QStringList {};
    EXPECT_EQ(DebugTake::castIDs(room, cast), (QSet<QString> {"ada", "codex"}));
}

TEST(DebugTakeBuild, EventsAreSortedAndOnlyMentionedNamesAndTheCastsAvatarsAreKept)
{
    // Upper case in the text, lower case as the key in `names`: the match has to work across the
    // two.
    const QString mentioned = QStringLiteral("OBJ_ABCDEF01-2345-6789-ABCD-EF0123456789");
    DebugEvent talk = event(9, DebugEventKind::Marker);
    talk.text = "see " + mentioned + " now";
    // Two members share avatar 2 and one has none, while the pictures below are for 2 and 5.
    // Picture 5 belongs to nobody in the cast and is dropped.
    const QList<DebugCastMember> cast {member(QStringLiteral("ada"), 2),
                                       member(QStringLiteral("nova"), 2),
                                       member(QStringLiteral("milo"))};
    const QMap<QString, QString> names {{mentioned.toLower(), "Task · Ship"},
                                        {"obj_00000000-0000-0000-0000-000000000000", "Other"}};
    const QMap<QString, QString> avatars {{"2", "AAAA"}, {"5", "BBBB"}};
    // The events are passed as 9 and then 3, so the expected order 3, 9 can only come from
    // sorting.
    const DebugTake take
        = build(openRoom(), cast, {talk, event(3, DebugEventKind::Marker)}, {}, names, avatars);
    EXPECT_EQ(seqs(take), (QList<quint64> {3, 9}));
    EXPECT_EQ(take.names, (QMap<QString, QString> {{mentioned.toLower(), "Task · Ship"}}));
    EXPECT_EQ(take.avatars, (QMap<QString, QString> {{"2", "AAAA"}}));
    EXPECT_EQ(take.cast, cast);
    EXPECT_EQ(take.version, 1);
    EXPECT_EQ(take.settings.maxGapMs, 4000);
    EXPECT_EQ(take.source, QStringLiteral("mirror"));
    // With the last argument true the take is marked as coming from the history.
    EXPECT_EQ(
        DebugTake::build(openRoom(), cast, {}, names, avatars, exportedAt, 4000, {}, true).source,
        QStringLiteral("history"));

    // Terminal output is never taken, so this take has no events. The names go with them, as
    // nothing mentions an object any more, but the picture stays because avatars follow the cast
    // and not the events.
    const DebugTake empty
        = build(openRoom(), cast, {event(1, DebugEventKind::Pty)}, {}, names, avatars);
    EXPECT_TRUE(empty.events.isEmpty());
    EXPECT_TRUE(empty.names.isEmpty());
    EXPECT_EQ(empty.avatars.size(), 1);
}

TEST(DebugTakeBuild, ObjectIDsAreFoundInEveryFieldInLowercase)
{
    DebugEvent e = event(1, DebugEventKind::Event);
    // The first id is in upper case and must come back in lower case. The second has an "x"
    // directly before "obj_" and must not be found, so an id cannot start in the middle of a word.
    e.text = QStringLiteral("obj_AAAAAAAA-0000-0000-0000-000000000001 and xobj_00000000-0000-0000-"
                            "0000-000000000009");
    e.detail = QStringLiteral("task.updated obj_aaaaaaaa-0000-0000-0000-000000000002");
    // The board reference and the attachment hold an id as a field of its own, not inside a
    // sentence; both count like a mention in the text.
    e.board = DebugEvent::BoardRef {QStringLiteral("obj_aaaaaaaa-0000-0000-0000-000000000003"),
                                    std::nullopt};
    e.attachments = QList<DebugEvent::Attachment> {
        {QStringLiteral("obj_aaaaaaaa-0000-0000-0000-000000000004"), "a.md", "text/markdown", ""}};
    EXPECT_EQ(DebugTake::objectIDs(QList<DebugEvent> {e}),
              (QSet<QString> {"obj_aaaaaaaa-0000-0000-0000-000000000001",
                              "obj_aaaaaaaa-0000-0000-0000-000000000002",
                              "obj_aaaaaaaa-0000-0000-0000-000000000003",
                              "obj_aaaaaaaa-0000-0000-0000-000000000004"}));
    // Any edit that changes the pattern's length fails here, even if the ids above are still
    // found.
    EXPECT_EQ(DebugTake::objectIDPattern().pattern().size(), 68);
}

TEST(DebugTakeBuild, DisplayNames)
{
    const QString id = QStringLiteral("obj_aaaaaaaa-0000-0000-0000-000000000001");
    struct Case
    {
        std::optional<QString> title;
        std::optional<QString> kind;
        QString name;
    };
    // Title and kind are trimmed and joined with a dot, and a blank kind is left out together with
    // the dot. A title that is blank, missing or just the object's own id, in whatever case, is no
    // title: the name becomes "Untitled" and the kind in lower case, or "item" when there is no
    // kind.
    const QList<Case> cases {
        {"  Ship it \n", " Task ", "Task · Ship it"},
        {"Ship it", std::nullopt, "Ship it"},
        {"Ship it", "  ", "Ship it"},
        {id.toUpper(), "Decision", "Untitled decision"},
        {"   ", "Plan", "Untitled plan"},
        {std::nullopt, std::nullopt, "Untitled item"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DebugTake::displayName(id, c.title, c.kind), c.name) << c.name.toStdString();
}

TEST(DebugTakeCompose, AsksOnceForEachUnnamedIdAndPacksEachAvatarOnce)
{
    // Both lists record calls as well as values, so a repeated lookup shows up as an extra entry.
    QStringList asked;
    QList<int> pictures;
    DebugTakeLookups lookups;
    // The lambda is a coroutine and reaches `asked` through its own closure, so `lookups` must
    // live until the task has finished; it does, because `runTask` returns first. The id is passed
    // by value and is therefore kept in the coroutine's frame.
    lookups.resolveName
        = [&asked](QString id) -> QCoro::Task<std::optional<DiscussionObjectLinks::Naming>> {
        asked << id;
        // An id that cannot be resolved is asked for but gets no entry in `names`.
        if (id.endsWith(QLatin1String("02")))
            co_return std::nullopt;
        co_return DiscussionObjectLinks::Naming {QStringLiteral("Review"),
                                                 QStringLiteral("Decision"), false};
    };
    lookups.avatarPNG = [&pictures](int n) -> std::optional<QByteArray> {
        pictures << n;
        // A picture that cannot be loaded leaves its number out of the avatars and does not stop
        // the compose.
        if (n == 3)
            return std::nullopt;
        return QByteArray("png-") + QByteArray::number(n);
    };
    DebugEvent e = event(1, DebugEventKind::Marker);
    e.text = QStringLiteral("obj_aaaaaaaa-0000-0000-0000-000000000001 "
                            "obj_aaaaaaaa-0000-0000-0000-000000000002 "
                            "obj_aaaaaaaa-0000-0000-0000-000000000003");
    // The third id already has a name, so it is not looked up, yet its known name still goes into
    // the take.
    const QMap<QString, QString> known {{"obj_aaaaaaaa-0000-0000-0000-000000000003", "Task · A"}};
    // Four members but two distinct numbers: 1 is used twice, 3 has no picture and the last member
    // has no avatar.
    const QList<DebugCastMember> cast {member("ada", 1), member("nova", 1), member("milo", 3),
                                       member("kai")};
    const DebugTake take = *runTask(
        DebugTake::compose(lookups, openRoom(), cast, {e}, known, exportedAt, {}, false));
    // Sorted because the order of the name lookups is not part of what is tested. The pictures are
    // compared unsorted, so for them the order 1, 3 is.
    asked.sort();
    EXPECT_EQ(asked,
              (QStringList {"obj_aaaaaaaa-0000-0000-0000-000000000001",
                            "obj_aaaaaaaa-0000-0000-0000-000000000002"}));
    EXPECT_EQ(
        take.names,
        (QMap<QString, QString> {{"obj_aaaaaaaa-0000-0000-0000-000000000001", "Decision · Review"},
                                 {"obj_aaaaaaaa-0000-0000-0000-000000000003", "Task · A"}}));
    EXPECT_EQ(pictures, (QList<int> {1, 3}));
    // Pictures are stored as base64 text under their number, since the file is JSON.
    EXPECT_EQ(take.avatars, (QMap<QString, QString> {{"1", QByteArray("png-1").toBase64()}}));
}

// The limit applies to lookups and not to events: 250 events mention 250 different ids, 200 are
// asked about and all 250 events stay. An unanswered lookup uses up the limit too, as none of
// these gets a name.
TEST(DebugTakeCompose, AsksTheNamingStoreAboutAtMostTwoHundredIds)
{
    int asked = 0;
    DebugTakeLookups lookups;
    lookups.resolveName
        = [&asked](QString) -> QCoro::Task<std::optional<DiscussionObjectLinks::Naming>> {
        ++asked;
        co_return std::nullopt;
    };
    QList<DebugEvent> events;
    for (int i = 0; i < 250; ++i) {
        DebugEvent e = event(quint64(i + 1), DebugEventKind::Marker);
        // Pads the counter to the 12 characters of the last group, 7 becoming 000000000007, so
        // each text holds a complete and different id.
        e.text = QStringLiteral("obj_aaaaaaaa-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
        events << e;
    }
    const DebugTake take
        = *runTask(DebugTake::compose(lookups, openRoom(), {}, events, {}, exportedAt, {}, false));
    EXPECT_EQ(asked, 200);
    EXPECT_EQ(take.events.size(), 250);
}

TEST(DebugTakeFile, KeepsItsKeyOrderAndReadsBackWithSkipAndWithoutSource)
{
    DebugTake take = build(openRoom(), {member("ada", 2)},
                           {event(2, DebugEventKind::Marker), event(1, DebugEventKind::Marker)}, {},
                           {}, {{"2", "AAAA"}});
    // The build has sorted the events, so index 1 is event 2 although it was passed first.
    take.events[1].skip = true;
    const QByteArray bytes = take.encode();
    EXPECT_FALSE(bytes.contains('\n'));
    QStringList order;
    // Compares where each quoted key first occurs in the bytes. A missing key gives -1 and breaks
    // the rising order; for "version", where -1 would still fit, the check of the file's start
    // takes over.
    for (const char *key : {"version", "exportedAt", "room", "cast", "names", "avatars", "events",
                            "settings", "source"})
        order << QString::number(bytes.indexOf(QByteArray("\"") + key + "\":"));
    QList<int> positions;
    for (const QString &p : order)
        positions << p.toInt();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << bytes.toStdString();
    // The export time is written in UTC with a Z and without milliseconds.
    EXPECT_TRUE(bytes.startsWith(R"({"version":1,"exportedAt":"2026-03-02T09:05:30Z","room":{)"))
        << bytes.left(80).toStdString();
    EXPECT_TRUE(bytes.endsWith(R"("settings":{"maxGapMs":4000},"source":"mirror"})"));

    const std::optional<DebugTake> back = DebugTake::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->events.size(), 2);
    EXPECT_EQ(back->events[1].skip, true);
    // An unset `skip` comes back unset and not as false. Otherwise encoding the take again would
    // not have to give the same bytes, which is checked next.
    EXPECT_EQ(back->events[0].skip, std::nullopt);
    EXPECT_EQ(back->encode(), bytes);

    // QJsonObject keeps its keys sorted, so the bytes made from it are no longer in the file's
    // order; that they are still read shows that decoding does not depend on it.
    QJsonObject object = QJsonDocument::fromJson(bytes).object();
    object.remove("source");
    const std::optional<DebugTake> unsourced
        = DebugTake::decode(QJsonDocument(object).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(unsourced);
    EXPECT_FALSE(unsourced->source);
    // "source" may be missing and is then left unset, but "names" is required. The take without a
    // source was accepted just before, so the missing names are what refuses this one.
    object.remove("names");
    EXPECT_FALSE(DebugTake::decode(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

TEST(DebugTakeFile, AGapNoIntegerHoldsRefusesTheTakeAndAFractionIsDropped)
{
    const QByteArray bytes
        = build(openRoom(), {member("ada", 2)}, {event(1, DebugEventKind::Marker)}, {}, {}, {})
              .encode();
    QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // Replaces the settings in the same object on each call, so nothing is left over from the
    // previous gap.
    const auto withGap = [&object](double gap) {
        object.insert("settings", QJsonObject {{"maxGapMs", gap}});
        return DebugTake::decode(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    // Converting a double that the integer type cannot hold is undefined in C++, so the range has
    // to be checked before the conversion. The two signs test both ends.
    EXPECT_FALSE(withGap(1e300));
    EXPECT_FALSE(withGap(-1e300));
    ASSERT_TRUE(withGap(2500.75));
    // The fraction is cut off, not rounded: 2500.75 would round to 2501.
    EXPECT_EQ(withGap(2500.75)->settings.maxGapMs, 2500);
}

// Found by the fuzzer: a cast member's avatar or stat past any integer was converted before its
// range was checked (undefined, and reported by the sanitizer); each such take is refused.
TEST(DebugTakeFile, ANumberPastAnyIntegerInTheCastRefusesTheTake)
{
    const QByteArray bytes
        = build(openRoom(), {member("ada", 2)}, {event(1, DebugEventKind::Marker)}, {}, {}, {})
              .encode();
    for (const char *key : {"avatar", "stats"}) {
        // 2147483648 is 2^31, one more than the largest signed 32-bit integer, and so tests the
        // edge itself; the other two lie far beyond it on either side.
        for (const double number : {3.33333e21, -3.33333e21, 2147483648.0}) {
            // Parsed again for each number, so a take holds one bad value at a time and the
            // refusal can be put down to it.
            QJsonObject object = QJsonDocument::fromJson(bytes).object();
            QJsonArray cast = object.value("cast").toArray();
            QJsonObject ada = cast.at(0).toObject();
            // For the stats one value is out of range and the others are 1, so a check that looked
            // at another field alone would let the take through.
            if (QLatin1String(key) == QLatin1String("avatar"))
                ada.insert("avatar", number);
            else
                ada.insert(
                    "stats",
                    QJsonObject {{"cre", number}, {"rig", 1}, {"spd", 1}, {"dep", 1}, {"team", 1}});
            // Values taken out of a QJsonArray or QJsonObject are copies, so the changed member
            // has to be put back into the array and the array into the object.
            cast.replace(0, ada);
            object.insert("cast", cast);
            EXPECT_FALSE(DebugTake::decode(QJsonDocument(object).toJson(QJsonDocument::Compact)))
                << key << " " << number;
        }
    }
}

// The store.

TEST(DebugTakeStore, Slugs)
{
    // Letters are lowered, and a run of anything but ASCII letters and digits becomes one hyphen,
    // with none left at either end. The result is cut at 40 characters, and "room" stands in when
    // nothing remains. In the third case 39 letters and a hyphen fill the 40, and the hyphen is
    // then dropped, leaving 39. "ü" counts as a separator, so "für" gives "f-r".
    const QList<std::pair<QString, QString>> cases {
        {"Design Review!", "design-review"},
        {QString(60, QLatin1Char('a')), QString(40, QLatin1Char('a'))},
        {QString(39, QLatin1Char('b')) + " and more", QString(39, QLatin1Char('b'))},
        {QStringLiteral("Überblick"), "berblick"},
        {QStringLiteral("Plan für Q3"), "plan-f-r-q3"},
        {"!!! ??? ###", "room"},
        {"", "room"},
        {"--Ops__Night--", "ops-night"},
    };
    for (const auto &[name, slug] : cases) {
        EXPECT_EQ(DebugTakeStore::slug(name), slug) << name.toStdString();
        // Ties the two rules together: a name built from any of these slugs must pass the check
        // that listing and reading apply, or a saved take could not be found again.
        EXPECT_TRUE(DebugTakeStore::isAcceptedName("take-" + DebugTakeStore::slug(name)
                                                   + "-20260302-0905.json"));
    }
}

TEST(DebugTakeStore, TheNameRule)
{
    // After "take-" comes at least one ASCII letter, digit, hyphen or underscore, and then ".json"
    // ends the name. The prefix is case-sensitive. Dots and both kinds of slash are refused in the
    // middle, so an accepted name cannot point to another folder.
    const QList<std::pair<QString, bool>> cases {
        {"take-a_b-c.json", true}, {"take-room-history-20260302-0905.json", true},
        {"take-.json", false},     {"take-a.json.bak", false},
        {"Take-a.json", false},    {"take-a b.json", false},
        {"../take-a.json", false}, {"take-a..json", false},
        {"take-a/b.json", false},  {"take-a\\b.json", false},
        {"take-Über.json", false}, {"", false},
    };
    for (const auto &[name, accepted] : cases)
        EXPECT_EQ(DebugTakeStore::isAcceptedName(name), accepted) << name.toStdString();
}

TEST(DebugTakeStore, NamesTakeTheLocalMinuteUnderTheSystemsTimeZone)
{
    const QByteArray was = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    // Makes the C library read the changed variable again; setting TZ alone need not affect a zone
    // that is already loaded.
    tzset();
    const QString mirror = DebugTakeStore::fileName(QString(), exportedAt, false);
    const QString history
        = DebugTakeStore::fileName(QStringLiteral("Design Review!"), exportedAt, true);
    // Put back before the results are checked, because the zone applies to the whole process and
    // later tests use local time as well. The second `tzset` makes the restored value take effect.
    if (was.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", was);
    tzset();
    // 09:05 UTC is 18:05 in Tokyo, nine hours ahead, and the seconds are dropped. An empty room
    // name gives "room", and a history take gets "-history" between slug and date.
    EXPECT_EQ(mirror, "take-room-20260302-1805.json");
    EXPECT_EQ(history, "take-design-review-history-20260302-1805.json");
}

class DebugTakeStoreFolder : public testing::Test
{
protected:
    // Two levels below the temporary folder, and neither exists at first. This lets a test watch a
    // save create them, put a file next to the takes folder, or block the path with a file.
    QString folder() const { return dir.filePath(QStringLiteral("nested/takes")); }
    DebugTakeStore::Saved save(const DebugTake &take)
    {
        const DebugTakeStore::SaveResult result = DebugTakeStore::save(take, folder());
        EXPECT_TRUE(std::holds_alternative<DebugTakeStore::Saved>(result));
        // The failure is already recorded by the expectation, so an empty value is returned where
        // `std::get` would throw.
        return std::holds_alternative<DebugTakeStore::Saved>(result)
            ? std::get<DebugTakeStore::Saved>(result)
            : DebugTakeStore::Saved {};
    }
    // Opens the file directly and creates no folders, so the takes folder must exist before the
    // first call.
    void touch(const QString &name, const QDateTime &modified)
    {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        // Flushed before the time is set, because a write that reached the disk later, on closing,
        // would replace it with the current time.
        file.flush();
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    QTemporaryDir dir;
};

TEST_F(DebugTakeStoreFolder, AMissingFolderListsEmptyAndTheFirstSaveCreatesIt)
{
    EXPECT_TRUE(DebugTakeStore::list(folder()).isEmpty());
    const DebugTake take = build(openRoom(QStringLiteral("Überblick")), {}, {});
    const DebugTakeStore::Saved saved = save(take);
    EXPECT_EQ(saved.path, QDir(folder()).filePath(saved.name));
    // The rest of the name depends on the machine's time zone, so the start alone is compared.
    EXPECT_TRUE(saved.name.startsWith("take-berblick-"));
    const QList<DebugTakeStore::Entry> listed = DebugTakeStore::list(folder());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].name, saved.name);
    // The size is in bytes of the encoded take, and reading gives those bytes back unchanged.
    EXPECT_EQ(listed[0].size, take.encode().size());
    EXPECT_EQ(DebugTakeStore::read(saved.name, folder()), take.encode());
}

TEST_F(DebugTakeStoreFolder, ASecondTakeOfTheSameMinuteReplacesTheFirst)
{
    DebugTake first = build(openRoom(), {}, {event(1, DebugEventKind::Marker)});
    DebugTake second = build(openRoom(), {},
                             {event(1, DebugEventKind::Marker), event(2, DebugEventKind::Marker)});
    // 09:05:50 instead of 09:05:30: another time but the same minute, and so the same file name.
    second.exportedAt = exportedAt.addSecs(20);
    const DebugTakeStore::Saved a = save(first);
    const DebugTakeStore::Saved b = save(second);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(DebugTakeStore::list(folder()).size(), 1);
    // The second take has one more event, so the bytes show which of the two is in the file.
    EXPECT_EQ(DebugTakeStore::read(a.name, folder()), second.encode());
    DebugTake history = second;
    // The source is part of the name, so a history take of the same minute gets a file of its own
    // beside the mirror's.
    history.source = QStringLiteral("history");
    EXPECT_NE(save(history).name, a.name);
}

TEST_F(DebugTakeStoreFolder, ListsNewestFirstAndLeavesRefusedNamesOut)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QDateTime base(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    // Names in another order than the times, so the sort is seen.
    touch("take-b.json", base);
    touch("take-a.json", base.addDays(2));
    touch("take-c.json", base.addDays(1));
    // Dated three days after the newest accepted file, so any of these that got through would
    // stand at the head of the list.
    for (const char *refused :
         {"take-.json", "take-a.json.bak", "Take-a.json", "take-a b.json", ".take-hidden.json"})
        touch(refused, base.addDays(5));
    ASSERT_TRUE(QDir(folder()).mkdir("take-dir.json") || true);
    QStringList names;
    for (const DebugTakeStore::Entry &e : DebugTakeStore::list(folder()))
        names << e.name;
    // By time, 3, 2 and 1 January. By name it would be a, b, c, so the order cannot come from the
    // names.
    EXPECT_EQ(names, (QStringList {"take-a.json", "take-c.json", "take-b.json"}));
    EXPECT_EQ(DebugTakeStore::list(folder())[0].toJson().value("modified").toString(),
              "2026-01-03T12:00:00Z");
}

TEST_F(DebugTakeStoreFolder, ReadsRefuseNamesThatLeaveTheFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    touch("take-a.json", QDateTime::currentDateTimeUtc());
    // This file exists one level up under a name that would be accepted in the takes folder. The
    // paths that climb to it are thus refused for their form, not because nothing is there.
    QFile outside(dir.filePath("nested/take-a.json"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("outside");
    outside.close();
    EXPECT_EQ(DebugTakeStore::read("take-a.json", folder()), QByteArray("{}"));
    // "take-b.json" differs from the rest: its name is accepted but no such file exists, and the
    // answer is the same empty result.
    for (const char *refused :
         {"../take-a.json", "take-a.json/../../take-a.json", "Take-a.json", "take-b.json", ""})
        EXPECT_FALSE(DebugTakeStore::read(refused, folder())) << refused;
    EXPECT_FALSE(DebugTakeStore::entry(dir.filePath("nested/Take-x.json")));
    EXPECT_TRUE(DebugTakeStore::takesFolder().endsWith("/Tallowin/takes"));
}

TEST_F(DebugTakeStoreFolder, ASaveIntoAPlaceThatIsAFileFailsWithTheSystemsReason)
{
    // A file stands where the parent folder would have to be, so the takes folder cannot be
    // created. The save reports this as an error value with a text; the wording is the system's,
    // so it is only required not to be empty.
    QFile blocker(dir.filePath("nested"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DebugTakeStore::SaveResult result
        = DebugTakeStore::save(build(openRoom(), {}, {}), folder());
    ASSERT_TRUE(std::holds_alternative<DebugTakeStore::SaveError>(result));
    EXPECT_FALSE(std::get<DebugTakeStore::SaveError>(result).description.isEmpty());
}

} // namespace

} // namespace debug_take_test
