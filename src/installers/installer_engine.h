#pragma once

#include "client_discovery.h"
#include "client_installer.h"
#include "helper_deployment.h"
#include "install_plan.h"
#include "transactional_file_store.h"

#include <QCoroTask>

#include <functional>

// The one place that plans and applies the edits wiring an AI tool to the helper: it asks the
// tool's installer for a plan and writes the plan's changes through the transactional store,
// one file at a time, stopping at the first failure. Changes written before a failure stay.
// The plain operations block; the `InBackground` ones run them on a worker thread.
struct OnboardingLiveInstallerEngine
{
    ClientDiscovery discovery;
    TransactionalFileStore store;
    ClientInstallerTable installers;
    // The planning context for a client; it may block (it finds the helper to run).
    std::function<InstallPlanContext(ClientID)> context;
    QString home;
    QUrl projectRoot;

    // As the composition root builds it: the four installers over the real file system, the
    // program's list of the files it created (`CreatedFiles::defaultRecordPath`), shared by the
    // store that adds to it and the discovery that reads it, and a context of the project root,
    // the selected workspace (read on any thread) and the helper the tools are to run.
    static OnboardingLiveInstallerEngine
    makeDefault(HelperDeployment deployment,
                std::function<std::optional<QString>()> selectedWorkspaceId,
                TransactionalFileStore::Now now);

    InstallerResult<ConfigPlan> plan(ClientID client) const;

    // Skips no-ops; writes each change with content through the store; removes the file of a
    // change with an empty `after` only while it still holds `before` (a refused removal fails
    // the apply with its path); does nothing for an empty `after` without `before`.
    std::optional<InstallerFailure> applyFileChanges(const QList<ConfigChange> &changes) const;

    QCoro::Task<InstallerResult<ConfigPlan>> planInBackground(ClientID client) const;
    QCoro::Task<std::optional<InstallerFailure>>
    applyFileChangesInBackground(QList<ConfigChange> changes) const;
    // Thins the backups of every managed file (home and the workspaces folder's projects).
    QCoro::Task<> pruneAllBackupsInBackground(QString workspacesFolder) const;
};

// The context callers plan, remove and verify with: the project root, the workspace ("" when
// none), the helper of `currentHelperURL` (found now, which blocks), no agent and no scope.
InstallPlanContext makeInstallPlanContext(const std::optional<QString> &workspaceId,
                                          const HelperDeployment &deployment);
