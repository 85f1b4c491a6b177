/*
 * Finds or creates the device id on the first call to value() and answers later calls from the
 * cache.
 */
#include "stable_device_id.h"

#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "foundation/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QUuid>

StableDeviceID::StableDeviceID(UserDefaults &defaults, QString filePath)
    : m_defaults(defaults)
    , m_filePath(std::move(filePath))
{
    if (m_filePath.isEmpty())
        m_filePath = QDir(AppPaths::applicationSupportDir()).filePath(fileName);
}

QString StableDeviceID::value()
{
    // Held during the file work too, so two first callers cannot each make a different id.
    QMutexLocker lock(&m_mutex);
    if (m_cached)
        return *m_cached;

    QString id;
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly))
        id = QString::fromUtf8(file.readAll()).trimmed();
    if (id.isEmpty()) {
        const QString stored = m_defaults.stringValue(defaultsKey).trimmed();
        if (!stored.isEmpty() && stored != QLatin1String("device-local"))
            id = stored;
    }
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    // Also done when the id came from the file, which brings the user default into line with it.
    SnapshotFile::writeBytes(m_filePath, id.toUtf8() + '\n', SnapshotFile::Privacy::OwnerOnly);
    m_defaults.setValue(defaultsKey, id);
    m_cached = id;
    return id;
}
