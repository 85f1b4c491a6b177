/*
 * Supplies the work behind the reset's steps: live() fills each hook with a lambda over the
 * program's services, and the helpers clear the keyring and remove folder trees. The lambdas run
 * long after live() has returned, so the context and the source models must outlive them, while
 * the workspace list, the session and the quit sequence are held weakly and may go first. Two
 * shared flags carry state between calls: one tells the local purge that the disconnect step ran,
 * the other limits the relaunch to one request.
 */
#include "live_factory_reset.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "api/auth/frontend_api_auth_client.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/provider_key_store.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/agent_stops.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/quit_sequence.h"
#include "app/reset/outside_entries.h"
#include "app/reset/relaunch.h"
#include "app/shell_services.h"
#include "app/sources_models.h"
#include "coordination/coordination_services.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "hosting/hosting_services.h"
#include "installers/sources/sources_view_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <utility>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QCoro::Task<std::optional<QString>> deleteSelectedWorkspace(QPointer<WorkspaceSession> workspaces)
{
    // A workspace list that is gone and a list with no selection give the same answer. Any text
    // returned here counts as a failure and aborts the run.
    if (!workspaces || !workspaces->selected())
        co_return errorDescription(FactoryResetError::NoWorkspaceSelected);
    // Copied into the coroutine's frame, so the value stays valid while the request is awaited
    // even if the selection changes.
    const WorkspaceDTO workspace = *workspaces->selected();
    const APIResult<void> result = co_await workspaces->remove(workspace);
    if (!result)
        co_return result.error().errorDescription();
    co_return std::nullopt;
}

// The current model is looked up when the step runs, not when the hooks were made, so a model
// switched in between is the one disconnected.
QCoro::Task<QStringList> disconnectTools(SourcesModels *sources)
{
    SourcesViewModel *model = &sources->current();
    QStringList failures = co_await model->disconnectAll();
    co_return failures;
}

QCoro::Task<> stopEverythingLive(AppContext *context)
{
    // What the reset drops next, the screens over it let go of first.
    context->shell().screenRelease.letGo(ModelRoad::FactoryReset);
    co_await context->useCases().stops.stopLiveServices();
}

// With the session already gone there is nothing to await, and the step ends as a success.
QCoro::Task<> signOutInPlace(QPointer<SessionController> session)
{
    // The ordinary sign-out flushes the client state before it purges the sign-in.
    if (session)
        co_await session->signOut();
}

// Removes one file, link or empty folder; its failure as the person reads it.
std::optional<QString> removeEntry(const QString &path, bool folder)
{
    const QByteArray native = QFile::encodeName(path);
    // rmdir takes only an empty folder, so the contents have to be removed beforehand. unlink
    // removes a link itself and leaves its target alone.
    if ((folder ? ::rmdir(native.constData()) : ::unlink(native.constData())) == 0)
        return std::nullopt;
    // Saved at once, because the calls that build the message could overwrite errno.
    const int failure = errno;
    // An entry that vanished between the listing and this call is already what the reset wants, so
    // it counts as removed.
    if (failure == ENOENT)
        return std::nullopt;
    return QStringLiteral("%1 couldn't be removed: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(failure)));
}

} // namespace

std::optional<QString> removeDataFolder(const QString &path)
{
    const QFileInfo root(path);
    // exists() follows links and is false for one whose target is missing; the second test still
    // lets such a link be removed.
    if (!root.exists() && !root.isSymLink())
        return std::nullopt;
    // isDir() is also true for a link to a folder. Testing for the link keeps the walk out of its
    // target, which may lie anywhere.
    if (!root.isDir() || root.isSymLink())
        return removeEntry(path, false);
    std::optional<QString> first;
    // Depth first, links removed as links and never followed.
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The listing is completed before anything is deleted, so the iterator never walks a folder
    // that is changing under it. It covers one level only, and the recursion below goes deeper.
    // The System filter brings in sockets, pipes and broken links, which would otherwise keep the
    // folder from being empty.
    QStringList files;
    QStringList folders;
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isDir() && !entry.isSymLink())
            folders.append(entry.filePath());
        else
            files.append(entry.filePath());
    }
    for (const QString &file : files) {
        const std::optional<QString> failure = removeEntry(file, false);
        if (failure && !first)
            first = failure;
    }
    for (const QString &folder : folders) {
        const std::optional<QString> failure = removeDataFolder(folder);
        if (failure && !first)
            first = failure;
    }
    // Tried even after a failure inside, but then its own error is only a consequence. If b/x
    // cannot be unlinked, rmdir on b fails as not empty, and the answer is still the error for x.
    const std::optional<QString> failure = removeEntry(path, true);
    return first ? first : failure;
}

