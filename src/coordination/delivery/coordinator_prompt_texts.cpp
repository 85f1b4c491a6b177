/*
 * Composes the instructions given to a room's coordinator out of the discussion's current state.
 * coordinatorPreamble sets the order: the role, the board block with its team roster or the advice
 * for a discussion without a board, then questions, evidence, offline teammates and missing roles.
 * Most clauses bring their own leading space, so an optional one can be left out without leaving a
 * gap. Names, goals and question texts pass through oneLineForm first, so a line break in them
 * can't split the instructions. The roster functions choose which agents such a text may speak of.
 */
#include "coordinator_prompt_texts.h"

#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/text_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace Contract = TallowinKit::CoordinationContract;
using TallowinKit::TextRules::graphemePrefix;

// Splits at line breaks and tabs, drops the empty pieces and joins the rest with one space:
// "a\r\n\tb" becomes "a b". Ordinary spaces inside the text are not merged, so "a  b" keeps both.
QString oneLineForm(const QString &text)
{
    static const QRegularExpression cuts(QStringLiteral("[\\n\\r\\t]"));
    return trimSpacesAndTabs(text.split(cuts, Qt::SkipEmptyParts).join(u' '));
}

// The limit counts graphemes, so an accented letter or a joined emoji isn't cut in half. Length is
// measured after flattening, and the ellipsis comes on top: a limit of 90 can give 91.
QString clippedOneLine(const QString &text, qsizetype limit)
{
    const QString line = oneLineForm(text);
    if (TallowinKit::TextRules::graphemeCount(line) <= limit)
        return line;
    return graphemePrefix(line, limit) + u'…';
}

