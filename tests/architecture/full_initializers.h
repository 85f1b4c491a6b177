#pragma once

#include <QString>
#include <QStringList>

// The line by which a composition file makes GCC refuse a struct it fills with a member left out
// (one with no default of its own): the folders that compose the program carry it in every
// source, after their includes.
inline const QString fullInitializersPragma
    = QStringLiteral("#pragma GCC diagnostic error \"-Wmissing-field-initializers\"");

// The folders whose every .cpp carries it.
inline const QStringList compositionFolders {QStringLiteral("src/app"),
                                             QStringLiteral("src/ui/shell")};

// The .cpp files under the folders of `root` (paths relative to it, sorted) that lack the line.
QStringList sourcesWithoutFullInitializers(const QString &root, const QStringList &folders);
