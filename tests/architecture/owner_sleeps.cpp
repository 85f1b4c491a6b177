/*
 * Scans C++ text for member calls named sleep and judges each by its argument list alone: a lone
 * argument means no cancellation was passed, unless it is a literal zero length. Two or more
 * arguments pass whatever they are, since the scan does not look at types.
 */
#include "owner_sleeps.h"

#include "source_code.h"

#include <QRegularExpression>

namespace {

// How many arguments a call's list holds: its commas outside any bracket, plus one.
int argumentCount(const QString &list)
{
    // An empty list needs its own case, since commas plus one would give 1.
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
    // The dot or arrow is required, so QThread::sleep( does not match.
    static const QRegularExpression call(QStringLiteral(R"((\.|->)\s*sleep\s*\()"));
    QList<UncancellableSleep> found;
    QRegularExpressionMatchIterator calls = call.globalMatch(source);
    while (calls.hasNext()) {
        const QRegularExpressionMatch match = calls.next();
        qsizetype after = 0;
        const QString arguments = group(source, match.capturedEnd() - 1, &after);
        if (argumentCount(arguments) != 1 || isZeroLength(arguments))
            continue;
        const int line = int(source.left(match.capturedStart()).count(u'\n')) + 1;
        found.append({line, arguments.simplified()});
    }
    return found;
}
