/*
 * Connects AI tools to the selected workspace: it reports their configuration state, plans and
 * applies edits, and provisions, probes and revokes their keys. Configuration work goes through
 * the engine's installers, key work through the setup-token client and the credential broker.
 * Operations on the current selection read the workspace id once at the start and keep it, so a
 * switch during a wait does not mix two workspaces in their own steps. Keyring reads and removals,
 * and installer checks, run on workers with copies of what they need, and errors from these layers
 * come back as `SourcesError`.
 */
#include "live_sources_service.h"

#include "agents/adapters/cli_invoke.h"
#include "api/api_client.h"
#include "api/credentials/credential_broker.h"
#include "api/setup_token_client.h"
#include "installers/background_work.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"
#include "installers/live_verifier.h"
#include "memory/workspace_source_activity.h"
#include "tallowin_kit/url_encoding.h"

#include <QSet>

namespace {

const QString noWorkspace = QStringLiteral("no workspace");

// A deployment that succeeded gives no value, so callers can return whatever this holds.
std::optional<SourcesError> deployFailure(const HelperDeployResult &deployed)
{
    if (!deployed.failure)
        return std::nullopt;
    return sourcesError(*deployed.failure);
}

// Keyring and file work off the main thread. Each lambda is named before it is handed on: GCC 12
// destroys a temporary of a co_await expression twice. The work holds a copy of the broker (plain
// values): the program may quit, and its broker go, while a read still waits on the pool.
QCoro::Task<CredentialLoad> loadInBackground(CredentialBroker broker, QString account)
{
    std::function<CredentialLoad()> work
        = [broker = std::move(broker), account] { return broker.load(account); };
    return runInBackground<CredentialLoad>(std::move(work));
}

QCoro::Task<std::optional<BrokerError>> removeInBackground(CredentialBroker broker, QString account)
{
    std::function<std::optional<BrokerError>()> work
        = [broker = std::move(broker), account] { return broker.remove(account); };
    return runInBackground<std::optional<BrokerError>>(std::move(work));
}

// This is a plain function that returns a task, not a coroutine: its body runs at the call, so
// `*helper` is copied before the caller can suspend. The pointer need only be valid for the call
// itself.
QCoro::Task<ClientInstallStatus>
verifyInBackground(std::shared_ptr<const ClientInstaller> installer, const HelperDeployment *helper,
                   std::optional<QString> workspaceId)
{
    // A copy: the service and its deployment may go while the check still runs.
    std::function<ClientInstallStatus()> work = [installer, helper = *helper, workspaceId] {
        return installer->verify(makeInstallPlanContext(workspaceId, helper));
    };
    return runInBackground<ClientInstallStatus>(std::move(work));
}

// Only computes the edits that take the tool's entry out; nothing is written until the plan
// reaches `applyPlan`. Without a workspace the installer gets an empty id.
QCoro::Task<InstallerResult<ConfigPlan>>
removalInBackground(std::shared_ptr<const ClientInstaller> installer,
                    const HelperDeployment *helper, std::optional<QString> workspaceId)
{
    std::function<InstallerResult<ConfigPlan>()> work = [installer, helper = *helper, workspaceId] {
        return installer->remove(makeInstallPlanContext(workspaceId, helper));
    };
    return runInBackground<InstallerResult<ConfigPlan>>(std::move(work));
}

} // namespace

LiveSourcesService::LiveSourcesService(Reach reach)
    : m_reach(std::move(reach))
{ }

// `ensureClientCredentials` holds a copy of this token and looks at it after its waits, so a run
// that resumes after the service is gone returns before it reads a member.
LiveSourcesService::~LiveSourcesService()
{
    m_lifetime->cancel();
}

InstallPlanContext LiveSourcesService::context(const std::optional<QString> &workspaceId) const
{
    return makeInstallPlanContext(workspaceId, m_reach.helper);
}

// The callback is optional; without one, key changes go unannounced.
void LiveSourcesService::credentialsChanged(const QString &workspaceId) const
{
    if (m_reach.credentialsChanged)
        m_reach.credentialsChanged(workspaceId);
}

