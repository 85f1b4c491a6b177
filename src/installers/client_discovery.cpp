#include "client_discovery.h"

#include "foundation/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString joined(const QString &folder, const QString &relative)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// The command-line program of each tool, where it has one (Cursor's is its agent CLI).
std::optional<QString> cliName(ClientID client)
{
    switch (client) {
    case ClientID::Claude:
        return QStringLiteral("claude");
    case ClientID::Codex:
        return QStringLiteral("codex");
    case ClientID::Cursor:
        return QStringLiteral("cursor-agent");
    case ClientID::ClaudeDesktop:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ClientDiscovery::Lookup ClientDiscovery::Lookup::fromEnvironment()
{
    Lookup lookup;
    const QString path = qEnvironmentVariable("PATH");
    lookup.searchPath = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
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

QStringList ClientDiscovery::installCandidates(ClientID client, const QString &home) const
{
    QStringList candidates;
    switch (client) {
    case ClientID::Claude:
        candidates
            = {joined(home, QStringLiteral(".claude")), QStringLiteral("/usr/local/bin/claude")};
        break;
    case ClientID::ClaudeDesktop:
        candidates = {joined(home, QStringLiteral(".config/Claude"))};
        break;
    case ClientID::Cursor:
        candidates = {joined(home, QStringLiteral(".cursor"))};
        break;
    case ClientID::Codex:
        candidates
            = {joined(home, QStringLiteral(".codex")), QStringLiteral("/usr/local/bin/codex")};
        break;
    }
    if (const auto name = cliName(client)) {
        const QString found = QStandardPaths::findExecutable(*name, m_lookup.searchPath);
        if (!found.isEmpty())
            candidates.append(found);
    }
    return candidates;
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

std::optional<QString> ClientDiscovery::installPath(ClientID client, const QString &home) const
{
    for (const QString &candidate : installCandidates(client, home)) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    for (const QString &entry : desktopEntryNames(client)) {
        for (const QString &folder : m_lookup.applicationFolders) {
            const QString path = folder + QLatin1Char('/') + entry;
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return std::nullopt;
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
    const QString root = standardizedPath(projectRoot);
    const QString workspaces = QDir::cleanPath(workspacesFolder);
    return root == workspaces || root.startsWith(workspaces + QLatin1Char('/'));
}
