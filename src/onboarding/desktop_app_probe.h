#pragma once

#include "api/client_id.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which desktop AI applications are installed here: the Claude desktop app and Cursor, found by
// the desktop entries `ClientDiscovery` knows them by ("<bundle identifier>.desktop", and the
// entry Cursor's own package installs) in the XDG applications folders. The bundle identifier
// stays each value's identity.
namespace DesktopAppProbe {

struct DesktopApp
{
    ClientID client = ClientID::ClaudeDesktop;
    QString bundleID;
    QString name;
    bool operator==(const DesktopApp &) const = default;
};

// Claude, then Cursor.
const QList<DesktopApp> &candidates();

// The candidates installed now, in table order; nothing is kept between calls. The folders
// default to the XDG applications folders of the environment.
QList<DesktopApp> installed();
QList<DesktopApp> installed(const QStringList &applicationFolders);

} // namespace DesktopAppProbe
