/*
 * Holds a fixed catalogue of the tools a coordinator model can call, and works out which board
 * move to try next when a card is to be completed. The catalogue is built once, on first use, and
 * both the name set and the function-calling JSON are derived from it, so the two agree on which
 * tools exist. Small builders shape each tool's parameters as JSON Schema. The completion logic
 * keeps no state: its caller passes the attempts made so far, carries out the verb it gets back,
 * appends the outcome and asks again until the answer is done or give up.
 */
#include "coordinator_tool.h"

#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace {

// Schema for one free-text parameter. It puts no limit on the value, so choices such as a task's
// block, unblock, complete or release stand only in the description's prose, and a value outside
// them still fits the schema.
QJsonObject textParameter(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("string")},
            {QStringLiteral("description"), description}};
}

// Like textParameter but for a whole number, again without bounds. A default mentioned in the
// description, such as 20 for search_memory's limit, is text for the model and not a schema
// default, so a call may arrive without the value.
QJsonObject integerParameter(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("description"), description}};
}

// Shared wording for the wake, stop and restart tools. The list travels as one comma-separated
// string and not as a JSON array, unlike assign_role's roles, so the format has to be spelled out
// here.
const QString agentsText = QStringLiteral("Comma-separated agent names, or \"all\".");

// Each entry is filled by position: name, description, then the parameters' schema. The
// descriptions are instructions the model acts on, so rewording one can change when a tool gets
// called. The one for diagnose starts with a rule taken from the coordination contract and joined
// at run time, which is why the text appended to it begins with a space.
QList<CoordinatorTool> buildCatalogue()
{
    using T = CoordinatorTool;
    // One schema serves the three tools that take a list of agents, so their parameter keeps the
    // same name and wording. A change here reaches wake_agents, stop_agents and restart_agents
    // together.
    const QJsonObject agents {{QStringLiteral("agents"), textParameter(agentsText)}};
    const QStringList agentsRequired {QStringLiteral("agents")};
    // The order here is the order in which functionSchemas presents the tools. In each entry the
    // second argument of objectSchema names the parameters a call must carry; those left out of it
    // are optional, such as create_task's room_id.
    return {
        {QStringLiteral("list_agents"),
         QStringLiteral("List the team: each agent's name, presence (online/offline), and "
                        "functional roles. Call this before deciding who to wake, delegate to, or "
                        "assign a role."),
         T::objectSchema({}, {})},
        {QStringLiteral("list_tasks"),
         QStringLiteral("List the team's tasks and their status (open/claimed/done). Use to "
                        "track the board and follow up on work you dispatched."),
         T::objectSchema(
             {{QStringLiteral("status"),
               textParameter(QStringLiteral("Optional status filter, e.g. open, claimed, done."))}},
             {})},
        {QStringLiteral("create_task"),
         QStringLiteral("File a tracked task for the team to pick up. It lands on the current "
                        "room's board; pass room_id to file it onto another room's board instead "
                        "(e.g. one you just created)."),
         T::objectSchema(
             {{QStringLiteral("title"), textParameter(QStringLiteral("Short task title."))},
              {QStringLiteral("description"),
               textParameter(QStringLiteral("Optional longer description of the work."))},
              {QStringLiteral("room_id"),
               textParameter(QStringLiteral("Optional room id to attach the card to (from "
                                            "create_room). Omit to use the current room."))}},
             {QStringLiteral("title")})},
        {QStringLiteral("update_task"),
         QStringLiteral(
             "Move a card on the board: block it (needs a reason), unblock it, mark it complete, "
             "or release it back to To Do when its owner is stuck. Get the task_id from "
             "list_tasks. You cannot claim or start a task — those belong to the agent doing the "
             "work; hand the card off by @mentioning them with its task_id. complete works on "
             "any open card (To Do, In Progress or Blocked) — use it when the human tells you a "
             "card is done. Other moves are checked against the card's current status, so e.g. "
             "unblocking a card that is not blocked is refused."),
         T::objectSchema(
             {{QStringLiteral("task_id"),
               textParameter(QStringLiteral("The task's id, from list_tasks."))},
              {QStringLiteral("action"),
               textParameter(QStringLiteral("One of: block, unblock, complete, release."))},
              {QStringLiteral("reason"),
               textParameter(QStringLiteral("Why — required for block, ignored otherwise."))}},
             {QStringLiteral("task_id"), QStringLiteral("action")})},
        {QStringLiteral("create_room"),
         QStringLiteral("Create a new room (a project with its own board and chat) for a "
                        "bounded piece of work. Use when an actionable request arrives in a "
                        "discussion with no board: make the room, then file the tasks in it with "
                        "create_task. Returns the new room's id."),
         T::objectSchema(
             {{QStringLiteral("objective"),
               textParameter(QStringLiteral("What this room's work is for, in one line."))},
              {QStringLiteral("name"),
               textParameter(QStringLiteral("Optional short display name, a few words — the "
                                            "objective is the full sentence."))}},
             {QStringLiteral("objective")})},
        {QStringLiteral("assign_role"),
         QStringLiteral("Give an agent one or more functional roles (e.g. writing, review, "
                        "ux-design, user-advocate). Any role except coordinator."),
         T::objectSchema(
             {{QStringLiteral("agent"), textParameter(QStringLiteral("The agent's display name."))},
              {QStringLiteral("roles"),
               T::stringArrayParameter(QStringLiteral("Roles to assign, e.g. [\"review\"]."))}},
             {QStringLiteral("agent"), QStringLiteral("roles")})},
        {QStringLiteral("wake_agents"),
         QStringLiteral("Bring agents online by launching their CLI. Only offline, launchable "
                        "agents are started. Waking delivers nothing: to involve an offline "
                        "agent, @mention it with the instruction — it is woken for you and the "
                        "message delivered when it is up. An agent you woke without a message "
                        "has nothing to answer."),
         T::objectSchema(agents, agentsRequired)},
        {QStringLiteral("stop_agents"),
         QStringLiteral("Take agents offline by stopping the terminal this host runs for them."),
         T::objectSchema(agents, agentsRequired)},
        {QStringLiteral("restart_agents"),
         QStringLiteral("Stop and relaunch agents that are running but stuck or unresponsive. "
                        "This starts a FRESH session — the agent loses everything it had in "
                        "context, so re-send any detail it needs. Use only when an agent is "
                        "genuinely wedged; to reach an offline agent use wake_agents instead."),
         T::objectSchema(agents, agentsRequired)},
        {QStringLiteral("diagnose"),
         TallowinKit::CoordinationContract::diagnosingRule
             + QStringLiteral(" Returns a report and posts it as a status card. Pass room_id to "
                              "scope to a room, agent to focus")
             + QStringLiteral(" on one, or neither to sweep the whole team."),
         T::objectSchema(
             {{QStringLiteral("room_id"),
               textParameter(QStringLiteral("Optional room id to scope the diagnosis to. Omit "
                                            "for the whole workspace."))},
              {QStringLiteral("agent"),
               textParameter(QStringLiteral("Optional agent to focus on — display name or id. "
                                            "Omit for the whole cast."))}},
             {})},
        {QStringLiteral("search_memory"),
         QStringLiteral("Search the workspace memory graph for objects whose title matches the "
                        "query. Returns id, type, and title for each match."),
         T::objectSchema(
             {{QStringLiteral("query"),
               textParameter(QStringLiteral("Text to match in object titles."))},
              {QStringLiteral("type"),
               textParameter(QStringLiteral("Optional object type slug to filter by."))},
              {QStringLiteral("limit"),
               integerParameter(QStringLiteral("Max results (default 20)."))}},
             {QStringLiteral("query")})},
        {QStringLiteral("get_workspace_context"),
         QStringLiteral("Fetch a summary of relevant workspace memory for a topic — the most "
                        "pertinent objects with short excerpts. Use to ground a decision in what "
                        "the team already knows."),
         T::objectSchema({{QStringLiteral("query"),
                           textParameter(QStringLiteral("Topic to gather context about."))}},
                         {QStringLiteral("query")})},
        {QStringLiteral("save_memory"),
         QStringLiteral("Save a note or finding to the shared workspace memory so the team can "
                        "recall it later. Keep the shared memory current."),
         T::objectSchema(
             {{QStringLiteral("title"), textParameter(QStringLiteral("Short title for the note."))},
              {QStringLiteral("content"), textParameter(QStringLiteral("The note body."))}},
             {QStringLiteral("title"), QStringLiteral("content")})},
        {QStringLiteral("record_decision"),
         QStringLiteral("Record a binding decision you made (e.g. after arbitrating a "
                        "disagreement) to the shared decision ledger so the team has a durable "
                        "record."),
         T::objectSchema({{QStringLiteral("title"),
                           textParameter(QStringLiteral("Short statement of the decision."))},
                          {QStringLiteral("rationale"),
                           textParameter(QStringLiteral("Why this decision was made."))}},
                         {QStringLiteral("title")})},
        {QStringLiteral("consult_expert"),
         QStringLiteral("Ask an outside domain expert ONE question. They answer once and leave — "
                        "they do not join the team, take tasks, or appear in the room afterward, "
                        "so ask a complete, self-contained question and include the context they "
                        "need. Prefer an agent already online (assign_role) when someone present "
                        "can cover it; consult only for expertise nobody here has."),
         T::objectSchema(
             {{QStringLiteral("expert"),
               textParameter(QStringLiteral(
                   "The expert's name, from the consultable experts listed in your briefing."))},
              {QStringLiteral("question"),
               textParameter(QStringLiteral(
                   "The complete question, including any context they need to answer it."))}},
             {QStringLiteral("expert"), QStringLiteral("question")})},
    };
}

} // namespace