// No workspace and no registered installer both read as "not installed", not as errors.
// `ensureClientCredentials` therefore passes over such tools without a special case.
QCoro::Task<ClientInstallStatus> LiveSourcesService::configurationStatus(ClientID client)
{
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    if (!workspaceId)
        co_return ClientInstallStatus::notInstalled();
    const auto installer = m_reach.engine.installers.find(client);
    if (installer == m_reach.engine.installers.end())
        co_return ClientInstallStatus::notInstalled();
    // The check finds the helper and reads the tool's files: off the main thread.
    std::shared_ptr<const ClientInstaller> checked = installer->second;
    const HelperDeployment *helper = &m_reach.helper;
    co_return co_await verifyInBackground(checked, helper, workspaceId);
}

// The result may be a bare command name instead of a path, when only the command-line program was
// found. Files win when both exist.
std::optional<QString> LiveSourcesService::detectedInstallPath(ClientID client) const
{
    // The one rule of "installed": the tool's own files or desktop entry, or its command-line
    // program as the readiness store finds it.
    if (auto files = m_reach.engine.discovery.installPath(client, m_reach.home))
        return files;
    const std::optional<QString> command = cliExecutableName(clientIDText(client));
    if (command && m_reach.cliFound(client))
        return command;
    return std::nullopt;
}

// Answers at once from the `storedCredential` callback, and says no when there is no workspace or
// no callback. `credentialStored` is the slower check that loads the key through the broker.
bool LiveSourcesService::hasCredential(ClientID client) const
{
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    return workspaceId && m_reach.storedCredential
        && m_reach.storedCredential(*workspaceId, credentialClient(client));
}

// Any load that yields no credential gives false, so an unreadable keyring looks the same as a
// missing key. Callers that need the difference load the credential themselves, as
// `probeConnection` does.
QCoro::Task<bool> LiveSourcesService::credentialStored(QString workspaceId, ClientID client)
{
    const CredentialBroker broker = m_reach.broker;
    const QString account = CredentialBroker::account(workspaceId, credentialClientKey(client));
    const CredentialLoad loaded = co_await loadInBackground(broker, account);
    co_return std::holds_alternative<WorkspaceCredential>(loaded);
}

// Detection comes first so that no configuration is planned for a tool that is not on this
// computer. It runs on the calling thread; the planning itself runs on a worker.
QCoro::Task<SourcesResult<ConfigPlan>> LiveSourcesService::repairPlan(ClientID client)
{
    if (!detectedInstallPath(client))
        co_return SourcesError(InstallerError::io(QStringLiteral("client not detected")));
    InstallerResult<ConfigPlan> plan = co_await m_reach.engine.planInBackground(client);
    if (!plan)
        co_return sourcesError(plan.failure());
    co_return plan.value();
}

// Unlike `repairPlan`, this does not ask whether the tool is detected, so its entry can still be
// removed after the tool itself is gone.
QCoro::Task<SourcesResult<ConfigPlan>> LiveSourcesService::disconnectPlan(ClientID client)
{
    const auto installer = m_reach.engine.installers.find(client);
    if (installer == m_reach.engine.installers.end())
        co_return SourcesError(InstallerError::io(QStringLiteral("unknown client")));
    std::shared_ptr<const ClientInstaller> removing = installer->second;
    const HelperDeployment *helper = &m_reach.helper;
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    InstallerResult<ConfigPlan> plan = co_await removalInBackground(removing, helper, workspaceId);
    if (!plan)
        co_return sourcesError(plan.failure());
    co_return plan.value();
}

QCoro::Task<std::optional<SourcesError>> LiveSourcesService::applyPlan(ConfigPlan plan)
{
    const std::optional<InstallerFailure> failure
        = co_await m_reach.engine.applyFileChangesInBackground(plan.changes);
    if (failure)
        co_return sourcesError(*failure);
    co_return std::nullopt;
}

