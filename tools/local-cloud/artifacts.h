#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace LocalCloud {

class CloudState;

// A file stored as the upload route stores it: an "artifact" object (filename, mime, kind,
// size) with its bytes, read back by ".../artifacts/{id}/content". Returns the object. Also the
// tests' hook for files agents left in a workspace.
QJsonObject addArtifact(CloudState &state, const QString &workspaceId, const QString &filename,
                        const QString &mime, const QByteArray &bytes);

} // namespace LocalCloud