// Returns a reference that stays valid for the rest of the run, so callers may keep pointers to
// entries.
const QList<CoordinatorTool> &CoordinatorTool::all()
{
    // A function-local static is built on the first call, and C++ makes that initialization
    // thread-safe. The catalogue reads agentsText, a namespace-scope object, so the first call
    // belongs after static initialization, not in another file's static initializer.
    static const QList<CoordinatorTool> tools = buildCatalogue();
    return tools;
}

// The catalogue's names as a set, for quick checks of whether a name belongs to a tool. Matching
// is exact and case-sensitive.
const QSet<QString> &CoordinatorTool::names()
{
    // The lambda runs once, and its call to all() builds the catalogue first if nothing has asked
    // for it yet. The set is a snapshot, which stays right because the catalogue is constant.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const CoordinatorTool &tool : all())
            out.insert(tool.name);
        return out;
    }();
    return names;
}

// Wraps each tool in the envelope of function-calling chat APIs: an object of type "function"
// whose "function" member holds the name, description and parameters. The array is made anew on
// each call, so a caller can alter its copy without touching the catalogue.
QJsonArray CoordinatorTool::functionSchemas()
{
    QJsonArray schemas;
    for (const CoordinatorTool &tool : all()) {
        schemas.append(
            QJsonObject {{QStringLiteral("type"), QStringLiteral("function")},
                         {QStringLiteral("function"),
                          QJsonObject {{QStringLiteral("name"), tool.name},
                                       {QStringLiteral("description"), tool.description},
                                       {QStringLiteral("parameters"), tool.parameters}}}});
    }
    return schemas;
}

