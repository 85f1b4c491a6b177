#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A coding tool's kind written as a string literal in a screen's code.
struct ToolKindLiteral
{
    QString file; // under the scanned root
    int line = 0;
    QString kind;
};

// The kinds of the coding tools' table (src/agents/adapters/coding_tools.cpp): the first text of
// each of its rows.
QStringList codingToolKinds(const QString &tableSource);

// Every string literal in the .h and .cpp files under root whose text is exactly one of the kinds,
// in file and line order; comments are not read, and the files in `exempt` (relative) not at all.
QList<ToolKindLiteral> toolKindLiterals(const QString &root, const QStringList &kinds,
                                        const QSet<QString> &exempt = {});
