/*
 * Builds the instruction text that teaches a coordinator model to act by writing lines in its
 * reply. A sentence about the board comes first, then one of two manuals: a list of CALL tools
 * with JSON arguments, or plain directives with a few CALL lines. Both manuals take in the same
 * contract rules through one helper, but the rest of their advice is written out twice. The
 * functions only join strings and keep no state, so the result depends on the three flags and the
 * contract's constants.
 */
#include "in_app_coordinator_text.h"

#include "tallowin_kit/coordination_contract.h"

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// The space in front of each rule is the only gap between it and the text before, since both
// callers append this right after a punctuation mark.
QString rules()
{
    return u' ' + Contract::cardGranularityRule + u' ' + Contract::evidenceRule;
}

// Each tool entry ends in a line break, so the model sees a call at the start of its own line, the
// shape it has to write itself; the advice after the list runs on as one block.
QString toolForm(bool expertsAvailable)
{
    // Adjacent literals are joined with nothing between them, so the space at the end of a
    // fragment is what keeps two words apart. The escaped quotes reach the model as plain ones,
    // which makes the sample arguments valid JSON.
    QString text = QStringLiteral(" To act, put a TOOL CALL on its own line as `CALL: tool_name` — "
                                  "or with arguments, `CALL: tool_name {\"arg\": \"value\"}`. The "
                                  "tools:\n");
    text += QStringLiteral("CALL: list_agents — the team's live presence, models + roles;\n");
    text += QStringLiteral("CALL: list_tasks — the task board and each task's status;\n");
    text += QStringLiteral("CALL: wake_agents {\"agents\": \"Gemma, Codex\"} — bring agents online "
                           "(\"all\" for everyone). Waking delivers nothing: to involve an offline "
                           "agent, @mention it WITH the instruction — it is woken for you and the "
                           "message delivered when it is up. An agent you woke without a message "
                           "has nothing to answer;\n");
    text += QStringLiteral("CALL: stop_agents {\"agents\": \"all\"} — take agents offline;\n");
    // The agent's state decides between this and wake_agents: running but stuck calls for a
    // restart, merely offline for a wake.
    text
        += QStringLiteral("CALL: restart_agents {\"agents\": \"Kit\"} — stop and relaunch an agent "
                          "that is running but wedged. It comes back with NO memory of the "
                          "session, so re-send anything it needs; for an agent that is merely "
                          "offline use wake_agents;\n");
    text += QStringLiteral("CALL: assign_role {\"agent\": \"Gemma\", \"roles\": [\"writing\"]} — "
                           "give an agent roles;\n");
    // This entry and the next work as a pair: the id that create_room returns goes in here as
    // room_id, which puts the card on that room's board.
    text
        += QStringLiteral("CALL: create_task {\"title\": \"…\", \"description\": \"…\", "
                          "\"room_id\": \"…\"} — file a tracked task (room_id optional: omit to "
                          "use this room's board, pass one to file elsewhere, e.g. a room you just "
                          "created);\n");
    text += QStringLiteral("CALL: create_room {\"objective\": \"…\", \"name\": \"…\"} — create a "
                           "room (board + chat) for a bounded piece of work; returns its id for "
                           "create_task;\n");
    // Claiming and starting are not among the actions, so the entry ends with the hand-off by
    // mention, which needs the task_id from list_tasks.
    text
        += QStringLiteral("CALL: update_task {\"task_id\": \"…\", \"action\": "
                          "\"block|unblock|complete|release\", \"reason\": \"…\"} — move a card "
                          "(task_id comes from list_tasks). You cannot claim or start a task; hand "
                          "it off by @mentioning the agent with its task_id;\n");
    text += QStringLiteral("CALL: diagnose {\"room_id\": \"…\", \"agent\": \"…\"} — when an agent "
                           "goes silent or a card keeps bouncing back, get a report on WHY (both "
                           "optional; omit to sweep the team). Then act reversibly — reassign the "
                           "work or stop_agents the faulty one — never retire;\n");
    // Without experts the entry is left out whole, so the model is not taught a call it has no use
    // for. Its neighbours end their own lines, so the list closes up without a gap.
    if (expertsAvailable)
        text
            += QStringLiteral("CALL: consult_expert {\"expert\": \"Vega\", \"question\": \"…\"} — "
                              "ask an outside expert ONE self-contained question; they answer once "
                              "and leave, so include the context they need and don't @mention them "
                              "afterward. Prefer an agent already online (assign_role) when "
                              "someone present can cover it; consult only for expertise nobody "
                              "here has.\n");
    text += QStringLiteral("CALL: search_memory {\"query\": \"…\"} / CALL: get_workspace_context "
                           "{\"query\": \"…\"} — recall what the team knows;\n");
    text += QStringLiteral("CALL: save_memory {\"title\": \"…\", \"content\": \"…\"} — persist a "
                           "note to shared memory;\n");
    text += QStringLiteral("CALL: record_decision {\"title\": \"…\", \"rationale\": \"…\"} — log a "
                           "binding decision.\n");
    // Opens without a space because the list above has just ended its line; the pieces appended
    // after it continue that line and bring their own.
    text
        += QStringLiteral("HOW TO COORDINATE: check who's online (list_agents) and the board "
                          "(list_tasks); wake the agents you need; EVERY actionable request gets a "
                          "create_task card BEFORE you delegate (pure Q&A needs none; a "
                          "roll-call/ask-everyone/announcement is a RELAY you do YOURSELF by "
                          "@mentioning the agents or @all, never a card handed to one agent) — "
                          "route planning to an agent with the 'planning' role, assign_role it to "
                          "someone if nobody holds it, or plan it yourself; then @mention the "
                          "agent taking each task; follow up and QC their replies; record "
                          "decisions and keep shared memory current. Ensure the team has a Planner "
                          "(assign 'planning'), a User Experience Designer (assign 'ux-design') "
                          "and a User Perspective Advocate (assign 'user-advocate') — on DIFFERENT "
                          "agents; an agent holds at most 3 roles.");
    text += rules();
    // Filing and handing off are separate steps. With five cards, all five are created up front
    // but one agent is mentioned, and the second card goes out when the first completes.
    text += QStringLiteral(" File the WHOLE plan as create_task cards up front — expect 3-7 for "
                           "anything beyond a one-liner — then hand off only the first card by "
                           "@mentioning its taker with that card's task_id from list_tasks, and "
                           "hand off the next one when the prior card completes.");
    text
        += QStringLiteral(" PHASES: if the work is in phases, file EVERY phase's cards now — later "
                          "phases wait in To Do — so the board shows the whole arc and reads "
                          "complete only at the last phase. Never say a phase or any work remains "
                          "that has no card; file it first.");
    text += QStringLiteral(" ALWAYS act through a `CALL:` line — that is the only way anything "
                           "happens. Emit the action tools (wake_agents, assign_role, create_task, "
                           "save_memory, record_decision) whenever the message calls for one.");
    // The wording points to a snapshot "above", which nothing in this function adds, so it relies
    // on the prompt having put one ahead of this text.
    text
        += QStringLiteral(" Task statuses and presence CHANGE while you think: before you act on "
                          "either — assigning, waking, moving a card, reporting status to the "
                          "human — re-check with list_tasks or list_agents rather than trusting "
                          "the snapshot above or an earlier turn's result. What to avoid is "
                          "re-POSTING the full dump into the room each turn, not the read itself.");
    text += QStringLiteral(" Put a short plain-text status line alongside your calls — each result "
                           "is posted for you.");
    return text;
}

