#pragma once

#include <QString>

// The source with its comments and string and character literals blanked out, lines kept: what
// the rules that read code look at.
QString codeOnly(const QString &source);

// The text of the group that opens at `open` ('(' or '<'), without its brackets; `end` is set
// past its closing bracket. Brackets inside string and character literals are skipped.
QString group(const QString &text, qsizetype open, qsizetype *end);
