#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

namespace TestSupport {

// The bodies of the message-body fuzz target's corpus in `folder`, with their file names, in
// name order: each file less its last three bytes, which give the target its width and look.
inline QList<std::pair<QString, QString>> messageBodyShapes(const QString &folder)
{
    QList<std::pair<QString, QString>> out;
    const QDir corpus(folder);
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        out.append({name, QString::fromUtf8(bytes.left(std::max<qsizetype>(0, bytes.size() - 3)))});
    }
    return out;
}

} // namespace TestSupport
