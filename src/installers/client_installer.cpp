/*
 * Holds what the tool installers share: building the helper's server entry, turning file edits
 * into plan changes, and checking configuration files. Each helper that takes a ConfigPlan appends
 * to it and leaves the disk untouched, so a subclass builds its plan by calling them in turn and
 * stops at the first returned failure. Reads go through the one file system member, apart from a
 * few existence and executable checks. The table at the end creates one installer for each tool.
 */
#include "client_installer.h"

#include "api/credentials/credential_broker.h"
#include "claude_client_installer.h"
#include "claude_desktop_client_installer.h"
#include "codex_client_installer.h"
#include "config_json.h"
#include "cursor_client_installer.h"
#include "helper_probes.h"

#include <QDir>
#include <QFileInfo>

std::map<QString, QString> sessionBusVariables(const QProcessEnvironment &environment)
{
    std::map<QString, QString> variables;
    for (const QString &name :
         {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_RUNTIME_DIR")}) {
        const QString value = environment.value(name);
        // Trimming is only for the blank test; the value is stored exactly as the environment
        // holds it.
        if (!value.trimmed().isEmpty())
            variables[name] = value;
    }
    return variables;
}

ClientInstaller::ClientInstaller(ClientDiscovery discovery, InstallerSetup setup)
    : m_discovery(std::move(discovery))
    , m_setup(std::move(setup))
{ }

std::optional<ClientDetection> ClientInstaller::detect(const QString &home) const
{
    // There is no install context at detection time, so the project root comes from the
    // environment, or is the home folder when none is set.
    return m_discovery.detect(id(), home, standardizedPath(projectRootURL()));
}

QString ClientInstaller::home()
{
    return QDir::homePath();
}

QString ClientInstaller::projectFile(const InstallPlanContext &context, const QString &relative)
{
    return QDir::cleanPath(context.projectRoot.toLocalFile() + QLatin1Char('/') + relative);
}

QString ClientInstaller::homeFile(const QString &relative)
{
    return QDir::cleanPath(home() + QLatin1Char('/') + relative);
}

bool ClientInstaller::isManaged(const InstallPlanContext &context) const
{
    return isManagedFolder(context.projectRoot, m_setup.workspacesFolder);
}

std::map<QString, QString> ClientInstaller::entrySessionBus() const
{
    return filtersServerEnvironment() ? m_setup.sessionBus : std::map<QString, QString>();
}

// Agent and scopes go into both the arguments and the environment. Workspace "w1", client word
// "cursor", scope " s1 " and an unmanaged root, with no agent or scope file, give: --workspace w1
// --client cursor --scope s1 --recall-only, and TALLOWIN_SCOPE_ID is "s1".
ConfigJSON::Object ClientInstaller::mcpServerEntry(const InstallPlanContext &context,
                                                   const QString &clientWord) const
{
    using ConfigJSON::Value;
    QStringList args {QStringLiteral("--workspace"), context.workspaceId,
                      QStringLiteral("--client"), clientWord};
    ConfigJSON::Object environment;
    // agentId is dereferenced on the strength of this test, so usesAgentScope must return true
    // only when an agent id is present.
    if (CredentialBroker::usesAgentScope(context.agentId, clientWord)) {
        args << QStringLiteral("--agent") << *context.agentId;
        environment.insert_or_assign(QStringLiteral("TALLOWIN_AGENT_ID"), Value(*context.agentId));
    }
    // A missing scope and a blank one are treated alike: neither the flag nor the variable is
    // written. The scope file below follows the same rule.
    const QString scope = context.scopeId.value_or(QString()).trimmed();
    if (!scope.isEmpty()) {
        args << QStringLiteral("--scope") << scope;
        environment.insert_or_assign(QStringLiteral("TALLOWIN_SCOPE_ID"), Value(scope));
    }
    const QString scopeFile = context.scopeFile.value_or(QString()).trimmed();
    if (!scopeFile.isEmpty()) {
        args << QStringLiteral("--scope-file") << scopeFile;
        environment.insert_or_assign(QStringLiteral("TALLOWIN_SCOPE_FILE"), Value(scopeFile));
    }
    // Exactly one access flag is passed, and only the location of the project root decides which.
    args << (isManaged(context) ? QStringLiteral("--full-access")
                                : QStringLiteral("--recall-only"));
    if (keychainGroup() && !keychainGroup()->isEmpty())
        environment.insert_or_assign(QStringLiteral("TALLOWIN_KEYCHAIN_GROUP"),
                                     Value(*keychainGroup()));
    for (const auto &[name, value] : entrySessionBus())
        environment.insert_or_assign(name, Value(value));

    ConfigJSON::Array argValues;
    for (const QString &arg : std::as_const(args))
        argValues.push_back(Value(arg));
    ConfigJSON::Object entry {{QStringLiteral("command"), Value(context.helperPath)},
                              {QStringLiteral("args"), Value(std::move(argValues))}};
    // An entry with no variables has no "env" member at all, rather than an empty object.
    if (!environment.empty())
        entry.insert_or_assign(QStringLiteral("env"), Value(std::move(environment)));
    return entry;
}

std::optional<InstallerFailure> ClientInstaller::addJSONEdit(ConfigPlan &plan, const QString &path,
                                                             const Merge &merge,
                                                             const QString &summary) const
{
    auto read = readJSONObject(path, m_fs);
    if (!read)
        return read.failure();
    JSONObjectFile file = std::move(read).value();
    // The merge receives the parsed object by move, while file.text keeps the text as read for the
    // change's "before" side. The change is appended even when the merge altered nothing.
    const QByteArray written
        = ConfigJSON::writePretty(ConfigJSON::Value(merge(std::move(file.object)))) + '\n';
    plan.changes.append({path, file.text, QString::fromUtf8(written), summary});
    return std::nullopt;
}

std::optional<InstallerFailure> ClientInstaller::addJSONEditIfPresent(ConfigPlan &plan,
                                                                      const QString &path,
                                                                      const Merge &merge,
                                                                      const QString &summary) const
{
    // Without this test, removing a connection from a missing file would plan the creation of that
    // file.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return addJSONEdit(plan, path, merge, summary);
}

std::optional<QString> ClientInstaller::readText(const QString &path) const
{
    return m_fs.read(path).text();
}

bool ClientInstaller::holdsMarker(const QString &path, const QString &marker) const
{
    const auto text = readText(path);
    return text && text->contains(marker);
}

bool ClientInstaller::listsOurServer(const QString &path) const
{
    // Text that does not parse, or whose root or "mcpServers" is not an object, gives false rather
    // than an error. Callers therefore cannot tell a broken file from one without our server.
    const auto parsed = ConfigJSON::parse(m_fs.read(path).bytes, true);
    const ConfigJSON::Value *root = std::get_if<ConfigJSON::Value>(&parsed);
    if (!root || !root->isObject())
        return false;
    const ConfigJSON::Value *servers
        = ConfigJSON::member(root->object(), QStringLiteral("mcpServers"));
    return servers && servers->isObject()
        && ConfigJSON::member(servers->object(), ConfigMerge::serverName);
}

void ClientInstaller::addTextChange(ConfigPlan &plan, const QString &path,
                                    const std::optional<QString> &current, const QString &wanted,
                                    const QString &summary)
{
    // A missing current text differs from any wanted text, even an empty one, so a file that is
    // not there still gets its change.
    if (current != wanted)
        plan.changes.append({path, current, wanted, summary});
}

void ClientInstaller::addWholeTextFile(ConfigPlan &plan, const QString &path, const QString &wanted,
                                       const QString &summary) const
{
    addTextChange(plan, path, readText(path), wanted, summary);
}

void ClientInstaller::addMarkerGuardedDeletions(ConfigPlan &plan, const QStringList &paths,
                                                const QString &marker, const QString &summary) const
{
    for (const QString &path : paths) {
        const auto current = readText(path);
        // The marker guards the user's own files: one at the same path without it is left out of
        // the plan. The empty new text stands for the deletion.
        if (current && current->contains(marker))
            plan.changes.append({path, current, QString(), summary});
    }
}

ClientInstallStatus ClientInstaller::verifyConfigFiles(const QStringList &paths,
                                                       const InstallPlanContext &context) const
{
    // Missing files are skipped, so one valid file out of three is enough for configured. The
    // first unreadable or malformed file in list order decides the result. Only syntax is checked
    // here, not whether our server is listed.
    bool anyExists = false;
    for (const QString &path : paths) {
        const ConfigFileSystem::Read read = m_fs.read(path);
        if (read.status == ConfigFileSystem::Read::Status::Missing)
            continue;
        anyExists = true;
        if (read.status == ConfigFileSystem::Read::Status::Failed)
            return ClientInstallStatus::permissionDenied(path);
        if (!ConfigJSON::isValidDocument(read.bytes))
            return ClientInstallStatus::invalidConfig(path);
    }
    if (!anyExists)
        return ClientInstallStatus::notInstalled();
    // The helper is tested last, so a problem in a configuration file is reported ahead of a
    // missing helper.
    return isExecutableFile(context.helperPath) ? ClientInstallStatus::configured()
                                                : ClientInstallStatus::helperUnavailable();
}

// Each installer keeps its own copy of the setup, so later changes to the caller's setup do not
// reach the table. A new ClientID needs a row here as well as in allClientIDs.
ClientInstallerTable clientInstallers(const InstallerSetup &setup, const ClientDiscovery &discovery)
{
    return {
        {ClientID::Claude, std::make_shared<ClaudeClientInstaller>(discovery, setup)},
        {ClientID::ClaudeDesktop, std::make_shared<ClaudeDesktopClientInstaller>(discovery, setup)},
        {ClientID::Cursor, std::make_shared<CursorClientInstaller>(discovery, setup)},
        {ClientID::Codex, std::make_shared<CodexClientInstaller>(discovery, setup)},
    };
}
