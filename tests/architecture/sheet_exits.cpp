/*
 * Reads C++ as text to find the classes that descend from QDialog and those of their reject and
 * closeEvent definitions that hold no way out. The names sheetClasses gathers from all the sources
 * are what stuckExits needs to pick out a sheet's members in a single file. Both match on the
 * output of codeOnly, so a class or call written in a comment or string does not count.
 */
#include "sheet_exits.h"

#include "source_code.h"

#include <QRegularExpression>
#include <QSet>

QStringList sheetClasses(const QMap<QString, QString> &sources)
{
    static const QRegularExpression declared(
        QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)"));
    static const QRegularExpression base(QStringLiteral(R"((?:public|protected|private)\s+(\w+))"));
    QMap<QString, QStringList> bases;
    for (const QString &source : sources) {
        const QString code = codeOnly(source);
        for (const QRegularExpressionMatch &found : declared.globalMatch(code)) {
            for (const QRegularExpressionMatch &each : base.globalMatch(found.captured(2)))
                bases[found.captured(1)] << each.captured(1);
        }
    }
    // Passes repeat until one adds nothing, because the map runs in name order, not base before
    // derived. With A : B and B : QDialog, the first pass skips A and adds B, and the second adds
    // A.
    QSet<QString> sheets;
    bool grew = true;
    while (grew) {
        grew = false;
        for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
            if (sheets.contains(it.key()))
                continue;
            for (const QString &parent : it.value()) {
                if (parent == QLatin1String("QDialog") || sheets.contains(parent)) {
                    sheets.insert(it.key());
                    grew = true;
                    break;
                }
            }
        }
    }
    QStringList sorted(sheets.cbegin(), sheets.cend());
    sorted.sort();
    return sorted;
}

QList<StuckExit> stuckExits(const QString &source, const QStringList &sheets)
{
    static const QRegularExpression defined(QStringLiteral(R"(\b(\w+)::(reject|closeEvent)\s*\()"));
    const QString code = codeOnly(source);
    QList<StuckExit> stuck;
    for (const QRegularExpressionMatch &found : defined.globalMatch(code)) {
        if (!sheets.contains(found.captured(1)))
            continue;
        // The match ends with the opening bracket, so one back from its end is where group must
        // start.
        qsizetype paramsEnd = 0;
        group(code, found.capturedEnd() - 1, &paramsEnd);
        const qsizetype open = code.indexOf(QLatin1Char('{'), paramsEnd);
        // A declaration or a call, not a definition.
        const qsizetype semicolon = code.indexOf(QLatin1Char(';'), paramsEnd);
        if (open < 0 || (semicolon >= 0 && semicolon < open))
            continue;
        int depth = 0;
        qsizetype end = open;
        for (; end < code.size(); ++end) {
            if (code[end] == u'{')
                ++depth;
            else if (code[end] == u'}' && --depth == 0)
                break;
        }
        const QString body = code.mid(open, end - open);
        const bool close = found.captured(2) == QLatin1String("closeEvent");
        static const QRegularExpression leaves(
            QStringLiteral(R"(\bleaveSheet\s*\(|QDialog::(reject|done|closeEvent)\s*\()"));
        // A bare reject() call counts, but not a qualified one or a longer name that ends in
        // reject.
        static const QRegularExpression rejects(QStringLiteral(R"((^|[^:\w])reject\s*\(\s*\))"));
        if (body.contains(leaves) || (close && body.contains(rejects)))
            continue;
        // Counting newlines before the match gives the line in the source too, since codeOnly
        // keeps every newline.
        stuck.append({found.captured(1), found.captured(2),
                      int(code.left(found.capturedStart()).count(QLatin1Char('\n'))) + 1});
    }
    return stuck;
}
