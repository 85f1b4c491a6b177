// The texts a room coordinator is handed with every dispatch, word for word.
#include "coordination/delivery/coordinator_prompt_texts.h"
#include "discussion/discussion_agent.h"

#include "roster_agents.h"
#include "tallowin_kit/coordination_contract.h"

#include <gtest/gtest.h>

namespace coordinator_prompt_texts_test {

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Shared by the variants with and without a board. It is spelled out here and not taken from the
// code under test, so a change of wording fails. The leading space matters, since the blocks are
// joined without a separator.
const QString movefast = QStringLiteral(
    " Move fast and stay terse: for a routine request just DISPATCH — @mention the agent(s) who "
    "should handle it and keep your OWN messages to one short line (no multi-paragraph "
    "write-ups). The agents' replies are delivered straight back to you, so DO NOT poll, run "
    "sleep/wait loops, or re-check for them — you are re-woken automatically when they answer. "
    "That is the whole job: dispatch, follow up, answer, keep the board current, and manage the "
    "team (presence and roles). Do NOT do the work yourself — never claim a task or start one, "
    "however small; hand it to an agent. Any turn you spend working is a turn every message "
    "waiting on you spends queued behind it.");

// Expected only when the input names no board; an empty board id does not count as none, as a
// later test shows.
const QString noBoard = QStringLiteral(
    " This discussion has no board, so a plan made here is invisible: for any actionable "
    "request, route the work into a room — an existing one, or create one with "
    "tallowin_create_work_package — and plan it on THAT room's board; answer pure questions "
    "here.");

// Follows the list of teammates. It is left out when there are no members, even if the team has a
// name.
const QString rosterAdvice = QStringLiteral(
    " Match each card to the teammate whose role fits it — not to whoever answered last; a "
    "teammate who has said nothing this session is still free and still on the team. Weigh each "
    "teammate's model and effort against the card: hard, cross-file or judgement-heavy work goes "
    "to a stronger model at higher effort; routine cards to a cheaper seat, so the strong seats "
    "stay free for the hard ones.");

} // namespace

TEST(CoordinatorPreambleTest, WithoutABoard)
{
    CoordinatorPreambleInput input;
    // The newline here and the tab in the goal each become one space, so a name cannot break the
    // prompt into lines.
    input.discussionName = QStringLiteral("Launch\nplan");
    input.goal = QStringLiteral("ship\tit");
    // Set although nothing of it is expected in the text: without a board the roster is not
    // written out.
    input.cast = {{"Kit", "", "", "", "", ""}};
    // 500 characters go in and 200 are expected, cut without an ellipsis before the closing quote.
    input.pendingQuestion = QString(500, u'q');
    // Both roles are listed in the given order, each in single quotes, in one sentence at the very
    // end.
    input.missingRoles = {"planning", "ux-design"};
    input.offlineTeammates = {{"eve-1", "Eve"}};
    // Full equality pins the order of the blocks as well as their words: opening, no-board advice,
    // rule on asking, pending question, evidence rule, offline team, missing roles. The shared
    // contract rules are taken by reference, so only their place is tested here.
    EXPECT_EQ(coordinatorPreamble(input),
              "  (You are the COORDINATOR of the \"Launch plan\" discussion (goal: ship it)."
                  + movefast + noBoard + " " + Contract::askingHumanRule
                  + " A question is already waiting on the human in this room: “"
                  + QString(200, u'q')
                  + "” — do not file another decision_request until it is answered; carry on "
                    "with work that does not depend on it. "
                  + Contract::evidenceRule + offlineTeamText(input.offlineTeammates)
                  + " Before dispatching, assign the missing role(s) 'planning', 'ux-design' via "
                    "tallowin_assign_role — put each on a DIFFERENT suitable agent; an agent can "
                    "hold at most 3 roles.)");
}

