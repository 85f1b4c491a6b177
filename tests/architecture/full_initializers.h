#pragma once

#include <QString>
#include <QStringList>

// The line by which a composition file makes GCC refuse a struct it fills with a member left out
// (one with no default of its own): the folders that compose the program carry it in every
// source, after their includes.
inline const QString fullInitializersPragma
    = QStringLiteral("#pragma GCC diagnostic error \"-Wmissing-field-initializers\"");

// The folders whose every .cpp carries it: the application's services, the shell and the
// destinations' chrome.
inline const QStringList compositionFolders {
    QStringLiteral("src/app"), QStringLiteral("src/ui/shell"), QStringLiteral("src/ui/chrome")};

// Elsewhere under the screens, a source that reaches the application's context composes too.
inline const QString screensFolder = QStringLiteral("src/ui");
inline const QString contextInclude = QStringLiteral("#include \"app/app_context.h\"");

// The .cpp files (paths relative to `root`, sorted) that lack the line: every one under the
// folders, and every one under `screens` that includes the application's context.
QStringList sourcesWithoutFullInitializers(const QString &root, const QStringList &folders,
                                           const QString &screens = screensFolder);
