/*
 * Scans C++ source as text, with regular expressions and bracket matching instead of a parser. For
 * awaits, comments are blanked and the text after each co_await is walked name by name and call by
 * call, testing every argument for being a plain name. The other two searches work on what
 * codeOnly returns: one collects the names of declared coroutines, and the other tells whether a
 * source calls any of a list of names, such as those just collected.
 */
#include "await_arguments.h"

#include "source_code.h"

#include <QRegularExpression>

namespace {

// A name, possibly reached through members or a pointer: `a`, `*a`, `a.b->c`, `A::b`.
bool isName(const QString &text)
{
    static const QRegularExpression name(
        QStringLiteral(R"(^\s*[*&]?\s*[A-Za-z_]\w*(\s*(\.|->|::)\s*[A-Za-z_]\w*)*\s*$)"));
    return name.match(text).hasMatch();
}

// The arguments of a call, split at the commas outside any bracket.
QStringList arguments(const QString &list)
{
    // Commas inside brackets don't split: `line, [a, b] { x; }` gives `line` and ` [a, b] { x; }`.
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        else if (c == u',' && depth == 0) {
            out.append(list.mid(start, i - start));
            start = i + 1;
        }
    }
    // Keeps `f()` free of arguments. An empty piece is no name, so it would make the call look
    // like one that builds a temporary.
    if (!list.trimmed().isEmpty())
        out.append(list.mid(start));
    return out;
}

// Whether the awaited expression starting at `from` builds a temporary; `end` is set past it.
bool buildsTemporary(const QString &text, qsizetype from, qsizetype *end)
{
    // \G ties the match to the offset it starts from, so the walk can't skip over text it doesn't
    // understand. Group 1 is the joiner before the name, if there is one.
    static const QRegularExpression step(QStringLiteral(R"(\G\s*(\.|->|::)?\s*[A-Za-z_]\w*)"));
    qsizetype at = from;
    int calls = 0;
    bool temporary = false;
    while (at < text.size()) {
        const QRegularExpressionMatch name = step.match(text, at);
        if (name.hasMatch() && (name.capturedStart() == at)) {
            // After a call, a name without a joiner belongs to whatever follows the awaited
            // expression.
            if (calls > 0 && name.captured(1).isEmpty())
                break;
            // A call made on what a call gave is made on a temporary.
            if (calls > 0)
                temporary = true;
            at = name.capturedEnd();
            continue;
        }
        qsizetype next = at;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        if (next < text.size() && text.at(next) == u'<' && calls == 0) {
            group(text, next, &at); // template arguments
            continue;
        }
        if (next < text.size() && text.at(next) == u'(') {
            const QString list = group(text, next, &at);
            for (const QString &argument : arguments(list)) {
                if (!isName(argument))
                    temporary = true;
            }
            ++calls;
            continue;
        }
        break;
    }
    *end = at;
    // If nothing could be read, as with an expression that opens with `[`, it counts as a
    // temporary.
    return temporary || at == from;
}

int lineOf(const QString &text, qsizetype at)
{
    return int(QStringView(text).left(at).count(u'\n')) + 1;
}

} // namespace

QList<AwaitTemporary> awaitTemporaries(const QString &source)
{
    // Comments never count.
    QString text = source;
    static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (QRegularExpressionMatchIterator it = comment.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Blanks in place and keeps the newlines, so the offsets found in `source` stay valid in
        // `text` and line numbers don't shift.
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i) {
            if (text.at(i) != u'\n')
                text[i] = u' ';
        }
    }
    QList<AwaitTemporary> found;
    static const QRegularExpression keyword(QStringLiteral(R"(\bco_await\b)"));
    for (QRegularExpressionMatchIterator it = keyword.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = 0;
        if (buildsTemporary(text, m.capturedEnd(), &end))
            found.append({lineOf(text, m.capturedStart()),
                          text.mid(m.capturedEnd(), end - m.capturedEnd()).simplified()});
    }
    return found;
}

QStringList coroutinesDeclared(const QString &source)
{
    const QString text = codeOnly(source);
    QStringList found;
    static const QRegularExpression task(QStringLiteral(R"(\bQCoro::Task\s*<)"));
    static const QRegularExpression name(QStringLiteral(R"(\G\s*([A-Za-z_]\w*)\s*\()"));
    for (QRegularExpressionMatchIterator it = task.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = 0;
        // The match ends with `<`, so one back is the bracket to start from. Matching it in pairs
        // copes with nested types such as `Task<std::optional<int>>`.
        group(text, m.capturedEnd() - 1, &end); // the task's type
        const QRegularExpressionMatch declared = name.match(text, end);
        if (declared.hasMatch() && !found.contains(declared.captured(1)))
            found << declared.captured(1);
    }
    return found;
}

bool callsAnyOf(const QString &source, const QStringList &functions)
{
    // With no names the pattern would have an empty group and match any name followed by a
    // bracket.
    if (functions.isEmpty())
        return false;
    // The names go into the pattern unescaped, so they must be plain identifiers.
    const QRegularExpression call(
        QStringLiteral(R"(\b(%1)\s*[<(])").arg(functions.join(QLatin1Char('|'))));
    return call.match(codeOnly(source)).hasMatch();
}
