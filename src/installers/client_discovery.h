#pragma once

#include "api/client_id.h"
#include "created_files.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// A tool found on this computer and the configuration files a connection would touch.
struct ClientDetection
{
    ClientID client = ClientID::Claude;
    QStringList configPaths;
    friend bool operator==(const ClientDetection &, const ClientDetection &) = default;
};

// Finds the AI tools on this computer by their own files: a tool's folder in the home folder
// holding anything this program did not write there (a file it created, one carrying its
// marker, or a backup or temporary file of its store), its program in /usr/local/bin, or its
// desktop entry. This is the file half of the one rule of "installed": the readiness store adds
// the tool's command as the login shell finds it (`CLIReadinessStore`), and the setup page, the
// sources rows and the setup wizard's connect all read the two together.
class ClientDiscovery
{
public:
    // Where desktop entries are looked up.
    struct Lookup
    {
        QStringList applicationFolders; // the XDG "applications" folders
        // From the process environment (XDG_DATA_HOME, XDG_DATA_DIRS).
        static Lookup fromEnvironment();
    };

    // `created`: the files this program created (none known by default).
    explicit ClientDiscovery(Lookup lookup = Lookup::fromEnvironment(),
                             std::shared_ptr<const CreatedFiles> created
                             = std::make_shared<const CreatedFiles>())
        : m_lookup(std::move(lookup))
        , m_created(std::move(created))
    { }

    // The tool's folder in the home folder, then its program elsewhere, in order.
    static QStringList installCandidates(ClientID client, const QString &home);
    // The desktop entry names that also show the tool: "<identifier>.desktop", and the entry
    // a tool's own Linux package installs.
    static QStringList desktopEntryNames(ClientID client);
    static QStringList configPaths(ClientID client, const QString &home,
                                   const QString &projectRoot);
    // The first candidate holding the tool's own files: its home folder when an entry in it is
    // not one this program wrote, or its program; none when the tool left nothing of its own.
    std::optional<QString> toolFiles(ClientID client, const QString &home) const;
    // The tool's desktop entry in the applications folders; none without one.
    std::optional<QString> desktopEntry(ClientID client) const;
    // The tool's own files, else its desktop entry; none when neither shows the tool.
    std::optional<QString> installPath(ClientID client, const QString &home) const;
    std::optional<ClientDetection> detect(ClientID client, const QString &home,
                                          const QString &projectRoot) const;

    // The kinds of the coding tools' command-line programs ("claude", "codex", "cursor") whose
    // own files `toolFiles` finds.
    QStringList kindsWithToolFiles(const QString &home) const;

private:
    // Whether anything under `folder` is not what this program wrote.
    bool holdsToolsOwnEntry(const QString &folder) const;
    bool writtenHere(const QString &path) const;

    Lookup m_lookup;
    std::shared_ptr<const CreatedFiles> m_created;
};

// The folder named by TALLOWIN_PROJECT_ROOT when it is set and not empty, else the home folder.
QUrl projectRootURL();

// The folder under which the application keeps its managed workspace folders:
// "<application data folder>/workspaces".
QString workspacesFolderPath();

// A project root's path with "." and ".." resolved (links are not followed).
QString standardizedPath(const QUrl &folder);

// True when the standardized root is the workspaces folder or lies inside it. A sibling whose
// name merely begins with the same text ("workspaces-old") is not managed.
bool isManagedFolder(const QUrl &projectRoot, const QString &workspacesFolder);
