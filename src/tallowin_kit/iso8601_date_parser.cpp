/*
 * Turns timestamp text into milliseconds since the epoch, and from there into UTC date-times. A
 * Reader moves left to right over the text and fills a Fields; the fields are range-checked before
 * any arithmetic, and msecsOf then does the calendar sum in plain integers. The readers return
 * nullopt at the first mismatch, and each attempt starts again with its own Reader, so a failed
 * one leaves nothing behind for the next.
 */
#include "iso8601_date_parser.h"

namespace TallowinKit::ISO8601DateParser {

namespace {

constexpr qint64 msPerSecond = 1000;
constexpr qint64 secondsPerDay = 86400;

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar (negative before it).
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before.
    const int y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so a negative year is shifted first: January of year 0 gives
    // y = -1, era -1 and yearOfEra 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int shiftedMonth = month > 2 ? month - 3 : month + 9;
    const int dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and dayOfEra 135080 add up to
    // 719468, so the result is 0.
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// A cursor over the text that reads fixed-width digit fields and exact separators.
struct Reader
{
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }

    // `value` is written only on success, but `pos` stays past the digits already read when a
    // later one fails.
    bool digits(int count, int *value)
    {
        int result = 0;
        for (int i = 0; i < count; ++i) {
            if (pos >= text.size())
                return false;
            const char16_t c = text[pos].unicode();
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + (c - u'0');
            ++pos;
        }
        *value = result;
        return true;
    }

    // A mismatch leaves `pos` where it was, which lets readZone try "Z", "+" and "-" in turn.
    bool literal(char16_t expected)
    {
        if (pos >= text.size() || text[pos].unicode() != expected)
            return false;
        ++pos;
        return true;
    }

    bool peek(char16_t expected) const
    {
        return pos < text.size() && text[pos].unicode() == expected;
    }
};

struct Fields
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool readDateTime(Reader &reader, Fields *f)
{
    return reader.digits(4, &f->year) && reader.literal(u'-') && reader.digits(2, &f->month)
        && reader.literal(u'-') && reader.digits(2, &f->day) && reader.literal(u'T')
        && reader.digits(2, &f->hour) && reader.literal(u':') && reader.digits(2, &f->minute)
        && reader.literal(u':') && reader.digits(2, &f->second);
}

bool fieldsValid(const Fields &f)
{
    // The month is checked before the day because daysInMonth needs a valid one. Hours, minutes
    // and seconds need no lower bound, as digits cannot yield a negative number.
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month)
        && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

qint64 msecsOf(const Fields &f, int milliseconds)
{
    const qint64 days = daysFromCivil(f.year, f.month, f.day);
    const qint64 seconds = f.second + (f.minute * 60 + (f.hour * 3600 + days * secondsPerDay));
    return seconds * msPerSecond + milliseconds;
}

// "Z" or a signed "HH:MM" offset, which must end the text; the offset in seconds east of UTC.
bool readZone(Reader &reader, int *offsetSeconds)
{
    if (reader.literal(u'Z')) {
        *offsetSeconds = 0;
        return reader.atEnd();
    }
    int sign = 0;
    if (reader.literal(u'+'))
        sign = 1;
    else if (reader.literal(u'-'))
        sign = -1;
    else
        return false;
    int hours = 0, minutes = 0;
    if (!reader.digits(2, &hours) || !reader.literal(u':') || !reader.digits(2, &minutes))
        return false;
    if (hours > 23 || minutes > 59 || !reader.atEnd())
        return false;
    *offsetSeconds = sign * (hours * 3600 + minutes * 60);
    return true;
}

enum class Fraction { Required, Forbidden };

// With Fraction::Forbidden a "." is left unread, and readZone then rejects it.
std::optional<qint64> readRfc3339(QStringView text, Fraction fraction)
{
    Reader reader {text};
    Fields fields;
    if (!readDateTime(reader, &fields) || !fieldsValid(fields))
        return std::nullopt;
    int milliseconds = 0;
    if (fraction == Fraction::Required) {
        if (!reader.literal(u'.'))
            return std::nullopt;
        int count = 0;
        // Digits past the millisecond are read and dropped.
        while (!reader.atEnd() && text[reader.pos] >= u'0' && text[reader.pos] <= u'9') {
            if (count < 3)
                milliseconds = milliseconds * 10 + (text[reader.pos].unicode() - u'0');
            ++count;
            ++reader.pos;
        }
        if (count == 0)
            return std::nullopt;
        // Short fractions are scaled up to milliseconds: ".5" reads as 5 and becomes 500, while
        // ".1239" has already stopped at 123.
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
    }
    int offsetSeconds = 0;
    if (!readZone(reader, &offsetSeconds))
        return std::nullopt;
    // An offset east of UTC is subtracted: 12:00:00+02:00 takes off 7200 seconds and gives
    // 10:00:00Z.
    return msecsOf(fields, milliseconds) - qint64(offsetSeconds) * msPerSecond;
}

std::optional<qint64> readFixed(QStringView text)
{
    // The fields and separators read below take exactly 24 characters, so this check also rules
    // out trailing text.
    if (text.size() != 24)
        return std::nullopt;
    Reader reader {text};
    Fields fields;
    int milliseconds = 0;
    if (!readDateTime(reader, &fields) || !reader.literal(u'.') || !reader.digits(3, &milliseconds)
        || !reader.literal(u'Z'))
        return std::nullopt;
    if (!fieldsValid(fields))
        return std::nullopt;
    return msecsOf(fields, milliseconds);
}

std::optional<QDateTime> toDateTime(std::optional<qint64> msecs)
{
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

} // namespace

std::optional<qint64> parseMSecsSinceEpoch(QStringView text)
{
    // Tests whether a value is present, not whether it is nonzero, so the epoch itself (0) counts
    // as read.
    if (auto fast = readFixed(text))
        return fast;
    if (auto fractional = readRfc3339(text, Fraction::Required))
        return fractional;
    return readRfc3339(text, Fraction::Forbidden);
}

std::optional<QDateTime> parse(QStringView text)
{
    return toDateTime(parseMSecsSinceEpoch(text));
}

std::optional<QDateTime> parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The explicit QStringView selects the overload that does the parsing; the view borrows the
    // caller's string only for this call.
    return parse(QStringView(*text));
}

std::optional<QDateTime> parseFastISO(QStringView text)
{
    return toDateTime(readFixed(text));
}

std::optional<QDateTime> parseFractional(QStringView text)
{
    return toDateTime(readRfc3339(text, Fraction::Required));
}

std::optional<QDateTime> parsePlain(QStringView text)
{
    return toDateTime(readRfc3339(text, Fraction::Forbidden));
}

} // namespace TallowinKit::ISO8601DateParser