TEST(CoordinatorPreambleTest, WithABoard)
{
    CoordinatorPreambleInput input;
    input.discussionName = QStringLiteral("Site");
    // Nothing but whitespace counts as no goal, so the "(goal: …)" part is missing from the
    // expected opening.
    input.goal = QStringLiteral(" \n ");
    input.boardId = QStringLiteral("wp_9");
    input.boardIsEmpty = true;
    // The planner need not be in the cast: Ada is named as @Ada although only Kit is listed.
    input.plannerName = QStringLiteral("Ada");
    // A role and a model but no effort give "Kit (Reviewer) [gpt-5]", without the dot that would
    // separate the effort.
    input.cast = {{"Kit", "Reviewer", "", "", "gpt-5", ""}};
    input.teamName = QStringLiteral("Core");
    // The final false means that the person chose an answer, so "Postgres" is quoted; true would
    // give the "You decide" wording instead.
    input.answeredQuestion = RoomOpenQuestions::Answered {"Which db?", "Postgres", "t_1", false};
    const QString text = coordinatorPreamble(input);
    // Only the start, the end and one fragment in between are compared; other wording in the
    // middle can change without failing this test.
    const QString expectedStart = "  (You are the COORDINATOR of the \"Site\" discussion."
        + movefast
        + " EVERY actionable request — even a single step — gets a card on this board BEFORE "
          "anyone starts; only pure Q&A, or a RELAY to the team (a roll-call, ask-everyone, "
          "announce) you do YOURSELF by @mentioning the agents or @all — never a card handed to "
          "one agent — needs none. PLAN FIRST: route planning to @Ada (holds the 'planning' role) "
          "and have them file the plan as tasks. Each task: tallowin_create_task, then "
          "tallowin_attach_to_work_package {workPackageId: \"wp_9\", edgeType: \"contains\"} — an "
          "unattached task is invisible. Then hand each one off: @mention who takes it AND pass "
          "that card's id as payload.task_id on the tallowin_publish_event — that field is what "
          "tells them to claim it, and it is the only thing that does; naming it in prose hands "
          "over nothing. task_id addresses ONE card: one hand-off per card. Add "
          "payload.check_back_min (your minutes estimate) to each hand-off. "
        + Contract::cardGranularityRule + " " + Contract::staffingRule
        + " FILE THE WHOLE PLAN AS CARDS UP FRONT — expect 3-7 for anything beyond a one-liner. "
          "Express ordering with the `after` parameter on tallowin_create_task (an after-gated "
          "card stays blocked and the scheduler releases it once its dependencies complete), "
          "then hand off ONLY the card(s) ready now — still one card per message. When a card "
          "completes its dependents become ready; hand those off then. Do not drip-file one card "
          "at a time, and do not batch several task_ids into one hand-off. PHASES: if the work "
          "is in phases, EVERY phase goes on the board NOW — file each phase's cards up front, "
          "later phases `after` the earlier ones, so the board shows the whole arc and reads "
          "Complete only when the last phase's card is Done. A phase you are holding for later "
          "in prose does not exist: the human sees a finished board and you contradict it. Never "
          "say a phase or any work 'remains' that has no card — file it first, then say so. "
          "YOUR TEAM is \"Core\". YOUR TEAM, online now and free to take work: Kit (Reviewer) "
          "[gpt-5]."
        + rosterAdvice;
    EXPECT_TRUE(text.startsWith(expectedStart)) << qPrintable(text);
    // The board id is built into the key of the hand-off fact, so sessions of different boards do
    // not overwrite each other's note.
    const QString expectedEnd
        = " Before you end a turn in which the room's state moved, save a one-line hand-off for "
          "your next session: tallowin_set_fact {key: \"coordinator-handoff:wp_9\", value: "
          "{note: \"what you are waiting on and why\"}} — under 600 chars. "
        + Contract::askingHumanRule
        + " ANSWER: the person answered your question “Which db?” with “Postgres” for card t_1. "
          "Finish it in THIS turn: call tallowin_unblock_task with t_1 if it is still Blocked, "
          "then tallowin_publish_event on topic \"agent.message\" @mentioning the agent holding "
          "that card, with the choice and payload.task_id set to t_1, so they carry on. Do not "
          "re-ask or re-deal it. "
        + Contract::evidenceRule + ")";
    EXPECT_TRUE(text.endsWith(expectedEnd)) << qPrintable(text);
    // This piece lies in neither the start nor the end. It checks that the board id also reaches
    // the instruction for closing the work.
    EXPECT_TRUE(text.contains(
        "{workPackageId: \"wp_9\", status: \"shipped\"}. Never advance the board — or say it is "
        "finished — while any card is still open."));
}

