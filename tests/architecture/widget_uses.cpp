/*
 * Finds drags and menus that are started directly, by matching calls of exec and popup line by
 * line in each file's code. Comments and strings are taken out first, and each match is then
 * judged by its receiver or its arguments.
 */
#include "widget_uses.h"

#include "source_code.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QList<UnheldUse> unheldUses(const QString &root, const QSet<QString> &exempt)
{
    // The receiver (a name, a member, a call's result) and the call.
    static const QRegularExpression call(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*(?:\\(\\))?)\\s*(?:->|\\.)\\s*(exec|popup)\\s*\\("
                       "(\\s*\\))?"));
    static const QRegularExpression dragOrMenu(QStringLiteral("drag|menu"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QStringList files = sourceFiles(root);
    QList<UnheldUse> found;
    for (const QString &file : files) {
        if (exempt.contains(file))
            continue;
        QFile source(QDir(root).filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            continue;
        // Line numbers come from this split, so codeOnly has to keep the source's line breaks.
        const QStringList lines = codeOnly(QString::fromUtf8(source.readAll())).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            auto matches = call.globalMatch(lines.at(n));
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                const bool popup = match.captured(2) == QLatin1String("popup");
                const bool noArguments = match.capturedLength(3) > 0;
                // A popup counts unless its parentheses are empty; an exec counts only when its
                // receiver's text contains drag or menu, so alert.exec() is passed over.
                if (popup ? noArguments : !match.captured(1).contains(dragOrMenu))
                    continue;
                found.append({file, int(n) + 1, match.captured(0).trimmed()});
            }
        }
    }
    return found;
}
