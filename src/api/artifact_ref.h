#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace TallowinKit {
class JSONValue;
}

// The facts of a file stored as a workspace object: what a message attaches and what the memory
// area reads off an artifact object. The shared client library's `TallowinKit::ArtifactRef` is
// its twin, kept apart.
struct ArtifactRef
{
    QString objectId;
    QString filename;
    QString mime;
    qint64 sizeBytes = 0;
    QString kind = QStringLiteral("other");

    bool operator==(const ArtifactRef &) const = default;

    // The five members, always all of them, as requests and event payloads carry them.
    QJsonObject payloadObject() const
    {
        return {{QStringLiteral("object_id"), objectId},
                {QStringLiteral("filename"), filename},
                {QStringLiteral("mime"), mime},
                {QStringLiteral("size_bytes"), sizeBytes},
                {QStringLiteral("kind"), kind}};
    }

    // The reply record (the upload's answer): strict, all five members required.
    static std::optional<ArtifactRef> fromJson(const QJsonValue &value);
    // One element of a payload's attachment list: lenient, with defaults; none without a text
    // "object_id".
    static std::optional<ArtifactRef> fromPayloadElement(const TallowinKit::JSONValue &value);
    // The readable elements of a payload's "attachments" list, in order.
    static QList<ArtifactRef> list(const std::optional<TallowinKit::JSONValue> &payload);
};

// "0 B", "1023 B", "1.5 KB", "10 KB", ... up to GB.
QString formatByteCount(qint64 bytes);
