/*
 * Decides whether a tool is present by looking at the disk, and names the configuration files that
 * belong to it. A tool's home folder is not enough, because this program may have created it: the
 * folder is walked until an entry turns up that this program did not write. Desktop entries are
 * consulted only when that search finds nothing. The free functions at the end resolve the project
 * root and tell whether it lies among the managed workspace folders.
 */
#include "client_discovery.h"

#include "agent_texts.h"
#include "agents/adapters/cli_invoke.h"
#include "foundation/app_paths.h"
#include "transactional_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Cleaning works on the text alone and drops doubled slashes: "/home/u/" and ".codex" give
// "/home/u/.codex". The path need not exist.
QString joined(const QString &folder, const QString &relative)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// A tool folder holding more entries than this holds more than this program ever writes there.
constexpr int maxEntriesLookedAt = 2000;
// Larger files are never this program's skills, rules or commands.
constexpr qint64 maxMarkedFileBytes = 256 * 1024;

// A skill, rule or command this program wrote, by the marker its texts carry.
bool carriesOurMarker(const QString &path)
{
    QFile file(path);
    // The size is tested first, so a huge file is never loaded; one of exactly 262144 bytes is
    // still read. A file that cannot be opened counts as not ours, and so as a sign of the tool.
    if (file.size() > maxMarkedFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    return text.contains(AgentTexts::modeMarker) || text.contains(AgentTexts::ruleMarker);
}

} // namespace

ClientDiscovery::Lookup ClientDiscovery::Lookup::fromEnvironment()
{
    Lookup lookup;
    // An empty variable is treated like an unset one. The user's own folder goes first, and
    // desktopEntry searches in this order. Empty parts are skipped: "/a::/b" gives
    // "/a/applications" and "/b/applications", not a stray "/applications".
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    lookup.applicationFolders.append(dataHome + QStringLiteral("/applications"));
    for (const QString &folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        lookup.applicationFolders.append(folder + QStringLiteral("/applications"));
    return lookup;
}

QStringList ClientDiscovery::installCandidates(ClientID client, const QString &home)
{
    switch (client) {
    case ClientID::Claude:
        return {joined(home, QStringLiteral(".claude")), QStringLiteral("/usr/local/bin/claude")};
    case ClientID::ClaudeDesktop:
        return {joined(home, QStringLiteral(".config/Claude"))};
    case ClientID::Cursor:
        return {joined(home, QStringLiteral(".cursor"))};
    case ClientID::Codex:
        return {joined(home, QStringLiteral(".codex")), QStringLiteral("/usr/local/bin/codex")};
    }
    return {};
}

QStringList ClientDiscovery::desktopEntryNames(ClientID client)
{
    switch (client) {
    case ClientID::ClaudeDesktop:
        return {QStringLiteral("com.anthropic.claudefordesktop.desktop")};
    case ClientID::Cursor:
        // The entry Cursor's Linux packages install, and the one named by its bundle identifier.
        return {QStringLiteral("cursor.desktop"),
                QStringLiteral("com.todesktop.230313mzl4w4u92.desktop")};
    case ClientID::Claude:
    case ClientID::Codex:
        return {};
    }
    return {};
}

// Lists the paths without checking that they exist. Project files follow projectRoot, while the
// skill or command text is always under home.
QStringList ClientDiscovery::configPaths(ClientID client, const QString &home,
                                         const QString &projectRoot)
{
    switch (client) {
    case ClientID::Claude:
        return {joined(projectRoot, QStringLiteral(".mcp.json")),
                joined(projectRoot, QStringLiteral(".claude/settings.local.json")),
                joined(home, QStringLiteral(".claude/skills/twx/SKILL.md"))};
    case ClientID::ClaudeDesktop:
        return {joined(home, QStringLiteral(".config/Claude/claude_desktop_config.json")),
                joined(home, QStringLiteral(".claude/skills/twx/SKILL.md"))};
    case ClientID::Cursor:
        return {joined(projectRoot, QStringLiteral(".cursor/mcp.json")),
                joined(projectRoot, QStringLiteral(".cursor/rules/tallowin.mdc")),
                joined(home, QStringLiteral(".cursor/commands/twx.md"))};
    case ClientID::Codex:
        return {joined(projectRoot, QStringLiteral(".codex/config.toml")),
                joined(projectRoot, QStringLiteral(".codex/hooks.json")),
                joined(home, QStringLiteral(".codex/skills/twx/SKILL.md"))};
    }
    return {};
}

bool ClientDiscovery::writtenHere(const QString &path) const
{
    const QFileInfo entry(path);
    // A link is never ours, even when its target carries the marker, and neither is a socket or
    // other special file.
    if (entry.isSymLink() || !entry.isFile())
        return false;
    // The name and the record of created files are checked first, so a file is opened for its
    // marker only when both say no.
    return TransactionalFileStore::isStoreFileName(entry.fileName()) || m_created->contains(path)
        || carriesOurMarker(path);
}

bool ClientDiscovery::holdsToolsOwnEntry(const QString &folder) const
{
    // Folders on the way to what this program wrote are no sign of the tool; an entry of any
    // other kind is. Links are not followed.
    QStringList pending {folder};
    // One count covers the whole tree, folders included, not each folder separately. The 2001st
    // entry ends the walk with true, which bounds the time spent on a large tool folder. A folder
    // with no entries gives false.
    int looked = 0;
    while (!pending.isEmpty()) {
        const QString current = pending.takeFirst();
        // Hidden and System matter here: without them dot files, sockets and broken links would be
        // left out, and a folder holding only those would look empty.
        const QFileInfoList entries = QDir(current).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (++looked > maxEntriesLookedAt)
                return true;
            // A linked folder is not queued, so a link back to a parent cannot make the walk loop.
            // It goes to writtenHere instead, which refuses links, and so it counts as the tool's
            // own.
            if (entry.isDir() && !entry.isSymLink())
                pending.append(entry.filePath());
            else if (!writtenHere(entry.filePath()))
                return true;
        }
    }
    return false;
}

