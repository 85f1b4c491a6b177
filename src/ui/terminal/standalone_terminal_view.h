#pragma once

#include "agents/terminal/terminal_launch_request.h"
#include "agents/terminal/terminal_workspace_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QStackedLayout;
class TerminalPaneHost;
struct PaneSpawnSettings;
struct TerminalSurfaceServices;

// What a console needs to run panes, from the composition root.
struct StandaloneTerminalServices
{
    TerminalWorkspaceServices workspace;
    TerminalSurfaceServices &surfaces;
    // The settings in force at this spawn (approval mode, memory switch, probed PATH).
    std::function<PaneSpawnSettings()> spawnSettings;
    // The managed workspace folder stored by the workspace bootstrap, when there is one.
    std::function<std::optional<QString>()> managedWorkspaceDir;
};

// The content of a "Console" window: a header with "Console" and one chip per tab, a divider
// and the focused pane's surface. A console without an agent opens a plain shell tab when it is
// first shown; its working folder is the request's, else the managed workspace folder, else
// the home folder.
class StandaloneTerminalView final : public QWidget
{
    Q_OBJECT
public:
    StandaloneTerminalView(TerminalLaunchRequest request, StandaloneTerminalServices services,
                           QWidget *parent = nullptr);
    ~StandaloneTerminalView() override;

    TerminalWorkspaceModel &model() { return *m_model; }
    TerminalPaneHost *surface(const QString &paneId) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void launchIfNeeded();
    void rebuild();

    TerminalLaunchRequest m_request;
    StandaloneTerminalServices m_services;
    TerminalWorkspaceModel *m_model = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QStackedLayout *m_stack = nullptr;
    QHash<QString, QPointer<TerminalPaneHost>> m_surfaces;
    bool m_didLaunch = false;
};
