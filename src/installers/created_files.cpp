#include "created_files.h"

#include "foundation/app_paths.h"
#include "foundation/settings/identity_bound_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// More than this program could ever have created: a longer record is not read past it.
constexpr qint64 maxRecordBytes = 4 * 1024 * 1024;

} // namespace

CreatedFiles::CreatedFiles(std::optional<QString> record)
    : m_record(std::move(record))
{ }

QString CreatedFiles::defaultRecordPath()
{
    return AppPaths::applicationSupportPath() + QLatin1Char('/')
        + IdentityBoundState::createdToolFilesEntry;
}

void CreatedFiles::loadLocked() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (!m_record)
        return;
    QFile file(*m_record);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.read(maxRecordBytes).split('\n')) {
        if (!line.isEmpty())
            m_paths.insert(QDir::cleanPath(QString::fromUtf8(line)));
    }
}

void CreatedFiles::note(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    const QMutexLocker locker(&m_lock);
    loadLocked();
    if (m_paths.contains(cleaned))
        return;
    m_paths.insert(cleaned);
    if (!m_record)
        return;
    QDir().mkpath(QFileInfo(*m_record).absolutePath());
    QFile file(*m_record);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(cleaned.toUtf8() + '\n');
}

bool CreatedFiles::contains(const QString &path) const
{
    const QMutexLocker locker(&m_lock);
    loadLocked();
    return m_paths.contains(QDir::cleanPath(path));
}
