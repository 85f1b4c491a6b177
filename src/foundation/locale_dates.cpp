#include "locale_dates.h"

#include <QDate>
#include <QList>

namespace {

// A date pattern cut into its fields (a run of one pattern letter) and the text between them
// (quoted or not), in order.
struct Piece
{
    QString text;
    bool field = false;
};

bool isPatternLetter(QChar c)
{
    return c == u'd' || c == u'M' || c == u'y';
}

QList<Piece> piecesOf(const QString &pattern)
{
    QList<Piece> pieces;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // A quoted literal, its quotes kept ('' is a quote itself).
            qsizetype end = i + 1;
            while (end < pattern.size()) {
                if (pattern.at(end) == u'\'') {
                    if (end + 1 < pattern.size() && pattern.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            const QString quoted = pattern.mid(i, end + 1 - i);
            if (!pieces.isEmpty() && !pieces.last().field)
                pieces.last().text += quoted;
            else
                pieces.append({quoted, false});
            i = end + 1;
            continue;
        }
        if (isPatternLetter(c)) {
            qsizetype end = i;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            pieces.append({pattern.mid(i, end - i), true});
            i = end;
            continue;
        }
        if (!pieces.isEmpty() && !pieces.last().field)
            pieces.last().text += c;
        else
            pieces.append({QString(c), false});
        ++i;
    }
    return pieces;
}

// Whether a text after a field is that field's own word ("年" after the year, "日" after the
// day), which goes with it, rather than a separator.
bool isSuffix(const Piece &piece)
{
    return !piece.field && !piece.text.isEmpty() && piece.text.front().isLetter();
}

// Takes the field out with its own word after it, else with the separator that joins it to the
// rest: the one after it when it comes first, else the one before it ("dddd, " and ", yyyy").
void dropField(QList<Piece> &pieces, qsizetype at)
{
    if (at + 1 < pieces.size() && isSuffix(pieces.at(at + 1))) {
        pieces.remove(at, 2);
        return;
    }
    const bool first = at == 0 || (at == 1 && !pieces.first().field);
    if (first && at + 1 < pieces.size() && !pieces.at(at + 1).field) {
        pieces.remove(at, 2);
    } else if (!first && at > 0 && !pieces.at(at - 1).field && !isSuffix(pieces.at(at - 1))) {
        pieces.remove(at - 1, 2);
    } else {
        pieces.remove(at);
    }
}

bool isWeekday(const Piece &piece)
{
    return piece.field && piece.text.startsWith(u'd') && piece.text.size() >= 3;
}

bool isYear(const Piece &piece)
{
    return piece.field && piece.text.startsWith(u'y');
}

QString patternFrom(const QLocale &locale, LocaleDates::Month month, bool withYear)
{
    QList<Piece> pieces = piecesOf(locale.dateFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < pieces.size();) {
        if (isWeekday(pieces.at(i)) || (!withYear && isYear(pieces.at(i))))
            dropField(pieces, i);
        else
            ++i;
    }
    QString pattern;
    for (Piece &piece : pieces) {
        if (piece.field && piece.text.startsWith(u'M') && piece.text.size() >= 3)
            piece.text = month == LocaleDates::Month::Long ? QStringLiteral("MMMM")
                                                           : QStringLiteral("MMM");
        pattern += piece.text;
    }
    // What stood between the weekday and the rest at the ends ("d. MMMM" keeps its dot).
    while (!pattern.isEmpty() && (pattern.front().isSpace() || pattern.front() == u','))
        pattern.remove(0, 1);
    while (!pattern.isEmpty() && (pattern.back().isSpace() || pattern.back() == u','))
        pattern.chop(1);
    return pattern;
}

} // namespace

namespace LocaleDates {

QString dayMonthFormat(const QLocale &locale, Month month)
{
    return patternFrom(locale, month, false);
}

QString dayMonthYearFormat(const QLocale &locale, Month month)
{
    return patternFrom(locale, month, true);
}

QString dayMonth(const QLocale &locale, const QDate &date, Month month, int currentYear)
{
    return locale.toString(date,
                           date.year() == currentYear ? dayMonthFormat(locale, month)
                                                      : dayMonthYearFormat(locale, month));
}

QString shortTimeFormat(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("h:mm AP");
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    // A short format with seconds (some locales have them) loses them and what leads to them.
    const qsizetype seconds = pattern.indexOf(QStringLiteral("ss"));
    if (seconds > 0) {
        qsizetype from = seconds;
        while (from > 0 && !QStringLiteral("hHmAaPp").contains(pattern.at(from - 1)))
            --from;
        pattern.remove(from, seconds + 2 - from);
    }
    return pattern;
}

} // namespace LocaleDates
