#include "full_initializers.h"

#include <QDirIterator>
#include <QFile>

QStringList sourcesWithoutFullInitializers(const QString &root, const QStringList &folders,
                                           const QString &screens)
{
    QStringList missing;
    const QDir base(root);
    const auto check = [&](const QString &folder, bool onlyComposing) {
        QDirIterator files(base.filePath(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            const QStringList lines = file.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))
                : QStringList();
            if (onlyComposing && !lines.contains(contextInclude))
                continue;
            if (!lines.contains(fullInitializersPragma))
                missing.append(base.relativeFilePath(path));
        }
    };
    for (const QString &folder : folders)
        check(folder, false);
    check(screens, true);
    // A folder may lie inside `screens`, as src/ui/shell does in src/ui, so both passes can list
    // the same source.
    missing.removeDuplicates();
    missing.sort();
    return missing;
}