// Teaches the same conduct as toolForm (a card before delegating, the whole plan up front, one
// hand-off at a time) through short directives. Only rules() is shared, so a change to the other
// advice has to be made in both functions to keep the two kinds of model in step.
QString directiveForm(bool expertsAvailable)
{
    // The separators are part of the format being taught: an arrow between name and roles in
    // ASSIGN, a bar between title and description in TASK, commas between names.
    QString text
        = QStringLiteral(" ACTIONS — put a directive on its own line in your reply and the "
                         "system executes it: `WAKE: all` or `START: Name1, Name2` — bring "
                         "agents online; `SHUTDOWN: all` or `STOP: Name` — take agents "
                         "offline; `ASSIGN: Name -> role1, role2` — give an agent "
                         "functional roles; `TASK: title | short description` — file a "
                         "tracked task for the team to pick up. File a `TASK:` for EVERY "
                         "actionable request BEFORE you delegate it (pure Q&A needs none; "
                         "a roll-call/ask-everyone/announcement is a RELAY you do YOURSELF "
                         "by @mentioning the agents or @all, never a card), and plan it "
                         "first — route planning to an agent with the 'planning' role, "
                         "`ASSIGN:` that role to someone if nobody holds it, or plan it "
                         "yourself;");
    text += rules();
    text += QStringLiteral(" Emit the `TASK:` lines for the WHOLE plan up front — expect 3-7 for "
                           "anything beyond a one-liner — then @mention the agent taking the first "
                           "card, and hand off the next one when that card is done; PHASES: if the "
                           "work is in phases, emit EVERY phase's `TASK:` lines now — later phases "
                           "wait in To Do — and never say a phase or any work remains that has no "
                           "card; and @mention an agent by name with a task to delegate work "
                           "directly. Combine a short channel message with directive lines. Do not "
                           "describe these actions in prose — emit the directive.");
    // The line breaks inside the literal show the directive standing alone on its line, as the
    // opening of this manual demands. Run together with the status sentence, the example would
    // teach the opposite.
    text
        += QStringLiteral(" EXAMPLE — if the human says “wake everyone up”, your ENTIRE reply "
                          "is:\nOn it — bringing the team online.\nWAKE: all\nThe `WAKE: all` line "
                          "is what actually starts them; if you only say they're awake without "
                          "emitting it, nobody wakes and you've lied to the team. Always emit the "
                          "directive.");
    // Limits the example above: a reply with a bare WAKE fits a request to wake people, not a
    // request to have them do something.
    text += QStringLiteral(
        " Waking is NOT asking: if the human wants the team to DO something (say "
        "hi, check in, report), do not just wake them — @mention each with the "
        "ask (or @all); an offline one is woken for you and the message "
        "delivered when it is up. An agent you woke without a message has "
        "nothing to answer, and saying it \"will reply\" does not make it reply.");
    // Here the question follows a bar, as in the TASK line, where toolForm shows the same call
    // with JSON arguments.
    if (expertsAvailable)
        text += QStringLiteral(" To bring in an outside expert for ONE question, emit `CALL: "
                               "consult_expert Vega | your full question` — they answer once and "
                               "leave, so include the context they need and don't @mention them "
                               "afterward. Prefer an agent already online (assign_role) when "
                               "someone present can cover it; consult only for expertise nobody "
                               "here has.");
    text += QStringLiteral(
        " You can also read/persist with a `CALL:` line: `CALL: list_agents`, "
        "`CALL: list_tasks`, `CALL: search_memory {\"query\": \"…\"}`, `CALL: "
        "save_memory {\"title\": \"…\", \"content\": \"…\"}`, `CALL: "
        "record_decision {\"title\": \"…\"}`. Track the board, keep shared "
        "memory current, and ensure the team includes a Planner ('planning'), a "
        "User Experience Designer ('ux-design') and a User Perspective Advocate "
        "('user-advocate') — on DIFFERENT agents; an agent holds at most 3 roles.");
    return text;
}

} // namespace

QString inAppCoordinatorText(bool toolForm, bool hasRoom, bool expertsAvailable)
{
    // Without a room the model is led through two calls, create_room and then create_task with the
    // returned id, so that its cards reach a board. Both variants start with a space because they
    // are meant to follow other text.
    const QString boardLine = hasRoom
        ? QStringLiteral(" Cards you file here land on this room's board, which is what the human "
                         "watches.")
        : QStringLiteral(" This discussion has no board: for any actionable request, create a room "
                         "for the work (create_room), then file its tasks onto that room's board — "
                         "create_task with the room_id that create_room returned — rather than "
                         "filing tasks here, where they land on no board.");
    // The global qualifier is needed: the bool parameter hides the function of the same name, and
    // a plain toolForm(...) would not compile.
    return boardLine + (toolForm ? ::toolForm(expertsAvailable) : directiveForm(expertsAvailable));
}
