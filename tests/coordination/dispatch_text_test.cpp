/*
 * Checks the text an agent is given for an event, and the smaller texts around it: line splitting,
 * who is addressed, the name put in front and the workflow step notes. Tables of cases cover the
 * small decisions. Whole dispatches are built from an event and options, then compared in full
 * where the text is short and by telling fragments where it is long. The fragments matter in both
 * directions, since many tests assert that a block is absent. The step texts need only a recipe
 * and a progress, which two helpers make.
 */
#include "coordination/delivery/dispatch_text.h"
#include "coordination/ports/workflow_steps.h"
#include "tallowin_kit/coordination_contract.h"

#include "supervision_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace dispatch_text_test {

namespace {

using SupervisionTestSupport::event;
using TallowinKit::CoordinationEvent;

const QString card = QStringLiteral("obj_0A1B2C3D-0000-4000-8000-00000000000F");
const QString room = QStringLiteral("obj_11111111-2222-4333-8444-555555555555");

// Given in full because one test compares the complete dispatch; any change of wording has to be
// repeated here.
const QString channelReply = QStringLiteral(
    "(Reply on the Tallowin channel with tallowin_publish_event on topic \"agent.message\" so "
    "the sender sees it — don't answer only here. When you name an object, write its full obj_ "
    "id (the whole UUID, not a shortened form) — full ids become clickable links, a shortened "
    "one is dead text.)");
const QString sentinelReply = QStringLiteral(
    "(Reply by printing your TW sentinel block exactly as the system message defined it — the "
    "opening marker with parent set, then your message text, then the closing marker. Plain "
    "text only, no code fences, no JSON.)");
// This and the two constants below hold only the opening of a block, enough to tell whether the
// block is present.
const QString teammate = QStringLiteral("  (This came from a teammate, not the human.");
const QString human = QStringLiteral("  (A human sent this and is watching the chat");
const QString separator = QStringLiteral("⟪Answer the message that precedes this note;");

// One row of the table below. The name becomes part of the test's name, for which GoogleTest
// accepts only letters, digits and underscores, so the rows have no spaces in theirs.
struct SegmentCase
{
    const char *name;
    QString text;
    int maxSplits;
    bool omitEmpty;
    QStringList pieces;
};

class LineSegmentsTest : public testing::TestWithParam<SegmentCase>
{
};

TEST_P(LineSegmentsTest, CutsAtLineBreaksAndTabs)
{
    EXPECT_EQ(lineSegments(GetParam().text, GetParam().maxSplits, GetParam().omitEmpty),
              GetParam().pieces);
}

// A maxSplits of -1 sets no limit, while 1 cuts once and leaves "b\tc" with its tab. "\r\n" is a
// single cut, but "\n\t" is two with an empty piece between. U+2028 isn't a cut, although Unicode
// calls it a line separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSegmentsTest,
    testing::Values(SegmentCase {"CrLfIsOneCut", "a\r\nb", -1, false, {"a", "b"}},
                    SegmentCase {"EmptyPiecesKept", "a\n\tb", -1, false, {"a", "", "b"}},
                    SegmentCase {"EmptyPiecesDropped", "\na\n\tb\n", -1, true, {"a", "b"}},
                    SegmentCase {"SplitLimitLeavesTheRest", "a\nb\tc", 1, true, {"a", "b\tc"}},
                    SegmentCase {"OtherWhiteSpaceStays", "a b\u2028c", -1, true, {"a b\u2028c"}}),
    [](const auto &info) { return std::string(info.param.name); });

// An agent, its optional display name and the mentions of a message, with the answer to whether
// that message is meant for it.
struct MentionCase
{
    const char *name;
    QStringList mentions;
    QString agent;
    std::optional<QString> agentName;
    bool addressed;
};

class MentionsAgentTest : public testing::TestWithParam<MentionCase>
{
};

TEST_P(MentionsAgentTest, Decides)
{
    QJsonObject payload {{"text", "hi"}};
    // With no mentions the key is left out altogether, so the first row tests a missing field and
    // not an empty array.
    if (!GetParam().mentions.isEmpty())
        payload.insert("mentions", QJsonArray::fromStringList(GetParam().mentions));
    const CoordinationEvent e = event("e", "human.message", "manual", std::nullopt, 1, payload);
    EXPECT_EQ(mentionsAgent(e, GetParam().agent, GetParam().agentName), GetParam().addressed);
}

