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

// Every back-quoted `Name::member`, repository path and file name in the documents that the tree
// under root lacks. A path counts when some file or folder ends with it (a note names paths from
// its area or folder), with or without its extension; a path whose first folder is no folder of
// the tree is an installed or runtime path and is not read. A file name without a folder (a
// source or a script) counts when a file of that name lies in the note's folder or below it, or
// anywhere for the map. `Name::member` counts when a body of Name (a class, struct, enum or
// namespace) declares the member at its own level: a function, a field, a nested type, an alias
// or an enumerator; a name met only in a comment, a parameter list or another class does not
// count. Qt's and the standard library's names are not read.
QList<StaleMapReference> staleMapReferences(const QString &root, const QStringList &documents);