TEST(CoordinatorPreambleTest, EmptyBoardIdAndPlannerStillSelectTheBoardBlock)
{
    CoordinatorPreambleInput input;
    // Assigned but empty is not the same as unassigned: the board block is chosen by presence
    // alone, and the empty id is written out as "". The case would fail if the choice were made by
    // testing for an empty string.
    input.boardId = QString();
    // The planner goes the other way: an empty name is treated like a missing one and leads to the
    // advice to assign the role.
    input.plannerName = QString();
    const QString text = coordinatorPreamble(input);
    EXPECT_TRUE(text.contains("{workPackageId: \"\", edgeType: \"contains\"}"));
    EXPECT_TRUE(text.contains(
        " PLAN FIRST: no online agent holds the 'planning' role — assign it to a suitable agent "
        "with tallowin_assign_role and route planning to them, or plan it yourself."));
    EXPECT_FALSE(text.contains(Contract::staffingRule));
    // With neither cast nor team name the roster block is empty, heading included.
    EXPECT_FALSE(text.contains("YOUR TEAM"));
}

TEST(TeamRosterTest, HeaderAndMembers)
{
    EXPECT_EQ(teamRosterText({}, std::nullopt), QString());
    // A blank team name counts as none, so no heading with empty quotes can appear.
    EXPECT_EQ(teamRosterText({}, QStringLiteral(" ")), QString());
    // A name alone gives a complete sentence and stops there: no member list and no advice on
    // matching cards.
    EXPECT_EQ(teamRosterText({}, QStringLiteral("Core\nTeam")), " YOUR TEAM is \"Core Team\".");
    // Members are joined by "; " in the given order, and the advice follows the closing full stop.
    EXPECT_EQ(
        teamRosterText({{"Kit", "", "", "", "", ""}, {"Ada", "", "", "", "", ""}}, std::nullopt),
        " YOUR TEAM, online now and free to take work: Kit; Ada." + rosterAdvice);
}

struct CastCase
{
    const char *name;
    // Six positional texts, written out as: first (second: third — fourth) [fifth · sixth]. An
    // empty text disappears together with its separator or brackets.
    CastMember member;
    QString line;
};

class CastMemberLineTest : public testing::TestWithParam<CastCase>
{
};

TEST_P(CastMemberLineTest, Renders)
{
    EXPECT_EQ(castMemberLine(GetParam().member), GetParam().line);
}