QString freshnessText(const std::optional<QDateTime> &readAt, const QDateTime &now)
{
    if (!readAt)
        return QStringLiteral("age unknown — not fetched this session");
    // A read time later than `now` gives a negative age, which falls under the first threshold and
    // reads as "just now".
    const double age = double(readAt->msecsTo(now)) / 1000.0;
    if (std::isnan(age) || age < 10)
        return QStringLiteral("read just now");
    // Both forms round down: 119.9 seconds reads "119s", 120 seconds "2m", and 179 seconds still
    // "2m".
    if (age < 120)
        return QStringLiteral("read %1s ago").arg(qint64(age));
    return QStringLiteral("read %1m ago").arg(qint64(age / 60));
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. "planning" is also the role that the board text names when it looks for a planner.
const QStringList &requiredTeamRoles()
{
    static const QStringList roles {QStringLiteral("planning"), QStringLiteral("ux-design"),
                                    QStringLiteral("user-advocate")};
    return roles;
}

namespace {

// Text made only of white space counts as missing, so a blank goal or team name doesn't leave an
// empty clause behind.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// The board block of a room coordinator's preamble: planning, cards, phases, team, parallel
// work, quiet agents and the hand-off fact.
QString boardBlock(const CoordinatorPreambleInput &input, const QString &boardId)
{
    // The board id is set unchanged into three quoted arguments below, so the coordinator can copy
    // each call as it stands. Tool and field names are plain words in these strings; the compiler
    // won't notice when a tool is renamed, so they have to be edited along with it.
    QString text = QStringLiteral(" EVERY actionable request — even a single step — gets a card on "
                                  "this board BEFORE anyone starts; only pure Q&A, or a RELAY to "
                                  "the team (a roll-call, ask-everyone, announce) you do YOURSELF "
                                  "by @mentioning the agents or @all — never a card handed to one "
                                  "agent — needs none.");
    // An empty planner name counts as no planner. The other branch must still say who plans, or
    // the steps after it would start from a plan nobody was asked to make.
    if (input.plannerName && !input.plannerName->isEmpty())
        text += QStringLiteral(" PLAN FIRST: route planning to @") + oneLineForm(*input.plannerName)
            + QStringLiteral(" (holds the 'planning' role) and have them file the plan as tasks.");
    else
        text
            += QStringLiteral(" PLAN FIRST: no online agent holds the 'planning' role — assign it "
                              "to a suitable agent with tallowin_assign_role and route planning to "
                              "them, or plan it yourself.");
    text += QStringLiteral(" Each task: tallowin_create_task, then tallowin_attach_to_work_package "
                           "{workPackageId: \"")
        + boardId
        + QStringLiteral("\", edgeType: \"contains\"} — an unattached task is invisible. Then hand "
                         "each one off: @mention who takes it AND pass that card's id as "
                         "payload.task_id on the tallowin_publish_event — that field is what tells "
                         "them to claim it, and it is the only thing that does; naming it in prose "
                         "hands over nothing. task_id addresses ONE card: one hand-off per card. "
                         "Add payload.check_back_min (your minutes estimate) to each hand-off.");
    text += u' ' + Contract::cardGranularityRule;
    // Added only while the board has no cards, so the rule drops out of later preambles once there
    // are some.
    if (input.boardIsEmpty)
        text += u' ' + Contract::staffingRule;
    text
        += QStringLiteral(" FILE THE WHOLE PLAN AS CARDS UP FRONT — expect 3-7 for anything beyond "
                          "a one-liner. Express ordering with the `after` parameter on "
                          "tallowin_create_task (an after-gated card stays blocked and the "
                          "scheduler releases it once its dependencies complete), then hand off "
                          "ONLY the card(s) ready now — still one card per message. When a card "
                          "completes its dependents become ready; hand those off then. Do not "
                          "drip-file one card at a time, and do not batch several task_ids into "
                          "one hand-off.");
    text
        += QStringLiteral(" PHASES: if the work is in phases, EVERY phase goes on the board NOW — "
                          "file each phase's cards up front, later phases `after` the earlier "
                          "ones, so the board shows the whole arc and reads Complete only when the "
                          "last phase's card is Done. A phase you are holding for later in prose "
                          "does not exist: the human sees a finished board and you contradict it. "
                          "Never say a phase or any work 'remains' that has no card — file it "
                          "first, then say so.");
    // May add nothing at all, or the team's name alone when nobody is in the cast; the text reads
    // on in each case.
    text += teamRosterText(input.cast, input.teamName);
    // Comes after the roster because the free agents it speaks of are the ones just listed.
    text
        += QStringLiteral(" PLAN FOR PARALLEL WORK: put `after` only on TRUE dependencies — cards "
                          "with no `after` are ready together, so hand each one to a DIFFERENT "
                          "free agent (consecutive messages, one task_id each) instead of queuing "
                          "them all on one agent. Do not end a planning turn with ONE hand-off "
                          "while other cards are ready and other agents are free: hand out one "
                          "card per free agent before you stop. Two cards that touch the same "
                          "files must never run at the same time: chain them with `after` or merge "
                          "them into one.");
    // Silence is tied to a look at the board because the default list shows open cards only:
    // finished cards are absent from it, and a coordinator that took them for lost would file them
    // again.
    text
        += QStringLiteral(" When an agent you dispatched goes quiet, that is a cue to CHECK THE "
                          "BOARD, not proof the work is done — you may only have lost sight of it: "
                          "re-read it with tallowin_list_tasks, which lists OPEN cards only — an "
                          "empty list means nothing is open, never that the board lost its cards; "
                          "read Done with {status: \"completed\"} and never re-file a card that is "
                          "there. If any card is still open, the silence is your cue to move it "
                          "along — hand a ready card to a suitable agent (one task_id per message) "
                          "or reassign a stalled one. Only when EVERY card is Done is the board "
                          "complete; then post a short message telling the room the board is "
                          "FINISHED and declare it done with tallowin_advance_work_package "
                          "{workPackageId: \"")
        + boardId
        + QStringLiteral(
               "\", status: \"shipped\"}. Never advance the board — or say it is finished "
               "— while any card is still open.");
    // The board id is part of the key, so board b1 uses "coordinator-handoff:b1" and each board
    // has a note of its own.
    text
        += QStringLiteral(" Before you end a turn in which the room's state moved, save a one-line "
                          "hand-off for your next session: tallowin_set_fact {key: "
                          "\"coordinator-handoff:")
        + boardId
        + QStringLiteral(
               "\", value: {note: \"what you are waiting on and why\"}} — under 600 chars.");
    return text;
}

} // namespace

QString coordinatorPreamble(const CoordinatorPreambleInput &input)
{
    // This opens a parenthesis that is closed just before the return, so a new clause has to be
    // appended ahead of that closing one. The goal adds a nested pair that closes itself.
    QString text = QStringLiteral("  (You are the COORDINATOR of the \"")
        + oneLineForm(input.discussionName) + QStringLiteral("\" discussion");
    if (hasText(input.goal))
        text += QStringLiteral(" (goal: ") + oneLineForm(*input.goal) + u')';
    text += u'.';
    text
        += QStringLiteral(" Move fast and stay terse: for a routine request just DISPATCH — "
                          "@mention the agent(s) who should handle it and keep your OWN messages "
                          "to one short line (no multi-paragraph write-ups). The agents' replies "
                          "are delivered straight back to you, so DO NOT poll, run sleep/wait "
                          "loops, or re-check for them — you are re-woken automatically when they "
                          "answer. That is the whole job: dispatch, follow up, answer, keep the "
                          "board current, and manage the team (presence and roles). Do NOT do the "
                          "work yourself — never claim a task or start one, however small; hand it "
                          "to an agent. Any turn you spend working is a turn every message waiting "
                          "on you spends queued behind it.");
    // The roster is added inside boardBlock, so a discussion without a board gets no team list
    // here, even when the input has a cast.
    if (input.boardId)
        text += boardBlock(input, *input.boardId);
    else
        text
            += QStringLiteral(" This discussion has no board, so a plan made here is invisible: "
                              "for any actionable request, route the work into a room — an "
                              "existing one, or create one with tallowin_create_work_package — and "
                              "plan it on THAT room's board; answer pure questions here.");
    text += u' ' + Contract::askingHumanRule;
    // The question is cut to 200 graphemes before it is flattened, and no ellipsis marks the cut.
    // This clause and the one for an answered question are independent, so both can appear.
    if (input.pendingQuestion && !input.pendingQuestion->isEmpty())
        text += QStringLiteral(" A question is already waiting on the human in this room: “")
            + oneLineForm(graphemePrefix(*input.pendingQuestion, 200))
            + QStringLiteral("” — do not file another decision_request until it is answered; carry "
                             "on with work that does not depend on it.");
    // answeredQuestionText starts without a space, unlike the other clause functions, so the space
    // is added here.
    if (input.answeredQuestion)
        text += u' ' + answeredQuestionText(*input.answeredQuestion);
    text += u' ' + Contract::evidenceRule;
    // Tested here because offlineTeamText writes its heading even for an empty list, which would
    // announce offline members and name none.
    if (!input.offlineTeammates.isEmpty())
        text += offlineTeamText(input.offlineTeammates);
    // Each role is quoted by itself: planning and ux-design come out as 'planning', 'ux-design'.
    if (!input.missingRoles.isEmpty()) {
        QStringList quoted;
        for (const QString &role : input.missingRoles)
            quoted << u'\'' + role + u'\'';
        text += QStringLiteral(" Before dispatching, assign the missing role(s) ")
            + quoted.join(QStringLiteral(", "))
            + QStringLiteral(" via tallowin_assign_role — put each on a DIFFERENT suitable agent; "
                             "an agent can hold at most 3 roles.");
    }
    text += u')';
    return text;
}

// The name and the cast are independent. Without a cast only the name sentence is returned, or an
// empty string if there is no name either; the advice on matching cards appears only when there
// are members to match.
QString teamRosterText(const QList<CastMember> &cast, const std::optional<QString> &teamName)
{
    QString header;
    if (hasText(teamName))
        header
            = QStringLiteral(" YOUR TEAM is \"") + oneLineForm(*teamName) + QStringLiteral("\".");
    if (cast.isEmpty())
        return header;
    QStringList lines;
    for (const CastMember &member : cast)
        lines << castMemberLine(member);
    // Semicolons separate the members, since a member's own description may contain commas.
    return header + QStringLiteral(" YOUR TEAM, online now and free to take work: ")
        + lines.join(QStringLiteral("; ")) + u'.'
        + QStringLiteral(" Match each card to the teammate whose role fits it — not to "
                         "whoever answered last; a teammate who has said nothing this "
                         "session is still free and still on the team. Weigh each teammate's "
                         "model and effort against the card: hard, cross-file or "
                         "judgement-heavy work goes to a stronger model at higher effort; "
                         "routine cards to a cheaper seat, so the strong seats stay free for "
                         "the hard ones.");
}

// Builds one entry from whichever parts are filled. Name Ada, role planning, strength "careful",
// tagline "plans first", model m1 and effort high give "Ada (planning: careful — plans first) [m1
// · high]"; a name alone gives just "Ada", with no empty brackets.
QString castMemberLine(const CastMember &member)
{
    const QString name = oneLineForm(member.name);
    const QString role = oneLineForm(member.role);
    const QString model = oneLineForm(member.model);
    const QString effort = oneLineForm(member.effort);
    // The two clips bound the description: at most 91 graphemes, a dash with its two spaces, and
    // 81 more make 175, which keeps a large team from swelling the preamble.
    QStringList description;
    for (const QString &piece :
         {clippedOneLine(member.strength, 90), clippedOneLine(member.tagline, 80)}) {
        if (!piece.isEmpty())
            description << piece;
    }
    const QString described = description.join(QStringLiteral(" — "));
    // The colon is written only between a role and a description; with just one of them, that one
    // stands alone.
    QString roleText = described;
    if (!role.isEmpty())
        roleText = described.isEmpty() ? role : role + QStringLiteral(": ") + described;
    // Joining only the filled pieces avoids a stray dot when the model or the effort is unknown.
    QStringList seat;
    for (const QString &piece : {model, effort}) {
        if (!piece.isEmpty())
            seat << piece;
    }
    QString line = name;
    if (!roleText.isEmpty())
        line += QStringLiteral(" (") + roleText + u')';
    if (!seat.isEmpty())
        line += QStringLiteral(" [") + seat.join(QStringLiteral(" · ")) + u']';
    return line;
}

// Matches agents by display name, trimmed and in lower case, so that a teammate with several
// roster entries is listed at most once, and not at all while one of those entries is online.
QList<OfflineTeammate> offlineTeammates(const QList<DiscussionAgent> &roster)
{
    // Needs a full pass of its own: the roster may list an offline "Ada" before the online "ada",
    // and a single pass would already have added the first.
    QSet<QString> onlineNames;
    for (const DiscussionAgent &agent : roster) {
        if (!agent.isOnline())
            continue;
        if (const QString name = agent.displayName.trimmed().toLower(); !name.isEmpty())
            onlineNames.insert(name);
    }
    QList<OfflineTeammate> offline;
    QSet<QString> taken;
    for (const DiscussionAgent &agent : roster) {
        if (agent.isOnline())
            continue;
        const QString name = agent.displayName.trimmed();
        // The key serves comparison only; the name that is returned keeps its capitals.
        const QString key = name.toLower();
        // Of several offline entries with the same name the first in the roster wins, and its id
        // is the one the coordinator will be told to wake. Agents without a name are skipped, as
        // they can't be mentioned.
        if (name.isEmpty() || onlineNames.contains(key) || taken.contains(key))
            continue;
        taken.insert(key);
        offline.append({agent.agentId, name});
    }
    return offline;
}

// Each entry pairs the name, used to mention the agent, with the id, used by the presence tool:
// Ada (id "a1"). The id is left unflattened because it has to be passed back exactly. The list
// must not be empty.
QString offlineTeamText(const QList<OfflineTeammate> &offline)
{
    QStringList entries;
    for (const OfflineTeammate &teammate : offline)
        entries << oneLineForm(teammate.name) + QStringLiteral(" (id \"") + teammate.agentId
                + QStringLiteral("\")");
    return QStringLiteral(" CRITICAL — these team members are OFFLINE and are the ONLY agents you "
                          "may wake: ")
        + entries.join(QStringLiteral(", ")) + u'.'
        + QStringLiteral(
               " An offline agent still RECEIVES what you send it: @mention it WITH the "
               "instruction and it is woken for you and your message is delivered the "
               "moment it is up — that is how you involve an offline teammate. Waking "
               "alone is NOT asking: tallowin_set_agent_presence with presence \"online\" "
               "and that agent's id (one call per id) only brings it online and delivers "
               "nothing, so an agent you woke without a message has nothing to answer, "
               "and saying it \"will reply\" does not make it reply. When the human asks "
               "to \"wake all\" or rally the team, wake exactly these members — and if "
               "they are asked to DO something, @mention each with the ask. Do NOT wake "
               "or presence-flip anyone else on the workspace.");
}

// Returns one of two wordings that end in the same steps. The text starts without a space, so the
// caller sets it apart.
QString answeredQuestionText(const RoomOpenQuestions::Answered &answered)
{
    const QString question = oneLineForm(graphemePrefix(answered.question, 200));
    const QString task = oneLineForm(answered.taskId);
    // Shared by both wordings, so a change to the follow-up steps reaches each of them. The card
    // id is named twice, once to unblock the card and once for the message to its holder.
    const QString action = QStringLiteral("call tallowin_unblock_task with ") + task
        + QStringLiteral(" if it is still Blocked, then tallowin_publish_event on topic "
                         "\"agent.message\" @mentioning the agent holding that card, with the "
                         "choice and payload.task_id set to ")
        + task + QStringLiteral(", so they carry on. Do not re-ask or re-deal it.");
    // The choice is handed back to the coordinator here, so the answer's label is not used and the
    // text asks for a decision first.
    if (answered.delegated)
        return QStringLiteral("ANSWER: the person answered your question “") + question
            + QStringLiteral("” for card ") + task + QStringLiteral(" with “You decide”.")
            + QStringLiteral(" Decide it yourself from the goal and the board, then finish it in "
                             "THIS turn: ")
            + action;
    // The label is cut to 120 graphemes, again before flattening and without an ellipsis.
    return QStringLiteral("ANSWER: the person answered your question “") + question
        + QStringLiteral("” with “") + oneLineForm(graphemePrefix(answered.label, 120))
        + QStringLiteral("”")
        + QStringLiteral(" for card"
                         " ")
        + task + QStringLiteral(". Finish it in THIS turn: ") + action;
}

// An empty set means that no team restricts the roster, so everyone is returned. A set that
// matches nobody gives an empty list instead. The roster's order is kept.
QList<DiscussionAgent> rosterOfTeam(const QList<DiscussionAgent> &roster,
                                    const QSet<QString> &memberIds)
{
    if (memberIds.isEmpty())
        return roster;
    QList<DiscussionAgent> team;
    for (const DiscussionAgent &agent : roster) {
        if (isTeamMember(agent.agentId, memberIds))
            team << agent;
    }
    return team;
}

// Only the agent's id is converted, so the set must already hold canonical ids. An empty set
// answers false for everyone here, the reverse of rosterOfTeam, so a direct caller has to deal
// with the case of no team itself.
bool isTeamMember(const QString &agentId, const QSet<QString> &memberIds)
{
    return memberIds.contains(canonicalAgentID(agentId));
}
