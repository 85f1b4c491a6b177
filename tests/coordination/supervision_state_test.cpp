/*
 * Checks the supervision state that outlives a single event: held boards saved per workspace, the
 * repeated-post detector, the shutdown order, the interaction log and the JSON text of a
 * dispatch-state fact. The hold tests go through real files: the registry writes and the test
 * reads the bytes, or the test writes bytes and the store loads them. The log and fact tests build
 * their inputs with turn and sampleFact, whose fixed times let the expected text be spelled out in
 * full. Within a test the calls form one sequence, so moving a step changes what later
 * expectations see.
 */
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/agent_repeat_loop.h"
#include "coordination/supervision/agent_shutdown_plan.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "coordination/supervision/dispatch_state_fact.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace supervision_state_test {

// A file that can't be opened gives empty bytes, the same as an empty file, so a caller comparing
// the content fails on the comparison rather than here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so a shorter text leaves nothing of the previous one behind. A failed
// ASSERT_TRUE returns from this helper only; the calling test carries on with its next statement.
// The macro also requires the function to return void.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An in-memory board tree: parents maps a child's id to its parent's id, and lookups go upward
// only. The test owns the map and may fill it directly.
class Boards final : public RoomBoardIndex
{
public:
    QHash<QString, QString> parents;
    std::optional<QString> parentBoard(const QString &boardId) const override
    {
        // constFind leaves the map untouched. A board without an entry has no parent and gives
        // nullopt, which differs from an entry holding an empty id.
        const auto found = parents.constFind(boardId);
        return found == parents.cend() ? std::nullopt : std::optional(*found);
    }
};

using AgentRepeatLoop::State;
using AgentRepeatLoop::Verdict;

// Follows one registry from memory-only use through binding, saving and releasing to the removal
// of its file. The steps build on each other, and the spy counts changes from the first hold on.
TEST(BoardHolds, SavesSortedOwnerOnlyAndDeletesTheFileWithTheLastHold)
{
    BoardHoldRegistry holds;
    QSignalSpy changes(&holds, &BoardHoldRegistry::heldChanged);
    holds.hold(QStringLiteral("before-any-workspace"));
    const QString path = BoardHoldStore::filePath(QStringLiteral("ws/1"));
    EXPECT_FALSE(QFileInfo::exists(path)) << "no workspace: memory only";
    holds.bind(QStringLiteral("ws/1"));
    EXPECT_TRUE(holds.held().isEmpty()) << "the workspace's file replaces the set";

    holds.hold(QStringLiteral("obj_b"));
    holds.hold(QStringLiteral("obj_a"));
    // An empty id is ignored: it appears neither in the JSON below nor in the change count at the
    // end.
    holds.hold(QString());
    // Parsing and printing again removes differences in whitespace, and QJsonObject orders its
    // keys itself. What the comparison really pins is the order inside the array: obj_b was held
    // first, yet obj_a comes first in the file.
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes(path)).toJson(QJsonDocument::Compact),
              R"({"held":["obj_a","obj_b"],"schemaVersion":1})");
    // The mask holds the permission bits that must be off. Owner read and write are left out of
    // it; owner execute is in it, because a data file needs none.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther | QFileDevice::ExeOwner;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    // Removing the file behind the registry's back makes a write visible: if the repeated hold
    // below saved again, the file would reappear.
    QFile::remove(path);
    holds.hold(QStringLiteral("obj_a"));
    EXPECT_FALSE(QFileInfo::exists(path)) << "holding a held scope writes nothing";

    // release reports whether the id was held, so an unknown id gives false and changes nothing.
    EXPECT_FALSE(holds.release(QStringLiteral("obj_c")));
    EXPECT_TRUE(holds.release(QStringLiteral("obj_a")));
    // The file was deleted above, so finding obj_b here proves that the release of obj_a wrote the
    // whole remaining set, not just a difference.
    EXPECT_EQ(BoardHoldStore::load(QStringLiteral("ws/1")), QSet<QString> {"obj_b"});
    // This overload takes a list. Once the last hold goes, the file is deleted instead of being
    // left with an empty array.
    holds.release(QStringList {QStringLiteral("obj_b")});
    EXPECT_FALSE(QFileInfo::exists(path));
    // The six signals are the hold before binding, the bind itself, the holds of obj_b and obj_a,
    // and the releases of obj_a and obj_b. The empty id, the repeated hold and the failed release
    // send none.
    EXPECT_EQ(changes.size(), 6);

    // One file per workspace: ids that a "/" → "_" naming would merge stay apart.
    EXPECT_NE(BoardHoldStore::filePath(QStringLiteral("ws/1")),
              BoardHoldStore::filePath(QStringLiteral("ws_1")));
    EXPECT_EQ(QFileInfo(path).dir().dirName(), QStringLiteral("board-holds"));
}