std::optional<QString> ClientDiscovery::toolFiles(ClientID client, const QString &home) const
{
    for (const QString &candidate : installCandidates(client, home)) {
        const QFileInfo found(candidate);
        if (!found.exists())
            continue;
        // A program file or a linked folder is proof by itself; only a real folder has to be
        // searched. When ~/.codex holds just our skill, the search goes on to
        // /usr/local/bin/codex. A dangling link has already been skipped, since exists() follows
        // links.
        if (!found.isDir() || found.isSymLink() || holdsToolsOwnEntry(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> ClientDiscovery::desktopEntry(ClientID client) const
{
    // Names are the outer loop, so the first name in any folder wins over the second name in the
    // first folder.
    for (const QString &entry : desktopEntryNames(client)) {
        for (const QString &folder : m_lookup.applicationFolders) {
            const QString path = folder + QLatin1Char('/') + entry;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> ClientDiscovery::installPath(ClientID client, const QString &home) const
{
    if (auto files = toolFiles(client, home))
        return files;
    return desktopEntry(client);
}

QStringList ClientDiscovery::kindsWithToolFiles(const QString &home) const
{
    QStringList kinds;
    for (const ClientID client : allClientIDs) {
        const QString kind = clientIDText(client);
        // Tools without a command-line program are dropped before their folders are walked. A
        // desktop entry alone does not list a tool here.
        if (cliExecutableName(kind) && toolFiles(client, home))
            kinds.append(kind);
    }
    return kinds;
}

std::optional<ClientDetection> ClientDiscovery::detect(ClientID client, const QString &home,
                                                       const QString &projectRoot) const
{
    if (!installPath(client, home))
        return std::nullopt;
    return ClientDetection {client, configPaths(client, home, projectRoot)};
}

QUrl projectRootURL()
{
    const QString root = qEnvironmentVariable("TALLOWIN_PROJECT_ROOT");
    return QUrl::fromLocalFile(root.isEmpty() ? QDir::homePath() : root);
}

QString workspacesFolderPath()
{
    // The path only: the folder need not exist yet, and naming it creates nothing.
    return AppPaths::applicationSupportPath() + QStringLiteral("/workspaces");
}

QString standardizedPath(const QUrl &folder)
{
    return QDir::cleanPath(folder.toLocalFile());
}

bool isManagedFolder(const QUrl &projectRoot, const QString &workspacesFolder)
{
    // Both sides are cleaned before comparing, since the prefix test would otherwise accept a path
    // that climbs out: "/d/workspaces/../x" becomes "/d/x" and is not managed. Cleaning also
    // removes a trailing slash, so "/d/workspaces/" equals the folder itself.
    const QString root = standardizedPath(projectRoot);
    const QString workspaces = QDir::cleanPath(workspacesFolder);
    return root == workspaces || root.startsWith(workspaces + QLatin1Char('/'));
}
