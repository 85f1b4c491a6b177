#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The include direction between the areas under src/, as docs/ARCHITECTURE.md tables it.
struct IncludeRules
{
    // Area folder -> the area folders below it, which its files may include.
    QHash<QString, QSet<QString>> mayInclude;
    // Header under src/ -> the areas that may include it besides those above its own: an area's
    // published header, read by an area beside it.
    QHash<QString, QSet<QString>> publishedTo;
    // Folder under src/ui -> its level in the UI's own table: a UI folder includes its own files
    // and those of the folders on lower levels, never a folder of its own level or above. Files
    // directly in src/ui (the area's logging category) sit below every level. Empty: no UI check.
    QHash<QString, int> uiLevel;
    // Header under src/ -> the class it declares and the only places (areas, or UI folders as
    // "ui/<folder>") that may include it or name that class in their code: the composition root,
    // which only the shell sees.
    struct Root
    {
        QString className;
        QSet<QString> places;
    };
    QHash<QString, Root> roots;
};

struct IncludeViolation
{
    QString file; // under src/
    int line = 0;
    QString include;
    QString reason;
};

// Reads the area table of the architecture document ("| area | ... | may include |"), its
// published headers ("| published header | read also by |"), the UI folders' levels
// ("| UI level | folders | ... |") and the roots ("| root header | class | seen only by |");
// nullopt without the area table.
std::optional<IncludeRules> readIncludeRules(const QString &markdown);

// Every quoted include under srcRoot that the rules do not allow, in file and line order: an
// area includes its own files, those of the areas below it and the headers published to it,
// nothing else; within src/ui a folder includes only its own files and lower levels' folders; a
// root's header is included, and its class named in code, only in the places listed for it.
QList<IncludeViolation> includeViolations(const QString &srcRoot, const IncludeRules &rules);
