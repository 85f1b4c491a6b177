#include "owner_sleeps.h"

#include <QRegularExpression>

namespace {

// The text between the bracket at `open` and its match, skipping string and character literals.
QString bracketed(const QString &text, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return text.mid(open + 1);
}

// How many arguments a call's list holds: its commas outside any bracket, plus one.
int argumentCount(const QString &list)
{
    if (list.trimmed().isEmpty())
        return 0;
    int depth = 0;
    int commas = 0;
    for (const QChar c : list) {
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        else if (c == u',' && depth == 0)
            ++commas;
    }
    return commas + 1;
}

bool isZeroLength(const QString &argument)
{
    static const QRegularExpression zero(
        QStringLiteral(R"(^\s*([\w:]*Milliseconds\s*)?\(?\s*0\s*\)?\s*$)"));
    return zero.match(argument).hasMatch();
}

} // namespace

QList<UncancellableSleep> uncancellableSleeps(const QString &source)
{
    static const QRegularExpression call(QStringLiteral(R"((\.|->)\s*sleep\s*\()"));
    QList<UncancellableSleep> found;
    QRegularExpressionMatchIterator calls = call.globalMatch(source);
    while (calls.hasNext()) {
        const QRegularExpressionMatch match = calls.next();
        const QString arguments = bracketed(source, match.capturedEnd() - 1);
        if (argumentCount(arguments) != 1 || isZeroLength(arguments))
            continue;
        const int line = int(source.left(match.capturedStart()).count(u'\n')) + 1;
        found.append({line, arguments.simplified()});
    }
    return found;
}
