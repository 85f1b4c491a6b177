#pragma once

#include "api/client_id.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A tool found on this computer and the configuration files a connection would touch.
struct ClientDetection
{
    ClientID client = ClientID::Claude;
    QStringList configPaths;
    friend bool operator==(const ClientDetection &, const ClientDetection &) = default;
};

// Finds the AI tools on this computer: their folders in the home folder, their command-line
// programs, or their desktop entries.
class ClientDiscovery
{
public:
    // Where programs and desktop entries are looked up.
    struct Lookup
    {
        QStringList searchPath; // folders of PATH
        QStringList applicationFolders; // the XDG "applications" folders
        // From the process environment (PATH, XDG_DATA_HOME, XDG_DATA_DIRS).
        static Lookup fromEnvironment();
    };

    explicit ClientDiscovery(Lookup lookup = Lookup::fromEnvironment())
        : m_lookup(std::move(lookup))
    { }

    // Files and folders whose presence shows the tool, in order; the CLI found on the search
    // path comes last.
    QStringList installCandidates(ClientID client, const QString &home) const;
    // The desktop entry names that also show the tool: "<identifier>.desktop", and the entry
    // a tool's own Linux package installs.
    static QStringList desktopEntryNames(ClientID client);
    static QStringList configPaths(ClientID client, const QString &home,
                                   const QString &projectRoot);
    // The first install candidate or desktop entry of the tool that exists; none when the tool
    // is not on this computer.
    std::optional<QString> installPath(ClientID client, const QString &home) const;
    std::optional<ClientDetection> detect(ClientID client, const QString &home,
                                          const QString &projectRoot) const;

private:
    Lookup m_lookup;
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