// The helper is deployed before any key is requested, so a failed deployment ends the call with no
// key work done. The key belongs to `credentialClient(client)`, which may be a different client
// from the one passed in.
QCoro::Task<std::optional<SourcesError>> LiveSourcesService::provisionCredential(ClientID client)
{
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    if (!workspaceId)
        co_return SourcesError(InstallerError::io(noWorkspace));
    // A supplied `deploy` callback takes the place of the helper's own deployment.
    QCoro::Task<HelperDeployResult> deploying
        = m_reach.deploy ? m_reach.deploy() : m_reach.helper.deployInBackground();
    const HelperDeployResult deployed = co_await std::move(deploying);
    if (std::optional<SourcesError> failed = deployFailure(deployed))
        co_return failed;
    const ClientID credential = credentialClient(client);
    const std::optional<ProvisionError> failed
        = co_await m_reach.setupTokens.provisionIfNeeded(*workspaceId, credential, m_reach.broker);
    // Announced before the failure is looked at, so listeners hear of the attempt whether or not
    // it succeeded.
    credentialsChanged(*workspaceId);
    if (failed)
        co_return sourcesError(*failed);
    co_return std::nullopt;
}

QCoro::Task<std::optional<SourcesError>>
LiveSourcesService::provisionAgentCredential(ClientID client, QString agentId)
{
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    if (!workspaceId)
        co_return SourcesError(InstallerError::io(noWorkspace));
    const QString trimmed = agentId.trimmed();
    // A blank agent id such as "  " trims to nothing and counts as success with no key requested.
    // The workspace is checked first, so without one even a blank id is an error.
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const ClientID credential = credentialClient(client);
    const std::optional<ProvisionError> failed = co_await m_reach.setupTokens.provisionAgentKey(
        *workspaceId, trimmed, credential, m_reach.broker);
    if (failed)
        co_return sourcesError(*failed);
    co_return std::nullopt;
}

// Loads the tool's stored key and runs one live check with it. An error here means that the check
// could not start; a check that ran and failed comes back as a `Probe` with its summary.
QCoro::Task<std::variant<LiveSourcesService::Probe, SourcesError>>
LiveSourcesService::probeConnection(QString workspaceId, ClientID client)
{
    const CredentialBroker broker = m_reach.broker;
    const QString account = CredentialBroker::account(workspaceId, credentialClientKey(client));
    const CredentialLoad loaded = co_await loadInBackground(broker, account);
    const auto *credential = std::get_if<WorkspaceCredential>(&loaded);
    if (!credential) {
        if (const auto *error = std::get_if<BrokerError>(&loaded))
            co_return SourcesError(*error);
        // Covers a load that holds neither a credential nor an error, so the missing key still
        // reaches the caller as an error.
        co_return SourcesError(BrokerError(BrokerError::Kind::InvalidConfiguration));
    }
    // The tool's own key, never the person's session.
    OnboardingLiveVerifier verifier(std::make_shared<ToolKeyAPIClient>(
        probeBaseURL(credential->apiUrl), credential->apiKey, m_reach.network, m_reach.sleeper));
    const VerificationResult result = co_await verifier.verify(workspaceId);
    // Clean-up is left out of `passed`: read and write true with clean-up false still passes, with
    // the summary "cleanup=failed".
    co_return Probe {result.readOK && result.writeOK, result.unauthorized, result.summary};
}

