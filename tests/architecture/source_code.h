#pragma once

#include <QString>
#include <QStringList>

// The source with its comments and string and character literals blanked out, lines kept: what
// the rules that read code look at.
QString codeOnly(const QString &source);

// The text of the group that opens at `open` ('(' or '<'), without its brackets; `end` is set
// past its closing bracket. Brackets inside string and character literals are skipped.
QString group(const QString &text, qsizetype open, qsizetype *end);

// The .h and .cpp files under `root`, relative to it, in name order.
QStringList sourceFiles(const QString &root);
