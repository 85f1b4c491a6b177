/*
 * Turns C++ source text into the list of its string literals, for tests that look at what a
 * program says. stringLiterals makes one pass with a single index, and at each position the first
 * matching branch consumes one whole token, so a quote inside a comment or a character literal
 * never opens a string. A literal stays pending until some other token ends it, which is how
 * pieces split over lines become one. escapedChar shares the index and moves it past the escape it
 * decodes.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace TestSupport {

// A string literal of a source file and the line it starts on; adjacent literals are one, as
// the compiler joins them.
struct Literal
{
    // Counted from 1; for joined pieces it is the line of the first.
    int line = 0;
    QString text;
};

// Expects `i` on the character after the backslash and leaves it after the escape: for \x41 it
// starts on the x, returns 'A' and ends four characters past the backslash.
inline QChar escapedChar(const QString &source, qsizetype &i)
{
    const QChar c = source.at(i++);
    const auto hex = [&](int digits) {
        const uint code = source.mid(i, digits).toUInt(nullptr, 16);
        i += digits;
        return code;
    };
    switch (c.unicode()) {
    case 'n':
        return u'\n';
    case 't':
        return u'\t';
    case 'r':
        return u'\r';
    case '0':
        return QChar(0);
    case 'x':
        return QChar(char16_t(hex(2)));
    case 'u':
        return QChar(char16_t(hex(4)));
    default:
        // A backslash or a quote stands for itself.
        return c;
    }
}

// The string literals of a C++ source, comments and character literals left out.
inline QList<Literal> stringLiterals(const QString &source)
{
    QList<Literal> literals;
    std::optional<Literal> joining;
    int line = 1;
    qsizetype i = 0;
    const auto end = [&] {
        if (joining)
            literals.append(*joining);
        joining.reset();
    };
    const auto countLines = [&](qsizetype from, qsizetype to) {
        line += int(QStringView(source).mid(from, to - from).count(u'\n'));
    };
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c.isSpace()) {
            line += c == u'\n';
            ++i;
        } else if (source.mid(i, 2) == u"//") {
            // Stops on the newline, not after it, so that the whitespace branch counts the line.
            const qsizetype eol = source.indexOf(u'\n', i);
            i = eol < 0 ? source.size() : eol;
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype close = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype after = close < 0 ? source.size() : close + 2;
            countLines(i, after);
            i = after;
        } else if (c == u'\'') {
            end();
            for (++i; i < source.size() && source.at(i) != u'\''; ++i) {
                // Steps over the escaped character, or the quote in '\'' would end the literal
                // early.
                if (source.at(i) == u'\\')
                    ++i;
            }
            ++i;
        } else if (c == u'"' || (c == u'R' && source.mid(i, 2) == u"R\"")) {
            if (!joining)
                joining = Literal {line, QString()};
            if (c == u'R') {
                const qsizetype open = source.indexOf(u'(', i);
                // A raw string ends only at its own delimiter: R"x(a)")x" closes at )x" and gives
                // a)" with no escape decoded.
                const QString close = u')' + source.mid(i + 2, open - i - 2) + u'"';
                const qsizetype stop = source.indexOf(close, open);
                joining->text += source.mid(open + 1, stop - open - 1);
                countLines(i, stop);
                i = stop + close.size();
                continue;
            }
            for (++i; i < source.size() && source.at(i) != u'"';) {
                if (source.at(i) == u'\\') {
                    ++i;
                    joining->text += escapedChar(source, i);
                } else {
                    joining->text += source.at(i++);
                }
            }
            ++i;
        } else if (c.isLetterOrNumber() || c == u'_') {
            const qsizetype start = i;
            // A digit separator ("1'000") is part of its number.
            while (i < source.size()
                   && (source.at(i).isLetterOrNumber() || source.at(i) == u'_'
                       || (source.at(i) == u'\'' && source.at(start).isDigit()
                           && i + 1 < source.size() && source.at(i + 1).isLetterOrNumber())))
                ++i;
            // An encoding prefix belongs to the literal after it.
            const QStringView word = QStringView(source).mid(start, i - start);
            // The word loop stops at the quote, so a prefix is recognised only directly before it
            // and does not end a pending literal: "a" u"b" is one.
            const bool prefix
                = (word == u"u" || word == u"U" || word == u"L" || word == u"u8" || word == u"uR"
                   || word == u"UR" || word == u"LR" || word == u"u8R")
                && i < source.size() && source.at(i) == u'"';
            // Steps back onto the R, so that the next turn sees R" and takes the raw branch; from
            // u8R"(a)" the plain branch would keep the parentheses.
            if (word.endsWith(u'R') && prefix)
                --i;
            if (!prefix)
                end();
        } else {
            end();
            ++i;
        }
    }
    // A literal that is last in the source has no later token to end it.
    end();
    return literals;
}

} // namespace TestSupport
