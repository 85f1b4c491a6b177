#include "reader_rows.h"

#include "await_arguments.h"
#include "source_code.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The quoted headers a file includes, as written (paths under src/ or beside it), in order.
QStringList includesOf(const QString &source)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    for (QRegularExpressionMatchIterator it = include.globalMatch(source); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

QString stemOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : path.left(dot);
}

// The headers a caller is a row by: a header itself; a file's own header, the longest header
// beside it whose name begins the file's ("a/b_c_d.cpp" -> "a/b_c.h") and the header it
// includes first.
QStringList headersOf(const QString &caller, const QMap<QString, QString> &sources)
{
    if (caller.endsWith(QLatin1String(".h")))
        return {caller};
    QStringList headers {stemOf(caller) + QStringLiteral(".h")};
    QString longest;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString prefix = stemOf(it.key()) + u'_';
        if (it.key().endsWith(QLatin1String(".h")) && caller.startsWith(prefix)
            && !caller.mid(prefix.size()).contains(u'/') && it.key().size() > longest.size())
            longest = it.key();
    }
    if (!longest.isEmpty())
        headers << longest;
    const QStringList included = includesOf(sources.value(caller));
    if (!included.isEmpty())
        headers << included.first();
    return headers;
}

// The qualified functions a file builds a list from: `A::f` of `CursorList list = A::f(…)`.
QStringList listsBuilt(const QString &source)
{
    static const QRegularExpression built(QStringLiteral(
        R"(\b(?:RecordsReading|CursorList|NewestEventsList)\s+\w+\s*=\s*([A-Za-z_]\w*::[A-Za-z_]\w*)\s*\()"));
    QStringList found;
    for (QRegularExpressionMatchIterator it = built.globalMatch(codeOnly(source)); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

} // namespace

QList<UnlistedReader> readersNotInTables(const QMap<QString, QString> &sources,
                                         const QStringList &readers, const QStringList &tableFiles)
{
    QSet<QString> skipped;
    QSet<QString> included;
    QString tablesCode;
    for (const QString &table : tableFiles) {
        skipped << table << stemOf(table) + QStringLiteral(".h");
        const QString source = sources.value(table);
        const QString folder = table.left(table.lastIndexOf(u'/') + 1);
        for (const QString &header : includesOf(source))
            included << header << folder + header;
        tablesCode += codeOnly(source);
    }
    QList<UnlistedReader> found;
    for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
        if (skipped.contains(file.key()))
            continue;
        const QStringList declared = coroutinesDeclared(file.value());
        bool row = false;
        for (const QString &header : headersOf(file.key(), sources))
            row = row || included.contains(header);
        for (const QString &list : listsBuilt(file.value()))
            row = row || tablesCode.contains(list);
        for (const QString &reader : readers) {
            // The reader's own header declares it.
            if (!row && !declared.contains(reader) && callsAnyOf(file.value(), {reader}))
                found.append({file.key(), reader});
        }
    }
    return found;
}
