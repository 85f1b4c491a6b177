/*
 * Assembles the engine from its discovery, store, installers and planning context, then plans and
 * applies configuration edits with it. Planning looks up the tool's installer and gives it a
 * context computed for that call; applying walks the plan's changes in list order and hands each
 * to the store. Each background variant copies the engine and its arguments into a named function
 * object and awaits that on a worker, so the job does not read the caller's engine while it runs.
 */
#include "installer_engine.h"

#include "background_work.h"

#include <QDir>

OnboardingLiveInstallerEngine OnboardingLiveInstallerEngine::makeDefault(
    HelperDeployment deployment, std::function<std::optional<QString>()> selectedWorkspaceId,
    TransactionalFileStore::Now now)
{
    const HelperLocations &locations = deployment.locations();
    const InstallerSetup setup {deployment.keychainGroup(), workspacesFolderPath(),
                                locations.isDevBuild(), locations.installedAppHelperPath(),
                                sessionBusVariables(QProcessEnvironment::systemEnvironment())};
    // The selection is asked for on each call, not captured here, so a plan made after the user
    // switches workspace names the new one. The client is ignored: all of them get the same
    // context.
    auto context = [deployment, selectedWorkspaceId = std::move(selectedWorkspaceId)](ClientID) {
        return makeInstallPlanContext(selectedWorkspaceId(), deployment);
    };
    // What the store creates is what finding a tool leaves out.
    const auto created = std::make_shared<CreatedFiles>(CreatedFiles::defaultRecordPath());
    const ClientDiscovery discovery(ClientDiscovery::Lookup::fromEnvironment(), created);
    return {discovery,
            TransactionalFileStore(std::make_shared<PosixFileSystem>(), std::move(now), created),
            clientInstallers(setup, discovery),
            std::move(context),
            QDir::homePath(),
            projectRootURL()};
}

InstallPlanContext makeInstallPlanContext(const std::optional<QString> &workspaceId,
                                          const HelperDeployment &deployment)
{
    // No workspace and an empty workspace id give the same context, so an installer cannot tell
    // them apart.
    return {projectRootURL(),
            workspaceId.value_or(QString()),
            deployment.currentHelperURL(),
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

InstallerResult<ConfigPlan> OnboardingLiveInstallerEngine::plan(ClientID client) const
{
    // A client missing from the table becomes an ordinary failure result, which callers handle
    // like any other planning error.
    const auto installer = installers.find(client);
    if (installer == installers.end())
        return InstallerError::io(QStringLiteral("no installer registered for ")
                                  + clientIDText(client));
    return installer->second->plan(context(client));
}

std::optional<InstallerFailure>
OnboardingLiveInstallerEngine::applyFileChanges(const QList<ConfigChange> &changes) const
{
    // With three changes where the second fails, the first stays written and the third is not
    // tried.
    for (const ConfigChange &change : changes) {
        if (change.isNoOp())
            continue;
        // An empty `after` stands for "no file", so a plan cannot ask for an empty file to be
        // written. When neither branch runs, `failure` stays unset and the loop goes on.
        std::optional<InstallerFailure> failure;
        if (!change.after.isEmpty())
            failure = store.apply(change);
        else if (change.before)
            failure = store.removeUnchanged(change.path, *change.before);
        if (failure)
            return failure;
    }
    return std::nullopt;
}

QCoro::Task<InstallerResult<ConfigPlan>>
OnboardingLiveInstallerEngine::planInBackground(ClientID client) const
{
    const OnboardingLiveInstallerEngine engine = *this;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<InstallerResult<ConfigPlan>()> work
        = [engine, client] { return engine.plan(client); };
    co_return co_await runInBackground<InstallerResult<ConfigPlan>>(std::move(work));
}

QCoro::Task<std::optional<InstallerFailure>>
OnboardingLiveInstallerEngine::applyFileChangesInBackground(QList<ConfigChange> changes) const
{
    const OnboardingLiveInstallerEngine engine = *this;
    std::function<std::optional<InstallerFailure>()> work
        = [engine, changes] { return engine.applyFileChanges(changes); };
    co_return co_await runInBackground<std::optional<InstallerFailure>>(std::move(work));
}

QCoro::Task<>
OnboardingLiveInstallerEngine::pruneAllBackupsInBackground(QString workspacesFolder) const
{
    const OnboardingLiveInstallerEngine engine = *this;
    // The constant true only gives the work a value to return; it says nothing about what was
    // pruned.
    std::function<bool()> work = [engine, workspacesFolder] {
        pruneAllBackups(engine.home, workspacesFolder, engine.store.fileSystem());
        return true;
    };
    co_await runInBackground<bool>(std::move(work));
}
