/*
 * Pins the text forms of a coordinator note: the raw names of its kinds, the ordered key and value
 * list of its payload, and the JSON object that can also carry a gate question. Small builder
 * functions start from one base note, change only what their case is about and return it with both
 * expected forms; one parameterized test body compares them. A last test covers equality of
 * coordinator actions. The cases share no mutable state, so they can run in any order.
 */
#include "coordination/supervision/coordinator_note.h"

#include "supervision_test_support.h"

#include <gtest/gtest.h>

namespace coordinator_note_test {

namespace {

using namespace Supervision;
using SupervisionTestSupport::compact;
using Members = QList<std::pair<QString, QString>>;

// The order is compared as well as the spelling, so a kind inserted in the middle fails here just
// as a renamed one does.
TEST(CoordinatorNoteKindTest, ListsTheTwentyOneRawValuesInDeclarationOrder)
{
    QStringList raw;
    for (const CoordinatorNoteKind kind : allCoordinatorNoteKinds()) {
        raw << rawValue(kind);
        // Each raw value must parse back to the kind it came from; two kinds sharing one spelling
        // would fail for at least one of them.
        EXPECT_EQ(coordinatorNoteKind(rawValue(kind)), kind);
    }
    EXPECT_EQ(
        raw,
        QStringList(
            {"offline_hold",    "reply_timeout",        "permission_pending", "waking",
             "task_escalation", "session_restore",      "work_stopped",       "relay_paused",
             "context_recycle", "repeat_loop",          "still_working",      "board_idle",
             "board_rule",      "coordinator_handover", "succession_ask",     "scope_mismatch",
             "checkin",         "resume_ask",           "kickoff_ask",        "diagnostic",
             "budget_exhausted"}));
    // Parsing is exact: another letter case or an empty string gives nullopt, not a default kind.
    EXPECT_EQ(coordinatorNoteKind("Offline_Hold"), std::nullopt);
    EXPECT_EQ(coordinatorNoteKind(""), std::nullopt);
}

// Fills in onBehalfOf, scope, text and mentions, yet none of them turns up in an expected payload
// below, so the cases also show that the payload leaves them out.
CoordinatorNote bareNote()
{
    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::Checkin;
    note.onBehalfOf = "cora";
    note.scope = "room-7";
    note.text = "Checking in";
    note.mentions = {"ana"};
    return note;
}

struct PayloadCase
{
    const char *name;
    CoordinatorNote note;
    // A list of pairs and not a map, so that the order of the members is part of the comparison.
    Members plain;
    // Compact JSON compared as bytes. Its keys stand in sorted order because QJsonObject sorts
    // them, whatever the order in the plain list.
    const char *gatedJson;
};

class NotePayloadTest : public testing::TestWithParam<PayloadCase>
{
};

TEST_P(NotePayloadTest, BuildsThePayloadInOrderAndTheGatedObjectByteForByte)
{
    EXPECT_EQ(GetParam().note.payload(), GetParam().plain);
    EXPECT_EQ(compact(GetParam().note.gatedPayload()), QByteArray(GetParam().gatedJson));
}

PayloadCase withOnlyTheThreeKeys()
{
    // The two agent ids keep their keys even when empty; a reader can count on all three keys
    // being there.
    return {"OnlyTheThreeAlwaysPresentKeys",
            bareNote(),
            {{"kind", "checkin"}, {"target_agent_id", ""}, {"coordinator_agent_id", ""}},
            R"({"coordinator_agent_id":"","kind":"checkin","target_agent_id":""})"};
}

PayloadCase withEmptyTextsLeftOut()
{
    CoordinatorNote note = bareNote();
    note.targetAgentId = "ana";
    note.coordinatorAgentId = "cora";
    // These three are set to empty text, and their keys are dropped, unlike the agent ids, which
    // stay when empty.
    note.detail = "";
    note.sourceEventId = "";
    note.recovery = "";
    return {"EmptyDetailSourceAndRecoveryLeftOut",
            note,
            {{"kind", "checkin"}, {"target_agent_id", "ana"}, {"coordinator_agent_id", "cora"}},
            R"({"coordinator_agent_id":"cora","kind":"checkin","target_agent_id":"ana"})"};
}

PayloadCase withEveryPlainMember()
{
    CoordinatorNote note = bareNote();
    note.kind = CoordinatorNoteKind::ReplyTimeout;
    // Several targets travel as one comma-joined string, not as an array.
    note.targetAgentId = "ana,bo";
    note.coordinatorAgentId = "cora";
    note.detail = "escalation_final";
    note.sourceEventId = "evt-1";
    // Zero is a real value and must come out as the text "0"; a plain truth test on the number
    // would drop the key.
    note.attempt = 0;
    note.ladderCap = 3;
    note.recovery = "tool_too_old";
    return {"EveryMemberAttemptZeroAsText",
            note,
            {{"kind", "reply_timeout"},
             {"target_agent_id", "ana,bo"},
             {"coordinator_agent_id", "cora"},
             {"detail", "escalation_final"},
             {"source_event_id", "evt-1"},
             {"attempt", "0"},
             {"ladder_cap", "3"},
             {"recovery", "tool_too_old"}},
            R"({"attempt":"0","coordinator_agent_id":"cora","detail":"escalation_final",)"
            R"("kind":"reply_timeout","ladder_cap":"3","recovery":"tool_too_old",)"
            R"("source_event_id":"evt-1","target_agent_id":"ana,bo"})"};
}

PayloadCase withGateQuestion()
{
    CoordinatorNote note = bareNote();
    note.kind = CoordinatorNoteKind::PermissionPending;
    note.onBehalfOf.clear();
    // The id is trimmed and prefixed, so " req-42 \n" becomes "perm:req-42". An option without a
    // detail leaves the key out instead of sending null, as "deny" shows.
    note.gateQuestion = GateQuestion {" req-42 \n",
                                      "ana",
                                      "Run rm -rf build?",
                                      {{"allow", "Allow", "Once"}, {"deny", "Deny", std::nullopt}}};
    // The question shows only in the gated object; the plain list keeps its three members.
    return {"GateQuestionTrimmedIdOptionsWithAndWithoutDetail",
            note,
            {{"kind", "permission_pending"}, {"target_agent_id", ""}, {"coordinator_agent_id", ""}},
            R"({"coordinator_agent_id":"","decision_request":{"agent_id":"ana","id":"perm:req-42",)"
            R"("needs":"permission","options":[{"detail":"Once","id":"allow","label":"Allow"},)"
            R"({"id":"deny","label":"Deny"}],"question":"Run rm -rf build?","to":"human"},)"
            R"("kind":"permission_pending","target_agent_id":""})"};
}

PayloadCase withGateQuestionWithoutOptions()
{
    CoordinatorNote note = bareNote();
    note.kind = CoordinatorNoteKind::PermissionPending;
    // No options still gives "options":[], so the key does not vanish with its content.
    note.gateQuestion = GateQuestion {"p1", "bo", "Proceed?", {}};
    return {"GateQuestionWithoutOptionsSendsAnEmptyArray",
            note,
            {{"kind", "permission_pending"}, {"target_agent_id", ""}, {"coordinator_agent_id", ""}},
            R"({"coordinator_agent_id":"","decision_request":{"agent_id":"bo","id":"perm:p1",)"
            R"("needs":"permission","options":[],"question":"Proceed?","to":"human"},)"
            R"("kind":"permission_pending","target_agent_id":""})"};
}

// The case name becomes the test's suffix, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Shapes, NotePayloadTest,
                         testing::Values(withOnlyTheThreeKeys(), withEmptyTextsLeftOut(),
                                         withEveryPlainMember(), withGateQuestion(),
                                         withGateQuestionWithoutOptions()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CoordinatorActionTest, ComparesCaseAndPayload)
{
    const CoordinatorAction publish = CoordinatorAction::PublishNudge {"ana", "s", "t"};
    const CoordinatorAction claim = CoordinatorAction::ClaimNudge {"ana", "s", "t"};
    // Both hold the same three texts, so only the kind of action tells them apart.
    EXPECT_NE(publish, claim);
    EXPECT_EQ(publish, CoordinatorAction(CoordinatorAction::PublishNudge {"ana", "s", "t"}));
    // A missing second argument is a value of its own and does not match a given one.
    EXPECT_NE(CoordinatorAction::wake("ana", "s"), CoordinatorAction::wake("ana", std::nullopt));
    CoordinatorNote other = bareNote();
    // One changed field deep inside the note is enough to make the two actions differ.
    other.mentions.clear();
    EXPECT_NE(CoordinatorAction::note(bareNote()), CoordinatorAction::note(other));
}

} // namespace

} // namespace coordinator_note_test
