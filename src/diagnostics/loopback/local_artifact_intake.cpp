#include "diagnostics/loopback/local_artifact_intake.h"

#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

QString freshToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

LocalArtifactIntake::LocalArtifactIntake(QString dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(std::move(dataFolder))
{ }

QString LocalArtifactIntake::tokenFilePath() const
{
    return QDir(m_dataFolder).filePath(tokenFileName);
}

QString LocalArtifactIntake::token()
{
    if (m_token)
        return *m_token;
    QFile file(tokenFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromUtf8(file.read(64)).trimmed();
        if (!QUuid::fromString(stored).isNull()) {
            m_token = stored;
            return *m_token;
        }
    }
    m_token = freshToken();
    SnapshotFile::writeBytes(tokenFilePath(), m_token->toUtf8(), SnapshotFile::Privacy::OwnerOnly);
    return *m_token;
}

void LocalArtifactIntake::regenerateToken()
{
    m_token = freshToken();
    SnapshotFile::writeBytes(tokenFilePath(), m_token->toUtf8(), SnapshotFile::Privacy::OwnerOnly);
    Q_EMIT tokenChanged();
}
