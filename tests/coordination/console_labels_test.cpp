/*
 * Checks the wording the console shows for events: a plain label for an event type, and the
 * message for a card whose lease was reclaimed. The label depends on the type string alone. The
 * message combines the event with the board's cards and the agent roster, and each part has a
 * fallback, so a sparse event still yields a full sentence. Two tables cover these paths, and
 * plain tests cover a payload that is not an object and the title helper.
 */
#include "board_cards.h"
#include "coordination/board/console_labels.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace console_labels_test {

using TallowinKit::JSONValue;
using TestSupport::boardCard;
using TestSupport::boardEvent;

namespace {

struct LabelCase
{
    const char *name;
    QString type;
    QString label;
};

class EventTypeLabelTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(EventTypeLabelTest, NamesTheEventInPlainWords)
{
    EXPECT_EQ(eventTypeLabel(GetParam().type), GetParam().label);
}

// Known types come from a table and ignore case. Others take the text after the last dot, turn
// underscores into spaces and raise the first letter: "agent.long_running" becomes "Long running",
// while later capitals stay, as in "GoneWRONG". When nothing but blanks or underscores would be
// left, the type is returned unchanged, so "x." stays "x.".
INSTANTIATE_TEST_SUITE_P(
    Types, EventTypeLabelTest,
    testing::Values(LabelCase {"Table", "task.reclaimed", "Task returned to queue"},
                    LabelCase {"TableIgnoresCase", "Task.Reclaimed", "Task returned to queue"},
                    LabelCase {"Heartbeat", "task.heartbeat", "Heartbeat"},
                    LabelCase {"LastTableRow", "agent.checkpoint", "Checkpoint"},
                    LabelCase {"AfterTheLastDot", "deploy.finished", "Finished"},
                    LabelCase {"UnderscoresAsSpaces", "agent.long_running", "Long running"},
                    LabelCase {"NoDot", "custom_event", "Custom event"},
                    LabelCase {"NothingAfterTheDot", "x.", "x."},
                    LabelCase {"OnlyBlanksAfterTheDot", "x. _ ", "x. _ "},
                    LabelCase {"KeepsTheRestAsWritten", "build.goneWRONG", "GoneWRONG"},
                    LabelCase {"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds a payload object from key and value pairs, which keeps the rows of the reclaim table
// short.
JSONValue::Object payload(std::initializer_list<std::pair<const char *, JSONValue>> members)
{
    JSONValue::Object out;
    for (const auto &[key, value] : members)
        out.insert(QString::fromUtf8(key), value);
    return out;
}

struct ReclaimCase
{
    const char *name;
    CoordinationEvent event;
    // None both for events that are no reclaim and for a reclaim that names no card; in the second
    // case there is still a message.
    std::optional<QString> taskId;
    std::optional<QString> message;
};

class ReclaimMessageTest : public testing::TestWithParam<ReclaimCase>
{
};

TEST_P(ReclaimMessageTest, NamesTheCardAndItsFormerHolder)
{
    const QList<CoordinationTask> tasks {
        boardCard({"t1", TaskStatus::Ready, std::nullopt, std::nullopt, "Fix login"})};
    // Only codex is on the roster, so a former holder such as "ghost" has to fall back to "Unknown
    // agent".
    const QList<DiscussionAgent> roster {rosterAgent("codex", "Codex", {.rowId = "codex"})};
    EXPECT_EQ(reclaimTaskId(GetParam().event), GetParam().taskId);
    EXPECT_EQ(reclaimMessage(GetParam().event, tasks, roster), GetParam().message);
}

// Shared by the table and the test after it, so the dash and its spaces can't drift apart between
// expectations.
const QString dash = QStringLiteral(" \u2014 ");

// The title is taken from the payload if it is not empty, then from the board's card with that id,
// then as "A task". For t1 that gives "Ship it" when the payload says so and "Fix login" when its
// title is empty. The two UpperCase and OtherEvents rows have no payload and carry t1 in the event
// itself: the first still reads it, the second gives neither id nor message because its type is no
// reclaim.
INSTANTIATE_TEST_SUITE_P(
    Events, ReclaimMessageTest,
    testing::Values(ReclaimCase {"TitleFromTheBoardAndHolderFromTheRoster",
                                 boardEvent("e", 1, "task.reclaimed",
                                            payload({{"task_id", JSONValue::string("t1")},
                                                     {"prev_owner", JSONValue::string("codex")}})),
                                 "t1", "\"Fix login\"" + dash + "Codex's lease expired"},
                    ReclaimCase {"NothingMatches",
                                 boardEvent("e", 1, "task.reclaimed",
                                            payload({{"task_id", JSONValue::string("t9")},
                                                     {"prev_owner", JSONValue::string("ghost")}})),
                                 "t9", "A task" + dash + "Unknown agent's lease expired"},
                    ReclaimCase {"ExhaustedWithoutTitle",
                                 boardEvent("e", 1, "task.reclaim_exhausted"), std::nullopt,
                                 "A task failed after 3 auto-reclaims \u2014 Review in Discussion"},
                    ReclaimCase {"EmptyPayloadTitleFallsBackToTheBoard",
                                 boardEvent("e", 1, "task.reclaimed",
                                            payload({{"task_id", JSONValue::string("t1")},
                                                     {"title", JSONValue::string("")}})),
                                 "t1", "\"Fix login\"" + dash + "Unknown agent's lease expired"},
                    ReclaimCase {"PayloadTitleWins",
                                 boardEvent("e", 1, "task.reclaimed",
                                            payload({{"task_id", JSONValue::string("t1")},
                                                     {"title", JSONValue::string("Ship it")}})),
                                 "t1", "\"Ship it\"" + dash + "Unknown agent's lease expired"},
                    ReclaimCase {"UpperCaseTypeStillReads",
                                 boardEvent("e", 1, "TASK.RECLAIMED", {}, QStringLiteral("t1")),
                                 "t1", "\"Fix login\"" + dash + "Unknown agent's lease expired"},
                    ReclaimCase {"OtherEventsHaveNone",
                                 boardEvent("e", 1, "task.claimed", {}, QStringLiteral("t1")),
                                 std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReclaimMessage, APayloadThatIsNoObjectStillFormsFromTheSubject)
{
    CoordinationEvent event = boardEvent("e", 1, "task.reclaimed", {}, QStringLiteral("t1"));
    // Replaces the object with a bare string. Reading a key must then give none rather than fail,
    // which lets the id come from the event's subject.
    event.payload = JSONValue::string("not an object");
    EXPECT_EQ(payloadString(event, "task_id"), std::nullopt);
    EXPECT_EQ(reclaimTaskId(event), "t1");
    // With no cards and no roster, both the title and the holder use their fallback.
    EXPECT_EQ(reclaimMessage(event, {}, {}), "A task" + dash + "Unknown agent's lease expired");
}

// An absent title and an empty one read the same, so callers needn't tell them apart.
TEST(QuotedTaskTitle, QuotesATitleOrSaysATask)
{
    EXPECT_EQ(quotedTaskTitle(std::nullopt), "A task");
    EXPECT_EQ(quotedTaskTitle(QString()), "A task");
    EXPECT_EQ(quotedTaskTitle(QStringLiteral("Fix")), "\"Fix\"");
}

} // namespace

} // namespace console_labels_test