// Provisions the key, confirms that it is stored, then probes with it. A refused key is replaced
// and probed once more; a second refusal is final, so the check cannot loop. Every way out is a
// `SourceVerification` stamped with the clock's time at that moment.
QCoro::Task<SourceVerification> LiveSourcesService::verifyConnection(ClientID client)
{
    const TallowinKit::Clock &clock = m_reach.clock;
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    if (!workspaceId)
        co_return SourceVerification::failed(clock.now(), QStringLiteral("No workspace selected"));
    // A deployment failure is shown as itself; anything else that stops the check before the
    // probe means the credential is not there to check.
    const auto unavailable = [&clock](const SourcesError &error) {
        if (const auto *deploy = std::get_if<HelperDeployError>(&error))
            return SourceVerification::failed(clock.now(), deploy->description());
        return SourceVerification::failed(clock.now(),
                                          QStringLiteral("MCP credential not available"));
    };
    if (std::optional<SourcesError> failed = co_await provisionCredential(client))
        co_return unavailable(*failed);
    // Provisioning without an error is not taken as proof: the key is loaded again before the
    // probe relies on it.
    if (!co_await credentialStored(*workspaceId, client))
        co_return SourceVerification::failed(clock.now(), credentialNotStored);
    std::variant<Probe, SourcesError> first = co_await probeConnection(*workspaceId, client);
    if (const auto *error = std::get_if<SourcesError>(&first))
        co_return unavailable(*error);
    const Probe probe = std::get<Probe>(first);
    if (probe.passed)
        co_return SourceVerification::verified(clock.now());
    // Only a key refused at the read is replaced. A summary such as "read=offline" or
    // "write=forbidden:c1:r7" ends the check here and leaves the stored key alone.
    if (!probe.unauthorized)
        co_return SourceVerification::failed(clock.now(), probe.summary);

    // The server refused the stored key: provision a fresh one and check once more.
    const CredentialBroker broker = m_reach.broker;
    const QString workspace = *workspaceId;
    const QString clientKey = credentialClientKey(client);
    const QString account = CredentialBroker::account(workspace, clientKey);
    // The refused key has to leave the store before provisioning runs again, or it could be found
    // there and kept. The removal's own result is not reported; the steps below decide the
    // outcome.
    co_await removeInBackground(broker, account);
    credentialsChanged(workspace);
    if (std::optional<SourcesError> failed = co_await provisionCredential(client))
        co_return unavailable(*failed);
    // With no new key to probe, the first probe's summary is shown, so the reader sees the refusal
    // that started the replacement.
    if (!co_await credentialStored(workspace, client))
        co_return SourceVerification::failed(clock.now(), probe.summary);
    std::variant<Probe, SourcesError> second = co_await probeConnection(workspace, client);
    if (const auto *error = std::get_if<SourcesError>(&second))
        co_return unavailable(*error);
    const Probe retried = std::get<Probe>(second);
    if (retried.passed)
        co_return SourceVerification::verified(clock.now());
    co_return SourceVerification::failed(clock.now(), retried.summary);
}

QCoro::Task<std::optional<SourcesError>> LiveSourcesService::revokeCredential(QString workspaceId,
                                                                              ClientID client)
{
    const CredentialBroker broker = m_reach.broker;
    const QString clientKey = credentialClientKey(client);
    const QString account = CredentialBroker::account(workspaceId, clientKey);
    const CredentialLoad loaded = co_await loadInBackground(broker, account);
    // The key is retired at the server first: deleting only this computer's item would leave it
    // working everywhere else. A key that is not stored has nothing to retire, and one the server
    // already refuses is retired already.
    if (const auto *credential = std::get_if<WorkspaceCredential>(&loaded)) {
        const APIResult<void> retired = co_await m_reach.setupTokens.revokeLegacyKey(*credential);
        // Being offline, for example, returns here with the local key still stored, so the
        // revocation can be tried again. Deleting first would lose the key needed to retire it.
        if (!retired && retired.error().kind() != APIError::Kind::Unauthorized)
            co_return SourcesError(retired.error());
    } else if (const auto *error = std::get_if<BrokerError>(&loaded);
               error && error->kind() != BrokerError::Kind::CredentialMissing) {
        // A keyring that cannot be read stops the call before the deletion, since a key may be
        // there that the server still accepts. `CredentialMissing` goes on to the removal below.
        co_return SourcesError(*error);
    }
    const std::optional<BrokerError> removed = co_await removeInBackground(broker, account);
    // Announced even when the removal failed, and before that failure is returned.
    credentialsChanged(workspaceId);
    if (removed)
        co_return SourcesError(*removed);
    co_return std::nullopt;
}

QCoro::Task<APIResult<QList<WorkspaceSourceActivityDTO>>>
LiveSourcesService::sourceActivity(QString workspaceId)
{
    const RecordsReading reading = SourceActivityList::reading(workspaceId);
    co_return co_await readFirstRecords<QList<WorkspaceSourceActivityDTO>>(m_reach.api, reading);
}

