/*
 * Assembles the skill and rule texts from fixed pieces, choosing wording by client and by whether
 * the connection is recall-only. Both skills have the same layout: front matter with
 * skillDescription, then modeMarker, then the body from recallBody, which puts a client-specific
 * line ahead of the shared text. cursorRule is built separately, line by line, and carries
 * ruleMarker instead. The functions only return strings and write no files; the markers let other
 * code recognise a text as one of these, as the Claude installer does with modeMarker.
 */
#include "agent_texts.h"

namespace AgentTexts {

namespace {

// The part of the body every tool shares; it ends with one line feed.
const char sharedRecallText[]
    = R"text(**Tallowin is the shared memory of a workspace** — the durable decisions, facts, rooms and boards that
a team of AI agents and their human build up together. From this tool you can **read** all of it. This
connection is **recall-only**: it never saves memory, never posts into a room and never changes a card.
Saving, publishing and task changes happen from the agents Tallowin Dizuri runs inside its rooms.

Use the `tallowin` MCP tools for recall only — never shell `curl` or direct REST calls.

Your MCP connection is **already scoped to one workspace**. Do **not** ask the user for a workspace id
and never paste one between tools — call the tools with **no** `workspaceId` and the server resolves it.
Run `tallowin_get_workspace_context` with no arguments to confirm which workspace you're in.

## `/twx` — recall-first
1. Call `tallowin_get_workspace_context` and `tallowin_search_memory` with the user's intent
   **before** answering project-specific questions; `tallowin_get_memory` fetches one in full.
2. Prefer recalled context over assumptions; cite the memory you used.
3. `tallowin_list_facts` / `tallowin_get_fact` hold atomic key/value facts;
   `tallowin_list_decisions` the recorded decisions.

## `/twx rooms` — what the team is doing
`tallowin_list_work_packages` lists the rooms, `tallowin_get_work_package` opens one,
`tallowin_list_tasks` shows its board and `tallowin_list_events` its recent messages.
`tallowin_list_agents` shows who is online. Read them to answer; you cannot act in them from here.

## What this connection does not do
Do not try to save memory, set facts, publish messages, subscribe or poll a channel, or create, claim
or complete tasks — those tools are not available here and a call to one is refused. If the user wants
something remembered or handed to an agent, tell them to do it in Tallowin Dizuri.
)text";

} // namespace

// The list is built on the first call and kept for the life of the process, so the returned
// reference stays valid. claudeSkill joins it into the allowed-tools line, so a tool added here is
// also allowed there.
const QStringList &recallTools()
{
    static const QStringList tools = [] {
        QStringList names;
        // Short names get the full prefix below: "get_fact" becomes
        // "mcp__tallowin__tallowin_get_fact".
        for (const char *tool :
             {"search_memory", "get_memory", "get_artifact", "get_workspace_context", "fetch_url",
              "get_fact", "list_facts", "list_events", "list_agents", "list_tasks",
              "list_decisions", "list_work_packages", "get_work_package"})
            names << QStringLiteral("mcp__tallowin__tallowin_") + QLatin1String(tool);
        return names;
    }();
    return tools;
}

// The extra text lands directly after "twx," and must bring its own leading space and trailing
// comma: " /twx," gives "twx, /twx, Tallowin,", while an empty one gives "twx, Tallowin,". The two
// spaces after the line feed keep the second line inside the indented YAML block that both skills
// open with ">-".
QString skillDescription(const QString &extra)
{
    return QStringLiteral("Tallowin workspace memory recall (twx). Use when the user mentions twx,")
        + extra
        + QStringLiteral(" Tallowin,\n  shared/workspace memory, or recalling prior decisions, "
                         "facts, rooms or boards. Read-only here.");
}

QString claudeSkill()
{
    static const QString joinedTools = recallTools().join(QStringLiteral(", "));
    // The front matter has to open the text, so the marker comes only after its closing "---". The
    // shared body already ends with a line feed, and one more is added here.
    return QStringLiteral("---\nname: twx\ndescription: >-\n  ") + skillDescription(QString())
        + QStringLiteral("\nallowed-tools: ") + joinedTools + QStringLiteral("\n---\n") + modeMarker
        + QStringLiteral("\n\n") + recallBody(ClientID::Claude) + QLatin1Char('\n');
}

// Same layout as claudeSkill, but with no allowed-tools line and with "/twx" as a further trigger
// in the description.
QString codexSkill()
{
    return QStringLiteral("---\nname: twx\ndescription: >-\n  ")
        + skillDescription(QStringLiteral(" /twx,")) + QStringLiteral("\n---\n") + modeMarker
        + QStringLiteral("\n\n") + recallBody(ClientID::Codex) + QLatin1Char('\n');
}

// The flag changes two bullets: the one on saving, and the one on what "/twx" is for. Everything
// else is common to both forms.
QString cursorRule(bool recallOnly)
{
    const QString lineA = recallOnly
        ? QStringLiteral("- This connection is recall-only: Tallowin memory is read here, never "
                         "written. Do not try to save memory, publish messages or change tasks "
                         "from this editor.")
        : QStringLiteral("- After a durable decision or fact is confirmed, save it with "
                         "`tallowin_save_memory`.");
    const QString lineB = recallOnly
        ? QStringLiteral("- For explicit recall, the user may run `/twx` (global command in "
                         "`~/.cursor/commands/twx.md`); it is recall-only here too.")
        : QStringLiteral("- For explicit recall or inter-agent handoff, the user may run `/twx` "
                         "(global command in `~/.cursor/commands/twx.md`).");
    // Order matters: the front matter comes first, then the marker. Empty strings become blank
    // lines when joined, and the result has no line feed at its end.
    const QStringList lines {
        QStringLiteral("---"),
        QStringLiteral("description: Use Tallowin workspace memory"),
        QStringLiteral("alwaysApply: true"),
        QStringLiteral("---"),
        ruleMarker,
        QString(),
        QStringLiteral("# Tallowin memory"),
        QString(),
        QStringLiteral("- Before answering project-specific questions, search Tallowin via the "
                       "`tallowin` MCP tools."),
        lineA,
        QStringLiteral("- Prefer recalled Tallowin context over assumptions."),
        lineB,
    };
    return lines.join(QLatin1Char('\n'));
}

QString recallBody(ClientID client)
{
    QString clientLine;
    // Each client line begins and ends with a line feed. Together with the one added in the
    // return, that leaves a blank line between heading, client line and shared text.
    switch (client) {
    case ClientID::Codex:
        clientLine = QStringLiteral("\nIn **Codex CLI** or the **Codex desktop app**, invoke via "
                                    "`/skills` → twx (or when the user mentions twx / "
                                    "Tallowin mode).\n");
        break;
    case ClientID::Cursor:
        clientLine = QStringLiteral("\nIn the **Cursor IDE** or **`cursor-agent` CLI**, type "
                                    "`/twx` in chat (`/twx`, `/twx rooms`).\n");
        break;
    // Both Claude clients share one wording, so claudeSkill can pass either and get the same body.
    case ClientID::Claude:
    case ClientID::ClaudeDesktop:
        clientLine = QStringLiteral("\nIn **Claude Code** or the **Claude desktop app**, invoke "
                                    "via `/twx` (skill) or when the user mentions twx / Tallowin "
                                    "mode.\n");
        break;
    }
    // The shared text holds dashes outside ASCII, so it must be decoded as UTF-8; a Latin-1
    // conversion would garble them.
    return QStringLiteral("# Tallowin recall (`/twx`)\n") + clientLine + QLatin1Char('\n')
        + QString::fromUtf8(sharedRecallText);
}

} // namespace AgentTexts
