#include "widget_uses.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The source with its comments and string and character literals blanked out, lines kept.
QString codeOnly(const QString &source)
{
    QString code = source;
    enum class In { Code, Line, Block, String, Char } in = In::Code;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        switch (in) {
        case In::Code:
            if (c == u'/' && next == u'/')
                in = In::Line;
            else if (c == u'/' && next == u'*')
                in = In::Block;
            else if (c == u'"')
                in = In::String;
            else if (c == u'\'')
                in = In::Char;
            break;
        case In::Line:
            if (c == u'\n')
                in = In::Code;
            else
                code[i] = u' ';
            break;
        case In::Block:
            if (c == u'*' && next == u'/') {
                code[i] = u' ';
                code[i + 1] = u' ';
                ++i;
                in = In::Code;
            } else if (c != u'\n') {
                code[i] = u' ';
            }
            break;
        case In::String:
        case In::Char:
            if (c == u'\\') {
                code[i] = u' ';
                if (i + 1 < code.size() && code[i + 1] != u'\n')
                    code[++i] = u' ';
            } else if ((in == In::String && c == u'"') || (in == In::Char && c == u'\'')) {
                in = In::Code;
            } else if (c != u'\n') {
                code[i] = u' ';
            }
            break;
        }
    }
    return code;
}

} // namespace

QList<UnheldUse> unheldUses(const QString &root, const QSet<QString> &exempt)
{
    // The receiver (a name, a member, a call's result) and the call.
    static const QRegularExpression call(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*(?:\\(\\))?)\\s*(?:->|\\.)\\s*(exec|popup)\\s*\\("
                       "(\\s*\\))?"));
    static const QRegularExpression dragOrMenu(QStringLiteral("drag|menu"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());
    QList<UnheldUse> found;
    for (const QString &file : files) {
        if (exempt.contains(file))
            continue;
        QFile source(QDir(root).filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = codeOnly(QString::fromUtf8(source.readAll())).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            auto matches = call.globalMatch(lines.at(n));
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                const bool popup = match.captured(2) == QLatin1String("popup");
                const bool noArguments = match.capturedLength(3) > 0;
                if (popup ? noArguments : !match.captured(1).contains(dragOrMenu))
                    continue;
                found.append({file, int(n) + 1, match.captured(0).trimmed()});
            }
        }
    }
    return found;
}