std::optional<QString> LiveSourcesService::helperVersion() const
{
    // The leading `::` is needed: inside the class the plain name finds this member, which takes
    // no arguments. The helper is looked up on each call, on the calling thread.
    return ::helperVersion(m_reach.helper.currentHelperURL());
}

// Gives each configured tool its own key and then retires the workspace's shared legacy key. The
// order is the safeguard: find the configured tools, provision their keys, confirm that every one
// is stored, and only then touch the legacy key. Stopping early because there is nothing to do, or
// because the service is going away, is reported as success.
QCoro::Task<std::optional<SourcesError>> LiveSourcesService::ensureClientCredentials()
{
    const std::optional<QString> workspaceId = m_reach.workspaceId();
    if (!workspaceId)
        co_return std::nullopt;
    // The program may quit during any of the steps below, most of which wait off the main thread.
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    QList<ClientID> kept;
    for (const ClientID client : allClientIDs) {
        const ClientInstallStatus status = co_await configurationStatus(client);
        if (TallowinKit::isCancelled(lifetime))
            co_return std::nullopt;
        // A drifted tool still counts as configured and needs a key as much as an intact one.
        if (status.kind == ClientInstallStatus::Kind::Configured
            || status.kind == ClientInstallStatus::Kind::Drifted)
            kept.append(client);
    }
    if (kept.isEmpty())
        co_return std::nullopt;
    // Tools can share a credential client. If A and B both map to K and C maps to itself, `kept`
    // is A, B, C while `distinct` is K, C, so two keys are provisioned, not three.
    QList<ClientID> distinct;
    for (const ClientID client : kept) {
        if (!distinct.contains(credentialClient(client)))
            distinct.append(credentialClient(client));
    }
    // One after another, in tool order.
    for (const ClientID client : distinct) {
        const std::optional<ProvisionError> failed
            = co_await m_reach.setupTokens.provisionIfNeeded(*workspaceId, client, m_reach.broker);
        if (TallowinKit::isCancelled(lifetime))
            co_return std::nullopt;
        if (failed) {
            // Keys for earlier tools in the list may already have been stored when a later one
            // fails, so the change is announced before the error is returned.
            credentialsChanged(*workspaceId);
            co_return sourcesError(*failed);
        }
    }
    credentialsChanged(*workspaceId);
    // Walks `kept`, so each configured tool is checked by its own account key. One missing key
    // ends the run without an error and leaves the legacy credential in place.
    for (const ClientID client : kept) {
        // Awaited outside the condition: GCC 12 miscompiles a co_await inside one.
        const bool stored = co_await credentialStored(*workspaceId, client);
        if (!stored || TallowinKit::isCancelled(lifetime))
            co_return std::nullopt;
    }

    // The legacy credential (account: the bare workspace id) is deleted only once the server
    // accepted its retirement.
    const CredentialBroker broker = m_reach.broker;
    const QString legacyAccount = *workspaceId;
    const CredentialLoad legacy = co_await loadInBackground(broker, legacyAccount);
    if (TallowinKit::isCancelled(lifetime))
        co_return std::nullopt;
    const auto *credential = std::get_if<WorkspaceCredential>(&legacy);
    // A missing legacy credential is the normal end once it has been retired. A load that failed
    // ends here as well, with nothing revoked or deleted.
    if (!credential)
        co_return std::nullopt;
    const APIResult<void> retired = co_await m_reach.setupTokens.revokeLegacyKey(*credential);
    if (TallowinKit::isCancelled(lifetime))
        co_return std::nullopt;
    // An unauthorized reply means that the server no longer accepts the key, so the local copy can
    // go. Any other failure keeps it, and a later run can try again.
    if (!retired && retired.error().kind() != APIError::Kind::Unauthorized)
        co_return SourcesError(retired.error());
    // Nothing after this wait reads a member, so no further cancellation check is needed.
    const std::optional<BrokerError> removed = co_await removeInBackground(broker, legacyAccount);
    if (removed)
        co_return SourcesError(*removed);
    co_return std::nullopt;
}
