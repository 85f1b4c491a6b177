#include "snapshot_file.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <sys/stat.h>

namespace SnapshotFile {

std::optional<Contents> read(const QString &path, const QString &payloadKey)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDesktop) << "cannot read" << path << file.errorString();
        return std::nullopt;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(lcDesktop) << "ignoring undecodable file" << path << error.errorString();
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Contents contents;
    contents.schemaVersion = object.value(QStringLiteral("schemaVersion")).toInt(0);
    contents.payload = object.value(payloadKey);
    return contents;
}

bool writeBytes(const QString &path, const QByteArray &bytes, Privacy privacy)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcDesktop) << "cannot create the folder of" << path;
        return false;
    }
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk, a file-size limit) shows in write()'s count
    // instead of being lost in the buffer's flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCWarning(lcDesktop) << "cannot write" << path << file.errorString();
        return false;
    }
    // Restrict the temporary file before any byte lands in it.
    if (privacy == Privacy::OwnerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        qCWarning(lcDesktop) << "cannot restrict" << path;
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcDesktop) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool write(const QString &path, int schemaVersion, const QString &payloadKey,
           const QJsonValue &payload, Privacy privacy)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    object.insert(payloadKey, payload);
    return writeBytes(path, QJsonDocument(object).toJson(QJsonDocument::Indented), privacy);
}

} // namespace SnapshotFile
