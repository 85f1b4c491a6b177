/*
 * Serialises the room id and writes it through QSaveFile's temporary file, which takes the
 * target's place only at commit.
 */
#include "agent_scope_file.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

bool writeScopeFile(const QString &roomId, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray text = QJsonDocument(QJsonObject {{QStringLiteral("roomId"), roomId}})
                                .toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write returns before commit, so the temporary file is discarded.
    if (file.write(text) != text.size())
        return false;
    return file.commit();
}