// Schema for a tool's whole argument object. Nothing checks that a required name is also a key of
// the properties, so a misspelt one would demand a parameter the schema does not describe.
QJsonObject CoordinatorTool::objectSchema(const QJsonObject &properties,
                                          const QStringList &required)
{
    // "required" is written even when empty: a tool without parameters, such as list_agents, gets
    // "properties": {} and "required": [].
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("required"), QJsonArray::fromStringList(required)}};
}

// Schema for a list of strings, such as assign_role's roles, where ["review"] fits and the bare
// string "review" does not. An empty array fits too, since no minimum length is set.
QJsonObject CoordinatorTool::stringArrayParameter(const QString &description)
{
    return {
        {QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"), QJsonObject {{QStringLiteral("type"), QStringLiteral("string")}}},
        {QStringLiteral("description"), description}};
}

// Turns an update_task action into the word for reporting it. The comparison is exact, so
// "Complete" is not taken for "complete".
QString CoordinatorTool::movePastTense(const QString &action)
{
    if (action == u"complete")
        return QStringLiteral("completed");
    if (action == u"release")
        return QStringLiteral("released");
    if (action == u"unblock")
        return QStringLiteral("unblocked");
    // Reached by "block", and equally by an empty or unknown action, so the action needs checking
    // before this wording is used.
    return QStringLiteral("blocked");
}

// Chooses the next verb from the history alone, oldest attempt first. A card refused throughout
// can go: complete fails, claim fails, unblock fails, release succeeds, claim succeeds, complete
// fails, release, give up. That is seven attempts at most, because a second claim is offered only
// after a release and nothing follows a release once a claim has succeeded.
CoordinatorTool::NextStep CoordinatorTool::nextCompleteVerb(const QList<Attempt> &attempts)
{
    if (attempts.isEmpty())
        return QStringLiteral("complete");
    // Looks through the whole history for a verb. With nullopt either outcome counts; with a value
    // only attempts that ended that way do.
    const auto any = [&attempts](const QString &verb, std::optional<bool> succeeded) {
        return std::any_of(attempts.cbegin(), attempts.cend(), [&](const Attempt &attempt) {
            return attempt.verb == verb && (!succeeded || attempt.succeeded == *succeeded);
        });
    };
    const Attempt &last = attempts.last();
    if (last.succeeded) {
        if (last.verb == u"complete")
            return Done {};
        // A successful claim or unblock has changed the card's state, so completing is worth
        // another try.
        if (last.verb == u"claim" || last.verb == u"unblock")
            return QStringLiteral("complete");
        // A release that worked before any successful claim was clearing the way, so claiming
        // comes next. After a successful claim it was handing the card back, and the sequence ends
        // below in giving up.
        if (last.verb == u"release" && !any(QStringLiteral("claim"), true))
            return QStringLiteral("claim");
        return GiveUp {};
    }
    if (last.verb == u"complete") {
        // Only the very first completion leads to a claim. For example, complete fails, claim
        // fails, unblock succeeds, complete fails ends in giving up, as no claim succeeded.
        if (attempts.size() == 1)
            return QStringLiteral("claim");
        // The claim was made only to complete the card, so it is released and not left held after
        // the second refusal.
        if (any(QStringLiteral("claim"), true))
            return QStringLiteral("release");
        return GiveUp {};
    }
    // The first refused claim leads to unblock. If a release has already been tried, whatever its
    // outcome, the remaining moves are used up; without this check the claim, unblock and release
    // steps could repeat forever.
    if (last.verb == u"claim")
        return any(QStringLiteral("release"), std::nullopt) ? NextStep(GiveUp {})
                                                            : NextStep(QStringLiteral("unblock"));
    if (last.verb == u"unblock")
        return QStringLiteral("release");
    // A failed release, or a failed verb not handled above, ends the sequence.
    return GiveUp {};
}