// Loading never reports an error; unusable content gives an empty set. An empty string in the
// array is merely dropped, while a number there rejects the whole list, including the valid obj_1
// beside it. Another schemaVersion is rejected even when the list itself is well formed.
TEST(BoardHolds, AFileOfAnotherShapeReadsAsNoHolds)
{
    const struct
    {
        const char *bytes;
        QSet<QString> held;
    } cases[] = {
        {R"({"schemaVersion":1,"held":["","obj_1"]})", {"obj_1"}},
        {R"({"schemaVersion":2,"held":["obj_1"]})", {}},
        {R"({"schemaVersion":1})", {}},
        {R"({"schemaVersion":1,"held":"obj_1"})", {}},
        {R"({"schemaVersion":1,"held":["obj_1",3]})", {}},
        {"not json", {}},
    };
    const QString path = BoardHoldStore::filePath(QStringLiteral("ws"));
    for (const auto &c : cases) {
        writeFile(path, c.bytes);
        EXPECT_EQ(BoardHoldStore::load(QStringLiteral("ws")), c.held) << c.bytes;
    }
}

// Two counters run side by side. The streak counts identical posts in a row and flags at 5; the
// unprompted count flags at 2 and goes back to 1, not 0, on a prompted post. Each threshold flags
// only on reaching it: e6 with streak 6 and e10 with three unprompted posts stay quiet.
TEST(RepeatLoop, FlagsTheSecondUnpromptedAndTheFifthIdenticalPost)
{
    // {event, body, prompted} → {streak, unprompted, flagged, broken}, or none.
    const struct
    {
        // The rows are one conversation and their order matters. Bodies are trimmed before
        // comparing, so " done\n" continues "done", but case counts: "Done" at e8 starts again at
        // 1 and reports the broken streak of six. The blank e7 in between neither counts nor
        // breaks anything.
        const char *event;
        const char *body;
        bool prompted;
        std::optional<std::tuple<int, int, bool, bool>> verdict;
    } posts[] = {
        {"e1", "done", false, std::tuple {1, 1, false, false}},
        {"e1", "done", false, std::nullopt}, // the same post again
        {"e2", " done\n", false, std::tuple {2, 2, true, false}},
        {"e3", "done", true, std::tuple {3, 1, false, false}},
        {"e4", "done", true, std::tuple {4, 1, false, false}},
        {"e5", "done", true, std::tuple {5, 1, true, false}},
        {"e6", "done", true, std::tuple {6, 1, false, false}},
        {"e7", "  \n", false, std::nullopt},
        {"e8", "Done", false, std::tuple {1, 1, false, true}},
        {"e9", "Done", false, std::tuple {2, 2, true, false}},
        {"e10", "Done", false, std::tuple {3, 3, false, false}},
        {"e11", "Done", false, std::tuple {4, 4, false, false}},
        {"e12", "Done", false, std::tuple {5, 5, true, false}},
    };
    // Starting without a state makes e1 a first post: streak 1 and nothing to break.
    std::optional<State> state;
    for (const auto &post : posts) {
        const auto verdict = AgentRepeatLoop::evaluate(state, QString::fromUtf8(post.event),
                                                       QString::fromUtf8(post.body), post.prompted);
        // This must be an ASSERT, since the lines below dereference both optionals.
        ASSERT_EQ(verdict.has_value(), post.verdict.has_value()) << post.event;
        // A post without a verdict leaves the state as it was, so the next row is judged against
        // the last post that counted.
        if (!verdict)
            continue;
        const auto [streak, unprompted, flagged, broken] = *post.verdict;
        EXPECT_EQ(verdict->state.streak, streak) << post.event;
        EXPECT_EQ(verdict->state.unprompted, unprompted) << post.event;
        EXPECT_EQ(verdict->flagged, flagged) << post.event;
        EXPECT_EQ(verdict->streakBroken, broken) << post.event;
        state = verdict->state;
    }
    EXPECT_EQ(state->normalizedBody, QStringLiteral("Done"));
    // A post without a body gives no verdict, like a blank one.
    EXPECT_FALSE(AgentRepeatLoop::evaluate(std::nullopt, QStringLiteral("e"), std::nullopt, false));
    // A blank name falls back to "An agent", so the note still reads as a sentence.
    EXPECT_EQ(
        AgentRepeatLoop::noteText(QStringLiteral("  ")),
        QStringLiteral("⚠️ An agent keeps posting the same message — its context may be "
                       "exhausted."));
}

