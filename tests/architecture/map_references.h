#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A back-quoted name in the architecture map or a folder note that names nothing in the tree.
struct StaleMapReference
{
    QString document; // relative to the root
    int line = 0;
    QString text; // as quoted, a braced path expanded
    QString reason;
};

// The documents that describe the tree: docs/ARCHITECTURE.md and every folder's README.md.
QStringList mapDocuments(const QString &root);

// Every back-quoted `Name::member` and repository path in the documents that the tree under root
// lacks. A path counts when some file or folder ends with it (a note names paths from its area or
// folder), with or without its extension; a path whose first folder is no folder of the tree is
// an installed or runtime path and is not read. `Name::member` counts when the sources write it,
// or when a file declaring Name (a class, struct or namespace) has each of its later parts as a
// word. Qt's and the standard library's names are not read.
QList<StaleMapReference> staleMapReferences(const QString &root, const QStringList &documents);
