#pragma once

#include "json_value.h"

#include <QJsonObject>

#include <optional>

namespace TallowinKit {

// A reference to a file stored in the workspace, as message payloads carry it.
struct ArtifactRef
{
    QString object_id;
    QString filename;
    QString mime;
    qint64 size_bytes = 0;
    QString kind;

    bool isImage() const { return kind == QLatin1String("image"); }
    JSONValue jsonValue() const;
    QJsonObject toJson() const;
    // Strict: all five members with their types (a reply body).
    static std::optional<ArtifactRef> fromJson(const QJsonValue &value);
    // Lenient: the usable elements of a payload's "attachments", defaults filled in.
    static QList<ArtifactRef> from(const std::optional<JSONValue> &payload);
    static QList<ArtifactRef> attachments(const std::optional<JSONValue> &payload)
    {
        return from(payload);
    }

    friend bool operator==(const ArtifactRef &, const ArtifactRef &) = default;
};

namespace ArtifactFormat {
// "0 B", "512 B", "1.5 KB", "10 KB", ... up to GB, 1024-based.
QString bytes(qint64 count);
} // namespace ArtifactFormat

} // namespace TallowinKit
