#pragma once

#include "agents/terminal/terminal_launch_request.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "foundation/hook.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class AgentTerminalSessions;
class QHBoxLayout;
class QPushButton;
struct TerminalTab;
class QStackedLayout;
class TerminalPaneHost;
class TWDialogCenter;
class TWDialogRequester;
struct PaneSpawnSettings;
struct TerminalSurfaceServices;

// What a console needs to run panes, from the composition root.
struct StandaloneTerminalServices
{
    TerminalWorkspaceServices workspace;
    TerminalSurfaceServices &surfaces;
    // The settings in force at this spawn (approval mode, memory switch, probed PATH).
    Required<PaneSpawnSettings()> spawnSettings;
    // The managed workspace folder stored by the workspace bootstrap, when there is one.
    Required<std::optional<QString>()> managedWorkspaceDir;
    // Each agent's shared model.
    AgentTerminalSessions &sessions;
    // Where the launch-failure notice is posted.
    TWDialogCenter &dialogs;
    // "Go to Dashboard" (Ctrl+0).
    Required<void()> openDashboard;
};

// The content of a "Console" window: a header with "Console", one chip per tab (a warning dot
// on an unselected tab that needs a response) and a menu of new tabs, a divider and the focused
// pane's surface. An agent's console shares the agent's model and launches the agent when it
// is built, shown or not; a console without an agent opens a plain shell tab when first shown.
// The working folder is the request's, else the managed workspace folder, else the home folder.
class StandaloneTerminalView final : public QWidget
{
    Q_OBJECT
public:
    StandaloneTerminalView(TerminalLaunchRequest request, StandaloneTerminalServices services,
                           QWidget *parent = nullptr);
    ~StandaloneTerminalView() override;

    // None once the agent's session ended (its last pane exited).
    TerminalWorkspaceModel *model() const { return m_model; }
    TerminalPaneHost *surface(const QString &paneId) const;
    // Launches the request's agent (or the shell tab) once per view.
    void launchIfNeeded();
    // Opens a new tab running `profile` (the header's menu).
    void launchTab(TerminalProfile profile);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Follows the model: the chips are made again only when the tabs change, and only updated
    // otherwise (a click or an attention mark keeps the chip and its focus); a new pane gets
    // its surface once.
    void refresh();
    void rebuildChips();
    void styleChip(QPushButton *chip, const TerminalTab &tab, bool selected,
                   bool needsResponse) const;
    void showLaunchFailure();

    TerminalLaunchRequest m_request;
    StandaloneTerminalServices m_services;
    QPointer<TerminalWorkspaceModel> m_model;
    QHBoxLayout *m_chips = nullptr;
    // The chips in tab order, and the tab ids they were made for.
    QList<QPushButton *> m_chipButtons;
    QStringList m_chipTabs;
    QStackedLayout *m_stack = nullptr;
    QHash<QString, QPointer<TerminalPaneHost>> m_surfaces;
    TWDialogRequester *m_dialog = nullptr;
    bool m_didLaunch = false;
};