// The third text is limited to 90 characters: 91 become 90 plus an ellipsis, while exactly 90 stay
// untouched and get none. "DescriptionOnly" shows both brackets with one part each, and
// "Flattened" shows that a newline, a tab and a carriage return each turn into a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, CastMemberLineTest,
    testing::Values(
        CastCase {"Example",
                  {"Kit", "Reviewer", "catches regressions", "calm and exact", "gpt-5", "high"},
                  "Kit (Reviewer: catches regressions — calm and exact) [gpt-5 · high]"},
        CastCase {"Bare", {"Kit", "", "", "", "", ""}, "Kit"},
        CastCase {"DescriptionOnly", {"Kit", "", "", "calm", "", "low"}, "Kit (calm) [low]"},
        CastCase {"StrengthOf91IsCut",
                  {"Kit", "", QString(91, u's'), "", "", ""},
                  "Kit (" + QString(90, u's') + "…)"},
        CastCase {"StrengthOf90StaysWhole",
                  {"Kit", "", QString(90, u's'), "", "", ""},
                  "Kit (" + QString(90, u's') + ")"},
        CastCase {
            "Flattened", {"K\nit", "Re\tviewer", "", "", "m\r1", ""}, "K it (Re viewer) [m 1]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OfflineTeammatesTest, OnePerNameAndNoneAnOnlineAgentShares)
{
    // "Online" is not "online": Ada stays out only because ada-2 is online.
    const QList<DiscussionAgent> roster {rosterAgent("kit-1", " Kit ", {.status = "offline"}),
                                         rosterAgent("kit-2", "kit"),
                                         rosterAgent("ada-1", "Ada", {.status = "Online"}),
                                         rosterAgent("ada-2", "ada", {.status = "online"}),
                                         rosterAgent("ada-3", "ADA", {.status = "offline"}),
                                         rosterAgent("blank", " ", {.status = "offline"}),
                                         rosterAgent("eve", "Eve", {.status = "away"})};
    // Names are compared trimmed and without regard to case. kit-1 and kit-2 therefore count as
    // one, and the first is kept as "Kit". The online ada-2 rules out all three Adas, the blank
    // name is dropped, and "away" counts as offline, which lets Eve in.
    EXPECT_EQ(offlineTeammates(roster),
              (QList<OfflineTeammate> {{"kit-1", "Kit"}, {"eve", "Eve"}}));
}

TEST(OfflineTeamTextTest, NamesEachWithItsId)
{
    // The name is flattened to one line and paired with its id, because the wake tool named in the
    // text is called with the id. The whole instruction is compared, so any rewording must be made
    // here too.
    EXPECT_EQ(
        offlineTeamText({{"kit-1", "K\nit"}, {"eve", "Eve"}}),
        " CRITICAL — these team members are OFFLINE and are the ONLY agents you may wake: K it (id "
        "\"kit-1\"), Eve (id \"eve\"). An offline agent still RECEIVES what you send it: @mention "
        "it WITH the instruction and it is woken for you and your message is delivered the moment "
        "it is up — that is how you involve an offline teammate. Waking alone is NOT asking: "
        "tallowin_set_agent_presence with presence \"online\" and that agent's id (one call per "
        "id) only brings it online and delivers nothing, so an agent you woke without a message "
        "has nothing to answer, and saying it \"will reply\" does not make it reply. When the "
        "human asks to \"wake all\" or rally the team, wake exactly these members — and if they "
        "are asked to DO something, @mention each with the ask. Do NOT wake or presence-flip "
        "anyone else on the workspace.");
}

TEST(AnsweredQuestionTextTest, DelegatedAndChosen)
{
    // With the flag true the given answer "Yes" is not quoted; "You decide" takes its place and a
    // sentence telling the coordinator to decide is added. The question is cut from 250 to 200
    // characters, and the card id "t\n1" is flattened everywhere it appears.
    EXPECT_EQ(answeredQuestionText({QString(250, u'q'), "Yes", "t\n1", true}),
              "ANSWER: the person answered your question “" + QString(200, u'q')
                  + "” for card t 1 with “You decide”. Decide it yourself from the goal and the "
                    "board, then finish it in THIS turn: call tallowin_unblock_task with t 1 if "
                    "it is still Blocked, then tallowin_publish_event on topic \"agent.message\" "
                    "@mentioning the agent holding that card, with the choice and payload.task_id "
                    "set to t 1, so they carry on. Do not re-ask or re-deal it.");
    // The answer has a limit of its own: 130 characters are cut to 120. Only the start is
    // compared, as the rest was pinned above.
    EXPECT_TRUE(answeredQuestionText({"Q", QString(130, u'l'), "t", false})
                    .startsWith("ANSWER: the person answered your question “Q” with “"
                                + QString(120, u'l') + "” for card t. Finish it in THIS turn: "));
}

TEST(TeamFilterTest, MatchesCanonicalIds)
{
    const QList<DiscussionAgent> roster {rosterAgent("claude-mcp", "Claude", {.status = "online"}),
                                         rosterAgent("codex", "Codex", {.status = "online"})};
    // An empty team means no filter, not an empty result.
    EXPECT_EQ(rosterOfTeam(roster, {}), roster);
    // "claude" finds the entry "claude-mcp" since both share a canonical id; the entry comes back
    // with the id it had in the roster.
    const QList<DiscussionAgent> team = rosterOfTeam(roster, {"claude"});
    ASSERT_EQ(team.size(), 1);
    EXPECT_EQ(team.first().agentId, "claude-mcp");
    // Letter case is ignored as well as the suffix.
    EXPECT_TRUE(isTeamMember("Claude-MCP", {"claude"}));
    EXPECT_FALSE(isTeamMember("codex", {"claude"}));
}

} // namespace coordinator_prompt_texts_test
