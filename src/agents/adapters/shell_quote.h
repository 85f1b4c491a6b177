#pragma once

#include <QString>

// Words the system puts into a shell command line.

// Always single-quoted; every "'" inside becomes '\''.
QString shellQuote(const QString &word);

// True when the word is not empty and only has the characters A-Z a-z 0-9 . _ : / = + -,
// which no shell reads specially.
bool isBareShellWord(const QString &word);

// Left bare when isBareShellWord, else shellQuote (the empty word gives '').
QString shellQuoteIfNeeded(const QString &word);
