#pragma once

#include <QString>

// The source with its comments and string and character literals blanked out, lines kept: what
// the rules that read code look at.
QString codeOnly(const QString &source);
