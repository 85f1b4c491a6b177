#pragma once

#include "install_plan.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

class ApplicationInfo;
class UserDefaults;

// A place the program's tree keeps the MCP runtime in: the folder, relative to the program's
// folder, and what it holds besides an executable "tallowin-mcp".
struct RuntimeLayout
{
    QString folder;
    QStringList requiredFiles;
};

// The runtime's places, in the order they are looked at: the build tree's "runtime/" beside the
// program and its helper, where the build puts the runtime (one program of its own), and the
// installed tree's runtime folder (`InstalledTree::runtimeFromProgram`, "../lib/tallowin/runtime"),
// where the install puts it with its manifest. The helper looks in the same order.
const QList<RuntimeLayout> &runtimeLayouts();

// Where this program's own helper and MCP runtime are, and where deployed copies go. The helper
// sits beside the program, the runtime in one of `runtimeLayouts`; deployed versions live in
// "helper/" of the application data folder.
struct HelperLocations
{
    QString programFolder; // folder of the running program
    QString supportFolder; // the application data folder
    std::optional<QString> installPrefix; // where the program is installed; none: unknown
    QString appBuild; // the build number written into deployment markers

    static inline const QString installPrefixKey = QStringLiteral("TallowinInstallPrefix");
    static HelperLocations forRunningProgram(const ApplicationInfo &info);

    // The executable helper beside the program.
    std::optional<QString> bundledHelper() const;
    // The first of `runtimeLayouts` that holds what it must.
    std::optional<QString> bundledRuntimeFolder() const;
    // "helper/current/tallowin-mcp-helper" under the data folder, whether or not it exists.
    QString deployedHelper() const;
    // This program is not the one installed under the install prefix.
    bool isDevBuild() const;
    // The installed program's helper, when it is executable.
    std::optional<QString> installedAppHelperPath() const;
};

// A version folder's "deploy.json".
struct DeployMarker
{
    QString appBuild;
    QString runtimeSha;
    QDateTime deployedAt;

    QByteArray encoded() const;
    // None unless all three members are there with the right types.
    static std::optional<DeployMarker> decoded(const QByteArray &json);
    friend bool operator==(const DeployMarker &, const DeployMarker &) = default;
};

// Why a deployment failed.
class HelperDeployError
{
public:
    enum class Kind { MissingBundledHelper, MissingRuntime, HelperNotExecutable };
    explicit HelperDeployError(Kind kind)
        : m_kind(kind)
    { }
    Kind kind() const { return m_kind; }
    QString description() const;
    friend bool operator==(const HelperDeployError &, const HelperDeployError &) = default;

private:
    Kind m_kind;
};

// What deploying did: its failure if any, and what becomes of the degraded-fallback note.
struct HelperDeployResult
{
    std::optional<std::variant<HelperDeployError, FileSystemError>> failure;
    enum class Note { Keep, Clear, Set };
    Note note = Note::Keep;
    QString noteText;

    bool ok() const { return !failure.has_value(); }
    QString failureDescription() const;
};

// The user-defaults key of the degraded-fallback note.
inline const QString helperDegradedFallbackKey
    = QStringLiteral("tallowin.state.helperDegradedFallback");

// Stores or removes the degraded-fallback note as the deployment decided. Main thread.
void recordDegradedNote(UserDefaults &defaults, const HelperDeployResult &result);

// Keeps a working helper and runtime for the AI tools to run. Blocking: it copies files and
// launches probe processes.
class HelperDeployment
{
public:
    HelperDeployment(HelperLocations locations, std::optional<QString> keychainGroup,
                     std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc)
        : m_locations(std::move(locations))
        , m_keychainGroup(std::move(keychainGroup))
        , m_now(std::move(now))
    { }

    const HelperLocations &locations() const { return m_locations; }
    // The keyring group the helper reads, the same the credential broker writes in.
    const std::optional<QString> &keychainGroup() const { return m_keychainGroup; }

    // In place when the installed tree has both; otherwise the runtime is brought into the
    // version folder of its digest beside a helper copy there, and "current" switched to it.
    // A copy that does not launch falls back to the newest older one that does.
    HelperDeployResult deployHelper() const;
    // The deployment on a worker thread.
    QCoro::Task<HelperDeployResult> deployInBackground() const;

    // The helper the AI tools are to run: the installed one unless only the deployed copy
    // launches.
    QString currentHelperURL() const;

    // Whether the current helper is an executable file, and whether a runtime is found where
    // it looks (and its own "node", if any, launches; within `runtimeBound` when given).
    std::pair<bool, bool> helperInstallStatus(std::optional<std::chrono::milliseconds> runtimeBound
                                              = {}) const;

    // The first folder in "helper/" (other than "current" and `excluded`) whose runtime is
    // executable and whose helper launches, best first.
    std::optional<QString> fallbackHelperFolder(const QString &excluded) const;

    static int leadingBuildNumber(const QString &build);
    static QString degradedFallbackText(const std::optional<DeployMarker> &fallback,
                                        const QString &fallbackFolder, const QString &failed);

private:
    HelperLocations m_locations;
    std::optional<QString> m_keychainGroup;
    std::function<QDateTime()> m_now;
};

// Copies every item of `source` into `destination`, replacing items of the same name and
// keeping executables executable. The first failure stops it.
std::optional<FileSystemError> copyFolderContents(const QString &source,
                                                  const QString &destination);
// Brings a deployed runtime up to date unless its manifest matches and its program is there.
std::optional<FileSystemError> syncRuntime(const QString &deployed, const QString &source);
// Points the link at `target` through a staging link renamed over it in one step.
std::optional<FileSystemError> pointCurrentLink(const QString &link, const QString &target);