void purgeApplicationKeyring(const Keyring &keyring, const std::optional<QString> &accessGroup,
                             FrontendApiAuthClient *hostedAuth, const QString &applicationId)
{
    CredentialBroker(KeychainStore::forAccessGroup(accessGroup), keyring).removeAll(accessGroup);
    KeychainProviderKeyStore::forAccessGroup(accessGroup, keyring).removeAll();
    // Every item of both session services, the sign-out's own two accounts among them.
    for (const QString &service :
         {KeychainTokenStore::developmentServiceId, KeychainTokenStore::productionServiceId})
        keyring.removeAll(service);
    // A configured client clears its own items. Without one they are removed by application id,
    // and an empty id removes nothing.
    if (hostedAuth)
        hostedAuth->clearKeychainItems();
    else if (!applicationId.isEmpty())
        keyring.removeAll(applicationId);
}

FactoryResetDependencies FactoryResetDependencies::live(SourcesModels &sources,
                                                        WorkspaceSession *workspaces,
                                                        AppContext &context,
                                                        SessionController *session,
                                                        FactoryResetRelaunch relaunch)
{
    FactoryResetDependencies deps;
    SourcesModels *sourceModels = &sources;
    AppContext *app = &context;
    QPointer<WorkspaceSession> weakWorkspaces = workspaces;
    QPointer<SessionController> weakSession = session;
    // Whether this run took the MCP setup out of the tools: their backups go with it.
    auto disconnected = std::make_shared<bool>(false);
    // The flag is raised before the work starts, so it records that the step was reached, not that
    // each tool let go. It sits behind a shared pointer because the runner copies the hooks for a
    // run, and every copy has to see the same value.
    deps.disconnectExternalClients = [sourceModels, disconnected] {
        *disconnected = true;
        return disconnectTools(sourceModels);
    };
    deps.deleteRemoteWorkspace
        = [weakWorkspaces] { return deleteSelectedWorkspace(weakWorkspaces); };
    deps.holdWorkspaceWork = [app] { return app->holdWorkspaceWork(); };
    deps.stopLiveServices = [app] { return stopEverythingLive(app); };
    deps.signOut = [weakSession] { return signOutInPlace(weakSession); };
    // The keyring, the group and the client are read from the context when the step runs, not
    // captured when the hooks are made.
    deps.purgeKeychain = [app] {
        SignInServices &signIn = app->signIn();
        purgeApplicationKeyring(signIn.keyring, SignInServices::keychainGroup(app->info()),
                                signIn.hostedAuth.get(), app->info().bundleIdentifier());
    };
    deps.purgeApplicationSupport = [app, disconnected]() -> std::optional<QString> {
        // A failure here does not skip the entries outside the folder; both parts run, and the
        // failure is chosen at the end.
        const std::optional<QString> failure = removeDataFolder(AppPaths::applicationSupportPath());
        // Then what the program wrote outside it.
        LoginItemService &loginItem = app->hosting().loginItem;
        const OutsideTakeBack outside
            = takeBackOutsideEntries(OutsidePlaces::standard(loginItem.entryPath()), *disconnected);
        // The login item's file may have just been deleted behind the service's back, so its
        // status is refreshed after the take-back.
        loginItem.refreshStatus();
        for (const QString &line : outside.lines)
            app->coordination().telemetry.diag(QStringLiteral("[reset] ") + line);
        // The runner takes a single text, so the data folder's failure wins over one from outside.
        // The log lines above still tell how each outside entry fared.
        return failure ? failure : outside.failure;
    };
    deps.purgeUserDefaults = [app] { app->defaults().clear(); };
    // One quit per process: a second "Restart now" asks nothing more.
    auto asked = std::make_shared<bool>(false);
    // exchange answers the old value: the first call gets false and goes on, and later calls get
    // true and return. The flag is shared so that copies of the hook count as one.
    deps.relaunch = [relaunch = std::move(relaunch), asked] {
        if (std::exchange(*asked, true))
            return;
        // The queued lambda holds its own weak pointer, so it needs neither the hooks nor the
        // runner to be alive when the event loop gets to it.
        QPointer<QuitSequence> quit = relaunch.quit;
        // The quit runs once this step has returned, and asks nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [quit] {
                // Set before the quit is requested, so the mark is already in place for whatever
                // runs during the quit.
                setRelaunchInProgress(true);
                if (!quit)
                    return;
                quit->setSkipQuitConfirmation(true);
                quit->requestQuit();
            },
            Qt::QueuedConnection);
    };
    return deps;
}
