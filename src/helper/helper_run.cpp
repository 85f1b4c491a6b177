/*
 * Decides whether the MCP runtime may start and with what, then replaces the helper process with
 * it. prepareRuntimeLaunch parses the arguments, loads and checks the credential and finds the
 * runtime file; its result carries everything runRuntime needs. Failures come back as values, and
 * nothing here prints or exits. Environments are handled as lists of entries and edited as copies,
 * so the process's own environment stays untouched.
 */
#include "helper_run.h"

#include "api/credentials/credential_broker.h"
#include "installed_tree.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>
#include <vector>

namespace {

// What a stored record that does not decode is reported as.
constexpr qint32 undecodableItemStatus = -67671;

// The equals sign is part of the match, so longer names that merely begin with this one stay:
// "TALLOWIN_SCOPE" would not take out "TALLOWIN_SCOPE_ID=x".
void removeVariable(EnvironmentEntries &environment, const QByteArray &name)
{
    const QByteArray prefix = name + '=';
    environment.removeIf([&](const QByteArray &entry) { return entry.startsWith(prefix); });
}

// Every entry of the name goes first: an environment may hold a name twice, and the runtime
// could read either.
void setVariable(EnvironmentEntries &environment, const QByteArray &name, const QByteArray &value)
{
    removeVariable(environment, name);
    environment.append(name + '=' + value);
}

// Builds the null-ended pointer array that execve expects. The pointers lead into the strings' own
// buffers, so the list must outlive the result and must not change while it is in use.
std::vector<char *> pointersTo(QList<QByteArray> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(size_t(strings.size()) + 1);
    for (QByteArray &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// The first matching entry wins. "NAME=" gives an empty value, not none, and prepareRuntimeLaunch
// relies on that difference for the group variable.
std::optional<QByteArray> environmentValue(const EnvironmentEntries &environment,
                                           const QByteArray &name)
{
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : environment) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return std::nullopt;
}

QStringList mcpRuntimeCandidates(const QString &helperFolder)
{
    const QDir folder(helperFolder);
    const QString program = QLatin1Char('/') + QLatin1String(InstalledTree::runtimeProgram);
    return {
        QDir::cleanPath(folder.filePath(QStringLiteral("runtime") + program)),
        QDir::cleanPath(
            folder.filePath(QLatin1String(InstalledTree::runtimeFromProgram) + program)),
    };
}

std::optional<QString> locateMCPRuntime(const QString &helperFolder)
{
    for (const QString &candidate : mcpRuntimeCandidates(helperFolder)) {
        const QFileInfo info(candidate);
        // A folder can carry the execute permission too, so both tests are needed.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

EnvironmentEntries runtimeEnvironment(EnvironmentEntries environment, const HelperOptions &options,
                                      const WorkspaceCredential &credential)
{
    setVariable(environment, "TALLOWIN_API_KEY", credential.apiKey.toUtf8());
    setVariable(environment, "TALLOWIN_API_URL", credential.apiUrl.toUtf8());
    setVariable(environment, "TALLOWIN_WORKSPACE_ID", credential.workspaceId.toUtf8());
    setVariable(environment, "TALLOWIN_CLIENT", options.client.toUtf8());
    setVariable(environment, "TALLOWIN_SOURCE_PROVIDER", sourceProvider(options.client).toUtf8());
    // The group variable has done its work in prepareRuntimeLaunch; the runtime gets the loaded
    // credential instead.
    removeVariable(environment, "TALLOWIN_KEYCHAIN_GROUP");
    // An absent or blank option sets nothing, so a "TALLOWIN_SCOPE_ID" the helper inherited passes
    // through unchanged. The scope file works the same way.
    const QString scope = options.scope.value_or(QString()).trimmed();
    if (!scope.isEmpty())
        setVariable(environment, "TALLOWIN_SCOPE_ID", scope.toUtf8());
    const QString scopeFile = options.scopeFile.value_or(QString()).trimmed();
    if (!scopeFile.isEmpty())
        setVariable(environment, "TALLOWIN_SCOPE_FILE", scopeFile.toUtf8());
    // Written in both cases, so an inherited value can't decide the access: without
    // "--full-access" it is "recall".
    setVariable(environment, "TALLOWIN_ACCESS", options.fullAccess ? "full" : "recall");
    return environment;
}

// The other options travel in the environment; runRuntime puts the program path in front of this
// list.
QList<QByteArray> runtimeArguments(const HelperOptions &options)
{
    if (!options.hookWord)
        return {};
    return {options.hookWord->toUtf8()};
}

HelperPreparation prepareRuntimeLaunch(const QStringList &arguments,
                                       const EnvironmentEntries &environment,
                                       const std::optional<QString> &helperFolder,
                                       const Keyring &keyring)
{
    const auto options = parseHelperArguments(arguments);
    if (!options)
        return BrokerError(BrokerError::Kind::InvalidConfiguration);

    // Any value of the group variable, even an empty one, selects the shared scope first.
    std::optional<QString> accessGroup;
    if (const auto group = environmentValue(environment, "TALLOWIN_KEYCHAIN_GROUP"))
        accessGroup = QString::fromUtf8(*group);
    const CredentialBroker broker(KeychainStore::forAccessGroup(accessGroup), keyring);

    // The option wins over the variable, even when its value is empty. "--agent" as the last word
    // has no value and so leaves the variable in charge.
    std::optional<QString> agent = options->agent;
    if (!agent) {
        if (const auto fromEnvironment = environmentValue(environment, "TALLOWIN_AGENT_ID"))
            agent = QString::fromUtf8(*fromEnvironment);
    }
    if (agent)
        agent = agent->trimmed();

    const bool agentScope = CredentialBroker::usesAgentScope(agent, options->client);
    const QString account = CredentialBroker::account(options->workspace, options->client,
                                                      agentScope ? agent : std::nullopt);
    const CredentialLoad loaded = broker.load(account);
    if (const auto *error = std::get_if<BrokerError>(&loaded)) {
        // Only a missing agent key is treated specially; other load errors go back unchanged. With
        // "recall-hook" the result is QuietExit, while "permission-hook" or a run without a hook
        // word gets AgentCredentialMissing.
        if (agentScope && error->kind() == BrokerError::Kind::CredentialMissing) {
            // Never fall back to the workspace key: the agent would act under another identity.
            if (options->hookWord && failOpenHookWords.contains(*options->hookWord))
                return QuietExit {};
            return BrokerError(BrokerError::Kind::AgentCredentialMissing);
        }
        return *error;
    }
    if (std::holds_alternative<CredentialDecodeError>(loaded))
        return BrokerError::keychainUnavailable(undecodableItemStatus);
    const WorkspaceCredential &credential = std::get<WorkspaceCredential>(loaded);

    // The account was built from the requested workspace, but the record states its own. The two
    // must be equal before the key is handed on.
    if (credential.workspaceId != options->workspace)
        return BrokerError(BrokerError::Kind::WorkspaceMismatch);
    // A record without a key or an address is no credential: the runtime never starts with it.
    if (credential.apiKey.trimmed().isEmpty() || credential.apiUrl.trimmed().isEmpty())
        return BrokerError(BrokerError::Kind::CredentialMissing);

    const auto runtime = helperFolder ? locateMCPRuntime(*helperFolder) : std::nullopt;
    if (!runtime)
        return BrokerError(BrokerError::Kind::HelperMissingRuntime);

    return RuntimeLaunch {*runtime, runtimeArguments(*options),
                          runtimeEnvironment(environment, *options, credential)};
}

std::optional<QString> runningProgramFolder()
{
    // The canonical path resolves links, so a helper started through a link is placed by its real
    // file. It is empty when that file no longer exists.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (executable.isEmpty())
        return std::nullopt;
    return QFileInfo(executable).absolutePath();
}

std::optional<int> runRuntime(const RuntimeLaunch &launch)
{
    // The first argument is the runtime's own path, by convention. Both lists are local copies
    // because pointersTo needs writable strings, and they stay alive until execve has taken them
    // over.
    QList<QByteArray> argumentBytes {launch.runtime.toUtf8()};
    argumentBytes.append(launch.arguments);
    QList<QByteArray> environmentBytes = launch.environment;
    const std::vector<char *> argv = pointersTo(argumentBytes);
    const std::vector<char *> envp = pointersTo(environmentBytes);

    // The runtime replaces the helper in the same process: it inherits the standard handles,
    // and a signal the tool sends the helper (TERM, INT, HUP) reaches the runtime itself, which
    // never outlives its tool holding the key.
    ::execve(argumentBytes.first().constData(), argv.data(), envp.data());
    return std::nullopt;
}
