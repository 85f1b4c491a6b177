/*
 * Turns C++ text into a form that can be searched by plain matching, and lists the files to
 * search. codeOnly walks the text once as a small state machine and overwrites characters in
 * place, so its result has the same length and the same newlines as the source. Callers rely on
 * that to carry an offset or line number from one text to the other.
 */
#include "source_code.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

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
            else if (c == u'\'' && !(i > 0 && code[i - 1].isDigit()))
                in = In::Char; // a quote after a digit separates digits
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
                // An escaped character is blanked along with its backslash, so \" does not end the
                // literal. An escaped newline stays, which keeps line counts right.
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

// In "f(a(b), c)" with open at 1, the result is "a(b), c" and end becomes 10. Only brackets of the
// opener's own kind are counted, and open must be a valid index. If the group never closes, the
// rest of the text is returned and end is the text's size.
QString group(const QString &text, qsizetype open, qsizetype *end)
{
    const QChar opener = text.at(open);
    const QChar closer = opener == u'(' ? u')' : u'>';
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
        else if (c == opener)
            ++depth;
        else if (c == closer && --depth == 0) {
            *end = i + 1;
            return text.mid(open + 1, i - open - 1);
        }
    }
    *end = text.size();
    return text.mid(open + 1);
}

QStringList sourceFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order, so sorting keeps results the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}
