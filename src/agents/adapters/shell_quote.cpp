/*
 * Builds words for a POSIX shell command line: a word is left bare only when each character is on
 * a short ASCII list, else it is wrapped in single quotes.
 */
#include "agents/adapters/shell_quote.h"

#include <algorithm>

QString shellQuote(const QString &word)
{
    QString quoted = word;
    // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

static bool isBareShellCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
        || u == '_' || u == ':' || u == '/' || u == '=' || u == '+' || u == '-';
}

bool isBareShellWord(const QString &word)
{
    return !word.isEmpty() && std::all_of(word.cbegin(), word.cend(), isBareShellCharacter);
}

QString shellQuoteIfNeeded(const QString &word)
{
    return isBareShellWord(word) ? word : shellQuote(word);
}
