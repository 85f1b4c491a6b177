/*
 * Finds and acts on an agent's panes across the registered consoles. Queries and actions start
 * from liveWorkspaces, which first drops the consoles whose QObject is gone, so that dead pointers
 * are not followed; the work then fans out to the workspaces or their runtimes. runtime narrows
 * the panes down to one, and launchFailure stops at the first match in registration order.
 */
#include "agents/terminal/terminal_registry.h"

#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_surface_host.h"
#include "foundation/agent_id.h"

void TerminalWorkspace::terminateAll(const QString &reason)
{
    for (TerminalRuntime *runtime : runtimes()) {
        if (runtime->isExited())
            continue;
        // The cause is set before terminate so that it is in place by the time the session ends. A
        // pane without a session gets the cause alone.
        runtime->setTerminationCause(reason);
        if (TerminalSession *session = runtime->session())
            session->terminate();
    }
}

int TerminalRegistry::terminate(const QString &agentId, const QString &reason)
{
    int ended = 0;
    for (TerminalWorkspace *workspace : liveWorkspaces())
        ended += workspace->terminate(agentId, reason);
    return ended;
}

void TerminalRegistry::prune() const
{
    m_entries.removeIf([](const Entry &entry) { return entry.object.isNull(); });
}

void TerminalRegistry::registerWorkspace(TerminalWorkspace *workspace)
{
    // Pruning comes first because a new console can be allocated at a destroyed one's address; the
    // stale entry would then look like a duplicate and the new console would go unregistered.
    prune();
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.workspace == workspace)
            return;
    }
    m_entries.append({workspace->asObject(), workspace});
    onChange();
}

QList<TerminalWorkspace *> TerminalRegistry::liveWorkspaces() const
{
    prune();
    QList<TerminalWorkspace *> out;
    for (const Entry &entry : std::as_const(m_entries))
        out << entry.workspace;
    return out;
}

QSet<QString> TerminalRegistry::liveAgentIDs() const
{
    QSet<QString> ids;
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        for (TerminalRuntime *runtime : workspace->runtimes()) {
            if (const auto id = runtime->agentID())
                ids.insert(*id);
        }
    }
    return ids;
}

TerminalRuntime *TerminalRegistry::runtime(const QString &agentId)
{
    TerminalRuntime *best = nullptr;
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        const QList<TerminalRuntime *> all = workspace->runtimesForAgent(agentId);
        if (all.isEmpty())
            continue;
        QList<TerminalRuntime *> candidates;
        // A pane with a session beats one without, even a focused one: focus is looked for among
        // the candidates, which fall back to all the agent's panes when none has a session.
        for (TerminalRuntime *r : all) {
            if (r->session())
                candidates << r;
        }
        if (candidates.isEmpty())
            candidates = all;
        TerminalRuntime *pick = nullptr;
        if (const auto focused = workspace->focusedPaneID()) {
            for (TerminalRuntime *r : candidates) {
                if (r->id() == *focused)
                    pick = r;
            }
        }
        if (!pick) {
            for (TerminalRuntime *r : candidates) {
                // Strictly later, so on a tie the pane listed first stays.
                if (!pick || r->lastActivity() > pick->lastActivity())
                    pick = r;
            }
        }
        // Between consoles focus no longer counts. If console A's pick was last active at 10 and
        // console B's at 12, both with sessions, B wins; if only A's has a session, A wins.
        if (!best) {
            best = pick;
        } else if ((pick->session() != nullptr) == (best->session() != nullptr)) {
            if (pick->lastActivity() > best->lastActivity())
                best = pick;
        } else if (pick->session()) {
            best = pick;
        }
    }
    return best;
}

int TerminalRegistry::interrupt(const QString &agentId)
{
    int count = 0;
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        for (TerminalRuntime *r : workspace->runtimesForAgent(agentId)) {
            if (r->interrupt())
                ++count;
        }
    }
    return count;
}

int TerminalRegistry::clearAttention(const QString &agentId)
{
    int count = 0;
    for (TerminalWorkspace *workspace : liveWorkspaces())
        count += workspace->clearAttention(agentId);
    return count;
}

QStringList TerminalRegistry::liveAgentIds() const
{
    // A QSet has no fixed order; sorting gives the same list for the same agents.
    QStringList ids = liveAgentIDs().values();
    ids.sort();
    return ids;
}

void TerminalRegistry::terminateAll(const QString &reason)
{
    for (TerminalWorkspace *workspace : liveWorkspaces())
        workspace->terminateAll(reason);
}

void TerminalRegistry::relayoutAgentViews()
{
    const QSet<QString> agents = liveAgentIDs();
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        for (const QString &agent : agents) {
            for (TerminalRuntime *runtime : workspace->runtimesForAgent(agent)) {
                // A new size would change the grid under a submission being typed, so such a pane
                // is left as it is.
                if (!runtime->session() || runtime->submitInProgress())
                    continue;
                if (TerminalSurfaceHost *host = runtime->hosts().holder())
                    host->refreshSurfaceSize();
            }
        }
    }
}

std::optional<TerminalWorkspace::LaunchFailure>
TerminalRegistry::launchFailure(const QSet<QString> &agentIds)
{
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        const auto failure = workspace->lastLaunchFailure();
        // Only the failure's id is folded here, so agentIds must already hold canonical ids to
        // match.
        if (failure && failure->agentID && agentIds.contains(canonicalAgentID(*failure->agentID)))
            return failure;
    }
    return std::nullopt;
}
