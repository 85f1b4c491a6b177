/*
 * Checks how a coordinator's note is read from an event, which card it becomes, and which agents
 * end up waiting for the person. Everything is measured against a fixed `now`, and the helpers
 * date their events one minute before it by default, so no result depends on the clock. The
 * waiting list builds on the other two steps: a note must first classify as needing a human, then
 * fall within the window, and then not be followed by an event that clears it.
 */
#include "tallowin_kit/coordinator_note.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordinator_note_test {

using namespace std::chrono_literals;

using namespace TallowinKit;
using CoordinatorNote::Card;

namespace {
// Noon UTC, which makes an event with the default date exactly 60 seconds old.
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The id is derived from `seq`, so 10 gives "evt_10", and events sharing a `seq` share an id. The
// date stays text, which lets a case pass one that cannot be parsed.
CoordinationEvent event(const QString &type, const char *payload, qint64 seq = 1,
                        const QString &source = "coordinator",
                        const QString &createdAt = "2026-03-01T11:59:00.000Z")
{
    CoordinationEvent e;
    e.id = QStringLiteral("evt_%1").arg(seq);
    e.topic = "t";
    e.type = type;
    e.source = source;
    e.seq = seq;
    e.created_at = createdAt;
    // A null pointer leaves the payload as the event was constructed, which is how the case
    // without a payload is made.
    if (payload)
        e.payload = JSONValue::decode(payload);
    return e;
}

CoordinationEvent note(const char *payload, qint64 seq = 1,
                       const QString &createdAt = "2026-03-01T11:59:00.000Z")
{
    return event("coordinator.note", payload, seq, "coordinator", createdAt);
}
} // namespace

// Text fields lose their outer blanks, and the agent's id is also lower-cased and stripped of
// "-mcp".
TEST(CoordinatorNoteTest, ParsesAndTrimsTheNote)
{
    const auto parsed = CoordinatorNote::parse(
        note(R"({"kind":"  relay_paused ","text":" hi ","target_agent_id":"CLAUDE-MCP",
                 "detail":"  ","fault":"true","final":true,
                 "findings":[{"code":" terminal_wall "},"lost_sight",{"code":3},{"code":""}]})"),
        now);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, "relay_paused");
    EXPECT_EQ(parsed->text, "hi");
    EXPECT_EQ(parsed->targetAgentId, "claude");
    EXPECT_EQ(parsed->coordinatorAgentId, "");
    // A detail of blanks counts as absent.
    EXPECT_FALSE(parsed->detail);
    // The string "true" is not taken for the boolean, whereas the real `true` of "final" is.
    EXPECT_FALSE(parsed->fault);
    EXPECT_TRUE(parsed->isFinal);
    // Only an object with a non-blank string as its code is kept, so the bare "lost_sight", the
    // number 3 and the empty code are dropped.
    EXPECT_EQ(parsed->findingCodes, QStringList({"terminal_wall"}));
    EXPECT_EQ(parsed->at, QDateTime(QDate(2026, 3, 1), QTime(11, 59), Qt::UTC));
    // A date that cannot be parsed is replaced by the `now` passed in; the window cases below rely
    // on this.
    EXPECT_EQ(CoordinatorNote::parse(note(R"({"kind":"waking"})", 1, "garbage"), now)->at, now);
}

struct NoteCardCase
{
    const char *name;
    CoordinationEvent event;
    Card card;
};

class NoteCards : public ::testing::TestWithParam<NoteCardCase>
{
};

