#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// A file stored as the upload route stores it: an "artifact" object (filename, mime, kind,
// size) with its bytes, read back by ".../artifacts/{id}/content". Returns the object. Also the
// tests' hook for files agents left in a workspace.
QJsonObject addArtifact(CloudState &state, const QString &workspaceId, const QString &filename,
                        const QString &mime, const QByteArray &bytes);

// The tests' hook for a file a room made: the artifact as above, written by `source` (its
// metadata's "source") when given, and a "produced" relationship from the room to it. A room
// that is no object of the workspace lists the relationship without a source title.
QJsonObject addProducedArtifact(CloudState &state, const QString &workspaceId,
                                const QString &roomId, const QString &filename, const QString &mime,
                                const QByteArray &bytes,
                                const std::optional<QString> &source = std::nullopt);

} // namespace LocalCloud