// Comparing lists checks the order as well as the members. The flag adds one step,
// CloseWakeWindow, after the terminals are ended and before presence is synced; the other four
// keep their places.
TEST(ShutdownPlan, ClosesTheConsoleWindowOnlyWhenThereIsOne)
{
    using AgentShutdownPlan::Step;
    EXPECT_EQ(AgentShutdownPlan::steps(false),
              (QList<Step> {Step::DeclareIntentionalOffline, Step::ClearRegistries,
                            Step::TerminateTerminals, Step::SyncPresence}));
    EXPECT_EQ(AgentShutdownPlan::steps(true),
              (QList<Step> {Step::DeclareIntentionalOffline, Step::ClearRegistries,
                            Step::TerminateTerminals, Step::CloseWakeWindow, Step::SyncPresence}));
}

// Builds an entry with no scope, input or output; tests add what they need. The second must lie in
// 0 to 59, as QTime is invalid otherwise, which is why the loop below passes i % 60.
CoordinatorInteractionLog::Entry turn(const QString &agentId, const QString &name, int second)
{
    CoordinatorInteractionLog::Entry entry;
    entry.at = QDateTime(QDate(2026, 3, 4), QTime(5, 6, second), Qt::UTC);
    entry.agentId = agentId;
    entry.agentName = name;
    entry.transport = QStringLiteral("api");
    return entry;
}

// Turns 0 to 200 are appended, one more than the log keeps, so only turn 0 drops out and the
// oldest left is "1".
TEST(InteractionLog, KeepsTheNewestTwoHundredAndFiltersByCanonicalId)
{
    CoordinatorInteractionLog log;
    for (int i = 0; i < 201; ++i)
        log.append(turn(i % 2 ? QStringLiteral("claude-mcp") : QStringLiteral("codex"),
                        QString::number(i), i % 60));
    const auto all = log.entries(std::nullopt, 1000);
    ASSERT_EQ(all.size(), 200);
    EXPECT_EQ(all.first().agentName, QStringLiteral("1"));
    // A limit picks the newest entries but returns them oldest first: 3 gives 198, 199 and 200.
    const auto newest = log.entries(std::nullopt, 3);
    EXPECT_EQ(newest.first().agentName, QStringLiteral("198"));
    EXPECT_EQ(newest.last().agentName, QStringLiteral("200"));
    // The odd turns were logged as claude-mcp and are found under claude. There are 100 of them
    // from 1 to 199, and the dropped turn 0 was a codex one.
    EXPECT_EQ(log.entries(QStringLiteral("claude"), 1000).size(), 100);
    // turn sets no id, so the distinct ids come from the entry or the log itself.
    EXPECT_NE(all.at(0).id, all.at(1).id);
    EXPECT_TRUE(log.entries(std::nullopt, 0).isEmpty());
    // With a limit of 0 the transcript selects no turns and gives the empty-log sentence, although
    // 100 matching turns are stored.
    EXPECT_EQ(log.transcript(QStringLiteral("claude"), 0),
              QStringLiteral("No recorded interactions for this agent yet. (It answers "
                             "in-process; a turn is logged here each time it's dispatched.)"));
}

