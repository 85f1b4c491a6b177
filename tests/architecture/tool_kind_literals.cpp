/*
 * Reads the coding tools' kinds out of their table's text and finds the string literals in a
 * source tree that spell one of them exactly. A character scanner walks each file's text and
 * yields its literals with the line each starts on; the search then keeps those whose text is
 * wanted and whose preceding line carries no marker. Findings follow the order of sourceFiles,
 * then the order within the file. An exempt file, or one that cannot be opened, adds nothing.
 */
#include "tool_kind_literals.h"

#include "source_code.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

struct Literal
{
    // Counted from 1; a literal that runs over several lines has its first line here.
    int line = 0;
    // The text as written, with escapes left undecoded.
    QString text;
};

// The string literals of C++ source, outside comments and character literals.
QList<Literal> stringLiterals(const QString &source)
{
    enum class State { Code, LineComment, BlockComment, String, Character };
    State state = State::Code;
    QList<Literal> literals;
    QString current;
    int line = 1;
    int start = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == QLatin1Char('\n'))
            ++line;
        switch (state) {
        case State::Code:
            if (c == QLatin1Char('R') && next == QLatin1Char('"')
                && !(i > 0 && (source[i - 1].isLetterOrNumber() || source[i - 1] == u'_'))) {
                // A raw string runs to its own closing delimiter.
                const qsizetype open = source.indexOf(QLatin1Char('('), i + 2);
                // For R"x(a "b" c)x" the delimiter is x and the closing text is )x", so the quotes
                // around b do not end the literal.
                const QString close
                    = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
                const qsizetype end = open < 0 ? -1 : source.indexOf(close, open);
                const qsizetype after = end < 0 ? source.size() : end + close.size();
                literals.append({line, source.mid(open + 1, end - open - 1)});
                // The jump below skips the literal's own line breaks, so they are added here,
                // after the literal has been stored with its starting line.
                line += int(source.mid(i, after - i).count(QLatin1Char('\n')));
                // One short of the next character, because the loop's own step adds one.
                i = after - 1;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = State::LineComment;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = State::BlockComment;
            else if (c == QLatin1Char('"')) {
                state = State::String;
                current.clear();
                start = line;
            } else if (c == QLatin1Char('\'') && !(i > 0 && source[i - 1].isDigit()))
                state = State::Character; // a quote after a digit separates digits
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n'))
                state = State::Code;
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                state = State::Code;
                // Steps over the closing slash, which could otherwise pair with a slash or star
                // after it and open another comment.
                ++i;
            }
            break;
        case State::String:
            if (c == QLatin1Char('\\')) {
                // The backslash and the character after it are taken together, so an escaped quote
                // does not end the literal.
                current += c;
                if (i + 1 < source.size())
                    current += source[++i];
            } else if (c == QLatin1Char('"')) {
                literals.append({start, current});
                state = State::Code;
            } else
                current += c;
            break;
        case State::Character:
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('\''))
                state = State::Code;
            break;
        }
    }
    return literals;
}

// A comment line that says which other closed set the word on the next line belongs to.
bool saysAnotherSet(const QString &line)
{
    // The match is tied to the start of the line and needs a word after the colon, so a marker
    // behind code, or one that names no set, does not count.
    static const QRegularExpression marker(QStringLiteral("^\\s*// not a tool's kind: \\S"));
    return marker.match(line).hasMatch();
}

} // namespace

QStringList codingToolKinds(const QString &tableSource)
{
    // The kind must follow the row's opening brace directly, which keeps the other texts of a row,
    // such as its display name, out of the result.
    static const QRegularExpression row(
        QStringLiteral("\\{\\.kind = QStringLiteral\\(\"([^\"]+)\"\\),"));
    QStringList kinds;
    auto matches = row.globalMatch(tableSource);
    while (matches.hasNext())
        kinds.append(matches.next().captured(1));
    return kinds;
}

QSet<QString> toolTableFiles(const QStringList &kinds)
{
    QSet<QString> files {QStringLiteral("agents/adapters/coding_tools.h"),
                         QStringLiteral("agents/adapters/coding_tools.cpp"),
                         QStringLiteral("tallowin_kit/coding_tool_aliases.cpp")};
    for (const QString &kind : kinds)
        files.insert(QStringLiteral("agents/adapters/%1_adapter.cpp").arg(kind));
    return files;
}

QList<ToolKindLiteral> toolKindLiterals(const QString &root, const QStringList &kinds,
                                        const QSet<QString> &exempt)
{
    const QSet<QString> wanted(kinds.cbegin(), kinds.cend());
    const QStringList files = sourceFiles(root);
    QList<ToolKindLiteral> found;
    for (const QString &file : files) {
        if (exempt.contains(file))
            continue;
        QFile source(QDir(root).filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(source.readAll());
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const Literal &literal : stringLiterals(text)) {
            if (wanted.contains(literal.text) && !saysAnotherSet(lines.value(literal.line - 2)))
                found.append({file, literal.line, literal.text});
        }
    }
    return found;
}