// "human" and "all" name no agent, and a list with nothing else in it addresses everyone.
// "claude-mcp" counts as "claude". Names are compared without case and outer spaces, so " Kit "
// meets "kit", but a blank name never makes a match.
INSTANTIATE_TEST_SUITE_P(
    Cases, MentionsAgentTest,
    testing::Values(
        MentionCase {"NoMentionsAddressEveryone", {}, "codex", std::nullopt, true},
        MentionCase {"HumanAndAllAddressEveryone", {"Human", "all"}, "codex", std::nullopt, true},
        MentionCase {"HumanAloneLeavesNothing", {"human"}, "codex", std::nullopt, true},
        MentionCase {"CanonicalIdMatches", {"claude-mcp"}, "claude", std::nullopt, true},
        MentionCase {"OtherAgentOnly", {"codex"}, "claude", std::nullopt, false},
        MentionCase {"NameMatches", {" Kit "}, "claude", QStringLiteral("kit"), true},
        MentionCase {"BlankNameMatchesNothing", {"codex"}, "claude", QStringLiteral(" "), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The agent's name and the message, with the prefix expected in front of it; an empty note means
// that none is added.
struct NoteCase
{
    const char *name;
    QString agentName;
    std::optional<QString> text;
    QString note;
};

class AddresseeNoteTest : public testing::TestWithParam<NoteCase>
{
};

TEST_P(AddresseeNoteTest, NamesTheAgentUnlessTheMessageDoes)
{
    EXPECT_EQ(addresseeNote(GetParam().agentName, GetParam().text), GetParam().note);
}

// The note is left out when the text already names the agent or speaks to all. Only whole words
// count: "All hands" addresses everyone, while the "all" inside "Tallinn" doesn't. The name is
// trimmed before use, and a blank one gives no note even when the text names nobody.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddresseeNoteTest,
    testing::Values(NoteCase {"NamedInTheText", "Kit", "hey kit, please look", ""},
                    NoteCase {"WordAll", "Kit", "All hands", ""},
                    NoteCase {"Everyone", "Kit", "hello everyone", ""},
                    NoteCase {"AllInsideAWord", "Kit", "Tallinn trip", "Kit — "},
                    NoteCase {"NoText", " Kit\n", std::nullopt, "Kit — "},
                    NoteCase {"BlankName", "  ", "anything", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Each event made here has the id "evt-1", the one the thread hints must quote. Without a subject
// the event belongs to no room or discussion.
CoordinationEvent withPayload(const QString &type, const QString &source, QJsonObject payload,
                              std::optional<QString> subject = std::nullopt)
{
    return event("evt-1", type, source, subject, 7, payload);
}

// With no subject, room or card the dispatch is short enough to compare whole, which also fixes
// the order of its parts: message, reply instruction, teammate note, thread hint. The line break
// and the tab in the message each become a space.
TEST(DispatchTextTest, ATeammatesMessageOutsideARoomIsFlattenedAndNoted)
{
    const auto e = withPayload("agent.message", "codex", {{"text", "Fix the\nlogin\tnow"}});
    const QString text = dispatchText(e, {});
    EXPECT_EQ(
        text,
        "Fix the login now  —  " + channelReply + teammate
            + " If it asks nothing of you — a status note, a \"ready\" line, an "
              "acknowledgement — do NOT reply; nobody is waiting on one. Answer only when "
              "it asks a question, hands you a result to check, or needs a decision.)"
            + "  (Reply in this thread: set parentId \"evt-1\" on your tallowin_publish_event "
              "so your reply nests under the message you're answering.)");
    EXPECT_FALSE(text.contains(separator));
}

// Subject and room id differ on purpose: "dm_7" selects the direct message hint, while room_id
// supplies the project for the board block.
TEST(DispatchTextTest, AHumanMessageInARoomHasTheSeparatorAndTheBoardBlock)
{
    const auto e = withPayload("human.message", "manual",
                               {{"text", "Ship it"}, {"room_id", room}, {"discussion_name", "Ops"}},
                               QStringLiteral("dm_7"));
    const QString text = dispatchText(e, {});
    // The separator stands right behind the human's words, before any instruction, so the agent
    // can tell the message from the notes.
    EXPECT_TRUE(text.startsWith("Ship it  —  " + separator));
    EXPECT_TRUE(text.contains(human));
    EXPECT_FALSE(text.contains(teammate));
    EXPECT_TRUE(text.contains("  (Discussion: \"Ops\" — you're in this named thread;"));
    EXPECT_TRUE(
        text.contains("  (Stay in this direct message: also pass subjectObjectId \"dm_7\""));
    EXPECT_TRUE(text.contains("  (This room is project " + room + "."));
    EXPECT_TRUE(text.contains("MOVE IT AS YOU GO"));
    // No parent room was given in the options, so there is no second place to attach results to.
    EXPECT_FALSE(text.contains("Then attach it once more"));
    // Even with all these blocks the dispatch stays on one line.
    EXPECT_FALSE(text.contains(QChar(u'\n')));
}

// The source decides and not the event type: a "human.message" sent by codex gets the teammate
// note and no separator.
TEST(DispatchTextTest, AnAgentTypedHumanMessageIsStillATeammates)
{
    const auto e = withPayload("human.message", "codex", {{"text", "Ship it"}, {"room_id", room}});
    const QString text = dispatchText(e, {});
    EXPECT_FALSE(text.contains(separator));
    EXPECT_TRUE(text.contains(teammate));
}

// The card id has spaces around it in the payload and is expected trimmed in the text. A hand-off
// replaces the general note on moving cards with the completion rule, so the two never stand
// together here.
TEST(DispatchTextTest, ACardHandOffCarriesTheCompletionRuleAndNoMovingNote)
{
    const auto e
        = withPayload("agent.message", "codex",
                      {{"text", "take this"}, {"task_id", " " + card + " "}, {"room_id", room}});
    const QString handedOff
        = dispatchText(e, {.parentRoomId = QStringLiteral("obj_parent"), .includeHandOff = true});
    EXPECT_TRUE(handedOff.contains("  (THIS IS A CARD HAND-OFF — the card is " + card + "."));
    EXPECT_TRUE(handedOff.contains("unclaimed.)  ("
                                   + TallowinKit::CoordinationContract::completingCardRule + ")"));
    EXPECT_FALSE(handedOff.contains("MOVE IT AS YOU GO"));
    // The parent room from the options appears as the second place to attach the result.
    EXPECT_TRUE(handedOff.contains(
        " Then attach it once more with tallowin_attach_to_work_package {workPackageId: "
        "\"obj_parent\", edgeType: \"produced\"}"));
    // The same event without includeHandOff says nothing of a hand-off: a task_id alone isn't
    // enough.
    EXPECT_FALSE(dispatchText(e, {}).contains("CARD HAND-OFF"));
}

// Room, card, attachment, live audience and hand-off are all supplied, and none of them may
// appear. The full comparison catches any block that slips in.
TEST(DispatchTextTest, SentinelEgressKeepsOnlyItsBlocks)
{
    // The date line is written in the local time zone, so the zone is fixed for the process;
    // tzset() makes the C library read the changed variable.
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    QJsonObject payload {
        {"text", "Ship it"},
        {"room_id", room},
        {"task_id", card},
        {"attachments", QJsonArray {QJsonObject {{"object_id", "obj_f"}, {"filename", "a.md"}}}}};
    CoordinationEvent e = withPayload("human.message", "manual", payload, QStringLiteral("room-1"));
    // A blank parent counts as none, so the thread hint falls back to the event's own id, "evt-1".
    e.parent_id = QStringLiteral("  ");
    // 22:04 UTC is 15:04 in Los Angeles, where summer time is seven hours behind, and so the text
    // says 3:04 PM PDT.
    const QDateTime now(QDate(2026, 5, 5), QTime(22, 4), Qt::UTC);
    const QString text = dispatchText(
        e, {.sentinelEgress = true, .liveAudience = true, .includeHandOff = true, .now = now});
    // The text is already built, so the zone is dropped before the comparison and doesn't reach
    // later tests in this process.
    qunsetenv("TZ");
    tzset();
    EXPECT_EQ(text,
              "Ship it  —  " + sentinelReply
                  + "  (Thread: set parent=evt-1 so your reply nests under the message "
                    "you're answering.)"
                  + "  (Context — the current date and time is Tuesday, May 5, 2026 at "
                    "3:04 PM PDT.) /no_think");
}

// The line break in the first file name becomes a space. The second attachment has no file name,
// so its object id is shown in that place as well.
TEST(DispatchTextTest, AudienceAndAttachmentsForTerminalAgents)
{
    const auto e
        = withPayload("human.message", "manual",
                      {{"text", "look"},
                       {"attachments",
                        QJsonArray {QJsonObject {{"object_id", "obj_f"}, {"filename", "a\nb.md"}},
                                    QJsonObject {{"object_id", "obj_g"}}}}});
    const QString text = dispatchText(e, {.liveAudience = true});
    EXPECT_TRUE(text.contains("  (A live audience is watching this room."));
    EXPECT_TRUE(text.contains("  (Attached to THIS message: \"a b.md\" [obj_f], \"obj_g\" [obj_g]. "
                              "Fetch the current file(s) with tallowin_get_artifact(objectId)"));
}

// The payload is a plain JSON value because two rows need a string and an array, which an object
// type couldn't hold.
struct LeadCase
{
    const char *name;
    QJsonValue payload;
    QString text;
};

class DispatchLeadTest : public testing::TestWithParam<LeadCase>
{
};

// An event without usable text gets a fixed lead. Sentinel egress is asked for, yet the expected
// texts still speak of the publish tool, so that option has no effect here.
TEST_P(DispatchLeadTest, WithoutText)
{
    CoordinationEvent e = event("evt-2", "task.ready", "codex", QStringLiteral("disc_9"), 1);
    // The payload is set after the event is made, since withPayload accepts only objects.
    e.payload = TallowinKit::JSONValue::fromJson(GetParam().payload);
    EXPECT_EQ(dispatchText(e, {.sentinelEgress = true}), GetParam().text);
}

// Used for both payloads that aren't objects. The thread hint quotes "evt-2", the id given to this
// test's event.
const QString genericLead = QStringLiteral(
    "You have a new Tallowin dispatch. Handle it and reply via tallowin_publish_event on topic "
    "\"agent.message\".  (Reply in this thread: set parentId \"evt-2\" on your "
    "tallowin_publish_event so your reply nests under the message you're answering.)");

// In the first row the text is only spaces and counts as missing, so the task id decides the lead,
// and no thread hint follows it. The string "hello" isn't taken as the message: without an object
// there is no text field to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchLeadTest,
    testing::Values(
        LeadCase {"TaskAlone", QJsonObject {{"text", "  "}, {"task_id", card}},
                  "A task is ready (task_id " + card
                      + "). Claim it via the tallowin MCP, work it, and report the result with "
                        "tallowin_complete_task / tallowin_publish_event."},
        LeadCase {"StringPayload", QJsonValue("hello"), genericLead},
        LeadCase {"ArrayPayload", QJsonArray {1, 2}, genericLead}),
    [](const auto &info) { return std::string(info.param.name); });

// The form of the subject selects the words: "disc_" gives a discussion and an object id a room
// chat, while a blank subject gives no hint at all.
TEST(DispatchTextTest, StayInScopeWordsFollowTheSubject)
{
    const auto hint = [](const QString &subject) {
        return dispatchText(withPayload("agent.message", "codex", {{"text", "x"}}, subject), {});
    };
    EXPECT_TRUE(
        hint("disc_9").contains("(Stay in this discussion: also pass subjectObjectId \"disc_9\""));
    EXPECT_TRUE(hint(room).contains("(Stay in this room chat:"));
    EXPECT_FALSE(hint("  ").contains("(Stay in this"));
}

// The name contains a line break and the second step's detail a tab, so the texts also show their
// flattening. The other steps have no detail, and 0 steps makes a recipe with none.
WorkflowRecipe recipe(int steps)
{
    WorkflowRecipe r;
    r.id = QStringLiteral("r1");
    r.name = QStringLiteral("Ship\nflow");
    for (int i = 1; i <= steps; ++i)
        r.phases.append({QUuid::createUuid(), QStringLiteral("Step %1 title").arg(i),
                         i == 2 ? QStringLiteral("check\tit") : QString()});
    return r;
}

// Progress on `current` of run `run`.
WorkflowStepProgress onStep(int current, int run)
{
    WorkflowStepProgress progress;
    progress.current = current;
    progress.run = run;
    return progress;
}

// Step 0 is shown as step 1. Step 4 of 3 lies past the end and means finished, so run 2 is over
// and a new request starts run 3.
TEST(WorkflowTextsTest, StepsBrief)
{
    EXPECT_EQ(workflowStepsBrief(recipe(3), onStep(0, 2)),
              "  Work this request through the 'Ship flow' Steps, in order — you are on step 1/3 "
              "(Step 1 title) now; announce each step as you enter it. Number cards by these "
              "steps, not your own.");
    EXPECT_EQ(workflowStepsBrief(recipe(3), onStep(4, 2)),
              "  Work this through the 'Ship flow' Steps — the board finished all 3 steps (run 2). "
              "If this is a NEW request it starts run 3 at step 1: announce 'Step 1/3' first and "
              "number cards by these steps. If it is a question about the finished work, answer "
              "it and announce no step.");
    // The empty recipe gives no text at step 0, but step 1 is already past its end and takes the
    // finished wording with 0 steps.
    EXPECT_EQ(workflowStepsBrief(recipe(0), onStep(0, 1)), "");
    EXPECT_TRUE(workflowStepsBrief(recipe(0), onStep(1, 1)).contains("finished all 0 steps"));
}

// Step 3 of 5 means that steps 1–2 are done. Only the second step has a detail, added after a
// dash; the others show their title alone.
TEST(WorkflowTextsTest, BoardTextSaysWhatIsDone)
{
    const QString text = workflowStepsBoardText(recipe(5), onStep(3, 1));
    EXPECT_TRUE(
        text.startsWith("  (This board follows the 'Ship flow' Steps — always work requests "
                        "through them, IN ORDER: 1) Step 1 title; 2) Step 2 title — check "
                        "it; 3) Step 3 title;"));
    EXPECT_TRUE(text.contains(". The board is on step 3/5 now (steps 1–2 are done); continue from "
                              "there, do not start over. As you enter each one, publish a short "
                              "line naming it ('Step k/5: <name>')"));
    EXPECT_TRUE(text.endsWith("rather than inventing busywork.)"));
    // At the first step nothing is done yet, so the sentence about finished steps and continuing
    // is left out.
    EXPECT_TRUE(
        workflowStepsBoardText(recipe(2), onStep(0, 1)).contains(". The board is on step 1/2. As"));
}

// The note is empty when the last argument is true or the recipe has no steps. Otherwise it gives
// the current step or, past the end, the finished run and the next: step 4 of 3 in run 2 leads to
// run 3 at step 1/3.
TEST(WorkflowTextsTest, StepStamping)
{
    EXPECT_EQ(stepStampingText(recipe(3), onStep(2, 1), true), "");
    EXPECT_EQ(stepStampingText(recipe(0), onStep(2, 1), false), "");
    EXPECT_TRUE(stepStampingText(recipe(3), onStep(2, 1), false)
                    .startsWith("  (This board follows the 'Ship flow' Steps and is on step 2/3 "
                                "(Step 2 title). A card that serves one of these steps: pass step: "
                                "k to tallowin_create_task"));
    EXPECT_TRUE(stepStampingText(recipe(3), onStep(4, 2), false)
                    .contains("and has finished all 3 steps; a new request starts run 3 at step "
                              "1/3 (Step 1 title). A card"));
}

// The planning text needs both the flag and a room; either one alone gives nothing.
TEST(WorkflowTextsTest, PlanningAndReminder)
{
    EXPECT_EQ(planningRoleText(true, std::nullopt), "");
    EXPECT_EQ(planningRoleText(false, room), "");
    EXPECT_TRUE(planningRoleText(true, room)
                    .endsWith(TallowinKit::CoordinationContract::cardGranularityRule + ")"));
    EXPECT_EQ(nonCoordinatorReminder(" \n"), "");
    // The name contains "%2", which a chain of QString::arg() calls would take for a place marker
    // and fill in. It has to come through unchanged in all three places, so the name must not be
    // inserted before another replacement runs over the text.
    EXPECT_EQ(nonCoordinatorReminder("Ana %2"),
              "  (Ana %2 coordinates this room. Don't take over coordination, reassign work, or "
              "dispatch other agents yourself — do your part, then report to Ana %2. If Ana %2 "
              "seems absent, say so instead of standing in; the human decides replacements.)");
}

} // namespace

} // namespace dispatch_text_test
