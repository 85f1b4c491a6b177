#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The include direction between the areas under src/, as docs/ARCHITECTURE.md tables it.
struct IncludeRules
{
    // Area folder -> the area folders its files may include.
    QHash<QString, QSet<QString>> mayInclude;
    // Header path under src/ -> the areas below its own that may include it.
    QHash<QString, QSet<QString>> published;
};

struct IncludeViolation
{
    QString file; // under src/
    int line = 0;
    QString include;
    QString reason;
};

// Reads the two tables of the architecture document ("| area | ... | may include |" and
// "| published header | read by |"); nullopt when either is missing.
std::optional<IncludeRules> readIncludeRules(const QString &markdown);

// Every quoted include under srcRoot that the rules do not allow, in file and line order.
// A published header must have no source file of its own and include only what the lowest
// area reading it may include.
QList<IncludeViolation> includeViolations(const QString &srcRoot, const IncludeRules &rules);
