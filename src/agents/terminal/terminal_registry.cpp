#include "agents/terminal/terminal_registry.h"

#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "foundation/agent_id.h"

void TerminalRegistry::prune()
{
    m_entries.removeIf([](const Entry &entry) { return entry.object.isNull(); });
}

void TerminalRegistry::registerWorkspace(TerminalWorkspace *workspace)
{
    prune();
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.workspace == workspace)
            return;
    }
    m_entries.append({workspace->asObject(), workspace});
    if (onChange)
        onChange();
}

QList<TerminalWorkspace *> TerminalRegistry::liveWorkspaces()
{
    prune();
    QList<TerminalWorkspace *> out;
    for (const Entry &entry : std::as_const(m_entries))
        out << entry.workspace;
    return out;
}

QSet<QString> TerminalRegistry::liveAgentIDs()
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
        for (TerminalRuntime *r : all) {
            if (r->view())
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
                if (!pick || r->lastActivity() > pick->lastActivity())
                    pick = r;
            }
        }
        if (!best) {
            best = pick;
        } else if ((pick->view() != nullptr) == (best->view() != nullptr)) {
            if (pick->lastActivity() > best->lastActivity())
                best = pick;
        } else if (pick->view()) {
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

std::optional<TerminalWorkspace::LaunchFailure>
TerminalRegistry::launchFailure(const QSet<QString> &agentIds)
{
    for (TerminalWorkspace *workspace : liveWorkspaces()) {
        const auto failure = workspace->lastLaunchFailure();
        if (failure && failure->agentID && agentIds.contains(canonicalAgentID(*failure->agentID)))
            return failure;
    }
    return std::nullopt;
}
