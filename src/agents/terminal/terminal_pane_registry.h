#pragma once

#include <QString>
#include <QStringList>

// What the application shell needs of the registry of live terminal panes: which agents have a
// pane on this computer, and ending every pane when the application quits.
class TerminalPaneRegistry
{
public:
    virtual ~TerminalPaneRegistry() = default;
    // Agents with a non-shell pane in a live terminal model.
    virtual QStringList liveAgentIds() const = 0;
    // Ends every pane that has not exited, recording `reason` as its termination cause.
    virtual void terminateAll(const QString &reason) = 0;
    // Makes each agent's terminal view lay itself out and redraw (after a wake).
    virtual void relayoutAgentViews() = 0;
};
