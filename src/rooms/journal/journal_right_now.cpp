/*
 * Lists the agents at work at one moment and words a line about those who are idle. rightNow
 * narrows the registry's working ids to the team, then to online agents, turns the remaining ids
 * into entries, and finally looks through the roster for online team members left over. The same
 * `now` goes to the registry lookups, so one result describes a single moment.
 */
#include "rooms/journal/journal_right_now.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/journal/journal_phrases.h"

#include <algorithm>

namespace JournalRightNowRules {

JournalRightNow rightNow(const JournalRightNowInputs &inputs, const QDateTime &now)
{
    QSet<QString> working = inputs.working.workingAgentIDs(now);
    if (inputs.team) {
        // erase returns the following iterator, so the loop advances in one branch or the other
        // and never both. Without a current team nobody is filtered out.
        for (auto it = working.begin(); it != working.end();) {
            it = inputs.team->contains(canonicalAgentID(*it)) ? std::next(it) : working.erase(it);
        }
    }
    const QSet<QString> active = onlineAgentIDs(working, inputs.roster);

    JournalRightNow result;
    for (const QString &key : active) {
        const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(key, inputs.roster);
        // An agent that cannot be resolved, or whose name is blank, gets no entry, but its key
        // stays in `active`, which matters for the idle line below.
        if (!agent)
            continue;
        const QString name = trimSpacesAndTabs(agent->displayName);
        if (name.isEmpty())
            continue;
        JournalRightNowEntry entry;
        entry.agentID = key;
        entry.name = name;
        const std::optional<QString> canonical
            = key.isEmpty() ? std::nullopt : std::optional(canonicalAgentID(key));
        const std::optional<QDateTime> startedAt = inputs.working.entry(canonical, now);
        std::optional<QString> scope
            = startedAt ? inputs.working.scope(canonical, now) : std::nullopt;
        // An empty scope is treated as none, so that the task note can still be looked up for this
        // agent.
        if (scope && scope->isEmpty())
            scope.reset();
        if (scope) {
            const auto naming = inputs.namings.constFind(*scope);
            // The check against cend() comes first because the iterator may not be dereferenced
            // otherwise. When `isRoom` is true, `naming` is therefore valid in the branches below.
            const bool isRoom
                = naming != inputs.namings.cend() && naming->kind == QStringLiteral("Room");
            if (isRoom && naming->title && !naming->title->isEmpty()) {
                entry.roomName = naming->title;
            } else {
                entry.elsewhere = true;
                if (isRoom)
                    entry.roomName = naming->title;
            }
        } else if (const std::optional<AgentActivityNote> note = inputs.activity.taskNote(key, now);
                   note && !note->text.isEmpty()) {
            entry.task = note->text;
        }
        // Milliseconds become fractional seconds, so 90500 gives 90.5. A start later than `now`
        // would be negative and is shown as 0.
        if (startedAt)
            entry.elapsed = std::max<double>(double(startedAt->msecsTo(now)) / 1000.0, 0);
        result.entries.append(entry);
    }
    // The entries were gathered from a QSet, whose order is arbitrary, so the sort is what gives
    // the list its order by name.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const JournalRightNowEntry &a, const JournalRightNowEntry &b) {
                         return QString::compare(a.name, b.name) < 0;
                     });

    // Built from `active` rather than from the entries, so a working agent that was skipped above
    // for want of a name or roster match is not called idle.
    QSet<QString> busy;
    for (const QString &key : active)
        busy.insert(canonicalAgentID(key));
    QStringList idle;
    for (const DiscussionAgent &agent : inputs.roster) {
        const QString id = canonicalAgentID(agent.agentId);
        if (!agent.isOnline() || (inputs.team && !inputs.team->contains(id)) || busy.contains(id))
            continue;
        if (!trimSpacesAndTabs(agent.displayName).isEmpty())
            idle.append(agent.displayName);
    }
    result.idleLine = JournalPhrases::idleLine(idle);
    return result;
}

QStringList workingScopeIDs(const AgentWorkingRegistry &working, const QDateTime &now)
{
    // The registry's keys are canonical ids, so each entry is its own key's.
    QStringList scopes = working.currentScopes(now);
    // The sort makes the list independent of the order the registry returns, so the same scopes
    // give equal lists.
    std::sort(scopes.begin(), scopes.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return scopes;
}

} // namespace JournalRightNowRules
