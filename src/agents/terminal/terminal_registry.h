#pragma once

#include "agents/terminal/terminal_pane_registry.h"
#include "foundation/hook.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TerminalRuntime;

// What the registry reads of one console's panes; the workspace model implements it.
class TerminalWorkspace
{
public:
    struct LaunchFailure
    {
        std::optional<QString> agentID;
        QString title; // the pane's title
        QString message; // shown to the person
        bool operator==(const LaunchFailure &) const = default;
    };

    virtual ~TerminalWorkspace() = default;
    virtual QObject *asObject() = 0; // lifetime: the registry holds it weakly
    virtual QList<TerminalRuntime *> runtimes() const = 0;
    virtual QList<TerminalRuntime *> runtimesForAgent(const QString &agentId) const = 0;
    virtual std::optional<QString> focusedPaneID() const = 0;
    virtual std::optional<LaunchFailure> lastLaunchFailure() const = 0;
    virtual int clearAttention(const QString &agentId) = 0;
    // Ends every pane that has not exited, recording `reason` as its termination cause.
    virtual void terminateAll(const QString &reason);
    // Ends the agent's panes with `reason` as their cause and takes them out; how many.
    virtual int terminate(const QString &agentId, const QString &reason)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(reason)
        return 0;
    }
};

// The index of the live consoles, held weakly, in registration order. The composition root
// makes one and hands it out.
class TerminalRegistry : public TerminalPaneRegistry
{
public:
    // Called after a new console registers (the delivery service syncs presence).
    Hook<void()> onChange;

    void registerWorkspace(TerminalWorkspace *workspace);
    QList<TerminalWorkspace *> liveWorkspaces() const;
    // Agents with a non-shell pane, as their panes name them.
    QSet<QString> liveAgentIDs() const;
    // The one runtime that hosts the agent: on screen beats detached, focus beats activity.
    TerminalRuntime *runtime(const QString &agentId);
    int interrupt(const QString &agentId);
    // Ends the agent's panes in every live console.
    int terminate(const QString &agentId, const QString &reason);
    int clearAttention(const QString &agentId);
    std::optional<TerminalWorkspace::LaunchFailure> launchFailure(const QSet<QString> &agentIds);

    QStringList liveAgentIds() const override;
    void terminateAll(const QString &reason) override;
    void relayoutAgentViews() override;

private:
    struct Entry
    {
        QPointer<QObject> object;
        TerminalWorkspace *workspace;
    };
    void prune() const;
    mutable QList<Entry> m_entries;
};
