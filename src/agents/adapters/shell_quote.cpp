#include "agents/adapters/shell_quote.h"

QString shellQuote(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

static bool isBareShellCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
        || u == '_' || u == ':' || u == '/' || u == '=' || u == '+' || u == '-';
}

QString shellQuoteIfNeeded(const QString &word)
{
    if (word.isEmpty())
        return shellQuote(word);
    for (const QChar c : word) {
        if (!isBareShellCharacter(c))
            return shellQuote(word);
    }
    return word;
}