// Two turns under different spellings of one agent's id form one transcript, headed "Claude" and
// not "Old name". The codex turn is left out of both the count and the text.
TEST(InteractionLog, TranscriptOfTwoTurns)
{
    CoordinatorInteractionLog log;
    auto first = turn(QStringLiteral("claude-mcp"), QStringLiteral("Old name"), 7);
    first.scope = QStringLiteral("obj_room");
    first.input = {{QStringLiteral("system"), QStringLiteral("Be brief.")},
                   {QStringLiteral("user"), QStringLiteral("Status?")}};
    first.rawOutput = QStringLiteral("All green.");
    first.finalText = QStringLiteral("All green.");
    log.append(first);
    auto second = turn(QStringLiteral("claude"), QStringLiteral("Claude"), 8);
    second.transport = QStringLiteral("api (timeout re-invoke)");
    second.rawOutput = QStringLiteral("(no output)");
    second.finalText = QStringLiteral("(nothing published)");
    log.append(second);
    log.append(turn(QStringLiteral("codex"), QStringLiteral("Codex"), 9));

    // The expected text is built piece by piece around the 72-character rule. Turn 2 covers the
    // defaults: without a scope it prints "Lobby", and without input it keeps the INPUT heading
    // with a count of 0 and goes straight on to the output.
    const QString rule(72, u'=');
    const QString golden = QStringLiteral("Interaction log for Claude — 2 turn(s), newest last.\n")
        + "\n" + rule + "\nTurn 1 · api · 2026-03-04T05:06:07Z · scope: obj_room\n" + rule
        + "\n--- INPUT (2 message(s)) ---\n[SYSTEM]\nBe brief.\n\n[USER]\nStatus?\n\n"
          "--- RAW MODEL OUTPUT ---\nAll green.\n\n--- PUBLISHED ---\nAll green.\n"
        + "\n" + rule + "\nTurn 2 · api (timeout re-invoke) · 2026-03-04T05:06:08Z · scope: Lobby\n"
        + rule
        + "\n--- INPUT (0 message(s)) ---\n--- RAW MODEL OUTPUT ---\n(no output)\n\n"
          "--- PUBLISHED ---\n(nothing published)\n";
    EXPECT_EQ(log.transcript(QStringLiteral("claude"), 50), golden);
}

// Fills both optional parts, planPointer and steps, and puts quotes and an emoji into the ask to
// exercise escaping and non-ASCII text.
DispatchStateFact sampleFact()
{
    DispatchStateFact fact;
    fact.scope = QStringLiteral("wp_1");
    fact.coordinator = QStringLiteral("claude");
    fact.updatedAt = QStringLiteral("2026-03-04T05:06:07Z");
    fact.updatedByHost = QStringLiteral("console-native:dev");
    fact.planPointer = QStringLiteral("wp_1");
    fact.resumeBrief = QStringLiteral("1 dispatch(es) still open — waiting on Codex (3m).");
    DispatchStateFact::Outstanding ask;
    ask.targets = {QStringLiteral("Codex")};
    ask.waitingOn = {QStringLiteral("Codex")};
    ask.ageMin = 3;
    ask.ask = QStringLiteral("Ship 🚀 \"it\"");
    ask.since = QStringLiteral("2026-03-04T05:03:07Z");
    ask.humanOrigin = true;
    fact.outstanding = {ask};
    // Steps is filled by position: recipe id, name, run, step, count. The values 1, 2 and 4 come
    // out as "run":1, "step":2 and "count":4, so swapping two of them would compile unnoticed.
    fact.steps = DispatchStateFact::Steps {QStringLiteral("rcp"), QStringLiteral("Ship"), 1, 2, 4};
    return fact;
}

