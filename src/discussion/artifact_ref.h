#pragma once

#include <QJsonObject>
#include <QString>

// A file stored as a workspace object and attached to a message.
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
};
