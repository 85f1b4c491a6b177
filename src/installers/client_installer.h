#pragma once

#include "client_discovery.h"
#include "config_file_system.h"
#include "config_merge.h"
#include "install_plan.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// What verifying a tool found.
struct ClientInstallStatus
{
    enum class Kind {
        Drifted, // the files parse but a required piece is missing or wrong
        InvalidConfig, // that file is not valid JSON
        PermissionDenied, // that file cannot be read as text
        NotInstalled,
        Configured,
        HelperUnavailable, // configured, but the helper path is not an executable file
    };
    Kind kind = Kind::NotInstalled;
    QString detail; // the reason of drifted, the path of invalidConfig and permissionDenied

    static ClientInstallStatus drifted(const QString &reason) { return {Kind::Drifted, reason}; }
    static ClientInstallStatus invalidConfig(const QString &path)
    {
        return {Kind::InvalidConfig, path};
    }
    static ClientInstallStatus permissionDenied(const QString &path)
    {
        return {Kind::PermissionDenied, path};
    }
    static ClientInstallStatus notInstalled() { return {Kind::NotInstalled, {}}; }
    static ClientInstallStatus configured() { return {Kind::Configured, {}}; }
    static ClientInstallStatus helperUnavailable() { return {Kind::HelperUnavailable, {}}; }
    friend bool operator==(const ClientInstallStatus &, const ClientInstallStatus &) = default;
};

// What the helper needs of an environment to reach the keyring over the session bus: the bus
// address, and the runtime folder in which the bus library finds the session's bus when there is
// no address; each only when set and not blank. None of them is a secret.
std::map<QString, QString> sessionBusVariables(const QProcessEnvironment &environment);

// What every installer of this run shares, found once by the composition root.
struct InstallerSetup
{
    // The keyring group the helper must look in (`helperKeychainGroup`); none for the
    // development scope.
    std::optional<QString> keychainGroup;
    // The workspaces folder; a project root inside it is managed.
    QString workspacesFolder;
    // This program is not the installed one: the installed program's helper is accepted too.
    bool devBuild = false;
    std::optional<QString> installedAppHelper;
    // This program's `sessionBusVariables`, read once for the run: a new login starts a new run,
    // whose plans then carry the session's new address.
    std::map<QString, QString> sessionBus;
};

// One AI tool's installer. Installers only read and plan; the installer engine writes.
// Blocking: callers run them off the main thread.
class ClientInstaller
{
public:
    virtual ~ClientInstaller() = default;

    virtual ClientID id() const = 0;
    // The tool and its configuration files when it is on this computer.
    std::optional<ClientDetection> detect(const QString &home) const;
    virtual InstallerResult<ConfigPlan> plan(const InstallPlanContext &context) const = 0;
    virtual InstallerResult<ConfigPlan> remove(const InstallPlanContext &context) const = 0;
    virtual ClientInstallStatus verify(const InstallPlanContext &context) const = 0;

protected:
    ClientInstaller(ClientDiscovery discovery, InstallerSetup setup);

    // The user's home folder, whatever the project root.
    static QString home();
    static QString projectFile(const InstallPlanContext &context, const QString &relative);
    static QString homeFile(const QString &relative);

    bool isManaged(const InstallPlanContext &context) const;
    // Whether the tool starts its MCP servers with only a few variables of its own environment
    // (Codex keeps a fixed list, the Claude desktop app the MCP library's defaults). The
    // helper's entry must then carry the session bus, or the helper cannot reach the keyring.
    virtual bool filtersServerEnvironment() const { return false; }
    // The session bus variables the helper's entry carries: `sessionBus` when the tool filters
    // its servers' environment, none when the helper inherits the tool's own.
    std::map<QString, QString> entrySessionBus() const;
    const std::optional<QString> &keychainGroup() const { return m_setup.keychainGroup; }
    const InstallerSetup &setup() const { return m_setup; }
    const ConfigFileSystem &fs() const { return m_fs; }

    // The "tallowin" MCP entry of Claude Code and Cursor: the helper with the workspace, the
    // client word, the agent and scopes when given, and the access level.
    ConfigJSON::Object mcpServerEntry(const InstallPlanContext &context,
                                      const QString &clientWord) const;

    using Merge = std::function<ConfigJSON::Object(ConfigJSON::Object)>;
    // Adds the edit of a JSON file read, merged and written whole in the fixed form with a
    // final line feed; the read's failure otherwise.
    std::optional<InstallerFailure> addJSONEdit(ConfigPlan &plan, const QString &path,
                                                const Merge &merge, const QString &summary) const;
    // The same, only when the file exists (removals).
    std::optional<InstallerFailure> addJSONEditIfPresent(ConfigPlan &plan, const QString &path,
                                                         const Merge &merge,
                                                         const QString &summary) const;
    // Adds a change from `current` (as read; none: missing or not text) to `wanted`, unless the
    // two are the same text.
    static void addTextChange(ConfigPlan &plan, const QString &path,
                              const std::optional<QString> &current, const QString &wanted,
                              const QString &summary);
    // Adds a change to `wanted`, unless the file already holds exactly that.
    void addWholeTextFile(ConfigPlan &plan, const QString &path, const QString &wanted,
                          const QString &summary) const;
    // Adds each file's deletion, only for a file that reads as text carrying the marker.
    void addMarkerGuardedDeletions(ConfigPlan &plan, const QStringList &paths,
                                   const QString &marker, const QString &summary) const;
    // The file as text, none when missing, unreadable or not UTF-8.
    std::optional<QString> readText(const QString &path) const;
    bool holdsMarker(const QString &path, const QString &marker) const;
    // Whether the JSON MCP file at `path` lists our server, whatever its entry holds.
    bool listsOurServer(const QString &path) const;
    // Every listed file that exists must read and parse; none existing: notInstalled; else
    // configured when the helper is executable, helperUnavailable when not.
    ClientInstallStatus verifyConfigFiles(const QStringList &paths,
                                          const InstallPlanContext &context) const;

private:
    ClientDiscovery m_discovery;
    InstallerSetup m_setup;
    PosixFileSystem m_fs;
};

using ClientInstallerTable = std::map<ClientID, std::shared_ptr<const ClientInstaller>>;

// The four installers, keyed by their tool.
ClientInstallerTable clientInstallers(const InstallerSetup &setup,
                                      const ClientDiscovery &discovery = ClientDiscovery());