// Keys are sorted at each level, so equal facts give equal text.
TEST(DispatchStateFactText, SortedCompactAndWithoutAbsentOptionals)
{
    const DispatchStateFact fact = sampleFact();
    const std::optional<QString> text = fact.jsonText();
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        QStringLiteral(
            R"({"coordinator":"claude","outstanding":[{"age_min":3,"ask":"Ship 🚀 \"it\"",)"
            R"("human_origin":true,"since":"2026-03-04T05:03:07Z","targets":["Codex"],)"
            R"("waiting_on":["Codex"]}],"plan_pointer":"wp_1","resume_brief":"1 dispatch(es) )"
            R"(still open — waiting on Codex (3m).","scope":"wp_1","steps":{"count":4,)"
            R"("name":"Ship","recipe_id":"rcp","run":1,"step":2},)"
            R"("updated_at":"2026-03-04T05:06:07Z","updated_by_host":"console-native:dev","v":2})"));
    EXPECT_EQ(fact.jsonText(), text);
    EXPECT_EQ(DispatchStateFact::decode(*text), fact);

    // Only the scope is set here. plan_pointer and steps vanish when absent, while empty strings
    // and the empty outstanding list are still written.
    DispatchStateFact general;
    general.scope = QStringLiteral("__general__");
    EXPECT_EQ(
        general.jsonText(),
        QStringLiteral(R"({"coordinator":"","outstanding":[],"resume_brief":"",)"
                       R"("scope":"__general__","updated_at":"","updated_by_host":"","v":2})"));
    EXPECT_EQ(DispatchStateFact::factKey(general.scope),
              QStringLiteral("dispatch-state:__general__"));
}

// Strict about known fields, lenient about versions: "v" of 1 or 3 and an unknown extra key still
// decode, but a missing or wrongly typed field rejects the whole fact. Leaving out steps is
// allowed, yet a steps object without run is not.
TEST(DispatchStateFactText, DecodesStrictly)
{
    const QString base = *sampleFact().jsonText();
    // Each case is the valid text with one edit. replace works in place, hence the copy of base;
    // if the searched text were absent, the case would silently be the valid fact.
    const auto with = [&](const QString &from, const QString &to) {
        QString text = base;
        return text.replace(from, to);
    };
    const struct
    {
        QString text;
        bool decodes;
    } cases[] = {
        {with(QStringLiteral("\"v\":2"), QStringLiteral("\"v\":1")), true},
        {with(QStringLiteral("\"v\":2"), QStringLiteral("\"v\":3,\"extra\":[1]")), true},
        {with(QStringLiteral("\"resume_brief\""), QStringLiteral("\"brief\"")), false},
        {with(QStringLiteral("\"age_min\":3"), QStringLiteral("\"age_min\":\"3\"")), false},
        {with(QStringLiteral("\"run\":1,"), QString()), false},
        {with(QStringLiteral("\"outstanding\":["), QStringLiteral("\"outstanding\":{\"a\":")),
         false},
        {QStringLiteral("not json"), false},
        {QStringLiteral("[]"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DispatchStateFact::decode(c.text).has_value(), c.decodes) << c.text.toStdString();
}

// A hold on wp_child also holds its parent wp_room, while an unrelated board or no board at all is
// not held.
TEST(DispatchStateFactText, AScopeIsHeldByItsOwnOrAChildBoardsHold)
{
    BoardHoldRegistry holds;
    Boards boards;
    boards.parents.insert(QStringLiteral("wp_child"), QStringLiteral("wp_room"));
    // The reading is built before the hold is placed and still reports it later, so it must not
    // rely on a set taken at construction.
    SupervisionDispatchStateReading reading(holds, boards);
    EXPECT_FALSE(reading.isBoardHeld(QStringLiteral("wp_room")));
    holds.hold(QStringLiteral("wp_child"));
    EXPECT_TRUE(reading.isBoardHeld(QStringLiteral("wp_room")));
    EXPECT_TRUE(reading.isBoardHeld(QStringLiteral("wp_child")));
    EXPECT_FALSE(reading.isBoardHeld(QStringLiteral("wp_other")));
    EXPECT_FALSE(reading.isBoardHeld(std::nullopt));
    EXPECT_EQ(reading.decode(*sampleFact().jsonText()), sampleFact());
}

} // namespace supervision_state_test
