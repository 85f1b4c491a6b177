#pragma once

#include "rooms/workspace_pending_deletion.h"
#include "ui/kit/banner.h"

#include <QCoroTask>

#include <optional>

class HelpLinks;
class QPushButton;
class TWLoader;
class TWText;
class WorkspaceRosterStore;
class WorkspaceSession;
namespace TallowinKit {
class Clock;
}

// The strip above the main window's content while the selected workspace is scheduled for
// deletion: which workspace, when it is purged, what is lost and who can undo it. Its owner
// restores it from here; anyone hides it for that workspace until the next launch. It takes no
// room at all while it has nothing to show, and follows both the session's record and the
// roster's own row of the workspace.
class WorkspacePendingDeletionBanner : public TWBanner
{
    Q_OBJECT
public:
    struct Services
    {
        WorkspaceSession &workspaces;
        WorkspaceRosterStore &roster;
        HelpLinks &help;
        const TallowinKit::Clock &clock;
    };

    explicit WorkspacePendingDeletionBanner(Services services, QWidget *parent = nullptr);

    // What it shows now; none while hidden.
    const std::optional<WorkspacePendingDeletion> &shown() const { return m_shown; }
    bool restoring() const { return m_restoring; }
    const std::optional<QString> &failure() const { return m_failure; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *hideButton() const { return closeButton(); }
    // Draws what the stores say now (they change it; a window redraw does too).
    void refresh();

protected:
    void applyColors() override;

private:
    void buildRow();
    void restore();
    QCoro::Task<> doRestore(WorkspaceDTO workspace);

    Services m_services;
    bool m_restoring = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_hiddenFor;
    std::optional<WorkspacePendingDeletion> m_shown;
    QPushButton *m_restore = nullptr;
    TWLoader *m_restoreSpinner = nullptr;
    TWText *m_restoreLabel = nullptr;
};
