#include "full_initializers.h"

#include <QDirIterator>
#include <QFile>

QStringList sourcesWithoutFullInitializers(const QString &root, const QStringList &folders)
{
    QStringList missing;
    const QDir base(root);
    for (const QString &folder : folders) {
        QDirIterator files(base.filePath(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)
                || !QString::fromUtf8(file.readAll())
                        .split(QLatin1Char('\n'))
                        .contains(fullInitializersPragma))
                missing.append(base.relativeFilePath(path));
        }
    }
    missing.sort();
    return missing;
}
