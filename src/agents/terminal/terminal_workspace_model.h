#pragma once

#include "agents/terminal/terminal_dock_layout.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"

#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

// The panes behind one console: its tab layout, the focused pane and one runtime per live pane,
// keyed by pane id. Registers itself with the terminal registry, which holds it weakly. Main
// thread. This build launches the plain shell tab; agent panes come with the agent consoles.
class TerminalWorkspaceModel final
    : public QObject
    , public TerminalWorkspace
{
    Q_OBJECT
public:
    // `cwd`: the folder of every pane it launches; none means the person's home folder.
    TerminalWorkspaceModel(std::optional<QString> cwd, TerminalRegistry &registry,
                           TerminalRuntimeServices services, QObject *parent = nullptr);
    ~TerminalWorkspaceModel() override;

    const TerminalDockLayout &dock() const { return m_dock; }
    std::optional<QString> cwd() const { return m_cwd; }
    // Called with the new layout after every layout change the model makes.
    std::function<void(const TerminalDockLayout &)> onChange;

    // Gives a model without tabs one plain shell tab named "Shell", selected and focused.
    void openShellTabIfEmpty();
    TerminalRuntime *runtime(const QString &paneId) const { return m_runtimes.value(paneId); }

    QObject *asObject() override { return this; }
    QList<TerminalRuntime *> runtimes() const override { return m_runtimes.values(); }
    QList<TerminalRuntime *> runtimesForAgent(const QString &agentId) const override;
    std::optional<QString> focusedPaneID() const override { return m_focusedPaneID; }
    std::optional<LaunchFailure> lastLaunchFailure() const override { return std::nullopt; }
    int clearAttention(const QString &agentId) override;

Q_SIGNALS:
    void dockChanged();

private:
    TerminalRuntime *launchShell();

    std::optional<QString> m_cwd;
    TerminalRuntimeServices m_services;
    TerminalDockLayout m_dock;
    std::optional<QString> m_focusedPaneID;
    QMap<QString, TerminalRuntime *> m_runtimes;
};