// Some kinds need a second sign before they call for the person: "reply_timeout" the detail
// "escalation_final", "board_idle" a true "final". "budget_exhausted" needs none. The event's type
// must match exactly, capitals included, and anything unrecognised is plain.
TEST_P(NoteCards, Classifies)
{
    EXPECT_EQ(CoordinatorNote::card(GetParam().event, now), GetParam().card);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CoordinatorNote, NoteCards, ::testing::Values(
    NoteCardCase{"RelayPaused", note(R"({"kind":"relay_paused"})"), Card::RelayPaused},
    NoteCardCase{"WorkStopped", note(R"({"kind":"work_stopped"})"), Card::WorkStopped},
    NoteCardCase{"FinalTimeoutPadded", note(R"({"kind":"reply_timeout","detail":"escalation_final "})"), Card::NeedsHuman},
    NoteCardCase{"TimeoutWithoutDetail", note(R"({"kind":"reply_timeout"})"), Card::Plain},
    NoteCardCase{"FinalBoardIdle", note(R"({"kind":"board_idle","final":true})"), Card::NeedsHuman},
    NoteCardCase{"BoardIdle", note(R"({"kind":"board_idle"})"), Card::Plain},
    NoteCardCase{"BudgetExhausted", note(R"({"kind":"budget_exhausted"})"), Card::NeedsHuman},
    NoteCardCase{"Diagnostic", note(R"({"kind":"diagnostic"})"), Card::Plain},
    NoteCardCase{"TypeInOtherCase", event("Coordinator.Note", R"({"kind":"relay_paused"})"), Card::Plain},
    NoteCardCase{"UnknownKind", note(R"({"kind":"relay_pause"})"), Card::Plain},
    NoteCardCase{"BlankKind", note(R"({"kind":"  "})"), Card::Plain},
    NoteCardCase{"NoPayload", note(nullptr), Card::Plain},
    NoteCardCase{"NotANote", event("agent.message", R"({"kind":"relay_paused"})"), Card::Plain}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

namespace {
// Needs the person only because "final" is true. The cases give it `seq` 10, so 9 comes before it
// and 11 or 12 after.
const char *idleCodex
    = R"({"kind":"board_idle","final":true,"target_agent_id":"codex","text":"idle"})";
}

struct NeedsHumanCase
{
    const char *name;
    QList<CoordinationEvent> events;
    // The greatest age a note may have: at 60 seconds old it stays within 600s and falls out of
    // 59s. The undated note passes even 0s, because its date becomes `now` and its age zero.
    std::chrono::milliseconds window;
    QStringList agents;
};

class NeedsHumanList : public ::testing::TestWithParam<NeedsHumanCase>
{
};

// A wait ends with a later event from the agent itself, from the person, or from the source
// "manual" in any case; another coordinator note does not end it. Later means a higher `seq`,
// since the events at 9 and 10 carry the same date. Notes aimed at "all" or "human" name no agent
// to list, and a note from the future is left out.
TEST_P(NeedsHumanList, WaitingAgents)
{
    QStringList agents;
    for (const auto &entry : CoordinatorNote::needsHuman(GetParam().events, now, GetParam().window))
        agents.append(entry.agentId);
    EXPECT_EQ(agents, GetParam().agents);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CoordinatorNote, NeedsHumanList, ::testing::Values(
    NeedsHumanCase{"Waiting", {note(idleCodex, 10)}, 600s, {"codex"}},
    NeedsHumanCase{"ClearedByTheAgent", {note(idleCodex, 10), event("agent.message", "{}", 11, "codex-mcp")}, 600s, {}},
    NeedsHumanCase{"ClearedByThePerson", {note(idleCodex, 10), event("human.message", "{}", 12, "someone")}, 600s, {}},
    NeedsHumanCase{"ClearedByManualSource", {note(idleCodex, 10), event("x.y", "{}", 12, "MANUAL")}, 600s, {}},
    NeedsHumanCase{"NotClearedByANote", {note(idleCodex, 10), note(R"({"kind":"waking","target_agent_id":"codex"})", 11)}, 600s, {"codex"}},
    NeedsHumanCase{"NotClearedByAnEarlierEvent", {event("agent.message", "{}", 9, "codex"), note(idleCodex, 10)}, 600s, {"codex"}},
    NeedsHumanCase{"AimedAtAll", {note(R"({"kind":"budget_exhausted","target_agent_id":"all"})")}, 600s, {}},
    NeedsHumanCase{"AimedAtHuman", {note(R"({"kind":"budget_exhausted","target_agent_id":"HUMAN"})")}, 600s, {}},
    NeedsHumanCase{"OlderThanTheWindow", {note(idleCodex, 10)}, 59s, {}},
    NeedsHumanCase{"InTheFuture", {note(idleCodex, 10, "2026-03-01T12:00:01.000Z")}, 600s, {}},
    NeedsHumanCase{"UndatedKeptWithZeroWindow", {note(idleCodex, 10, "soon")}, 0s, {"codex"}},
    NeedsHumanCase{"OldestFirst", {note(R"({"kind":"work_stopped","target_agent_id":"claude"})", 2, "2026-03-01T11:58:00.000Z"),
                                   note(R"({"kind":"work_stopped","target_agent_id":"cursor"})", 1, "2026-03-01T11:50:00.000Z")}, 600s, {"cursor", "claude"}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(CoordinatorNoteTest, HigherSeqWinsWhateverTheOrder)
{
    // Both notes have the same date and the higher `seq` is passed first, so simply keeping the
    // last one in the list would give the wrong text.
    const auto later
        = note(R"({"kind":"work_stopped","target_agent_id":"codex","text":"later"})", 20);
    const auto earlier
        = note(R"({"kind":"work_stopped","target_agent_id":"codex","text":"earlier"})", 10);
    const auto waiting = CoordinatorNote::needsHuman({later, earlier}, now, 600s);
    // One entry per agent; the size is asserted first because the lines below index the list.
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].text, "later");
    EXPECT_EQ(waiting[0].id(), "needsHuman:codex");
}

} // namespace coordinator_note_test
