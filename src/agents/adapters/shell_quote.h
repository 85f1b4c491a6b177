#pragma once

#include <QString>

// Words the system puts into a shell command line.

// Always single-quoted; every "'" inside becomes '\''.
QString shellQuote(const QString &word);

// Left bare when it matches ^[A-Za-z0-9._:/=+-]+$, else shellQuote (the empty word gives '').
QString shellQuoteIfNeeded(const QString &word);
