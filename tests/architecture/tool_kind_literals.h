#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A coding tool's kind written as a string literal outside the coding tools' table.
struct ToolKindLiteral
{
    QString file; // under the scanned root
    int line = 0;
    QString kind;
};

// The kinds of the coding tools' table (src/agents/adapters/coding_tools.cpp): the first text of
// each of its rows, given as its `.kind`.
QStringList codingToolKinds(const QString &tableSource);

// The files, relative to src, that may write the kinds: the table's own, the kit's table of the
// tools' aliases below it and each tool's adapter, agents/adapters/<kind>_adapter.cpp.
QSet<QString> toolTableFiles(const QStringList &kinds);

// Every string literal in the .h and .cpp files under root whose text is exactly one of the kinds,
// in file and line order; comments are not read, and the files in `exempt` (relative) not at all.
// A word of another closed set spelled as a kind (the paging "cursor", an MCP client's id) is
// passed over when the line above it says so and which: "// not a tool's kind: <the set>".
QList<ToolKindLiteral> toolKindLiterals(const QString &root, const QStringList &kinds,
                                        const QSet<QString> &exempt = {});
